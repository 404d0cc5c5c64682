// jpeg_texture.h - a JPEG file decoded with libjpeg into a JpegImage, and a GL
// texture with a full mipmap chain made from it.
#pragma once

#include <GL/gl.h>
#include <cstdio>

#include <jpeglib.h>

struct JpegImage {
  int rowBytes;
  int width;
  int height;
  unsigned char* pixels;  // rows from the top down, each row left to right
};

// A new record (free with FreeJpegImage), or null when the file cannot be read.
JpegImage* ReadJpegImage(const char* path);
boolean DecodeJpegPixels(jpeg_decompress_struct* decompressor, JpegImage* image);
void FreeJpegImage(JpegImage* image);
// True when it failed (no texture made, `texture` untouched).
bool MakeMipmappedTexture(const char* path, GLuint* texture);
