// The LWO2 chunk loop and its handlers, over files built by the test writer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/model/model_fixtures.h"

namespace {

using namespace model_fixtures;
using testing_support::TempWorkingDir;

const std::vector<Polygon> kTriangleAndQuad = {{{0, 1, 2}}, {{2, 3, 4, 5}}};

// What loading prints for the SURF chunk at index `chunk` of the writer's list: its length between
// two newlines. The length is taken from the file itself, so a change in the writer's surface data
// does not break the test.
std::string SurfLine(const LwoWriter& writer, std::size_t chunk, const Bytes& file) {
  // Chunk offsets point at the 4-byte ID; the big-endian length follows it.
  const std::size_t at = writer.ChunkOffsets()[chunk] + 4;
  const std::uint32_t length = (file[at] << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
  return "\n" + std::to_string(length) + "\n";
}

TEST(LwoParse, AllChunkKindsOfAPlainObject) {
  TempWorkingDir dir;
  LwoWriter writer;
  writer.Tags({"Default"})
      .Layer(0, "layer")
      .Points(Grid(6))
      .BoundingBox({0, 0, 0}, {5, 10, -5})
      .Polygons("FACE", kTriangleAndQuad)
      .PolygonTags({0, 0})
      .Surface("Default")
      .VertexMap("TXUV", 2, "UV", {{0, 0, {0.5f, 0.5f}}});
  const Bytes file = writer.Build();
  Loaded loaded = LoadBytes(file);
  ASSERT_TRUE(loaded.model) << loaded.error;
  const LwoParser& parser = loaded.model->parser;
  EXPECT_EQ(parser.pointLists.size(), 1u);
  EXPECT_EQ(parser.polygonLists.size(), 1u);
  EXPECT_EQ(parser.vertexMaps.size(), 1u);
  EXPECT_EQ(parser.discVertexMaps.size(), 0u);
  // Index 6 counts from TAGS as 0, which makes it the SURF chunk.
  EXPECT_EQ(loaded.out, SurfLine(writer, 6, file));
  // The last chunk dispatched stays recorded.
  EXPECT_EQ(std::string(loaded.model->chunkId.chars, 4), "VMAP");
  EXPECT_EQ(loaded.model->chunkKind, 7);
  // The FORM length leaves out the 8 bytes of the FORM tag and of the length itself.
  EXPECT_EQ(loaded.model->formLength, static_cast<std::int32_t>(file.size() - 8));
}

TEST(LwoParse, ClassifiesChunkAndMapTypes) {
  TempWorkingDir dir;
  Loaded loaded = LoadBytes(LwoWriter().Build());
  ASSERT_TRUE(loaded.model);
  const char* chunks[] = {"TAGS", "LAYR", "PNTS", "BBOX", "POLS", "PTAG", "SURF", "VMAP", "VMAD"};
  for (int kind = 0; kind < 9; ++kind) EXPECT_EQ(loaded.model->ClassifyChunk(chunks[kind]), kind);
  // All four characters have to match, case included: PNT with a space is not PNTS, and FORM is no
  // chunk kind.
  for (const char* other : {"CLIP", "pnts", "PNT ", "FORM", "VMA\0"}) {
    const int kind = loaded.model->ClassifyChunk(other);
    EXPECT_TRUE(kind < 0 || kind > 8) << other;
  }
  struct Case {
    const char* type;
    // -1 in the table only marks a type that must not be recognised; the check accepts whatever
    // lies outside 0 to 7. RGB with a space and RGBX share code 4, RGBA has its own.
    int code;
  } maps[] = {{"PICK", 0}, {"WGHT", 1}, {"MNVW", 2}, {"TXUV", 3}, {"RGB ", 4}, {"RGBX", 4},
              {"RGBA", 5}, {"MORF", 6}, {"SPOT", 7}, {"txuv", -1}, {"TXU ", -1}, {"RGAB", -1}};
  for (const Case& c : maps) {
    const int code = ClassifyMapType(c.type);
    if (c.code >= 0) {
      EXPECT_EQ(code, c.code) << c.type;
    } else {
      EXPECT_TRUE(code < 0 || code > 7) << c.type;
    }
  }
}

// What the parse of one small file gives, as list sizes and the output.
struct ParseCase {
  const char* name;
  std::function<Bytes()> build;
  std::size_t pointLists, polygonLists, vertexMaps, discMaps;
  std::string out;
  // Looks at the contents once the sizes have been compared; null where the sizes and the output
  // say enough. An ASSERT in it leaves only the lambda, and the table goes on.
  std::function<void(const LwoParser&)> check;
};

TEST(LwoParse, TableOfFiles) {
  // A FACE body made by hand: the type, a count of 3, then the 2-byte indices 0, 1 and 2, 12 bytes
  // in all.
  const Bytes polsBody = [] {
    Bytes b;
    lwo_writer::PutID4(b, "FACE");
    lwo_writer::PutU2(b, 3);
    for (int i = 0; i < 3; ++i) lwo_writer::PutU2(b, static_cast<std::uint16_t>(i));
    return b;
  }();
  // FORM lengths are counted from offset 8 and include the 4-byte form type. 32 is 4 + 8 for a
  // chunk header + 24 for two points; 4 + 8 + 12 ends right after the first one-point chunk; 4 + 1
  // ends at offset 13, one byte into the first chunk, which is still read whole while the second
  // is not begun. 0xFFFFFFF0 is -16 as a signed number, so the end lies before the first chunk.
  ParseCase cases[] = {
      {"any bytes in place of FORM and LWO2",
       [] { return LwoWriter().Points(Grid(2)).BuildWithFormLength(32, "XXXX", "ABCD"); }, 1, 0, 0, 0, "",
       nullptr},
      {"a FORM length shorter than the data stops the parse",
       [] { return LwoWriter().Points(Grid(1)).Points(Grid(2)).BuildWithFormLength(4 + 8 + 12); }, 1, 0, 0, 0,
       "", nullptr},
      {"a FORM length ending inside a chunk still reads that chunk",
       [] { return LwoWriter().Points(Grid(2)).Points(Grid(2)).BuildWithFormLength(4 + 1); }, 1, 0, 0, 0, "",
       nullptr},
      {"a negative FORM length reads nothing",
       [] { return LwoWriter().Points(Grid(2)).BuildWithFormLength(0xFFFFFFF0u); }, 0, 0, 0, 0, "", nullptr},
      {"unknown chunk skipped by its length",
       [] { return LwoWriter().Chunk("CLIP", Bytes(10, 0xEE)).Points(Grid(1)).Build(); }, 1, 0, 0, 0, "",
       nullptr},
      {"odd length: the next ID follows directly",
       [] { return LwoWriter().Chunk("ODD1", Bytes(3, 'P')).Points(Grid(1)).Build(); }, 1, 0, 0, 0, "",
       nullptr},
      {"FACE triangle and quad",
       [] { return LwoWriter().Points(Grid(6)).Polygons("FACE", kTriangleAndQuad).Build(); }, 1, 1, 0, 0, "",
       [](const LwoParser& p) {
         EXPECT_EQ(p.polygonLists[0].counts, (std::vector<std::uint16_t>{3, 4}));
         // Polygons have no separators: the counts 3 and 4 divide the flat index list into its
         // first three and last four entries.
         EXPECT_EQ(p.polygonLists[0].indices, (std::vector<std::int32_t>{0, 1, 2, 2, 3, 4, 5}));
       }},
      {"flag bits in the count word",
       [] { return LwoWriter().Points(Grid(3)).Polygons("FACE", {{{0, 1, 2}, 0x21}}).Build(); }, 1, 1, 0, 0, "",
       [](const LwoParser& p) {
         EXPECT_EQ(p.polygonLists[0].counts, (std::vector<std::uint16_t>{3}));
         EXPECT_EQ(p.polygonLists[0].indices.size(), 3u);
       }},
      {"4-byte point indices read to the end of the chunk",
       [] {
         // 65536 does not fit 2 bytes, and 65535 would begin with 0xFF, the mark of the 4-byte
         // form. The points come after the polygons here, so indices can be checked against them
         // only after both chunks have been read.
         return LwoWriter()
             .Polygons("FACE", {{{65536, 1, 2}}, {{3, 4, 65535}}}, lwo_writer::IndexForm::kLong)
             .Points(Grid(65537))
             .Build();
       },
       1, 1, 0, 0, "",
       [](const LwoParser& p) {
         EXPECT_EQ(p.polygonLists[0].indices, (std::vector<std::int32_t>{65536, 1, 2, 3, 4, 65535}));
       }},
      {"a type starting with F is read as faces",
       [] { return LwoWriter().Points(Grid(3)).Polygons("FXYZ", {{{0, 1, 2}}}).Build(); }, 1, 1, 0, 0, "",
       [](const LwoParser& p) { EXPECT_EQ(p.polygonLists[0].counts.size(), 1u); }},
      {"SUBD skipped, one empty list",
       [] { return LwoWriter().Polygons("SUBD", kTriangleAndQuad).Points(Grid(1)).Build(); }, 1, 1, 0, 0, "",
       [](const LwoParser& p) {
         // The skipped chunk still adds a list, so lists match POLS chunks one to one, not just
         // face chunks.
         EXPECT_TRUE(p.polygonLists[0].counts.empty());
         EXPECT_TRUE(p.polygonLists[0].indices.empty());
       }},
      {"BONE, CURV, MBAL and PTCH skipped to their end, one empty list each",
       [] {
         LwoWriter w;
         for (const char* type : {"BONE", "CURV", "MBAL", "PTCH"}) w.Polygons(type, kTriangleAndQuad);
         // A fifth chunk holds nothing but its type, so five POLS chunks give five lists.
         return w.Polygons("PTCH", {}).Points(Grid(2)).Build();
       },
       1, 5, 0, 0, "",
       [](const LwoParser& p) {
         for (const PolygonList& list : p.polygonLists) EXPECT_TRUE(list.counts.empty());
         EXPECT_EQ(p.pointLists[0].points.size(), 2u);
       }},
      {"POLS holding only its type",
       [] { return LwoWriter().Polygons("FACE", {}).Build(); }, 0, 1, 0, 0, "", nullptr},
      {"VMAP of type WGHT is reported and skipped",
       [] {
         return LwoWriter().VertexMap("WGHT", 1, "weight", {{0, 0, {1}}}).Points(Grid(1)).Build();
       },
       1, 0, 0, 0, "\n cos opuszczem!!!\n", nullptr},
      {"VMAD of type RGB is reported and skipped",
       [] { return LwoWriter().DiscVertexMap("RGB ", 3, "c", {{0, 0, {1, 1, 1}}}).Build(); }, 0, 0, 0, 0,
       "\n cos opuszczem!!!\n", nullptr},
      {"TXUV VMAP as stored, v not flipped",
       [] { return LwoWriter().VertexMap("TXUV", 2, "UV", {{5, 0, {0.25f, 0.75f}}}).Build(); }, 0, 0, 1, 0,
       "",
       [](const LwoParser& p) {
         // The file has no points, yet the entry for point 5 is kept: a map entry does not need
         // its point to exist for the load to succeed.
         const VertexMap& m = p.vertexMaps[0];
         EXPECT_EQ(m.dimension, 2);
         EXPECT_EQ(m.name, "UV");
         ASSERT_EQ(m.entries.size(), 1u);
         EXPECT_EQ(m.entries[0].pointIndex, 5);
         EXPECT_EQ(m.entries[0].values, (std::vector<float>{0.25f, 0.75f}));
       }},
      {"TXUV VMAP of dimension 3 and an odd-length name",
       [] {
         // Name and terminator make 4 bytes here, so no pad byte follows, unlike UV, which needs
         // one. An entry then takes its point index and three floats.
         return LwoWriter().VertexMap("TXUV", 3, "abc", {{1, 0, {1, 2, 3}}, {2, 0, {4, 5, 6}}}).Build();
       },
       0, 0, 1, 0, "",
       [](const LwoParser& p) {
         EXPECT_EQ(p.vertexMaps[0].name, "abc");
         ASSERT_EQ(p.vertexMaps[0].entries.size(), 2u);
         // The second entry comes out right only if the first took three values, as the dimension
         // says, and not the usual two.
         EXPECT_EQ(p.vertexMaps[0].entries[1].values, (std::vector<float>{4, 5, 6}));
       }},
      {"VMAD entry with point and polygon",
       [] {
         return LwoWriter()
             .DiscVertexMap("TXUV", 2, "UV", {{7, 3, {0.5f, 0.25f}}}, lwo_writer::IndexForm::kLong)
             .Build();
       },
       0, 0, 0, 1, "",
       [](const LwoParser& p) {
         ASSERT_EQ(p.discVertexMaps[0].entries.size(), 1u);
         EXPECT_EQ(p.discVertexMaps[0].entries[0].pointIndex, 7);
         EXPECT_EQ(p.discVertexMaps[0].entries[0].polygonIndex, 3);
         EXPECT_EQ(p.discVertexMaps[0].name, "UV");
       }},
      {"two layers of points, and an empty PNTS",
       [] { return LwoWriter().Points(Grid(3)).Points(Grid(2)).Points({}).Build(); }, 3, 0, 0, 0, "",
       [](const LwoParser& p) {
         EXPECT_EQ(p.pointLists[0].points.size(), 3u);
         EXPECT_EQ(p.pointLists[1].points.size(), 2u);
         EXPECT_EQ(p.pointLists[1].points[1].y, 2.0f);
         EXPECT_TRUE(p.pointLists[2].points.empty());
       }},
      {"one point per started 12 bytes of PNTS",
       [&] {
         // The length says 13 while the body holds 24 bytes: 13 covers one point and one byte of
         // the next, and that second point is then read whole, past the stated end but inside the
         // image.
         Bytes points;
         for (int i = 0; i < 24; ++i) points.push_back(0);
         return LwoWriter().ChunkWithLength("PNTS", points, 13).Chunk("PAD1", {}).Build();
       },
       1, 0, 0, 0, "",
       [](const LwoParser& p) { EXPECT_EQ(p.pointLists[0].points.size(), 2u); }},
      {"POLS read with a raw body",
       [&] { return LwoWriter().Points(Grid(3)).Chunk("POLS", polsBody).Build(); }, 1, 1, 0, 0, "", nullptr},
      {"two SURF chunks write their lengths",
       [] { return LwoWriter().Chunk("SURF", Bytes(5, 0)).Chunk("SURF", Bytes(12, 0)).Build(); }, 0, 0, 0,
       0, "\n5\n\n12\n", nullptr},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkingDir dir;
    Loaded loaded = LoadBytes(c.build());
    // A failed load ends the whole table here, since nothing below can be checked without a model.
    ASSERT_TRUE(loaded.model) << loaded.error;
    const LwoParser& p = loaded.model->parser;
    EXPECT_EQ(p.pointLists.size(), c.pointLists);
    EXPECT_EQ(p.polygonLists.size(), c.polygonLists);
    EXPECT_EQ(p.vertexMaps.size(), c.vertexMaps);
    EXPECT_EQ(p.discVertexMaps.size(), c.discMaps);
    EXPECT_EQ(loaded.out, c.out);
    if (c.check) c.check(p);
  }
}

// A POLS, VMAP or VMAD of length 0 to 3 holds no type: it is empty, adds what
// an empty chunk of its kind adds (one empty polygon list; no map, reported as
// skipped), and the parse goes on right after it, whatever follows.
TEST(LwoParse, ChunksTooShortForTheirTypeAreEmpty) {
  struct Kind {
    const char* id;
    std::size_t polygonLists;
    const char* out;
  } kinds[] = {{"POLS", 1, ""}, {"VMAP", 0, "\n cos opuszczem!!!\n"}, {"VMAD", 0, "\n cos opuszczem!!!\n"}};
  // What follows: a chunk whose ID reads as a FACE type, and one that reads as TXUV.
  const char* nextIds[] = {"FACE", "TXUV"};
  for (const Kind& kind : kinds) {
    for (std::uint8_t length = 0; length < 4; ++length) {
      // Reading a 4-byte type regardless of the length would, at length 0, take the next chunk's
      // ID as the type: FACE as a face list, TXUV as a texture map. Neither ID is a chunk kind, so
      // a correct parse skips that chunk.
      for (const char* next : nextIds) {
        SCOPED_TRACE(std::string(kind.id) + " of length " + std::to_string(length) + " before " + next);
        TempWorkingDir dir;
        Loaded loaded = LoadBytes(
            LwoWriter().Chunk(kind.id, Bytes(length, 0)).Chunk(next, Bytes(6, 0)).Points(Grid(2)).Build());
        ASSERT_TRUE(loaded.model) << loaded.error;
        const LwoParser& p = loaded.model->parser;
        EXPECT_EQ(p.polygonLists.size(), kind.polygonLists);
        if (!p.polygonLists.empty()) {
          EXPECT_TRUE(p.polygonLists[0].counts.empty());
        }
        EXPECT_TRUE(p.vertexMaps.empty());
        EXPECT_TRUE(p.discVertexMaps.empty());
        // The points stand last, so they are read only if both chunks before them were left at the
        // right byte.
        ASSERT_EQ(p.pointLists.size(), 1u);
        EXPECT_EQ(p.pointLists[0].points.size(), 2u);
        EXPECT_EQ(loaded.out, kind.out);
      }
    }
  }
  // An empty POLS between a triangle and its map: the map is read.
  TempWorkingDir dir;
  Loaded loaded = LoadBytes(LwoWriter()
                                .Points(Grid(3))
                                .Polygons("FACE", {{{0, 1, 2}}})
                                .Chunk("POLS", {})
                                .VertexMap("TXUV", 2, "UV", {{0, 0, {0, 0}}, {1, 0, {1, 0}}, {2, 0, {1, 1}}})
                                .Build());
  ASSERT_TRUE(loaded.model) << loaded.error;
  // The triangle's list and the empty one both stay, but only the triangle becomes a face, and its
  // three corners take their coordinates from the map although an empty list lies between.
  EXPECT_EQ(loaded.model->parser.polygonLists.size(), 2u);
  ASSERT_EQ(loaded.model->faces.size(), 1u);
  EXPECT_EQ(loaded.model->faces[0].texCoords.size(), 3u);
}

// 0xFFFFFFF8 is -8, the size of a chunk header: a parser that followed it would land on the same
// chunk and never finish. 0x7FFFFFF0 is positive, but added to the data's offset 20 it gives
// 2147483652, above the largest signed 32-bit value 2147483647; the FORM length 0x7FFFFFFC added
// to 8 gives the same number. An empty or 6-byte file fails at the first read, the FORM length at
// offset 4.
TEST(LwoParse, FailedLoads) {
  struct Case {
    const char* name;
    std::function<Bytes()> build;
    const char* reason;  // a piece of the failure's message
  } cases[] = {
      {"empty file", [] { return Bytes(); }, "offset 4"},
      {"FORM header cut short", [] { return Bytes{'F', 'O', 'R', 'M', 0, 0}; }, "offset 4"},
      {"FORM length past the file", [] { return LwoWriter().Points(Grid(1)).BuildWithFormLength(400); },
       "outside"},
      {"chunk length of 2^31 or more",
       [] { return LwoWriter().ChunkWithLength("CLIP", Bytes(4, 0), 0xFFFFFFF8u).Build(); }, "backwards"},
      {"SURF length of 2^31 or more",
       [] { return LwoWriter().ChunkWithLength("SURF", Bytes(4, 0), 0x80000000u).Build(); }, "backwards"},
      {"PNTS length of 2^31 or more",
       [] { return LwoWriter().ChunkWithLength("PNTS", Bytes(12, 0), 0x80000000u).Build(); }, "backwards"},
      {"POLS length of 2^31 or more",
       [] { return LwoWriter().ChunkWithLength("POLS", Bytes{'F', 'A', 'C', 'E'}, 0xFFFFFFFFu).Build(); },
       "backwards"},
      {"VMAP length of 2^31 or more",
       [] { return LwoWriter().ChunkWithLength("VMAP", Bytes{'W', 'G', 'H', 'T'}, 0xFFFFFFFCu).Build(); },
       "backwards"},
      {"chunk end past 32 bits",
       [] { return LwoWriter().ChunkWithLength("CLIP", Bytes(4, 0), 0x7FFFFFF0u).Build(); }, "largest"},
      {"FORM length whose end passes 32 bits",
       [] { return LwoWriter().Points(Grid(1)).BuildWithFormLength(0x7FFFFFFCu); }, "FORM length"},
      {"points cut short", [] { return LwoWriter().ChunkWithLength("PNTS", Bytes(12, 0), 24).Build(); },
       "outside"},
      {"polygon cut short",
       [] {
         // A count of 3 with a single index: the second index would start just after the last byte
         // of the file.
         Bytes body = {'F', 'A', 'C', 'E', 0, 3, 0, 1};
         return LwoWriter().Chunk("POLS", body).Build();
       },
       "outside"},
      {"map name without terminator",
       [] { return LwoWriter().Chunk("VMAP", Bytes{'T', 'X', 'U', 'V', 0, 2, 'U', 'V'}).Build(); },
       "outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkingDir dir;
    Loaded loaded = LoadBytes(c.build());
    EXPECT_FALSE(loaded.model);
    EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << loaded.error;
  }
}

// A missing file is reported on stdout and then treated as an empty image, so it is the first read
// that throws.
TEST(LwoParse, MissingFileSaysSoAndFails) {
  TempWorkingDir dir;
  testing::internal::CaptureStdout();
  EXPECT_THROW(LwoModel("no-such.lwo"), std::out_of_range);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "nie ma go!!!");
}

}  // namespace
