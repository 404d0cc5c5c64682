// The platform's memory bitmaps, text conversion and picture decoder, as the
// picture-texture loader uses them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/common/gdi_objects.h"
#include "platform/platform.h"
#include "tests/platform/picture_files.h"
#include "tests/support/jpeg_fixture.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::EncodeJpeg;
using testing_support::JpegKind;
using testing_support::Near;
using testing_support::Rgb;
using testing_support::TempWorkingDir;
using testing_support::WriteFile;
using testing_support::WriteJpeg;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// Each byte becomes one UTF-16 unit. Reading it as unsigned char keeps a byte above 0x7F from
// being sign-extended into a wrong unit.
std::u16string Wide(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out.push_back(c);  // the tests' paths are ASCII
  return out;
}

// The defaults describe the form CreateDIBSection accepts in these tests: one plane of
// uncompressed 32-bit pixels. A positive height means rows stored from the bottom up, a negative
// one rows from the top down; the sign is passed on as given.
plat::BitmapInfo Describe(int width, int height, int bits = 32, std::uint32_t compression = plat::BI_RGB) {
  plat::BitmapInfo info = {};
  info.header.biSize = sizeof(plat::BitmapInfoHeader);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<std::uint16_t>(bits);
  info.header.biCompression = compression;
  return info;
}

// A font stand-in: any GDI object that is not a bitmap. Counts its deletions.
struct CountedObject : plat::GdiObject {
  // The counter belongs to the test and must outlive the object, because the destructor writes to
  // it.
  explicit CountedObject(int* deleted) : deleted_(deleted) {}
  ~CountedObject() override { ++*deleted_; }
  int* deleted_;
};

// The out pointer starts as a bogus non-null value, so a failing loader that forgets to clear it
// is caught by the check below. On success the caller owns one reference and must call Release.
plat::Picture* Load(const std::string& path) {
  plat::Picture* picture = reinterpret_cast<plat::Picture*>(1);
  std::u16string wide = Wide(path);
  plat::Result result = plat::LoadPicturePath(wide.c_str(), nullptr, 0, 0, plat::IID_Picture, &picture);
  if (result < 0) {
    EXPECT_EQ(picture, nullptr) << "a failed load hands back no picture";
    return nullptr;
  }
  return picture;
}

// A memory context with a w x h bitmap selected, and the picture drawn upright
// over all of it (or over the source part given).
struct Canvas {
  // The sign of height chooses the row order, as in Describe. The bitmap has to be selected before
  // drawing, since Render refuses a context without one.
  Canvas(int width, int height) {
    dc = plat::CreateCompatibleDC(nullptr);
    plat::BitmapInfo info = Describe(width, height);
    bitmap = static_cast<plat::BitmapObject*>(
        plat::CreateDIBSection(dc, &info, plat::DIB_RGB_COLORS, &bits, nullptr, 0));
    plat::SelectObject(dc, bitmap);
  }
  // The bitmap is still selected when it is deleted, so its memory is let go when the context is
  // deleted on the next line. The SelectObject tests pin down this delayed freeing.
  ~Canvas() {
    plat::DeleteObject(bitmap);
    plat::DeleteDC(dc);
  }
  // Blue, green, red of the pixel at (x, y), y from the top, as red, green, blue.
  std::vector<std::uint8_t> At(int x, int y) const {
    // A positive height stores the bottom row first, so the row is counted from the other end: in
    // a bitmap of 64 rows, y 0 is stored row 63. With a negative height y is the stored row
    // itself.
    int row = bitmap->height > 0 ? bitmap->Rows() - 1 - y : y;
    // Rows of four-byte pixels need no padding, so the offset is (row * width + x) * 4. The cast
    // makes the product a size_t before it can overflow an int. The coordinates aren't checked, so
    // they must lie inside the bitmap.
    const std::uint8_t* p = bitmap->pixels.data() + (static_cast<std::size_t>(row) * bitmap->width + x) * 4;
    return {p[2], p[1], p[0]};
  }
  plat::DeviceContext dc = nullptr;
  plat::BitmapObject* bitmap = nullptr;
  void* bits = nullptr;
};

// ------------------------------------------------------------------ MulDiv ---

TEST(MulDiv, RoundsToNearestHalfAwayFromZero) {
  // The first cases go from pixels to hundredths of a millimetre and back at 96 pixels an inch.
  // 300 * 2540 / 96 is 7937.5, which rounds up to 7938, and 7938 * 96 / 2540 is 300.01, back to
  // 300. The negative cases show that a half moves away from zero whichever operand carries the
  // sign: 5 / -2 gives -3.
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {
      {640, 2540, 96, 16933},  {16933, 96, 2540, 640}, {300, 2540, 96, 7938}, {7938, 96, 2540, 300},
      {725, 2540, 96, 19182},  {19182, 96, 2540, 725}, {1, 1, 2, 1},          {-1, 1, 2, -1},
      {3, 1, 2, 2},            {-3, 1, 2, -2},         {5, 1, -2, -3},        {-5, -1, -2, -3},
      {7, 1, 3, 2},            {8, 1, 3, 3},           {0, 5, 7, 0},
      {2000000000, 2, 4, 1000000000},  // the product needs 64 bits
  };
  for (const Case& k : cases) {
    EXPECT_EQ(plat::MulDiv(k.a, k.b, k.c), k.expected) << k.a << " * " << k.b << " / " << k.c;
  }
}

// The second product, 4 * 10^18, fits in 64 bits, but the quotient doesn't fit in the 32-bit
// result. Since -1 * 1 / 2 also gives -1, a caller can't tell failure from a true -1 by the result
// alone.
TEST(MulDiv, DivisionByZeroAndOverflowGiveMinusOne) {
  EXPECT_EQ(plat::MulDiv(5, 7, 0), -1);
  EXPECT_EQ(plat::MulDiv(2000000000, 2000000000, 1), -1);
}

// --------------------------------------------------------- memory contexts ---

TEST(MemoryContext, HasNinetySixPixelsPerInchBothWays) {
  plat::DeviceContext dc = plat::CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(dc->memory);
  // The picture tests rely on this figure: they turn sizes into pixels with MulDiv(size, 96,
  // 2540), an inch being 2540 hundredths of a millimetre.
  EXPECT_EQ(plat::GetDeviceCaps(dc, plat::LOGPIXELSX), 96);
  EXPECT_EQ(plat::GetDeviceCaps(dc, plat::LOGPIXELSY), 96);
  EXPECT_TRUE(plat::DeleteDC(dc));
}

