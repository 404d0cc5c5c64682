// Damaged files: every prefix of a valid file, and every file with one length
// field changed, either loads or fails with std::out_of_range; nothing else
// escapes, nothing hangs, and what loads is consistent.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/model/model_fixtures.h"
#include "tools/lwo_writer/show_model.h"

namespace {

using namespace model_fixtures;
using testing_support::TempWorkingDir;

// One file that mixes both index forms, a skipped map type, an unknown chunk of odd length and
// points in two lists. SURF has to stay last, as the count of loadable prefixes depends on it.
LwoWriter SmallObject() {
  LwoWriter writer;
  writer.Tags({"Default"})
      .Layer(0, "layer")
      .Points(Grid(6))
      .BoundingBox({0, 0, 0}, {5, 10, -5})
      .VertexMap("TXUV", 2, "UV", {{0, 0, {0, 0}}, {1, 0, {1, 0}}, {2, 0, {1, 1}}, {5, 0, {0.5f, 0.5f}}})
      .VertexMap("WGHT", 1, "W", {{0, 0, {1}}})
      .Polygons("FACE", {{{0, 1, 2}}, {{2, 3, 4, 5}}, {{0, 5, 1, 4, 2}}})
      .Polygons("FACE", {{{0, 1, 2}}}, lwo_writer::IndexForm::kLong)
      .Points(Grid(3))
      .PolygonTags({0, 0, 0})
      .DiscVertexMap("TXUV", 2, "UV", {{2, 1, {0.25f, 0.25f}}, {5, 2, {0.75f, 0.75f}}})
      .Chunk("ODD1", Bytes(3, 1))
      .Surface("Default");
  return writer;
}

// Loads `file`; a failure other than std::out_of_range escapes and fails the test.
void ExpectLoadsOrFailsCleanly(const Bytes& file, const std::string& what) {
  Loaded loaded = LoadBytes(file);
  if (!loaded.model) {
    EXPECT_FALSE(loaded.error.empty()) << what;
    return;
  }
  std::size_t polygons = 0;
  for (const PolygonList& list : loaded.model->parser.polygonLists) {
    polygons += list.counts.size();
    std::size_t sum = 0;
    for (std::uint16_t count : list.counts) sum += count;
    // The index list is flat and divided by the counts, so their sum must be its exact length.
    EXPECT_EQ(sum, list.indices.size()) << what;
  }
  // One face per polygon over all lists. ASSERT leaves only this function; a caller that should
  // stop has to ask HasFatalFailure.
  ASSERT_EQ(loaded.model->faces.size(), polygons) << what;
  for (const MeshFace& face : loaded.model->faces) {
    EXPECT_EQ(face.positions.size(), static_cast<std::size_t>(face.vertexCount)) << what;
  }
}

TEST(LwoRobustness, EveryPrefixOfAValidFileLoadsOrFailsCleanly) {
  TempWorkingDir dir;
  const LwoWriter writer = SmallObject();
  const Bytes whole = writer.Build();
  // The last chunk (SURF) is skipped by its length, unread: a prefix loads once
  // it holds that length field.
  const std::size_t lastChunkData = writer.ChunkOffsets().back() + 8;
  std::size_t loaded = 0;
  // From 0 to the full size inclusive, so the empty and the complete file are both tried.
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    ExpectLoadsOrFailsCleanly(prefix, "prefix of " + std::to_string(size) + " bytes");
    // Loaded a second time because the helper does not tell whether the file loaded.
    Loaded result = LoadBytes(prefix);
    loaded += result.model ? 1 : 0;
  }
  // Prefix sizes from lastChunkData to the full size load, both ends included, hence the + 1. The
  // FORM length still names the full size; skipping SURF by its length takes the cursor there
  // without a read.
  EXPECT_EQ(loaded, whole.size() - lastChunkData + 1);
}

TEST(LwoRobustness, EveryChangedLengthFieldLoadsOrFailsCleanly) {
  for (const bool show : {false, true}) {
    TempWorkingDir dir;
    LwoWriter writer = SmallObject();
    const Bytes whole = show ? BuildShowModelLwo() : writer.Build();
    // Length fields: the FORM's at 4, then each chunk's, found by walking the chunks.
    std::vector<std::size_t> fields = {4};
    for (std::size_t at = 12; at + 8 <= whole.size();) {
      fields.push_back(at + 4);
      const std::uint32_t length =
          (whole[at + 4] << 24) | (whole[at + 5] << 16) | (whole[at + 6] << 8) | whole[at + 7];
      // No pad byte follows an odd length: ODD1 with 3 bytes moves on by 11.
      at += 8 + length;
    }
    for (std::size_t field : fields) {
      const std::uint32_t stored =
          (whole[field] << 24) | (whole[field + 1] << 16) | (whole[field + 2] << 8) | whole[field + 3];
      // Taken from around the edges: too short for a type or header, just beside the stored
      // length, and on both sides of the signed limit, where 0x80000000 and above turn negative. A
      // value may repeat, or equal the stored one, which only loads that file again.
      const std::uint32_t values[] = {0,           1,           2,          3,          4,
                                      5,           stored - 1,  stored + 1, stored + 2, stored + 3,
                                      stored / 2,  stored * 2,  stored + 12, 0x7FFF,    0xFFFF,
                                      0x7FFFFFF0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF8u, 0xFFFFFFFFu,
                                      static_cast<std::uint32_t>(whole.size())};
      for (std::uint32_t value : values) {
        Bytes changed = whole;
        // Written high byte first, like the length it replaces; the file keeps its size, so only
        // the stated length is wrong.
        changed[field] = static_cast<std::uint8_t>(value >> 24);
        changed[field + 1] = static_cast<std::uint8_t>(value >> 16);
        changed[field + 2] = static_cast<std::uint8_t>(value >> 8);
        changed[field + 3] = static_cast<std::uint8_t>(value);
        ExpectLoadsOrFailsCleanly(changed, (show ? "show model" : "small object") + std::string(", field at ") +
                                               std::to_string(field) + " = " + std::to_string(value));
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
