// jpeg_texture.h - a JPEG file decoded with libjpeg into a JpegImage, and a GL
// texture with a full mipmap chain made from it.
//
// Pixels always come out as red, green, blue (grayscale and CMYK files are
// converted). A file that cannot be opened or decoded gives no image and no
// texture: libjpeg's errors return to the caller instead of ending the
// process. Needs libjpeg (IJG API 62), GL and GLU; the texture calls need a
// current GL context.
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

// libjpeg's error manager with a way back: a fatal error in the library jumps
// to `resume` after writing the library's message to standard error.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf* resume;
};
// Sets up `manager` and returns what goes into the decompressor's `err`.
jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager* manager);

// A new record (free with FreeJpegImage), or null when the file cannot be
// opened or is not a JPEG it can decode.
JpegImage* ReadJpegImage(const char* path);
// Reads the header and every line of a decompressor created with the error
// manager above and attached to its source. TRUE when the record is filled;
// FALSE when decoding failed (then `pixels` is null and the decompressor is
// aborted, ready to be destroyed).
boolean DecodeJpegPixels(jpeg_decompress_struct* decompressor, JpegImage* image);
void FreeJpegImage(JpegImage* image);
// True when it failed (no texture made, `texture` untouched).
bool MakeMipmappedTexture(const char* path, GLuint* texture);
