// The setup dialog's resource in the Windows program, read back from the
// module as the system's dialog manager reads it, against the template data
// the other backends build their dialog from: the generated script and the
// resource compiler must carry every field over unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/setup_dialog.h"
#include "platform/platform.h"

// After platform.h, as in the backend: its names are declared before the
// system's macros exist.
#include <windows.h>

namespace {

// A reader of the binary dialog template (DLGTEMPLATE and its items).
class TemplateReader {
 public:
  TemplateReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint16_t Word() {
    EXPECT_LE(at_ + 2, size_) << "read past the resource";
    if (at_ + 2 > size_) return 0;
    const std::uint16_t v = static_cast<std::uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  std::uint32_t Dword() {
    const std::uint32_t low = Word();
    return low | (static_cast<std::uint32_t>(Word()) << 16);
  }
  std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
  // A zero-terminated UTF-16 string of ASCII text.
  std::string String() {
    std::string out;
    for (std::uint16_t c = Word(); c != 0; c = Word()) out += static_cast<char>(c);
    return out;
  }
  // A name or an ordinal: 0 (none), 0xFFFF then the ordinal, or a string.
  std::string NameOrOrdinal() {
    const std::size_t start = at_;
    const std::uint16_t first = Word();
    if (first == 0) return "";
    if (first == 0xFFFF) return "#" + std::to_string(Word());
    at_ = start;
    return String();
  }
  void AlignToDword() { at_ = (at_ + 3) & ~std::size_t{3}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A control's class as the system finds it: by the predefined class's
// ordinal, or by name, whose case does not matter.
std::string ClassOf(const std::string& nameOrOrdinal) {
  if (nameOrOrdinal == "#128") return "button";
  if (nameOrOrdinal == "#130") return "static";
  std::string lower;
  for (char ch : nameOrOrdinal) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return lower;
}

TEST(DialogResource, ModuleHoldsTemplate101FieldForField) {
  const plat::DialogTemplate* expected = plat::FindDialogResource(kSetupDialogResource);
  ASSERT_NE(expected, nullptr);

  HRSRC found = ::FindResourceA(nullptr, MAKEINTRESOURCEA(kSetupDialogResource), MAKEINTRESOURCEA(5));
  ASSERT_NE(found, nullptr) << "no dialog resource 101 in the module";
  HGLOBAL loaded = ::LoadResource(nullptr, found);
  ASSERT_NE(loaded, nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(loaded));
  TemplateReader r(bytes, ::SizeofResource(nullptr, found));

  EXPECT_EQ(r.Dword(), expected->style);
  EXPECT_EQ(r.Dword(), expected->exStyle);
  const int count = r.Word();
  ASSERT_EQ(count, expected->controlCount);
  EXPECT_EQ(r.Short(), expected->x);
  EXPECT_EQ(r.Short(), expected->y);
  EXPECT_EQ(r.Short(), expected->width);
  EXPECT_EQ(r.Short(), expected->height);
  EXPECT_EQ(r.NameOrOrdinal(), "") << "menu";
  EXPECT_EQ(r.NameOrOrdinal(), "") << "window class";
  EXPECT_EQ(r.String(), expected->caption);
  EXPECT_EQ(r.Word(), expected->pointSize);
  EXPECT_EQ(r.String(), expected->fontFace);

  for (int i = 0; i < count; ++i) {
    const plat::DialogControl& c = expected->controls[i];
    SCOPED_TRACE(std::string("control ") + std::to_string(i + 1) + " \"" + c.label + "\"");
    r.AlignToDword();
    EXPECT_EQ(r.Dword(), c.style);
    EXPECT_EQ(r.Dword(), 0u) << "extended style";
    EXPECT_EQ(r.Short(), c.x);
    EXPECT_EQ(r.Short(), c.y);
    EXPECT_EQ(r.Short(), c.width);
    EXPECT_EQ(r.Short(), c.height);
    EXPECT_EQ(r.Short(), c.id);
    EXPECT_EQ(ClassOf(r.NameOrOrdinal()), c.controlClass == plat::ControlClass::Button ? "button" : "static");
    EXPECT_EQ(r.NameOrOrdinal(), c.label);
    EXPECT_EQ(r.Word(), 0) << "creation data";
  }
}

}  // namespace
