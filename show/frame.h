// frame.h - composes one frame of the show from the whole-second clock: the
// tunnel scene, the end picture, the FPS line and the three slides.
#pragma once

extern float g_slideAlpha1, g_slideX1;
extern float g_slideAlpha2, g_slideX2;
extern float g_slideAlpha3, g_slideX3;
extern char g_fpsText[52];
extern float g_fpsFrameCount;
extern float g_fpsLastUpdate;

int RenderFrame();  // always 1
void DrawScreenQuad();
void UpdateFpsText();
