// tunnel_scene.cpp - the spinning tunnel, the banner of second 5 and the six
// tumbling model copies, then one step of the camera path and the spin.
//
// Blending for the tunnel is inherited (it is always on with additive factors
// at that point); the model copies switch it off and leave it off, with the
// colour white and the model's texture bound, for whatever is drawn next.
#include "show/tunnel_scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "display/display_window.h"
#include "display/renderer_init.h"
#include "model/lwo_model.h"
#include "show/picture_quad.h"

float g_eyeX = 0.0f, g_eyeY = 0.0f, g_eyeZ = 0.0f;
float g_lookAtZ = -70.0f;
float g_spinAngle = 0.0f;

namespace {

struct ModelCopy {
  float x, y, z;
  float axisX, axisY, axisZ;
};

constexpr ModelCopy kModelCopies[] = {
    {1.0f, 1.0f, -10.0f, 1.0f, 1.0f, 1.0f},   {-1.0f, -1.0f, -30.0f, -1.0f, 1.0f, 1.0f},
    {-1.0f, -1.0f, 10.0f, -1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, 40.0f, -1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, -40.0f, -1.0f, 1.0f, 1.0f},  {-1.0f, -1.0f, 0.0f, -1.0f, 1.0f, 1.0f},
};

void Step(float& value, double amount) { value = static_cast<float>(static_cast<double>(value) + amount); }

void LookAlongTunnel() {
  gluLookAt(static_cast<double>(g_eyeX), static_cast<double>(g_eyeY), static_cast<double>(g_eyeZ), 0.0, 0.0,
            static_cast<double>(g_lookAtZ), 0.0, 1.0, 0.0);
}

}  // namespace

void DrawBannerQuad(float scaleX, float scaleY) {
  glTranslatef(-0.2f, 0.0f, -10.0f);
  glScalef(scaleX, scaleY, 0.0f);
  DrawPictureQuad();
}

void DrawTunnelScene() {
  const float t = g_showSeconds;

  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

  // The banner lies behind everything else; the tunnel adds onto it.
  if (t > 4.0f && static_cast<double>(t) < 5.5) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glTranslatef(0.0f, 0.0f, -10.0f);
    glBindTexture(GL_TEXTURE_2D, g_bannerTexture);
    DrawBannerQuad(10.0f, 15.0f);
  }

  glLoadIdentity();
  LookAlongTunnel();

  glBindTexture(GL_TEXTURE_2D, g_tunnelTexture);
  glTranslatef(0.0f, 0.0f, -70.0f);
  glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
  glRotatef(g_spinAngle, 0.0f, 0.0f, 1.0f);
  if (g_quadric != nullptr) gluCylinder(g_quadric, 10.0, 10.0, 200.0, 32, 32);  // null only without memory

  if (g_model != nullptr) {
    for (const ModelCopy& copy : kModelCopies) {
      glLoadIdentity();
      LookAlongTunnel();
      glTranslatef(copy.x, copy.y, copy.z);
      glRotatef(g_spinAngle, copy.axisX, copy.axisY, copy.axisZ);
      glDisable(GL_BLEND);
      g_model->Draw();
    }
  }

  glLoadIdentity();

  if (t > 0.0f && t < 3.0f) Step(g_eyeZ, 0.3);
  if (t > 1.0f && t < 3.0f) Step(g_eyeY, -0.1);
  if (t > 2.0f && t < 9.0f) Step(g_eyeZ, -0.3);
  if (t > 8.0f) Step(g_eyeZ, 0.3);
  if (t > 7.0f && t < 9.0f) Step(g_eyeX, -0.2);
  g_spinAngle += 2.0f;
  Step(g_lookAtZ, 0.2);

  glLoadIdentity();
}