TEST(MemoryContext, DeletingOneNotMadeHereFails) {
  // This context lives on the stack and didn't come from CreateCompatibleDC, so DeleteDC has to
  // turn it down without freeing it.
  plat::DeviceContextObject windowContext;
  EXPECT_FALSE(plat::DeleteDC(&windowContext));
  EXPECT_FALSE(plat::DeleteDC(nullptr));
}

TEST(DibSection, MakesZeroedThirtyTwoBitPixels) {
  // Both row orders must give the same amount of storage, 5 * 3 * 4 = 60 bytes, while the height
  // field keeps the sign it was given, because that sign is what tells readers the row order.
  for (int height : {3, -3}) {
    plat::BitmapInfo info = Describe(5, height);
    void* bits = nullptr;
    plat::GdiHandle handle = plat::CreateDIBSection(nullptr, &info, plat::DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(handle, nullptr);
    auto* bitmap = dynamic_cast<plat::BitmapObject*>(handle);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 5);
    EXPECT_EQ(bitmap->height, height);
    ASSERT_EQ(bitmap->pixels.size(), 5u * 3 * 4);
    // The pointer handed out leads straight into the bitmap's own vector, so a write through one
    // is seen through the other. Resizing that vector while the pointer is in use would leave it
    // dangling.
    EXPECT_EQ(bits, bitmap->pixels.data());
    EXPECT_EQ(std::vector<std::uint8_t>(60, 0), bitmap->pixels);
    EXPECT_TRUE(plat::DeleteObject(handle));
  }
}

TEST(DibSection, RefusesWhatItCannotMake) {
  struct Case {
    const char* what;
    plat::BitmapInfo info;
    std::uint32_t usage;
    bool mapped;
  };
  plat::BitmapInfo twoPlanes = Describe(4, 4);
  twoPlanes.header.biPlanes = 2;
  plat::BitmapInfo shortHeader = Describe(4, 4);
  shortHeader.header.biSize = 12;
  // Each case departs in one respect from a 4 x 4 description that would be accepted, so a refusal
  // can be traced to that respect. The last one asks for 2^20 * 2^20 pixels of four bytes, 2^42
  // bytes in all, which a size worked out in 32 bits would get wrong.
  const Case cases[] = {
      {"24 bits", Describe(4, 4, 24), plat::DIB_RGB_COLORS, false},
      {"compressed", Describe(4, 4, 32, 3), plat::DIB_RGB_COLORS, false},
      {"two planes", twoPlanes, plat::DIB_RGB_COLORS, false},
      {"short header", shortHeader, plat::DIB_RGB_COLORS, false},
      {"zero width", Describe(0, 4), plat::DIB_RGB_COLORS, false},
      {"zero height", Describe(4, 0), plat::DIB_RGB_COLORS, false},
      {"palette colours", Describe(4, 4), 1, false},
      {"file mapping", Describe(4, 4), plat::DIB_RGB_COLORS, true},
      {"too large", Describe(1 << 20, 1 << 20), plat::DIB_RGB_COLORS, false},
  };
  int mapping = 0;
  for (const Case& k : cases) {
    void* bits = &mapping;
    EXPECT_EQ(plat::CreateDIBSection(nullptr, &k.info, k.usage, &bits, k.mapped ? &mapping : nullptr, 0), nullptr)
        << k.what;
    EXPECT_EQ(bits, nullptr) << k.what;
  }
}

// A context has one place for a bitmap and another for a font, and SelectObject picks the place by
// the kind of object. Selecting a font therefore returns the previous font, or null if there was
// none, and leaves the bitmap alone.
TEST(SelectObject, KeepsBitmapsAndFontsApartAndReturnsThePreviousOne) {
  plat::DeviceContext dc = plat::CreateCompatibleDC(nullptr);
  plat::BitmapInfo info = Describe(2, 2);
  plat::GdiHandle first = plat::CreateDIBSection(dc, &info, plat::DIB_RGB_COLORS, nullptr, nullptr, 0);
  plat::GdiHandle second = plat::CreateDIBSection(dc, &info, plat::DIB_RGB_COLORS, nullptr, nullptr, 0);
  int deleted = 0;
  plat::GdiHandle fontA = new CountedObject(&deleted);
  plat::GdiHandle fontB = new CountedObject(&deleted);

  EXPECT_EQ(plat::SelectObject(dc, first), nullptr);
  EXPECT_EQ(plat::SelectObject(dc, fontA), nullptr);
  EXPECT_EQ(dc->bitmap, first);
  EXPECT_EQ(dc->font, fontA);
  EXPECT_EQ(plat::SelectObject(dc, second), first);
  EXPECT_EQ(plat::SelectObject(dc, fontB), fontA);
  EXPECT_EQ(dc->bitmap, second);
  EXPECT_EQ(dc->font, fontB);

  // Selecting the first pair again releases the second pair, so deleting those frees them at once
  // and the counter goes to 1.
  plat::SelectObject(dc, first);
  plat::SelectObject(dc, fontA);
  EXPECT_TRUE(plat::DeleteObject(second));
  EXPECT_TRUE(plat::DeleteObject(fontB));
  EXPECT_EQ(deleted, 1);
  // Deleting the context must not free objects that are merely selected in it. The first bitmap
  // and font are still the test's to delete, and a context that freed them would lead to a double
  // delete here.
  EXPECT_TRUE(plat::DeleteDC(dc));
  EXPECT_TRUE(plat::DeleteObject(first));
  EXPECT_TRUE(plat::DeleteObject(fontA));
  EXPECT_EQ(deleted, 2);
}

TEST(SelectObject, AnObjectDeletedWhileSelectedLivesUntilItsContextLetsGo) {
  int deleted = 0;
  {
    // Deleted, then the context: freed with the context.
    plat::DeviceContext dc = plat::CreateCompatibleDC(nullptr);
    plat::GdiHandle font = new CountedObject(&deleted);
    plat::SelectObject(dc, font);
    // The deletion reports success although the object lives on: it is marked, stays in the
    // context's font field, and its destructor runs when the context goes.
    EXPECT_TRUE(plat::DeleteObject(font));
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(dc->font, font);
    EXPECT_TRUE(plat::DeleteDC(dc));
    EXPECT_EQ(deleted, 1);
  }
  {
    // Deleted, then replaced: freed then, and not handed back to be deleted again.
    plat::DeviceContext dc = plat::CreateCompatibleDC(nullptr);
    plat::GdiHandle font = new CountedObject(&deleted);
    plat::GdiHandle other = new CountedObject(&deleted);
    plat::SelectObject(dc, font);
    plat::DeleteObject(font);
    // The replaced font is freed by this call, so its handle would dangle if it were returned.
    // Null tells the caller that there is nothing to select back or delete.
    EXPECT_EQ(plat::SelectObject(dc, other), nullptr);
    EXPECT_EQ(deleted, 2);
    // The second font was not deleted while selected, so the context leaves it alone, and the
    // counter reaches 3 with the explicit deletion that follows.
    plat::DeleteDC(dc);
    plat::DeleteObject(other);
    EXPECT_EQ(deleted, 3);
  }
}

