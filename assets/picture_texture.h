// picture_texture.h - one picture file, decoded by the platform's picture
// loader, as a single-level power-of-two GL texture with linear filtering.
#pragma once

#include <GL/gl.h>

// 1 on success (the new texture is bound and its name written), 0 on failure.
int LoadPictureTexture(const char* path, GLuint* texture);
