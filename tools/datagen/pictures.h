// pictures.h - the show's seven pictures, drawn by code: the tunnel tiles, the
// model's texture, the banner, three slides and the end picture.
//
// The slides and the banner are added onto the frame by the show, so they are
// bright shapes on pure black; the tiles are mid-dark because both walls of the
// tunnel add up; the end picture is drawn opaque; the model's texture is laid
// out for the gem's facets (tools/lwo_writer/show_model.h). Each function returns the
// finished picture; encoding is the caller's (Canvas::EncodeJpeg).
// Depends on canvas.h, text.h and the gem model (tools/lwo_writer/show_model.h).
#pragma once

#include "tools/datagen/canvas.h"

namespace datagen {

Canvas DrawTunnelTiles();   // "data/kafelki.jpg", 512 x 1024, wraps around x
Canvas DrawGemTexture();    // "data/redmetal.jpg", 512 x 512, a square per facet
Canvas DrawBanner();        // "data/a.jpg", 512 x 768
Canvas DrawTitleSlide();    // "data/1.jpg", 640 x 480
Canvas DrawTextSlide();     // "data/2.jpg", 640 x 480
Canvas DrawGraphicSlide();  // "data/3.jpg", 640 x 480
Canvas DrawEndPicture();    // "data/end.jpg", 640 x 480

}  // namespace datagen