// -------------------------------------------------------- paths and text ---

TEST(CurrentDirectory, GivesTheWorkingFolderOrTheRoomItNeeds) {
  TempWorkingDir dir;
  char buffer[512];
  // On success the length leaves out the terminator; when the buffer is too small, the result is
  // the room needed with the terminator counted. A result not below the buffer size therefore
  // means failure.
  std::uint32_t length = plat::GetCurrentDirectory(sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer), dir.Path());
  EXPECT_EQ(length, dir.Path().size());

  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(plat::GetCurrentDirectory(sizeof small, small), dir.Path().size() + 1);
  // The room given equals the path's length, one byte short, which catches a comparison that
  // forgets the terminator.
  EXPECT_EQ(plat::GetCurrentDirectory(static_cast<std::uint32_t>(dir.Path().size()), buffer), dir.Path().size() + 1)
      << "no room for the terminator";
  EXPECT_EQ(small[0], 'x');
}

TEST(MultiByteToWideChar, ConvertsEachCodePage) {
  struct Case {
    std::uint32_t codePage;
    std::string source;
    std::u16string expected;
  };
  // CP_ACP is read as UTF-8 here: the four-byte emoji comes out as a surrogate pair, two units. In
  // code page 1252, bytes without a character of their own, such as 0x81 and 0x8D, become the
  // control character of the same number instead of failing.
  const Case cases[] = {
      {plat::CP_ACP, "data/a.jpg", u"data/a.jpg"},
      {plat::CP_UTF8, "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
      {plat::CP_ACP, "\xF0\x9F\x98\x80", u"\U0001F600"},
      {plat::CP_WINDOWS_1252, "\x80\x81\x8A\x9F\xA0\xE9\xFF", u"\u20AC\u0081\u0160\u0178\u00A0\u00E9\u00FF"},
      {plat::CP_WINDOWS_1252, "\x8D\x8F\x90\x9D", u"\u008D\u008F\u0090\u009D"},
  };
  for (const Case& k : cases) {
    char16_t out[32] = {};
    int count = plat::MultiByteToWideChar(k.codePage, 0, k.source.data(), static_cast<int>(k.source.size()), out, 32);
    EXPECT_EQ(std::u16string(out, count > 0 ? count : 0), k.expected) << k.source;
    // With no target and a size of 0 the call converts nothing and returns the units needed. The
    // count must match the real conversion, since callers size their buffer by it: the nine UTF-8
    // bytes of the second case need six units.
    EXPECT_EQ(plat::MultiByteToWideChar(k.codePage, 0, k.source.data(), static_cast<int>(k.source.size()), nullptr, 0),
              static_cast<int>(k.expected.size()))
        << "size asked for " << k.source;
  }
}

TEST(MultiByteToWideChar, MinusOneLengthConvertsTheTerminatorToo) {
  char16_t out[8];
  // Filling the target first makes a missing terminator visible, as the unit after the text would
  // otherwise be whatever was there before.
  std::memset(out, 0x55, sizeof out);
  EXPECT_EQ(plat::MultiByteToWideChar(plat::CP_ACP, 0, "abc", -1, out, 8), 4);
  // The explicit length 4 keeps the terminator in the comparison; built from the pointer alone,
  // the expected string would stop at three units.
  EXPECT_EQ(std::u16string(out, 4), std::u16string(u"abc\0", 4));
  EXPECT_EQ(plat::MultiByteToWideChar(plat::CP_ACP, 0, "abc", -1, nullptr, 0), 4);
}

TEST(MultiByteToWideChar, RefusesInvalidInputAndTooSmallTargets) {
  // A result of 0 means failure, and malformed input fails as a whole instead of yielding
  // replacement characters. None of these strings holds a zero byte, so strlen below sees them in
  // full.
  const char* invalid[] = {
      "\xC0\x80",      // overlong
      "\x80",          // stray continuation
      "\xED\xA0\x80",  // surrogate
      "\xE2\x82",      // cut short
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
  };
  char16_t out[8];
  for (const char* text : invalid) {
    EXPECT_EQ(plat::MultiByteToWideChar(plat::CP_UTF8, 0, text, static_cast<int>(std::strlen(text)), out, 8), 0)
        << "invalid UTF-8 " << testing::PrintToString(std::string(text));
  }
  // With the terminator the text needs seven units and the target has six. Text cut to fit would
  // be reported as 0 too, never as a shorter success.
  EXPECT_EQ(plat::MultiByteToWideChar(plat::CP_ACP, 0, "abcdef", -1, out, 6), 0) << "the terminator does not fit";
  EXPECT_EQ(plat::MultiByteToWideChar(plat::CP_ACP, 0, "abc", 0, out, 8), 0);
  EXPECT_EQ(plat::MultiByteToWideChar(12345, 0, "abc", -1, out, 8), 0) << "unknown code page";
}

// ------------------------------------------------------------- the loader ---

TEST(LoadPicturePath, ReportsTheNaturalSizeInHimetric) {
  TempWorkingDir dir;
  struct Case {
    int width, height, himetricWidth, himetricHeight;
  };
  // The sizes are pixels * 2540 / 96, rounded: one pixel is 26.46 and becomes 26, three are 79.375
  // and become 79. Even so small a size returns to its pixel count, as 26 * 96 / 2540 is 0.98,
  // rounded to 1.
  const Case cases[] = {{640, 480, 16933, 12700}, {1, 3, 26, 79}, {725, 300, 19182, 7938}};
  for (const Case& k : cases) {
    testing_support::WriteSolidJpeg("p.jpg", k.width, k.height, kGreen);
    plat::Picture* picture = Load(dir.Path() + "/p.jpg");
    ASSERT_NE(picture, nullptr);
    std::int32_t width = 0, height = 0;
    EXPECT_EQ(picture->get_Width(&width), plat::S_OK);
    EXPECT_EQ(picture->get_Height(&height), plat::S_OK);
    EXPECT_EQ(width, k.himetricWidth);
    EXPECT_EQ(height, k.himetricHeight);
    EXPECT_EQ(plat::MulDiv(width, 96, 2540), k.width) << "back to pixels";
    EXPECT_EQ(plat::MulDiv(height, 96, 2540), k.height);
    // A count of zero shows that the load handed over a single reference and that the calls above
    // took no further one.
    EXPECT_EQ(picture->Release(), 0u);
  }
}

TEST(LoadPicturePath, FailsCleanlyOnWhatItCannotRead) {
  TempWorkingDir dir;
  std::string jpeg = EncodeJpeg(32, 32, [](int, int) { return kRed; });
  WriteFile("empty.jpg", "");
  WriteFile("text.jpg", "this is not a picture at all");
  WriteFile("header.jpg", jpeg.substr(0, 40));
  WriteFile("sof.jpg", [&] {
    // Zero the image height in the frame header.
    std::string bytes = jpeg;
    // Counted from the frame marker, two bytes of marker, two of length and one of precision come
    // first, so the image height is in bytes 5 and 6.
    std::size_t sof = bytes.find("\xFF\xC0");
    bytes[sof + 5] = 0;
    bytes[sof + 6] = 0;
    return bytes;
  }());
  // A folder named "http:" holding "x.jpg": a URL must not be read as a file.
  testing_support::WriteSolidJpeg("http:/x.jpg", 8, 8, kRed);
  testing_support::WriteSolidJpeg("data/http:/x.jpg", 8, 8, kRed);
  const std::string paths[] = {"missing.jpg", "empty.jpg",    "text.jpg",          "header.jpg",
                               "sof.jpg",     "http://x.jpg", "data/http://x.jpg", dir.Path()};
  // The last path is the working folder itself, which exists but isn't a file. Load also checks
  // for each path that the out pointer was cleared.
  for (const std::string& path : paths) EXPECT_EQ(Load(path), nullptr) << path;
}

// The file is a good picture, so each failure here comes from the one argument that is wrong: the
// interface, the path or the out pointer.
TEST(LoadPicturePath, RefusesAnotherInterfaceAndNullArguments) {
  TempWorkingDir dir;
  testing_support::WriteSolidJpeg("p.jpg", 8, 8, kRed);
  plat::Picture* picture = nullptr;
  EXPECT_LT(plat::LoadPicturePath(u"p.jpg", nullptr, 0, 0, plat::InterfaceId{1}, &picture), 0);
  EXPECT_EQ(picture, nullptr);
  EXPECT_LT(plat::LoadPicturePath(nullptr, nullptr, 0, 0, plat::IID_Picture, &picture), 0);
  EXPECT_LT(plat::LoadPicturePath(u"p.jpg", nullptr, 0, 0, plat::IID_Picture, nullptr), 0);
}

TEST(LoadPicturePath, DecodesEveryKindOfJpegToItsColours) {
  TempWorkingDir dir;
  const JpegKind kinds[] = {JpegKind::Colour, JpegKind::ColourSubsampled, JpegKind::Progressive, JpegKind::Cmyk};
  for (JpegKind kind : kinds) {
    // Each quadrant is 16 pixels wide, and the samples at 4 and 27 lie well inside them. Lossy
    // coding and subsampled colour smear the borders, so samples there would not be near either
    // colour.
    WriteJpeg("q.jpg", 32, 32, testing_support::Quadrants(32, 32, kRed, kGreen, kBlue, kWhite), kind, 98);
    plat::Picture* picture = Load("q.jpg");
    ASSERT_NE(picture, nullptr);
    Canvas canvas(32, 32);
    std::int32_t himetric = 0;
    picture->get_Width(&himetric);
    // The source rectangle starts at the picture's top edge and runs down, which takes a negative
    // height. The picture is square, so its width also serves as its height.
    ASSERT_EQ(picture->Render(canvas.dc, 0, 0, 32, 32, 0, himetric, himetric, -himetric, nullptr), plat::S_OK);
    int kindNumber = static_cast<int>(kind);
    EXPECT_TRUE(Near(canvas.At(4, 4).data(), kRed, 24)) << "kind " << kindNumber;
    EXPECT_TRUE(Near(canvas.At(27, 4).data(), kGreen, 24)) << "kind " << kindNumber;
    EXPECT_TRUE(Near(canvas.At(4, 27).data(), kBlue, 24)) << "kind " << kindNumber;
    EXPECT_TRUE(Near(canvas.At(27, 27).data(), kWhite, 24)) << "kind " << kindNumber;
    picture->Release();
  }

  Rgb gray{90, 90, 90};
  WriteJpeg("g.jpg", 16, 16, [&](int, int) { return gray; }, JpegKind::Grayscale);
  plat::Picture* picture = Load("g.jpg");
  ASSERT_NE(picture, nullptr);
  Canvas canvas(16, 16);
  std::int32_t himetric = 0;
  picture->get_Width(&himetric);
  ASSERT_EQ(picture->Render(canvas.dc, 0, 0, 16, 16, 0, himetric, himetric, -himetric, nullptr), plat::S_OK);
  EXPECT_TRUE(Near(canvas.At(8, 8).data(), gray, 3));
  picture->Release();
}

// ----------------------------------------------------- the other formats ---

// The picture's pixels as the loader draws them at their natural size, rows
// from the top, red, green, blue; empty when it does not load.
std::vector<Rgb> Decoded(const std::string& bytes, int* width, int* height) {
  // Every file goes by the same name: the format is told by the content.
  WriteFile("picture.jpg", bytes);
  plat::Picture* picture = Load("picture.jpg");
  // The sizes are left as they were when nothing loads, so callers set them beforehand if they
  // mean to read them.
  if (picture == nullptr) return {};
  std::int32_t himetricWidth = 0, himetricHeight = 0;
  picture->get_Width(&himetricWidth);
  picture->get_Height(&himetricHeight);
  *width = plat::MulDiv(himetricWidth, 96, 2540);
  *height = plat::MulDiv(himetricHeight, 96, 2540);
  std::vector<Rgb> out;
  {
    // At the natural size each canvas pixel covers one picture pixel, so drawing blends nothing
    // and lossless formats can be held to a tolerance of 0.
    Canvas canvas(*width, *height);
    EXPECT_EQ(picture->Render(canvas.dc, 0, 0, *width, *height, 0, himetricHeight, himetricWidth, -himetricHeight,
                              nullptr),
              plat::S_OK);
    // Going through rows first puts pixel (x, y) at index y * width + x, which the callers count
    // on.
    for (int y = 0; y < *height; ++y) {
      for (int x = 0; x < *width; ++x) {
        std::vector<std::uint8_t> p = canvas.At(x, y);
        out.push_back(Rgb{p[0], p[1], p[2]});
      }
    }
  }
  EXPECT_EQ(picture->Release(), 0u);
  return out;
}

// Every format the desktop's picture loader reads, made from one reference
// picture by ImageMagick or by the writers of picture_files.h, comes out as
// that picture: exactly where the format is lossless, within its loss where
// it is not.
TEST(LoadPicturePath, EveryFormatGivesTheReferencePicture) {
  using namespace picture_files;
  TempWorkingDir dir;
  const Pixel reference = Reference;
  // What is transparent is black, as drawn onto a new bitmap.
  const Pixel leftBlack = [](int x, int y) { return x < kWidth / 2 ? Rgb{0, 0, 0} : Reference(x, y); };
  // This is the expected result when rgb(0,0,20) is made transparent in the GIF case, so the
  // reference picture has to use that colour in this corner and nowhere else.
  const Pixel cornerBlack = [](int x, int y) { return x < 12 && y < 8 ? Rgb{0, 0, 0} : Reference(x, y); };
  // The mask of the icon case covers the same corner, yet the expected picture there is the plain
  // reference: the mask must not blacken anything.
  const auto topLeft = [](int x, int y) { return x < 12 && y < 8; };
  // A solid decoy for the smaller image of the two-image icon. If the loader took that one, both
  // size and colour would be wrong.
  const Pixel small = [](int x, int y) { return Rgb{200, 10, 10}; };
  struct Case {
    const char* name;
    // The file is made inside the loop, under the case's trace, so a failure of convert is
    // reported with the name of its format.
    std::function<std::string()> make;
    Pixel expected;
    // Lossless formats get 0. Five bits a channel leave steps of about 8 (255 / 31), so the 16-bit
    // bitmaps get 9, and JPEG gets 40 for its loss at the hard edges of a small picture.
    int tolerance;  // per channel
  };
  const std::string fadeAlpha = "-alpha set -channel A -evaluate set 50% +channel";
  // The left half's alpha just below half opaque, and at half.
  const std::string leftBelowHalf = "-alpha set -channel A -fx \"i<24?127/255:1\" +channel";
  // 127 and 128 lie on either side of the threshold: a PNG pixel is drawn either as black or in
  // its full colour, not blended. The 24 in both expressions must stay equal to kWidth / 2, which
  // leftBlack uses.
  const std::string leftAtHalf = "-alpha set -channel A -fx \"i<24?128/255:1\" +channel";
  const Case cases[] = {
      {"JPEG", [&] { return EncodeJpeg(kWidth, kHeight, reference, JpegKind::Colour, 100); }, reference, 40},
      {"PNG, 8-bit RGB", [&] { return Convert(reference, "", "PNG24:out.png"); }, reference, 0},
      {"PNG, palette", [&] { return Convert(reference, "", "PNG8:out.png"); }, reference, 0},
      {"PNG, 16-bit RGB", [&] { return Convert(reference, "", "PNG48:out.png"); }, reference, 0},
      {"PNG, interlaced", [&] { return Convert(reference, "-interlace PNG", "PNG24:out.png"); }, reference, 0},
      {"PNG, an empty data chunk first",
       [&] {
         std::string png = Convert(reference, "", "PNG24:out.png");
         // A PNG chunk starts with its four-byte length, and the search finds the type after it,
         // so the chunk begins four bytes earlier. Inserting at the type itself would split the
         // chunk.
         const std::size_t data = png.find("IDAT") - 4;
         std::string empty("\0\0\0\0IDAT\0\0\0\0", 12);  // no bytes, then its checksum
         // The checksum covers the chunk's type and data but not its length. With no data that is
         // the four letters at offset 4, and the result goes after them at offset 8.
         SetBig32(&empty, 8, Crc32(empty, 4, 4));
         return png.insert(data, empty);
       },
       reference, 0},
      {"PNG, less than half opaque: black", [&] { return Convert(reference, leftBelowHalf, "PNG32:out.png"); },
       leftBlack, 0},
      {"PNG, half opaque: opaque", [&] { return Convert(reference, leftAtHalf, "PNG32:out.png"); }, reference, 0},
      {"GIF", [&] { return Convert(reference, "", "out.gif"); }, reference, 0},
      {"GIF, interlaced", [&] { return Convert(reference, "-interlace GIF", "out.gif"); }, reference, 0},
      {"GIF, a transparent colour: black", [&] { return Convert(reference, "-transparent 'rgb(0,0,20)'", "out.gif"); },
       cornerBlack, 0},
      {"GIF, animated: its first frame",
       [&] { return Convert(reference, "\\( -clone 0 -negate \\) -loop 0", "out.gif"); }, reference, 0},
      {"BMP, 1 bit", [&] { return Convert(TwoColours, "-type palette", "BMP3:out.bmp"); }, TwoColours, 0},
      {"BMP, 4 bits", [&] { return Convert(reference, "-type palette", "BMP3:out.bmp"); }, reference, 0},
      {"BMP, 8 bits", [&] { return WriteBmp(reference, BmpForm::Indexed8); }, reference, 0},
      {"BMP, 8 bits run-length coded (convert)",
       [&] { return Convert(reference, "-type palette -compress RLE", "BMP3:out.bmp"); }, reference, 0},
      {"BMP, 8 bits run-length coded, literal runs", [&] { return WriteBmp(reference, BmpForm::Rle8); },
       reference, 0},
      {"BMP, 4 bits run-length coded", [&] { return WriteBmp(reference, BmpForm::Rle4); }, reference, 0},
      {"BMP, 16 bits 5-5-5 in bit fields",
       [&] { return Convert(reference, "-define bmp:subtype=RGB555", "BMP:out.bmp"); }, reference, 9},
      {"BMP, 16 bits 5-6-5 in bit fields",
       [&] { return Convert(reference, "-define bmp:subtype=RGB565", "BMP:out.bmp"); }, reference, 9},
      {"BMP, 24 bits", [&] { return Convert(reference, "", "BMP3:out.bmp"); }, reference, 0},
      {"BMP, 24 bits, rows from the top", [&] { return WriteBmp(reference, BmpForm::TopDown24); }, reference, 0},
      {"BMP, 24 bits, the 12-byte header", [&] { return WriteBmp(reference, BmpForm::Core24); }, reference, 0},
      {"BMP, 32 bits", [&] { return WriteBmp(reference, BmpForm::Rgb32); }, reference, 0},
      {"BMP, 32 bits in bit fields, its alpha not drawn",
       [&] { return Convert(reference, fadeAlpha + " -define bmp:subtype=ARGB8888", "BMP:out.bmp"); }, reference,
       0},
      {"ICO, 32 bits (convert)", [&] { return Convert(reference, "", "out.ico"); }, reference, 0},
      {"ICO, 32 bits, its alpha not drawn", [&] { return Convert(reference, leftBelowHalf, "out.ico"); }, reference,
       0},
      {"ICO, its largest of two images",
       [&] {
         // An icon file has a 6-byte header and a 16-byte entry for each image, so with one image
         // the picture data starts at byte 22. Cutting there lets WriteIco put its own entries in
         // front of it.
         std::string big = Convert(reference, "", "out.ico");
         return WriteIco({{8, 8, 8, IconBitmap(small, [](int, int) { return false; }, 8, 8)},
                          {kWidth, kHeight, 32, big.substr(22)}});
       },
       reference, 0},
      {"ICO, 8 bits with a mask: its colours as they are",
       [&] { return WriteIco({{kWidth, kHeight, 8, IconBitmap(reference, topLeft)}}); }, reference, 0},
      {"ICO, a PNG inside",
       [&] { return WriteIco({{kWidth, kHeight, 32, Convert(reference, "", "PNG24:out.png")}}); }, reference, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string bytes = k.make();
    if (bytes.empty()) continue;  // convert's failure is reported
    int width = 0, height = 0;
    const std::vector<Rgb> pixels = Decoded(bytes, &width, &height);
    // The size is checked before the pixels are indexed, since a smaller picture would be read
    // past its end. Moving on with continue instead of an assertion lets the remaining formats
    // run.
    if (pixels.empty() || width != kWidth || height != kHeight) {
      ADD_FAILURE() << "does not load as " << kWidth << " x " << kHeight << ": " << width << " x " << height;
      continue;
    }
    int worst = 0, worstX = 0, worstY = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb got = pixels[y * kWidth + x], want = k.expected(x, y);
        // The distance between two pixels is that of their worst channel. Keeping the largest over
        // the picture gives one failure with its place instead of one for each wrong pixel.
        const int off = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
        if (off > worst) {
          worst = off;
          worstX = x;
          worstY = y;
        }
      }
    }
    EXPECT_LE(worst, k.tolerance) << "most off at " << worstX << "," << worstY;
  }
}

