// model_fixtures.h - helpers for the model tests: LWO2 files written by the
// test writer into a temporary folder and loaded as the program loads them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/lwo_model.h"
#include "tests/support/test_support.h"
#include "tools/lwo_writer/lwo_writer.h"

namespace model_fixtures {

using lwo_writer::Bytes;
using lwo_writer::LwoWriter;
using lwo_writer::MapEntry;
using lwo_writer::Polygon;
using lwo_writer::Vec3;

inline std::vector<Vec3> Grid(int count) {
  std::vector<Vec3> points;
  for (int i = 0; i < count; ++i) points.push_back({float(i), float(i * 2), float(-i)});
  return points;
}

struct Loaded {
  std::unique_ptr<LwoModel> model;  // null when the load threw
  std::string error;                // what() of the failure
  std::string out;                  // what the load wrote to standard output
};

// Writes `bytes` to a file in the current folder and builds a model from it.
inline Loaded LoadBytes(const Bytes& bytes, const char* name = "object.lwo") {
  EXPECT_TRUE(lwo_writer::WriteFile(name, bytes));
  Loaded result;
  testing::internal::CaptureStdout();
  try {
    result.model = std::make_unique<LwoModel>(name);
  } catch (const std::out_of_range& failure) {
    result.error = failure.what();
  }
  result.out = testing::internal::GetCapturedStdout();
  return result;
}

inline Bytes Bytes4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return {a, b, c, d};
}

}  // namespace model_fixtures
