// model_instance_gl.cpp - the show's one model, built from "data/1.lwo" before
// the program's entry point runs (BuildModelOrNull: null when it cannot be
// loaded).
//
// Alone in its file and in pel_core with the GL side, so that only the program
// (and whatever else names g_model without defining it) builds it. A program
// that must speak before the show's model does (the capture reads its options
// first) defines g_model itself and builds it when it is ready; then this file
// is not linked.
#include "model/lwo_model.h"

LwoModel* g_model = BuildModelOrNull("data/1.lwo");
