// jpeg_texture.cpp - the model's texture: a JPEG decoded by libjpeg into rows
// from the top down, handed to GLU to scale to power-of-two sides and build
// every mipmap level. So t = 0 is the image's top edge.
//
// libjpeg reports fatal errors by longjmp; the functions it can jump out of
// keep to plain C-style code with nothing that needs a destructor.
#include "assets/jpeg_texture.h"

#include <GL/glu.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>

namespace {

void JumpBack(j_common_ptr info) {
  (*info->err->output_message)(info);
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  std::longjmp(*manager->resume, 1);
}

// A warning that the coded data ran out (the file ends, or a marker comes,
// before the last row) while the picture's rows are decoded: libjpeg would
// fill the missing rows and go on, which a few bytes can make cost any size.
// Refused there when the picture costs more than the file may. Other
// messages are libjpeg's own.
void Warn(j_common_ptr info, int level) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  const int code = info->err->msg_code;
  if (level < 0 && manager->readingRows && manager->fileBytes > 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
    const auto* decompressor = reinterpret_cast<j_decompress_ptr>(info);
    const unsigned long long decoded =
        3ull * decompressor->image_width * decompressor->image_height;
    if (decoded > JpegCutLimit(manager->fileBytes)) {
      std::snprintf(manager->refusal, sizeof manager->refusal,
                    "its data ends before its %u x %u pixels do, and %llu bytes cannot pay for %llu decoded",
                    decompressor->image_width, decompressor->image_height, manager->fileBytes, decoded);
      std::longjmp(*manager->resume, 1);
    }
  }
  manager->libraryMessage(info, level);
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
  manager->libraryMessage = base->emit_message;
  base->emit_message = Warn;
  manager->resume = nullptr;
  manager->largestSide = 0;
  manager->fileBytes = 0;
  manager->readingRows = false;
  manager->refusal[0] = 0;
  return base;
}

JpegImage* ReadJpegImage(const char* path) { return ReadJpegImageWithin(path, 0); }

JpegImage* ReadJpegImageWithin(const char* path, int largestSide) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;

  jpeg_decompress_struct decompressor;
  JpegErrorManager errors;
  decompressor.err = UseJpegErrorManager(&errors);
  errors.largestSide = largestSide;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    errors.fileBytes = size > 0 ? static_cast<unsigned long long>(size) : 0;
  }
  std::rewind(file);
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
    if (errors.refusal[0] != 0) {
      std::fprintf(stderr, "texture %s not loaded: %s; the show runs without it\n", path, errors.refusal);
    }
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
    manager->readingRows = false;
    manager->resume = previous;
    jpeg_abort_decompress(decompressor);
    return FALSE;
  }

  jpeg_read_header(decompressor, TRUE);
  // The size the header claims, before anything is made for it.
  const unsigned long long claimed =
      static_cast<unsigned long long>(decompressor->image_width) * decompressor->image_height;
  const int largest = manager->largestSide;
  if (largest > 0 && (decompressor->image_width > static_cast<JDIMENSION>(largest) ||
                      decompressor->image_height > static_cast<JDIMENSION>(largest))) {
    std::snprintf(manager->refusal, sizeof manager->refusal,
                  "%u x %u pixels, a side longer than the largest texture's (%d)", decompressor->image_width,
                  decompressor->image_height, largest);
    std::longjmp(jump, 1);
  }
  if (claimed > kMaxJpegPixels) {
    std::snprintf(manager->refusal, sizeof manager->refusal, "%u x %u pixels, more than a texture may hold (%llu)",
                  decompressor->image_width, decompressor->image_height, kMaxJpegPixels);
    std::longjmp(jump, 1);
  }
  // Every file comes out as red, green, blue: libjpeg widens grayscale itself;
  // CMYK it cannot convert, so that is decoded as it is and converted here.
  bool cmyk = decompressor->jpeg_color_space == JCS_CMYK || decompressor->jpeg_color_space == JCS_YCCK;
  decompressor->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  manager->readingRows = true;  // a many-scan file is read whole here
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

  manager->readingRows = false;  // what follows the last row is libjpeg's to judge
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
  GLint largestSide = 0;  // stays 0 (any) should the GL not answer
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestSide);
  JpegImage* image = ReadJpegImageWithin(path, largestSide);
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
