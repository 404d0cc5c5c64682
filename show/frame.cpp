// frame.cpp - one frame of the show, composed from the whole-second clock.
//
// Scene windows are strict comparisons on g_showSeconds; motion and fading are
// fixed steps added once per drawn frame. No GL state is restored between
// frames: each draw that sets no colour, blending or texture inherits what the
// draw before it left, possibly in the previous frame (the end picture relies
// on that).
#include "show/frame.h"

#include <GL/gl.h>

#include <cstdio>

#include "app/program_state.h"
#include "assets/outline_font.h"
#include "display/display_window.h"
#include "display/renderer_init.h"
#include "platform/platform.h"
#include "show/picture_quad.h"
#include "show/tunnel_scene.h"

float g_slideAlpha1 = -1.0f, g_slideX1 = -2.0f;
float g_slideAlpha2 = -1.0f, g_slideX2 = 4.0f;
float g_slideAlpha3 = -1.0f, g_slideX3 = 2.0f;
char g_fpsText[52] = "";
float g_fpsFrameCount = 0.0f;
float g_fpsLastUpdate = 0.0f;

namespace {

// The animated values are floats; their decimal steps are added in double and
// the sum rounded back to float.
void Step(float& value, double amount) { value = static_cast<float>(static_cast<double>(value) + amount); }

}  // namespace

void DrawScreenQuad() {
  glScalef(5.4f, 4.2f, 0.0f);
  DrawPictureQuad();
}

void UpdateFpsText() {
  const float now = static_cast<float>(plat::GetTickCount()) * 0.001f;
  g_fpsFrameCount += 1.0f;
  if (now - g_fpsLastUpdate > 1.0f) {
    g_fpsLastUpdate = now;
    std::snprintf(g_fpsText, sizeof g_fpsText, "FPS: %d [%d x %d, %dbpp]", static_cast<int>(g_fpsFrameCount),
                  static_cast<int>(g_screenWidth), static_cast<int>(g_screenHeight), static_cast<int>(g_colorBits));
    g_fpsFrameCount = 0.0f;
  }
}

int RenderFrame() {
  const float t = g_showSeconds;

  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (t > 0.0f && t < 15.0f) DrawTunnelScene();

  // End picture: colour and blending are whatever the previous draw left.
  if (t > 13.0f) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, g_endTexture);
    glTranslatef(0.0f, 0.0f, -10.0f);
    DrawScreenQuad();
  }

  glLoadIdentity();

  if (g_fpsToggleCount % 2u == 1u) {
    UpdateFpsText();
    glLoadIdentity();
    glTranslatef(-6.0f, 7.0f, -20.0f);
    glColor3ub(255, 255, 0);
    // The line holds no conversion, so passing it through "%s" draws the same
    // text and keeps a non-literal out of the format position.
    DrawCenteredText("%s", g_fpsText);
  }

  glLoadIdentity();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);

  // Slide 1 is drawn in every frame; its alpha keeps it hidden outside its time.
  glBindTexture(GL_TEXTURE_2D, g_slideTexture1);
  glTranslatef(g_slideX1, 0.5f, -8.0f);
  glColor4f(1.0f, 1.0f, 1.0f, g_slideAlpha1);
  DrawScreenQuad();
  if (t > 0.0f && t < 3.0f) Step(g_slideAlpha1, 0.05);
  if (t > 1.0f && t < 7.0f) Step(g_slideX1, 0.06);
  if (t > 4.0f) Step(g_slideAlpha1, -0.2);

  // Slide 2 has no fade-out: it simply stops being drawn.
  if (t > 5.0f && t < 10.0f) {
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, g_slideTexture2);
    glTranslatef(g_slideX2, 0.0f, -5.0f);
    glColor4f(1.0f, 1.0f, 1.0f, g_slideAlpha2);
    DrawScreenQuad();
    if (t > 5.0f && t < 7.0f) Step(g_slideAlpha2, 0.05);
    Step(g_slideX2, -0.08);
  }

  if (t > 5.0f && t < 20.0f) {
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, g_slideTexture3);
    glTranslatef(g_slideX3, 0.5f, -8.0f);
    glColor4f(1.0f, 1.0f, 1.0f, g_slideAlpha3);
    DrawScreenQuad();
    if (t > 6.0f && t < 9.0f) Step(g_slideAlpha3, 0.05);
    if (t > 6.0f && t < 13.0f) Step(g_slideX3, -0.05);
    if (t > 10.0f) Step(g_slideAlpha3, -0.3);
  }

  glLoadIdentity();
  return 1;
}