// A run-length coded bitmap's jumps leave black behind, and its data ending
// early ends the picture there, as on a new bitmap.
TEST(LoadPicturePath, RunLengthJumpsAndEarlyEndsLeaveBlack) {
  using namespace picture_files;
  TempWorkingDir dir;
  // Just the headers and the palette of this bitmap are kept: the cut on the next statement comes
  // to 14 + 40 + 4 = 58 bytes, that is file header, info header and one four-byte palette entry.
  // The test then supplies its own codes.
  std::string bmp = WriteBmp([](int, int) { return Rgb{255, 255, 255}; }, BmpForm::Rle8, 4, 3);
  // Codes from the bottom row: two white pixels, a jump of one right and one
  // up, one white pixel, then the end.
  std::string file = bmp.substr(0, bmp.size() - (bmp.size() - 14 - 40 - 4));
  const unsigned char codes[] = {2, 0, 0, 2, 1, 1, 1, 0, 0, 1};
  file += std::string(reinterpret_cast<const char*>(codes), sizeof codes);
  int width = 0, height = 0;
  std::vector<Rgb> pixels = Decoded(file, &width, &height);
  ASSERT_EQ(pixels.size(), 12u);
  // Rows are listed from the top, though the codes start at the bottom. After two white pixels the
  // position is x 2 of the bottom row; the jump moves it to x 3 of the middle row, where the
  // single white pixel lands.
  const char* expected =
      "...."
      "...#"
      "##..";
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels[i].g, expected[i] == '#' ? 255 : 0) << "pixel " << i;

  // The same without its last codes.
  pixels = Decoded(file.substr(0, file.size() - 6), &width, &height);
  ASSERT_EQ(pixels.size(), 12u);
  // Dropping six of the ten bytes leaves the first run and half of the jump. Pixels 8 and 9 are
  // the start of the bottom row, and the picture still loads with what was drawn before the data
  // ran out.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels[i].g, i >= 8 && i < 10 ? 255 : 0) << "pixel " << i;
}

