// dialog_rc.cpp - writes the setup dialog's resource script for the Windows
// build from the template data (resources/setup_dialog_template.cpp), so the
// dialog the system's dialog manager shows there and the one the other
// backends build are made from one source.
//
// Usage: dialog_rc OUTPUT.rc. Numbers are written as they are in the data
// (styles in hex), so the script needs no system header. Runs on the build
// machine; depends on the template data and platform.h only.
#include <cstdio>
#include <string>

#include "app/setup_dialog.h"
#include "platform/platform.h"

namespace {

// A string literal of the resource compiler: quotes doubled, nothing else
// needs escaping in the template's plain ASCII text.
std::string Quoted(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '"') out += '"';
    out += *p;
  }
  return out + "\"";
}

const char* ClassName(plat::ControlClass c) { return c == plat::ControlClass::Button ? "Button" : "Static"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_rc OUTPUT.rc\n");
    return 2;
  }
  const plat::DialogTemplate* dialog = plat::FindDialogResource(kSetupDialogResource);
  if (dialog == nullptr) {
    std::fprintf(stderr, "dialog_rc: no dialog template %d\n", kSetupDialogResource);
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made by dialog_rc from resources/setup_dialog_template.cpp; not edited by hand.\n");
  std::fprintf(out, "%d %s %d, %d, %d, %d\n", kSetupDialogResource, dialog->exStyle != 0 ? "DIALOGEX" : "DIALOG",
               dialog->x, dialog->y, dialog->width, dialog->height);
  std::fprintf(out, "STYLE 0x%08X\n", static_cast<unsigned>(dialog->style));
  if (dialog->exStyle != 0) std::fprintf(out, "EXSTYLE 0x%08X\n", static_cast<unsigned>(dialog->exStyle));
  std::fprintf(out, "CAPTION %s\n", Quoted(dialog->caption).c_str());
  std::fprintf(out, "FONT %d, %s\n", dialog->pointSize, Quoted(dialog->fontFace).c_str());
  std::fprintf(out, "BEGIN\n");
  for (int i = 0; i < dialog->controlCount; ++i) {
    const plat::DialogControl& c = dialog->controls[i];
    std::fprintf(out, "  CONTROL %s, %d, \"%s\", 0x%08X, %d, %d, %d, %d\n", Quoted(c.label).c_str(), c.id,
                 ClassName(c.controlClass), static_cast<unsigned>(c.style), c.x, c.y, c.width, c.height);
  }
  std::fprintf(out, "END\n");
  const bool written = std::fclose(out) == 0;
  if (!written) std::perror(argv[1]);
  return written ? 0 : 1;
}
