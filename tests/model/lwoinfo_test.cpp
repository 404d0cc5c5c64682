// The lwoinfo inspector, run as a program on files made by the test writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>

#include "tests/model/model_fixtures.h"

namespace {

using namespace model_fixtures;
using testing_support::TempWorkingDir;

// What one run of the program left behind. The status is its exit code, or -1 when it did not exit
// by itself, for instance when a signal killed it.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

ToolRun RunLwoinfo(const std::string& arguments) {
  // The pipe from popen carries standard output only, so standard error goes through a file.
  // err.txt lands in the current folder, which is why each test holds a TempWorkingDir while it
  // calls this.
  const std::string command =
      std::string(LWOINFO_PATH) + " " + arguments + " 2>err.txt";
  ToolRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  char block[4096];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) run.out.append(block, got);
  // pclose waits for the program to end. Only then is err.txt complete, so it has to come before
  // the file is read.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = testing_support::ReadFile("err.txt");
  return run;
}

// Every number of the JSON text, in order, as floats.
std::vector<float> Numbers(const std::string& text) {
  std::vector<float> numbers;
  for (const char* p = text.c_str(); *p != 0;) {
    if ((*p >= '0' && *p <= '9') || *p == '-') {
      char* end = nullptr;
      numbers.push_back(std::strtof(p, &end));
      // Going on from where strtof stopped takes the fraction and exponent along, so "-1e-07"
      // counts as one number and not as -1 and -7.
      p = end;
    } else {
      ++p;
    }
  }
  return numbers;
}

TEST(Lwoinfo, JsonListsEveryFaceWithValuesThatReadBackExactly) {
  TempWorkingDir dir;
  // Values that careless printing would spoil: 0.1 and 1/3 have no exact binary form, 3.4e38 is
  // close to the largest float, and -0.0 must keep its sign.
  const std::vector<Vec3> points = {{0.1f, -1e-7f, 3.4e38f}, {1.0f / 3, 2, -0.0f}, {5, 6, 7}, {8, 9, 10}};
  const Bytes file = LwoWriter()
                         .Points(points)
                         .VertexMap("TXUV", 2, "UV", {{1, 0, {0.1f, 0.3f}}})
                         .Polygons("FACE", {{{0, 1, 2}}, {{3}}, {{0, 1, 2, 3}}})
                         .Surface("s")
                         .Build();
  ASSERT_TRUE(lwo_writer::WriteFile("m.lwo", file));
  Loaded loaded = LoadBytes(file);
  ASSERT_TRUE(loaded.model);
  const ToolRun run = RunLwoinfo("--json m.lwo");
  ASSERT_EQ(run.status, 0) << run.err;
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  ASSERT_EQ(run.out.rfind("{\"faces\":[{\"vertexCount\":3,\"positions\":[[", 0), 0u) << run.out;
  // The faces part, number for number, equals the assembled model.
  const std::string facesPart = run.out.substr(0, run.out.find("],\"chunks\""));
  // Filled in the order the JSON uses for a face: vertex count, then positions, then texture
  // coordinates.
  std::vector<float> expected;
  for (const MeshFace& face : loaded.model->faces) {
    expected.push_back(static_cast<float>(face.vertexCount));
    for (const Point3& p : face.positions) expected.insert(expected.end(), {p.x, p.y, p.z});
    for (const TexCoord& c : face.texCoords) expected.insert(expected.end(), {c.u, c.v});
  }
  const std::vector<float> got = Numbers(facesPart);
  ASSERT_EQ(got.size(), expected.size()) << facesPart;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The bytes are compared because == would take 0.0 for -0.0.
    EXPECT_EQ(std::memcmp(&got[i], &expected[i], sizeof(float)), 0) << i << ": " << got[i];
  }
  // The v of 0.3 given to the vertex map comes out as 1 - 0.3. Nine significant digits are enough
  // to restore any float.
  EXPECT_NE(facesPart.find("\"texCoords\":[[0.100000001,0.699999988]]"), std::string::npos) << facesPart;
  EXPECT_EQ(run.out.back(), '\n');
}

TEST(Lwoinfo, TextListsChunksListsAndFacesByVertexCount) {
  TempWorkingDir dir;
  ASSERT_TRUE(lwo_writer::WriteFile(
      "m.lwo", LwoWriter().Points(Grid(5)).Chunk("CLIP", Bytes(3, 0)).Polygons("FACE", {{{0, 1, 2}}, {{0, 1, 2, 3, 4}}, {{1, 2, 3}}}).Build()));
  const ToolRun run = RunLwoinfo("m.lwo");
  ASSERT_EQ(run.status, 0) << run.err;
  // The index total is 3 + 5 + 3 = 11. The two triangles share one line of the face count and the
  // pentagon has its own.
  for (const char* line : {"PNTS  length", "CLIP  length          3  unknown, skipped", "POLS  length",
                           "point list 0: 5 points", "polygon list 0: 3 polygons, 11 point indices",
                           "faces: 3", "3 vertices: 2", "5 vertices: 1  (not drawn)"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
}

// A polygon that runs past its chunk's declared end: the parse goes on after
// it, and the chunk list says where.
TEST(Lwoinfo, TextSaysWhereTheParseWentOnWhenNotAtTheChunksEnd) {
  TempWorkingDir dir;
  Bytes faces;
  lwo_writer::PutID4(faces, "FACE");
  // A vertex count of 3 and three indices, two bytes each, make 8 bytes. With the 4-byte type the
  // content is 12 bytes, so the declared length of 10 cuts off the last index.
  for (std::uint16_t word : {3, 0, 1, 2}) lwo_writer::PutU2(faces, word);
  LwoWriter writer;
  writer.Points(Grid(3)).ChunkWithLength("POLS", faces, 10).Chunk("CLIP", Bytes(2, 0));
  ASSERT_TRUE(lwo_writer::WriteFile("m.lwo", writer.Build()));
  const std::size_t pols = writer.ChunkOffsets()[1];
  const ToolRun run = RunLwoinfo("m.lwo");
  ASSERT_EQ(run.status, 0) << run.err;
  // The parse resumes after the 8-byte chunk header and the 12 bytes really used, 20 bytes past
  // the chunk's start. Had it resumed at the declared end, it would have read the last index as
  // the start of CLIP.
  const std::string line = std::to_string(pols) + "  POLS  length         10  polygons  (parse went on at " +
                           std::to_string(pols + 8 + 12) + ")\n";
  EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  EXPECT_NE(run.out.find("CLIP  length          2  unknown, skipped\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("chunks (3):"), std::string::npos) << run.out;
}

TEST(Lwoinfo, BrokenFilesFailWithOneLineAndStatus1) {
  TempWorkingDir dir;
  Bytes truncated = LwoWriter().Points(Grid(5)).Build();
  // Five points of 12 bytes take 60 bytes, so a file of 30 ends inside the point list.
  truncated.resize(30);
  ASSERT_TRUE(lwo_writer::WriteFile("cut.lwo", truncated));
  ASSERT_TRUE(std::filesystem::create_directory("folder.lwo"));
  struct Case {
    const char* arguments;
    const char* reason;
  } cases[] = {{"missing.lwo", "cannot open"},
               {"--json cut.lwo", "outside the 30-byte file"},
               {"folder.lwo", "lwoinfo: folder.lwo: read of 4 bytes at offset 4 is outside the 0-byte file"}};
  for (const Case& c : cases) {
    const ToolRun run = RunLwoinfo(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    // A failed run leaves standard output empty even with --json, so a reader of the pipe gets no
    // half-written text.
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
