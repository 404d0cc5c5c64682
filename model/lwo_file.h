// lwo_file.h - an object file read whole into memory: the byte image that the
// LWO2 parser works on.
//
// Reads the file once, in binary mode, and keeps it open until destroyed. Does
// not parse anything. A file that cannot be opened gives an empty image and the
// message "nie ma go!!!" on standard output; a folder, anything else that is no
// regular file, and a file that cannot be read to its end give an empty image
// too, without the message. Depends on the C++ library only.
#pragma once

#include <cstdint>
#include <fstream>
#include <vector>

class LwoFile {
 public:
  explicit LwoFile(const char* path);
  LwoFile(const LwoFile&) = delete;
  LwoFile& operator=(const LwoFile&) = delete;

  // A copy of every byte of the file, in file order.
  std::vector<std::uint8_t> GetBytes() const;
  // The image itself, leaving this one empty: for a caller that would only
  // copy it and drop the file.
  std::vector<std::uint8_t> ReleaseBytes();

 private:
  std::ifstream stream;
  std::vector<std::uint8_t> bytes;
};
