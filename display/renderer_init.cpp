// renderer_init.cpp - puts the GL into the state the whole show is drawn with,
// then builds the font, loads the six pictures, makes the tunnel quadric and
// starts the soundtrack. Runs once, with the display window's context current;
// nothing made here is released by the program.
#include "display/renderer_init.h"

#include "app/program_state.h"
#include "assets/outline_font.h"
#include "assets/picture_texture.h"
#include "assets/soundtrack.h"

GLuint g_tunnelTexture = 0;
GLuint g_endTexture = 0;
GLuint g_bannerTexture = 0;
GLuint g_slideTexture1 = 0;
GLuint g_slideTexture2 = 0;
GLuint g_slideTexture3 = 0;
GLUquadric* g_quadric = nullptr;

namespace {

struct ShowPicture {
  const char* path;
  GLuint* texture;
};

// In this order; the first one that fails ends the set-up.
const ShowPicture kShowPictures[] = {
    {"data/kafelki.jpg", &g_tunnelTexture}, {"data/end.jpg", &g_endTexture}, {"data/a.jpg", &g_bannerTexture},
    {"data/1.jpg", &g_slideTexture1},       {"data/2.jpg", &g_slideTexture2}, {"data/3.jpg", &g_slideTexture3},
};

}  // namespace

int InitRenderer() {
  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glEnable(GL_TEXTURE_2D);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // Always passes (the stencil function is never changed); kept enabled.
  glEnable(GL_STENCIL_TEST);

  BuildOutlineFont();  // no result: a missing font only leaves the FPS line blank

  for (const ShowPicture& picture : kShowPictures) {
    if (!LoadPictureTexture(picture.path, picture.texture)) return 0;
  }

  g_quadric = gluNewQuadric();
  if (g_quadric != nullptr) {  // null only when memory runs out; GLU would crash on it
    gluQuadricNormals(g_quadric, GLU_FLAT);
    gluQuadricTexture(g_quadric, GL_TRUE);
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // additive, weighted by alpha

  const int soundtrack = StartSoundtrack();
  if (soundtrack != 1) return soundtrack;  // 0 fails the window; -1 runs the show silently

  WriteLog(g_initLog, "-- load texture...   OK\n");
  WriteLog(g_initLog, "-- load object ...   OK\n");
  return 1;
}
