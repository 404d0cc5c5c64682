// gl_layer.h - what the GL layer (gl_layer.cpp) offers the web backend
// beyond the GL calls it stands in front of.
#pragma once

extern "C" {

// Hands the primitives the layer has gathered and not yet drawn over to the
// emulation, as glFlush does; called before a buffer swap, so that a frame
// is whole on screen whether or not the program called glFlush.
void pel_gl_layer_flush(void);

}  // extern "C"
