// Building the show's model: a failed load leaves null and one line on stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/model/model_fixtures.h"

namespace {

using namespace model_fixtures;
using testing_support::TempWorkingDir;

// Each case puts something different at data/1.lwo, builds the model from that path and checks the
// one line left on stderr for both the path and a piece of the reason.
TEST(LwoModelInstance, FailedLoadsGiveNullAndOneLineNamingFileAndReason) {
  // 0xFFFFFFF4 in the table is -12 as a signed length: from the chunk's data at offset 20 it would
  // lead back to offset 8.
  struct Case {
    const char* name;
    bool write;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"missing file", false, {}, "cannot be opened"},
      {"empty file", true, {}, "missing or empty"},
      {"truncated file", true, LwoWriter().Points(Grid(4)).Build(), "outside"},
      {"point index outside its list", true, LwoWriter().Points(Grid(2)).Polygons("FACE", {{{0, 1, 2}}}).Build(),
       "point 2"},
      {"backwards chunk length", true, LwoWriter().ChunkWithLength("CLIP", {}, 0xFFFFFFF4u).Build(), "backwards"},
      {"folder", false, {}, "read of 4 bytes at offset 4"},
  };
  // Four points take 48 bytes; without the last 5 the stored lengths still promise them all, so
  // the read of the last coordinates goes outside the image.
  cases[2].file.resize(cases[2].file.size() - 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkingDir dir;
    // create_directory makes only the last part of its path, so data must exist before the folder
    // case runs.
    testing_support::WriteFile("data/keep", "");
    if (c.write) {
      ASSERT_TRUE(lwo_writer::WriteFile("data/1.lwo", c.file));
    } else if (std::string(c.name) == "folder") {
      ASSERT_TRUE(std::filesystem::create_directory("data/1.lwo"));
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LwoModel* model = BuildModelOrNull("data/1.lwo");
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("data/1.lwo"), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    delete model;
  }
}

TEST(LwoModelInstance, AGoodFileGivesAModelAndNoError) {
  TempWorkingDir dir;
  testing_support::WriteFile("data/keep", "");
  ASSERT_TRUE(lwo_writer::WriteFile("data/1.lwo", LwoWriter().Points(Grid(3)).Polygons("FACE", {{{0, 1, 2}}}).Build()));
  testing::internal::CaptureStderr();
  LwoModel* model = BuildModelOrNull("data/1.lwo");
  // Read before the ASSERT, so the capture is closed even if the test stops there.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->faces.size(), 1u);
  delete model;
}

}  // namespace
