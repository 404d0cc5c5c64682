// jpeg_texture.cpp - the model's texture: a JPEG decoded by libjpeg into rows
// from the top down, handed to GLU to scale to power-of-two sides and build
// every mipmap level. So t = 0 is the image's top edge.
//
// libjpeg reports fatal errors by longjmp; the functions it can jump out of
// keep to plain C-style code with nothing that needs a destructor.
#include "assets/jpeg_texture.h"

#include <GL/glu.h>

#include <cstdint>
#include <cstdlib>

namespace {

void JumpBack(j_common_ptr info) {
  (*info->err->output_message)(info);
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  std::longjmp(*manager->resume, 1);
}

// Adobe's CMYK files store the values inverted; others store them plainly.
void CmykToRgb(const unsigned char* cmyk, unsigned char* rgb, unsigned width, bool inverted) {
  for (unsigned x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    rgb[0] = static_cast<unsigned char>((c * k + 127) / 255);
    rgb[1] = static_cast<unsigned char>((m * k + 127) / 255);
    rgb[2] = static_cast<unsigned char>((y * k + 127) / 255);
  }
}

}  // namespace

jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager* manager) {
  jpeg_error_mgr* base = jpeg_std_error(&manager->base);
  base->error_exit = JumpBack;
  manager->resume = nullptr;
  return base;
}

JpegImage* ReadJpegImage(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;

  jpeg_decompress_struct decompressor;
  JpegErrorManager errors;
  decompressor.err = UseJpegErrorManager(&errors);
  std::jmp_buf jump;
  errors.resume = &jump;
  if (setjmp(jump) != 0) {
    jpeg_destroy_decompress(&decompressor);
    std::fclose(file);
    return nullptr;
  }
  jpeg_CreateDecompress(&decompressor, 62, sizeof(jpeg_decompress_struct));
  jpeg_stdio_src(&decompressor, file);

  auto* image = static_cast<JpegImage*>(std::calloc(1, sizeof(JpegImage)));
  boolean decoded = image != nullptr ? DecodeJpegPixels(&decompressor, image) : FALSE;

  jpeg_destroy_decompress(&decompressor);
  std::fclose(file);
  if (!decoded) {
    FreeJpegImage(image);
    return nullptr;
  }
  return image;
}

boolean DecodeJpegPixels(jpeg_decompress_struct* decompressor, JpegImage* image) {
  image->pixels = nullptr;
  // Without the error manager above a damaged file would end the process.
  if (decompressor->err == nullptr || decompressor->err->error_exit != JumpBack) return FALSE;
  auto* manager = reinterpret_cast<JpegErrorManager*>(decompressor->err);
  std::jmp_buf* previous = manager->resume;
  std::jmp_buf jump;
  JSAMPROW* volatile rows = nullptr;
  unsigned char* volatile cmykRow = nullptr;
  manager->resume = &jump;
  if (setjmp(jump) != 0) {
    std::free(rows);
    std::free(cmykRow);
    std::free(image->pixels);
    image->pixels = nullptr;
    manager->resume = previous;
    jpeg_abort_decompress(decompressor);
    return FALSE;
  }

  jpeg_read_header(decompressor, TRUE);
  // Every file comes out as red, green, blue: libjpeg widens grayscale itself;
  // CMYK it cannot convert, so that is decoded as it is and converted here.
  bool cmyk = decompressor->jpeg_color_space == JCS_CMYK || decompressor->jpeg_color_space == JCS_YCCK;
  decompressor->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(decompressor);

  unsigned width = decompressor->output_width;
  unsigned height = decompressor->output_height;
  std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  image->rowBytes = static_cast<int>(rowBytes);
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pixels = static_cast<unsigned char*>(std::malloc(rowBytes * height));
  rows = static_cast<JSAMPROW*>(std::malloc(sizeof(JSAMPROW) * height));
  if (cmyk) cmykRow = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * 4));
  if (image->pixels == nullptr || rows == nullptr || (cmyk && cmykRow == nullptr)) std::longjmp(jump, 1);
  for (unsigned i = 0; i < height; ++i) rows[i] = image->pixels + i * rowBytes;

  unsigned done = 0;
  bool inverted = decompressor->saw_Adobe_marker;
  while (decompressor->output_scanline < decompressor->output_height) {
    JDIMENSION got;
    if (cmyk) {
      JSAMPROW line = cmykRow;
      got = jpeg_read_scanlines(decompressor, &line, 1);
      if (got == 1) CmykToRgb(cmykRow, rows[done], width, inverted);
    } else {
      got = jpeg_read_scanlines(decompressor, rows + done, decompressor->output_height - done);
    }
    // A file source never suspends; no progress would mean looping forever.
    if (got == 0) std::longjmp(jump, 1);
    done += got;
  }

  std::free(rows);
  rows = nullptr;
  std::free(cmykRow);
  cmykRow = nullptr;
  boolean finished = jpeg_finish_decompress(decompressor);
  manager->resume = previous;
  return finished;
}

void FreeJpegImage(JpegImage* image) {
  if (image == nullptr) return;
  std::free(image->pixels);
  std::free(image);
}

bool MakeMipmappedTexture(const char* path, GLuint* texture) {
  bool failed = true;
  JpegImage* image = ReadJpegImage(path);
  if (image == nullptr) return failed;
  failed = false;

  glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_2D, *texture);
  // Rows of width x 3 bytes follow each other directly; the show's own unpack
  // alignment is put back afterwards.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

  FreeJpegImage(image);
  return failed;
}