// Small files claiming far more pixels than their budget (16 bytes a byte of
// the file and 16 MiB) would pay for are refused, in every format; the same
// files as they were load.
TEST(LoadPicturePath, RefusesPicturesClaimingMoreThanTheirFilePaysFor) {
  using namespace picture_files;
  TempWorkingDir dir;
  const Pixel reference = Reference;
  const std::string png = Convert(reference, "", "PNG24:out.png");
  const std::string gif = Convert(reference, "", "out.gif");
  const std::string bmp = Convert(reference, "", "BMP3:out.bmp");
  const std::string rle = WriteBmp(reference, BmpForm::Rle8);
  // An icon's bitmap has no 14-byte file header, so its info header sits at offset 22, and its
  // height counts colour rows and mask rows together. That is why the claim below passes 22 and
  // 120000 for a picture of 60000 rows.
  const std::string icon = WriteIco({{kWidth, kHeight, 8, IconBitmap(reference, [](int, int) { return false; })}});
  const std::string pngIcon = WriteIco({{kWidth, kHeight, 32, png}});
  struct Case {
    const char* name;
    std::string bytes;
  };
  // 4096 x 4096 pixels take 64 MiB at four bytes each, well over 16 MiB plus sixteen times a small
  // file, so the limit is tested below the absurd sizes too. The height 0x80000000 is -2^31 as a
  // signed number, and its positive counterpart doesn't fit in 32 bits, so a loader can't simply
  // negate it.
  const Case claims[] = {
      {"PNG, 60000 x 60000", PngClaiming(png, 60000, 60000)},
      {"PNG, 4096 x 4096", PngClaiming(png, 4096, 4096)},
      {"GIF, 60000 x 60000", GifClaiming(gif, 60000, 60000)},
      {"BMP, 60000 x 60000", BmpClaiming(bmp, 60000, 60000)},
      {"BMP, 60000 x 60000 rows from the top", BmpClaiming(bmp, 60000, static_cast<std::uint32_t>(-60000))},
      {"BMP, 2^31 rows from the top", BmpClaiming(bmp, 1, 0x80000000u)},
      {"BMP run-length coded, 60000 x 60000", BmpClaiming(rle, 60000, 60000)},
      {"ICO bitmap, 60000 x 60000", BmpClaiming(icon, 60000, 120000, 22)},
      {"ICO holding a PNG of 60000 x 60000", WriteIco({{kWidth, kHeight, 32, PngClaiming(png, 60000, 60000)}})},
  };
  int width = 0, height = 0;
  for (const Case& k : claims) EXPECT_TRUE(Decoded(k.bytes, &width, &height).empty()) << k.name;
  // The unaltered files must load, which shows that the refusals above come from the claimed sizes
  // and not from some other flaw in the files.
  for (const std::string* honest : {&png, &gif, &bmp, &rle, &icon, &pngIcon}) {
    EXPECT_FALSE(Decoded(*honest, &width, &height).empty()) << "as made, " << honest->substr(0, 4);
  }
}

