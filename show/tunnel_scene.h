// tunnel_scene.h - the spinning tunnel, the banner and the six model copies,
// and the camera path that moves once per drawn frame.
#pragma once

extern float g_eyeX, g_eyeY, g_eyeZ;
extern float g_lookAtZ;
extern float g_spinAngle;

void DrawTunnelScene();
void DrawBannerQuad(float scaleX, float scaleY);
