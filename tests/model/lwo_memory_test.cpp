// The memory a model load holds at its peak stays within LoadMemoryLimit (16
// bytes per byte of the file, and 16 MiB) for files that cost more than they
// hold: every structure a small chunk can multiply, many points under
// thousands of empty same-named VMAP/VMAD pairs, and the benchmark's tubes.
// Files whose faces or coordinates alone would pass the limit fail to load,
// saying so, before they do. Measured by counting every heap block
// (allocation_meter).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "tests/model/model_fixtures.h"
#include "tests/support/allocation/allocation_meter.h"
#include "tools/lwo_writer/grid_model.h"

namespace {

using namespace model_fixtures;
using lwo_writer::PutF4;
using lwo_writer::PutID4;
using lwo_writer::PutS0;
using lwo_writer::PutU2;
using lwo_writer::PutVX;
using testing_support::TempWorkingDir;

// Large enough that 16 bytes a byte, not the 16 MiB, decides the limit.
constexpr std::size_t kSize = 8 << 20;

// Three 4-byte floats a point, so the reserve is exact and the body never regrows.
Bytes PointsBody(std::size_t count) {
  Bytes body;
  body.reserve(count * 12);
  for (std::size_t i = 0; i < count; ++i) {
    PutF4(body, static_cast<float>(i));
    PutF4(body, 1);
    PutF4(body, 2);
  }
  return body;
}

// A FACE chunk of `size` bytes of polygons, each over `corners` points from 0 on.
Bytes FacesBody(std::size_t size, int corners) {
  // `size` is a lower bound, since the last polygon is written whole. A polygon costs 2 bytes plus
  // 2 per corner: with 0 corners, 8 MiB holds over four million faces, with 3 corners about one
  // million, and that ratio of faces to bytes is what the cases vary.
  Bytes body;
  PutID4(body, "FACE");
  while (body.size() < size) {
    PutU2(body, static_cast<std::uint16_t>(corners));
    for (int c = 0; c < corners; ++c) PutU2(body, static_cast<std::uint16_t>(c));
  }
  return body;
}

// A TXUV map body: `dimension` values per entry, entries for random points below `points`.
Bytes MapBody(std::size_t size, std::uint16_t dimension, std::size_t points, bool disc, std::mt19937& random) {
  // A dimension of 0 leaves only the index in each entry, the most entries the bytes can hold.
  // `points` must be above 0, as it is used as a divisor.
  Bytes body;
  PutID4(body, "TXUV");
  PutU2(body, dimension);
  PutS0(body, "UV");
  while (body.size() < size) {
    PutVX(body, static_cast<std::uint32_t>(random() % points));
    if (disc) PutVX(body, static_cast<std::uint32_t>(random() % 64));
    for (int k = 0; k < dimension; ++k) PutF4(body, 0.5f);
  }
  return body;
}

// One file with `pairs` empty VMAP and VMAD chunks, each pair of one name, and `points` points.
Bytes NamedPairs(std::size_t points, int pairs) {
  // The maps have no entries, so whatever they cost comes from the maps and their names, not from
  // coordinates.
  LwoWriter writer;
  writer.Chunk("PNTS", PointsBody(points)).Polygons("FACE", {{{0, 1, 2}}});
  for (int k = 0; k < pairs; ++k) {
    const std::string name = "map" + std::to_string(k);
    writer.VertexMap("TXUV", 2, name, {}).DiscVertexMap("TXUV", 2, name, {});
  }
  return writer.Build();
}

struct Case {
  const char* name;
  // Run only when the case's turn comes, so the large files are not all in memory together.
  std::function<Bytes()> build;
  // False means that the load must stop with LoadMemoryExceeded; no other failure will do.
  bool loads;
};

TEST(LwoMemory, LoadsStayWithinTheirLimit) {
  // Without counting, the measured peak would say nothing about the load.
  if (!allocation_meter::Counting()) GTEST_SKIP() << "allocations are not counted in this build";
  // One fixed seed shared by the cases that capture it, so the bodies are the same on every run
  // but depend on the order of the cases.
  std::mt19937 random(12);
  const Case cases[] = {
      {"100,000 points and 4,000 empty same-named VMAP/VMAD pairs", [] { return NamedPairs(100000, 4000); }, true},
      {"1,000,000 points and 8,000 empty same-named VMAP/VMAD pairs", [] { return NamedPairs(1000000, 8000); },
       true},
      {"tube of 10k triangles", [] { return BuildGridModelLwo(10000); }, true},
      {"tube of 100k triangles", [] { return BuildGridModelLwo(100000); }, true},
      {"tube of 1M triangles", [] { return BuildGridModelLwo(1000000); }, true},
      {"triangles over three points",
       [] { return LwoWriter().Points(Grid(3)).Chunk("POLS", FacesBody(kSize, 3)).Build(); }, true},
      {"polygons of 1023 vertices",
       [] { return LwoWriter().Points(Grid(1023)).Chunk("POLS", FacesBody(kSize, 1023)).Build(); }, true},
      {"polygons of no vertex", [] { return LwoWriter().Chunk("POLS", FacesBody(kSize, 0)).Build(); }, false},
      {"polygons of one vertex",
       [] { return LwoWriter().Points(Grid(1)).Chunk("POLS", FacesBody(kSize, 1)).Build(); }, false},
      {"empty POLS chunks",
       [] {
         LwoWriter writer;
         // A chunk without a body is just its 8-byte header, so this makes 1,048,576 chunks in 8
         // MiB.
         for (std::size_t i = 0; i < kSize / 8; ++i) writer.Chunk("POLS", {});
         return writer.Build();
       },
       true},
      {"empty PNTS chunks",
       [] {
         LwoWriter writer;
         for (std::size_t i = 0; i < kSize / 8; ++i) writer.Chunk("PNTS", {});
         return writer.Build();
       },
       true},
      {"empty TXUV maps of one name",
       [] {
         LwoWriter writer;
         // Each chunk takes 16 bytes: 8 of header, 4 of type, 2 of dimension and 2 for the empty
         // name. A pair is therefore 32 bytes, and the loop makes 262,144 pairs.
         for (std::size_t i = 0; i < kSize / 32; ++i) writer.VertexMap("TXUV", 2, "", {}).DiscVertexMap("TXUV", 2, "", {});
         return writer.Build();
       },
       true},
      {"empty TXUV maps of long names of their own",
       [] {
         LwoWriter writer;
         for (std::size_t i = 0; i < kSize / 44; ++i) {
           // At 25 characters or more the names exceed what common standard libraries store inside
           // the string object, so each one costs a heap block of its own.
           writer.VertexMap("TXUV", 2, std::string(24, 'n') + std::to_string(i), {});
         }
         return writer.Build();
       },
       true},
      {"a VMAP of values-less entries in no order (a table by point)",
       [&] {
         // Points take one half of the file and the map the other: 4 MiB at 12 bytes each is
         // 349,525 points.
         const std::size_t points = kSize / 2 / 12;
         return LwoWriter()
             .Chunk("PNTS", PointsBody(points))
             .Chunk("VMAP", MapBody(kSize / 2, 0, points, false, random))
             .Build();
       },
       true},
      {"values-less VMAPs over a few of many points (sorted lists)",
       [&] {
         const std::size_t points = kSize / 2 / 12;
         LwoWriter writer;
         writer.Chunk("PNTS", PointsBody(points));
         // Each map is 256 KiB with at least 2 bytes an entry, so it can name at most 131,072 of
         // the 349,525 points.
         for (int m = 0; m < 16; ++m) writer.Chunk("VMAP", MapBody(kSize / 32, 0, points, false, random));
         return writer.Build();
       },
       true},
      {"a values-less VMAD under a VMAP of its name",
       [&] {
         const std::size_t points = kSize / 2 / 12;
         return LwoWriter()
             .Chunk("PNTS", PointsBody(points))
             .VertexMap("TXUV", 2, "UV", {})
             .Chunk("VMAD", MapBody(kSize / 2, 0, points, true, random))
             .Build();
       },
       true},
      {"a VMAP of three values an entry",
       [&] {
         return LwoWriter().Chunk("PNTS", PointsBody(1000)).Chunk("VMAP", MapBody(kSize, 3, 1000, false, random)).Build();
       },
       true},
      {"many maps over the points of many triangles",
       [] {
         LwoWriter writer;
         writer.Points(Grid(3)).Chunk("POLS", FacesBody(kSize / 2, 3));
         // A map takes 46 bytes: 16 up to the end of its name and three entries of 10. That gives
         // 91,181 maps over 524,288 triangles, and as every vertex gets one coordinate from every
         // map, more than 10^11 coordinates from an 8 MiB file.
         for (std::size_t used = 0; used < kSize / 2; used += 46) {
           writer.VertexMap("TXUV", 2, "", {{0, 0, {0, 0}}, {1, 0, {1, 0}}, {2, 0, {1, 1}}});
         }
         return writer.Build();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkingDir dir;
    std::size_t size = 0;
    {
      // The inner block frees the built file before the load; only its size is kept.
      const Bytes file = c.build();
      size = file.size();
      ASSERT_TRUE(lwo_writer::WriteFile("m.lwo", file));
    }
    // Capture begins before the counting and ends after the peak is read, so that its own
    // allocations around the load are not charged to the model.
    testing::internal::CaptureStdout();
    std::string error;
    bool overLimit = false;
    allocation_meter::Start();
    try {
      LwoModel model("m.lwo");
    } catch (const LoadMemoryExceeded& failure) {
      error = failure.what();
      overLimit = true;
    } catch (const std::out_of_range& failure) {
      error = failure.what();
    }
    // The model is already destroyed here; the peak is the highest amount held at any moment since
    // Start, not what is held now.
    const std::size_t peak = allocation_meter::Peak();
    testing::internal::GetCapturedStdout();
    EXPECT_LE(peak, LoadMemoryLimit(size)) << size << "-byte file";
    EXPECT_EQ(error.empty(), c.loads) << error;
    // An out_of_range failure sets error but not overLimit, so it fails this check even in a case
    // that is meant not to load.
    EXPECT_EQ(overLimit, !c.loads) << error;
    if (!c.loads) {
      // The message must state the size of this very file, so the user can see what the limit was
      // worked out from.
      EXPECT_NE(error.find("MiB that loading a " + std::to_string(size) + "-byte file may hold"), std::string::npos)
          << error;
    }
  }
}

}  // namespace