TEST(LoadPicturePath, FailsCleanlyOnDamagedFilesOfEveryFormat) {
  using namespace picture_files;
  TempWorkingDir dir;
  const Pixel reference = Reference;
  const std::string png = Convert(reference, "", "PNG24:out.png");
  const std::string gif = Convert(reference, "", "out.gif");
  std::string bmp = Convert(reference, "", "BMP3:out.bmp");
  std::string ico = Convert(reference, "", "out.ico");
  // The info header follows the 14-byte file header and has its compression at offset 16 and the
  // size of its image data at offset 20, hence the two sums below.
  std::string badCompression = bmp;
  Set32(&badCompression, 14 + 16, 4);  // a JPEG inside a bitmap: not drawn by the desktop's loader either
  std::string rleWithoutSize = WriteBmp(reference, BmpForm::Rle8);
  Set32(&rleWithoutSize, 14 + 20, 0);  // the desktop's loader wants a coded bitmap's size
  // Byte 18 is 12 bytes into the first icon entry, after the 6-byte header, where the image's
  // offset is stored. The new value points a gigabyte into a small file, so it must be checked
  // against the file's length before use.
  std::string badOffset = ico;
  Set32(&badOffset, 18, 1u << 30);
  // The cuts fall at different depths: after a signature, after a first header, or inside one.
  // PNG's signature and first chunk take 33 bytes, so 40 ends inside the second chunk, before any
  // picture data. The last entry is an icon header that announces no images.
  const std::string files[] = {
      png.substr(0, 8), png.substr(0, 40), gif.substr(0, 6), gif.substr(0, 13), bmp.substr(0, 2),
      bmp.substr(0, 30), badCompression, rleWithoutSize, ico.substr(0, 6), badOffset, std::string("\0\0\1\0\0\0", 6),
  };
  int width = 0, height = 0;
  for (const std::string& file : files) {
    EXPECT_TRUE(Decoded(file, &width, &height).empty()) << testing::PrintToString(file.substr(0, 16));
  }
}

