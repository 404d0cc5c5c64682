// The whole-file image and the big-endian readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <stdexcept>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "model/lwo_file.h"
#include "model/lwo_parser.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::TempWorkingDir;
using Bytes = std::vector<std::uint8_t>;

TEST(LwoFile, ImageHoldsExactlyTheFileBytes) {
  TempWorkingDir dir;
  std::string content;
  // 7 is odd, so the values run through all 256 bytes before they repeat, zero, CR and LF among
  // them.
  for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
  content.push_back('\x1A');  // no end-of-file character is special
  content += "\r\n\n";
  testing_support::WriteFile("n.bin", content);
  LwoFile file("n.bin");
  const Bytes bytes = file.GetBytes();
  ASSERT_EQ(bytes.size(), content.size());
  // Compared as unsigned bytes: where char is signed, 0x80 and above would otherwise be negative
  // and differ from the image.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(),
                         reinterpret_cast<const std::uint8_t*>(content.data())));
  EXPECT_EQ(bytes.back(), '\n');
}

TEST(LwoFile, EmptyFileGivesEmptyImageSilentlyMissingFileSaysSo) {
  TempWorkingDir dir;
  testing_support::WriteFile("empty.lwo", "");
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {{"empty.lwo", ""}, {"missing.lwo", "nie ma go!!!"}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    Bytes bytes;
    {
      // The file object is gone before the check, so `bytes` has to be a copy of its own.
      LwoFile file(c.path);
      bytes = file.GetBytes();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.path;
    EXPECT_TRUE(bytes.empty()) << c.path;
  }
}

// What is no regular file, or cannot be read to its end, gives the empty image
// of a file that cannot be opened, without that message (it is there); nothing
// waits for a writer or reads on for ever.
TEST(LwoFile, FolderPipeDeviceAndUnreadableFileGiveTheEmptyImage) {
  TempWorkingDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("folder.lwo"));
  std::vector<const char*> paths = {"folder.lwo"};
#if !defined(_WIN32)
  // mkfifo exists only on POSIX systems; elsewhere the folder alone is tested.
  ASSERT_EQ(mkfifo("pipe.lwo", 0644), 0);
  // /dev/zero never ends; /proc/self/mem is a regular file whose first read fails.
  paths.insert(paths.end(), {"pipe.lwo", "/dev/zero", "/proc/self/mem"});
#endif
  for (const char* path : paths) {
    testing::internal::CaptureStdout();
    Bytes bytes;
    {
      LwoFile file(path);
      bytes = file.GetBytes();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << path;
    EXPECT_TRUE(bytes.empty()) << path;
  }
}

enum class Reader { kU1, kU2, kU4, kF4, kIndex };

TEST(LwoParserReaders, ReadBigEndianValuesAndMoveTheCursor) {
  // An index whose first byte is 0xFF has 4 bytes, with the value in the lower 24 bits: FF 01 02
  // 03 gives 65536 + 512 + 3 = 66051. With another first byte it has 2, so FE FF, 65279, is the
  // largest short one. ReadU4 gives a signed number, so FF FF FF FF is -1.
  struct Case {
    Bytes bytes;
    Reader reader;
    // double holds each 32-bit integer and float here exactly, so one column serves all readers.
    double value;
    int moved;
  } cases[] = {
      {{0x00, 0x00, 0x01, 0x02}, Reader::kU4, 258, 4},
      {{0x80, 0x00, 0x00, 0x00}, Reader::kU4, -2147483648.0, 4},
      {{0xFF, 0xFF, 0xFF, 0xFF}, Reader::kU4, -1, 4},
      {{0x3F, 0x80, 0x00, 0x00}, Reader::kF4, 1.0, 4},
      {{0xC0, 0x00, 0x00, 0x00}, Reader::kF4, -2.0, 4},
      {{0xFF, 0x00}, Reader::kU2, 255 * 256, 2},
      {{0x12, 0x34}, Reader::kU2, 0x1234, 2},
      {{0xAB}, Reader::kU1, 0xAB, 1},
      {{0x01, 0x02}, Reader::kIndex, 258, 2},
      {{0xFE, 0xFF}, Reader::kIndex, 254 * 256 + 255, 2},
      {{0xFF, 0x01, 0x02, 0x03}, Reader::kIndex, 65536 + 2 * 256 + 3, 4},
      {{0xFF, 0x00, 0x00, 0x00}, Reader::kIndex, 0, 4},
      {{0xFF, 0xFF, 0xFF, 0xFF}, Reader::kIndex, 16777215, 4},
  };
  for (const Case& c : cases) {
    LwoParser parser(c.bytes);
    parser.cursor = 0;
    double got = 0;
    switch (c.reader) {
      case Reader::kU1: got = parser.ReadU1(0); break;
      case Reader::kU2: got = parser.ReadU2(0); break;
      case Reader::kU4: got = parser.ReadU4(0); break;
      case Reader::kF4: got = parser.ReadF4(0); break;
      case Reader::kIndex: got = parser.ReadIndex(0); break;
    }
    EXPECT_EQ(got, c.value) << "case starting " << int(c.bytes[0]) << " reader " << int(c.reader);
    EXPECT_EQ(parser.cursor, c.moved);
  }
}

TEST(LwoParserReaders, ID4KeepsCharactersInFileOrder) {
  LwoParser parser(Bytes{0x56, 0x4D, 0x41, 0x50, 0x00});
  const Id4 id = parser.ReadID4(0);
  EXPECT_EQ(std::string(id.chars, 4), "VMAP");
  EXPECT_EQ(parser.cursor, 4);
}

TEST(LwoParserReaders, S0ConsumesAnEvenNumberOfBytes) {
  struct Case {
    Bytes bytes;
    std::string text;
    // Terminator included, rounded up to even: UV takes 3 bytes and a pad, A takes 2, the empty
    // text 2, ABC 4.
    int moved;
  } cases[] = {
      {{0x55, 0x56, 0x00, 0x00, 0x41}, "UV", 4},
      {{0x41, 0x00, 0x42}, "A", 2},
      {{0x00, 0x00, 0x42}, "", 2},
      {{0x41, 0x42, 0x43, 0x00, 0x42}, "ABC", 4},
      // The pad byte is skipped unread, so it may lie past the image.
      {{0x41, 0x42, 0x00}, "AB", 4},
  };
  for (const Case& c : cases) {
    LwoParser parser(c.bytes);
    EXPECT_EQ(parser.ReadS0(0), c.text);
    EXPECT_EQ(parser.cursor, c.moved) << c.text;
  }
}

TEST(LwoParserReaders, MaskVertexCountDropsTheFlagBits) {
  // The low ten bits are the count: 0x8403 & 0x03FF is 3, 1023 is the largest count, and 0x0400 is
  // the lowest bit dropped.
  EXPECT_EQ(LwoParser::MaskVertexCount(0x8403), 3);
  EXPECT_EQ(LwoParser::MaskVertexCount(0xFFFF), 1023);
  EXPECT_EQ(LwoParser::MaskVertexCount(0x0400), 0);
}

TEST(LwoParserReaders, ReadOutsideTheImageThrowsAndLeavesTheCursor) {
  const Bytes six = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* what;
    // Used both as the offset to read and as the cursor before it, so a cursor that moved shows up
    // against the same number.
    std::int32_t at;
    std::function<void(LwoParser&, std::int32_t)> read;
  } cases[] = {
      {"U4 two bytes before the end", 4, [](LwoParser& p, std::int32_t at) { p.ReadU4(at); }},
      {"F4 two bytes before the end", 4, [](LwoParser& p, std::int32_t at) { p.ReadF4(at); }},
      {"ID4 past the end", 3, [](LwoParser& p, std::int32_t at) { p.ReadID4(at); }},
      {"U2 at the end", 6, [](LwoParser& p, std::int32_t at) { p.ReadU2(at); }},
      {"U1 at a negative offset", -1, [](LwoParser& p, std::int32_t at) { p.ReadU1(at); }},
      {"long index cut short", 4, [](LwoParser& p, std::int32_t at) {
         // 0xFF asks for the 4-byte form, which needs offsets 4 to 7 of a 6-byte image.
         p.bytes[4] = 0xFF;
         p.ReadIndex(at);
       }},
      {"S0 without terminator", 2, [](LwoParser& p, std::int32_t at) { p.ReadS0(at); }},
  };
  for (const Case& c : cases) {
    // A new parser for every case, since one of them changes the bytes.
    LwoParser parser(six);
    parser.cursor = c.at;
    EXPECT_THROW(c.read(parser, c.at), std::out_of_range) << c.what;
    // A text is read until its terminator, so where the cursor stands after that failure is left
    // open.
    if (std::string(c.what) != "S0 without terminator") {
      EXPECT_EQ(parser.cursor, c.at) << c.what;
    }
  }
  LwoParser empty;
  EXPECT_THROW(empty.ReadU4(4), std::out_of_range);
}

TEST(LwoParserReaders, ExplicitOffsetStillMovesTheCursorFromWhereItStood) {
  LwoParser parser(Bytes{0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0});
  parser.cursor = 10;
  // The offset chooses the bytes, 4 to 7, but the cursor moves on from 10 by the 4 bytes read, to
  // 14. A caller that passes an offset other than the cursor thus does not jump there.
  EXPECT_EQ(parser.ReadU4(4), 9);
  EXPECT_EQ(parser.cursor, 14);
}

TEST(LwoParserReaders, ParsersCopyTheirImage) {
  LwoParser a(Bytes{1, 2, 3, 4});
  a.pointLists.push_back({{{1, 2, 3}}});
  LwoParser b = a;
  // Changes to the copy's image and lists must not reach the original, so neither may be shared
  // between parsers.
  b.bytes[0] = 9;
  b.pointLists[0].points[0].x = 5;
  EXPECT_EQ(a.ReadU1(0), 1);
  EXPECT_EQ(a.pointLists[0].points[0].x, 1);
}

}  // namespace
