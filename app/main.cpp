// main.cpp - the entry point on every platform: hands over to WinMain, which takes no
// options.
#include "app/win_main.h"

int main(int, char**) {
  return WinMain(plat::GetModuleHandle(nullptr), nullptr, nullptr, plat::SW_SHOWNORMAL);
}