// ------------------------------------------------------------- rendering ---

class Render : public testing::Test {
 protected:
  void SetUp() override {
    WriteJpeg("q.jpg", kSide, kSide, testing_support::Quadrants(kSide, kSide, kRed, kGreen, kBlue, kWhite),
              JpegKind::Colour, 100);
    picture_ = Load("q.jpg");
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, which
    // is why TearDown checks for null.
    ASSERT_NE(picture_, nullptr);
    // The picture is square, so one number stands for both its width and height: 64 * 2540 / 96,
    // rounded to 1693.
    picture_->get_Width(&himetric_);
  }
  void TearDown() override {
    if (picture_ != nullptr) picture_->Release();
  }
  static constexpr int kSide = 64;
  // The folder is a member, so it exists before SetUp writes the picture into it and is removed
  // after TearDown has released the picture.
  TempWorkingDir dir_;
  plat::Picture* picture_ = nullptr;
  std::int32_t himetric_ = 0;
};

TEST_F(Render, NegativeSourceHeightFromTheTopDrawsUprightOnBothRowOrders) {
  // A negative row count gives a bitmap stored from the top. The picture must look the same
  // through At on both, while the bytes in memory differ, which the last check of the loop looks
  // at directly.
  for (int rows : {kSide, -kSide}) {
    Canvas canvas(kSide, rows);
    ASSERT_EQ(picture_->Render(canvas.dc, 0, 0, kSide, kSide, 0, himetric_, himetric_, -himetric_, nullptr),
              plat::S_OK);
    EXPECT_TRUE(Near(canvas.At(0, 0).data(), kRed)) << "top-left, rows " << rows;
    EXPECT_TRUE(Near(canvas.At(kSide - 1, 0).data(), kGreen)) << "top-right, rows " << rows;
    EXPECT_TRUE(Near(canvas.At(0, kSide - 1).data(), kBlue)) << "bottom-left, rows " << rows;
    EXPECT_TRUE(Near(canvas.At(kSide - 1, kSide - 1).data(), kWhite)) << "bottom-right, rows " << rows;
    // The first stored row is the picture's bottom row when rows go bottom-up.
    const std::uint8_t* first = canvas.bitmap->pixels.data();
    std::vector<std::uint8_t> stored{first[2], first[1], first[0]};
    EXPECT_TRUE(Near(stored.data(), rows > 0 ? kBlue : kRed)) << "rows " << rows;
  }
}

TEST_F(Render, APositiveSourceHeightFromTheBottomDrawsUpsideDown) {
  Canvas canvas(kSide, kSide);
  // Source heights are measured upwards from the picture's bottom edge. Starting at 0 and going up
  // puts the bottom row at the top of the target, so blue and red change places.
  ASSERT_EQ(picture_->Render(canvas.dc, 0, 0, kSide, kSide, 0, 0, himetric_, himetric_, nullptr), plat::S_OK);
  EXPECT_TRUE(Near(canvas.At(0, 0).data(), kBlue));
  EXPECT_TRUE(Near(canvas.At(0, kSide - 1).data(), kRed));
}

TEST_F(Render, HonoursTheSourceRectangle) {
  struct Case {
    const char* what;
    int xSrc, ySrc, cxSrc, cySrc;
    Rgb expected;
  };
  // Half of 1693 is 846, one unit short of an exact half, so each quarter may end a fraction of a
  // pixel off the border between colours. The samples from 1 to 14 stay clear of the outermost
  // target pixels for that reason.
  int half = himetric_ / 2;
  const Case cases[] = {
      {"top-left quarter", 0, himetric_, half, -half, kRed},
      {"top-right quarter", half, himetric_, half, -half, kGreen},
      {"bottom-left quarter", 0, half, half, -half, kBlue},
      {"bottom-right quarter", half, half, half, -half, kWhite},
  };
  // The start of a quarter is its upper edge, measured from the picture's bottom: the upper
  // quarters begin at the full height and the lower ones at half of it, each running down by half.
  for (const Case& k : cases) {
    Canvas canvas(16, 16);
    ASSERT_EQ(picture_->Render(canvas.dc, 0, 0, 16, 16, k.xSrc, k.ySrc, k.cxSrc, k.cySrc, nullptr), plat::S_OK);
    for (int y : {1, 8, 14})
      for (int x : {1, 8, 14}) EXPECT_TRUE(Near(canvas.At(x, y).data(), k.expected)) << k.what << " " << x << "," << y;
  }
}

