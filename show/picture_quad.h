// picture_quad.h - the one textured quad every picture of the show is drawn
// on: the screen quad and the end picture (frame.cpp) and the banner
// (tunnel_scene.cpp).
//
// Draws under the current matrix and sets no colour, texture or blending.
// Needs only a current GL context.
#pragma once

// The textured quad of the pictures, from (-1, -1, 1) to (1, 1, 1) with texture
// coordinates 0 to 1, under the current matrix; sets no state.
void DrawPictureQuad();
