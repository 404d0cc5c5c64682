// jpeg_texture.h - a JPEG file decoded with libjpeg into a JpegImage, and a GL
// texture with a full mipmap chain made from it.
//
// Pixels always come out as red, green, blue (grayscale and CMYK files are
// converted). A file that cannot be opened or decoded gives no image and no
// texture: libjpeg's errors return to the caller instead of ending the
// process. A picture larger than a texture may hold (a side above the GL's
// largest, or more than 2^28 pixels) is refused before anything is made for
// it, and one whose data ends before its last row is refused as soon as that
// shows when its pixels would cost more than the file can pay for (16 bytes a
// byte of it and 16 MiB): one line on standard error naming the file and the
// reason, no image, no texture. Needs libjpeg (IJG
// API 62), GL and GLU; the texture calls need a current GL context.
#pragma once

#include <GL/gl.h>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegImage {
  int rowBytes;  // width x 3
  int width;
  int height;
  unsigned char* pixels;  // rows from the top down, each row left to right
};

// Pictures with more pixels than this are refused.
constexpr unsigned long long kMaxJpegPixels = 1ull << 28;
// The most a file of `fileBytes` may cost decoded when its data ends early.
inline unsigned long long JpegCutLimit(unsigned long long fileBytes) { return 16 * fileBytes + (16ull << 20); }

// libjpeg's error manager with a way back: a fatal error in the library jumps
// to `resume` after writing the library's message to standard error. It also
// carries what DecodeJpegPixels may accept, and why it refused a picture.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf* resume;
  int largestSide;          // the longest side accepted; 0 for any libjpeg reads
  unsigned long long fileBytes;  // of the source, for pictures cut short; 0: not known
  bool readingRows;         // while the picture's data is decoded
  void (*libraryMessage)(j_common_ptr, int);  // libjpeg's own emit_message
  char refusal[160];        // why the picture was refused; empty otherwise
};
// Sets up `manager` and returns what goes into the decompressor's `err`.
jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager* manager);

// A new record (free with FreeJpegImage), or null when the file cannot be
// opened, is not a JPEG it can decode, or is refused (see above: any side,
// at most kMaxJpegPixels).
JpegImage* ReadJpegImage(const char* path);
// The same with sides up to `largestSide` (0: any).
JpegImage* ReadJpegImageWithin(const char* path, int largestSide);
// Reads the header and every line of a decompressor created with the error
// manager above and attached to its source. TRUE when the record is filled;
// FALSE when decoding failed or the picture was refused (then `pixels` is
// null, the manager's `refusal` says why if it was refused, and the
// decompressor is aborted, ready to be destroyed). The size is checked from
// the header, before anything is allocated for the picture.
boolean DecodeJpegPixels(jpeg_decompress_struct* decompressor, JpegImage* image);
void FreeJpegImage(JpegImage* image);
// True when it failed (no texture made, `texture` untouched).
bool MakeMipmappedTexture(const char* path, GLuint* texture);