TEST_F(Render, DrawsOnlyTheDestinationRectangleClippedToTheBitmap) {
  Canvas canvas(32, 32);
  // The whole picture onto the right half, hanging off the bottom.
  ASSERT_EQ(picture_->Render(canvas.dc, 16, 8, 16, 32, 0, himetric_, himetric_, -himetric_, nullptr), plat::S_OK);
  // A new bitmap is zeroed, so pixels outside the target rectangle must still read black.
  EXPECT_TRUE(Near(canvas.At(4, 20).data(), kBlack)) << "left half untouched";
  EXPECT_TRUE(Near(canvas.At(4, 4).data(), kBlack));
  EXPECT_TRUE(Near(canvas.At(20, 4).data(), kBlack)) << "above the rectangle untouched";
  // The rectangle spans columns 16 to 31 and rows 8 to 39, of which the last eight are off the
  // bitmap. Red therefore fills columns 16 to 23 and green 24 to 31. Clipping must cut the
  // picture, not squeeze it into the rows that remain.
  EXPECT_TRUE(Near(canvas.At(18, 10).data(), kRed));
  EXPECT_TRUE(Near(canvas.At(30, 10).data(), kGreen));
  EXPECT_TRUE(Near(canvas.At(18, 30).data(), kBlue)) << "the bottom half starts at row 8 + 16";
}

TEST_F(Render, RefusesEmptyRectanglesAndContextsWithoutABitmap) {
  Canvas canvas(8, 8);
  // An empty target and, on the next line, an empty source are refused; a source width of 0 would
  // leave no picture to scale from.
  EXPECT_LT(picture_->Render(canvas.dc, 0, 0, 0, 8, 0, himetric_, himetric_, -himetric_, nullptr), 0);
  EXPECT_LT(picture_->Render(canvas.dc, 0, 0, 8, 8, 0, himetric_, 0, -himetric_, nullptr), 0);
  // A new memory context has no bitmap selected, so there are no pixels to draw on, and Render
  // must say so instead of using a null bitmap.
  plat::DeviceContext bare = plat::CreateCompatibleDC(nullptr);
  EXPECT_LT(picture_->Render(bare, 0, 0, 8, 8, 0, himetric_, himetric_, -himetric_, nullptr), 0);
  plat::DeleteDC(bare);
  EXPECT_LT(picture_->Render(nullptr, 0, 0, 8, 8, 0, himetric_, himetric_, -himetric_, nullptr), 0);
}

TEST(RenderFiltering, ShrinkingAveragesEveryCoveredPixel) {
  TempWorkingDir dir;
  // Stripes one pixel wide: any sampling that skips pixels shows black or white.
  WriteJpeg("s.jpg", 64, 64, [](int x, int) { return x % 2 == 0 ? kBlack : kWhite; }, JpegKind::Colour, 100);
  plat::Picture* picture = Load("s.jpg");
  ASSERT_NE(picture, nullptr);
  std::int32_t himetric = 0;
  picture->get_Width(&himetric);
  // Whole pixels per destination pixel average exactly; 64 / 21 covers parts
  // of pixels, still far from the pure black or white of a point sample.
  struct Case {
    int side, tolerance;
  };
  // At sides 32 and 16 each target pixel covers two or four stripes, half of them white, which
  // averages 127.5. At 21 it covers 3.05: a stretch that begins on a white stripe holds two white
  // ones, about 167, which is why that case needs the wide tolerance of 50.
  for (Case k : {Case{32, 8}, Case{16, 8}, Case{21, 50}}) {
    Canvas canvas(k.side, k.side);
    picture->Render(canvas.dc, 0, 0, k.side, k.side, 0, himetric, himetric, -himetric, nullptr);
    for (int x = 0; x < k.side; ++x) {
      // The stripes are vertical, so one row through the middle shows what the horizontal
      // averaging does.
      std::vector<std::uint8_t> p = canvas.At(x, k.side / 2);
      EXPECT_NEAR(p[0], 128, k.tolerance) << "side " << k.side << " x " << x;
    }
  }
  picture->Release();
}

TEST(RenderFiltering, EnlargingBlendsNeighboursSmoothly) {
  TempWorkingDir dir;
  // Left half black, right half white, the edge on a block boundary.
  WriteJpeg("e.jpg", 16, 8, [](int x, int) { return x < 8 ? kBlack : kWhite; }, JpegKind::Colour, 100);
  plat::Picture* picture = Load("e.jpg");
  ASSERT_NE(picture, nullptr);
  std::int32_t width = 0, height = 0;
  picture->get_Width(&width);
  picture->get_Height(&height);
  // Sixteen pixels spread over 128 make each source pixel eight wide, while the height stays at 8,
  // so the blending seen here is horizontal.
  Canvas canvas(128, 8);
  picture->Render(canvas.dc, 0, 0, 128, 8, 0, height, width, -height, nullptr);
  int between = 0;
  int previous = -1;
  for (int x = 0; x < 128; ++x) {
    int value = canvas.At(x, 4)[0];
    // The values must rise from black to white; the slack of 4 allows for small ripples left by
    // JPEG coding.
    EXPECT_GE(value + 4, previous) << "no step back at x " << x;
    previous = value;
    // A straight blend across eight target pixels climbs by about 32 a step: 16, 48, 80, 112, 143,
    // 175, 207, 239. Six of those lie between 40 and 215, in the middle of the 4 to 10 accepted
    // below.
    if (value > 40 && value < 215) ++between;
  }
  EXPECT_GE(between, 4) << "the edge is blended over several pixels, not a hard step";
  EXPECT_LE(between, 10) << "but stays the width of one source pixel";
  // Columns 8 and 120 fall in source pixels 1 and 15, far from the edge at 8, so the blend must
  // not have reached them.
  EXPECT_TRUE(Near(canvas.At(8, 4).data(), kBlack, 4));
  EXPECT_TRUE(Near(canvas.At(120, 4).data(), kWhite, 4));
  picture->Release();
}

}  // namespace
