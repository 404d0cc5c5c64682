// frame.h - composes one frame of the show from the whole-second clock: the
// tunnel scene, the end picture, the FPS line and the three slides.
//
// Does not present the frame (the main loop swaps buffers) and restores no GL
// state. Needs the GL state and pictures that InitRenderer leaves, the
// projection of ResizeViewport, the outline font, and g_showSeconds.
#pragma once

// Slide alphas and x offsets: changed by fixed steps once per drawn frame and
// never clamped; the GL clamps the alpha when it blends.
extern float g_slideAlpha1, g_slideX1;
extern float g_slideAlpha2, g_slideX2;
extern float g_slideAlpha3, g_slideX3;
extern char g_fpsText[52];     // empty until the first FPS update
extern float g_fpsFrameCount;  // frames since the last FPS update
extern float g_fpsLastUpdate;  // seconds, from the tick count

int RenderFrame();  // always 1
// Scales the model-view matrix by (5.4, 4.2, 0) and draws one textured quad;
// sets no colour, texture or blending and leaves the scale on the matrix.
void DrawScreenQuad();
// Counts a frame; rewrites g_fpsText when more than a second has passed.
void UpdateFpsText();
