// show_data_option.h - where a benchmark finds the show's data: build/bin/data
// beside its own build/bench folder, or the folder given as --data=DIR. The
// option is taken out of the arguments before Google Benchmark reads them.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Returns the data folder and leaves in `args` every other argument.
inline std::string TakeShowDataOption(int argc, char** argv, std::vector<char*>* args) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path exe = fs::canonical("/proc/self/exe", error);
  if (error) exe = fs::absolute(argv[0]);
  std::string showData = (exe.parent_path().parent_path() / "bin" / "data").string();
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--data=", 0) == 0) {
      showData = arg.substr(7);
    } else {
      args->push_back(argv[i]);
    }
  }
  return showData;
}
