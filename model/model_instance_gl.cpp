// model_instance_gl.cpp - the show's one model, built from "data/1.lwo" before
// the program's entry point runs.
//
// A model that cannot be loaded must not end the program: the failure is caught
// here, reported in one line on standard error, and g_model stays null, which
// its users test. In pel_core with the GL side, so that only the program (and
// whatever else names g_model) builds it.
#include <cstdio>
#include <exception>
#include <fstream>
#include <new>

#include "model/lwo_model.h"

LwoModel* BuildModelOrNull(const char* path) {
  try {
    return new (std::nothrow) LwoModel(path);
  } catch (const std::exception& failure) {
    std::fflush(stdout);  // the loader's own diagnostics come first
    // The reader reports a file it cannot open only as an empty image.
    const bool opens = std::ifstream(path, std::ios::binary).is_open();
    std::fprintf(stderr, "model %s not loaded: %s; the show runs without it\n", path,
                 opens ? failure.what() : "the file cannot be opened");
    return nullptr;
  }
}

LwoModel* g_model = BuildModelOrNull("data/1.lwo");
