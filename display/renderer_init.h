// renderer_init.h - the one-time set-up of the GL state, the font, the six show
// pictures, the tunnel quadric and the soundtrack.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

extern GLuint g_tunnelTexture;   // "data/kafelki.jpg"
extern GLuint g_endTexture;      // "data/end.jpg"
extern GLuint g_bannerTexture;   // "data/a.jpg"
extern GLuint g_slideTexture1;   // "data/1.jpg"
extern GLuint g_slideTexture2;   // "data/2.jpg"
extern GLuint g_slideTexture3;   // "data/3.jpg"
extern GLUquadric* g_quadric;    // the tunnel cylinder

// 1 ready; 0 a picture or the soundtrack failed; -1 no audio device.
int InitRenderer();
