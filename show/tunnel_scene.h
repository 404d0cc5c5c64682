// tunnel_scene.h - the spinning tunnel, the banner and the six model copies,
// and the camera path that moves once per drawn frame.
//
// Decides nothing about when it runs (RenderFrame does). Needs the tunnel and
// banner textures and the quadric of InitRenderer, g_model (may be null) and
// g_showSeconds. Leaves blending off, the colour white and the model's texture
// bound when the model was drawn.
#pragma once

extern float g_eyeX, g_eyeY, g_eyeZ;
extern float g_lookAtZ;    // the look-at point is (0, 0, g_lookAtZ)
extern float g_spinAngle;  // degrees, never wrapped

void DrawTunnelScene();
// Translates by (-0.2, 0, -10), scales by (scaleX, scaleY, 0) and draws one
// textured quad; sets no colour, texture or blending and leaves the transform.
void DrawBannerQuad(float scaleX, float scaleY);
