// ffmpeg_pipe.h - runs ffmpeg from the capture tool: a process whose standard
// input takes raw frames, and plain runs for muxing. Finds the program on
// PATH; knows nothing of codecs beyond the arguments it is given.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace capture {

// The full path of `program` on PATH, or empty.
std::string FindOnPath(const std::string& program);

class PipedProcess {
 public:
  PipedProcess() = default;
  ~PipedProcess();
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;

  // Starts argv[0] (looked up on PATH) with a pipe to its standard input.
  bool Start(const std::vector<std::string>& argv, std::string* error);
  bool Running() const { return pid_ > 0; }
  // False once the process has stopped reading (it failed or ended).
  bool Write(const void* data, std::size_t bytes);
  // Closes the pipe and waits; the exit status, or -1 when it did not exit.
  int Finish();

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

// Runs argv to its end with standard input closed; its exit status, -1 when
// it could not be started or did not exit normally.
int Run(const std::vector<std::string>& argv);

}  // namespace capture
