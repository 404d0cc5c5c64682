// ffmpeg_pipe.cpp - posix_spawn with a pipe; SIGPIPE is ignored so a process
// that dies shows up as a failed write instead of ending the caller.
#include "tools/capture/ffmpeg_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Starts other programs and waits for them, either fed through a pipe or run to their end. A
// PipedProcess goes through Start, any number of Write calls and one Finish, sharing the child's
// pid_ and the pipe's write end fd_ between them; Run does it all in one call with no input. Both
// build their arguments with Pointers and collect the exit code with WaitFor.
extern char** environ;

namespace capture {

namespace {

constexpr int kPipeBytes = 1 << 20;  // the most an unprivileged process may ask for, by default

// The pointers lead into argv's own strings, so argv must outlive the spawn call; the closing null
// ends the list.
std::vector<char*> Pointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Gives the exit code, or -1 when a signal ended the child or waiting failed.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::string folders = path;
  std::size_t start = 0;
  // An empty entry means the current folder. The <= lets a trailing colon count: "a:" tries a,
  // then ".".
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + program;
    struct stat info;
    // Folders can pass the X_OK test too, hence the check for a regular file.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

PipedProcess::~PipedProcess() {
  if (Running()) Finish();
}

bool PipedProcess::Start(const std::vector<std::string>& argv, std::string* error) {
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // Without this the child would inherit the write end of its own input and never see it end.
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  // A larger pipe hands a frame over in a few writes rather than dozens of
  // round trips; the system's default stands where it refuses.
  fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args = Pointers(argv);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's read end gone, writing fails once the child has died instead of filling the
  // pipe and blocking.
  close(fds[0]);
  // posix_spawnp returns the error number itself and need not set errno.
  if (spawned != 0) {
    close(fds[1]);
    *error = "cannot start " + argv[0] + ": " + std::strerror(spawned);
    return false;
  }
  pid_ = pid;
  fd_ = fds[1];
  return true;
}

bool PipedProcess::Write(const void* data, std::size_t bytes) {
  if (fd_ < 0) return false;
  const char* at = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t written = write(fd_, at, bytes);
    if (written < 0) {
      if (errno == EINTR) continue;
      // Later writes then fail at once, while pid_ stays so that Finish can still collect the
      // child.
      close(fd_);
      fd_ = -1;
      return false;
    }
    at += written;
    bytes -= static_cast<std::size_t>(written);
  }
  return true;
}

int PipedProcess::Finish() {
  // Closing comes before waiting: a child that reads to the end of its input would otherwise never
  // exit. A second call returns -1.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ <= 0) return -1;
  const int status = WaitFor(pid_);
  pid_ = -1;
  return status;
}

int Run(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keeps the child from reading the caller's terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args = Pointers(argv);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  return WaitFor(pid);
}

}  // namespace capture
