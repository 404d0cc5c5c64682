// call_watch.cpp - the one watcher of the shared services' calls; see call_watch.h.
#include "platform/common/call_watch.h"

#include <cstdio>

namespace plat::common {
namespace {

CallWatcher g_watcher = nullptr;

}  // namespace

void SetCallWatcher(CallWatcher watcher) { g_watcher = watcher; }
CallWatcher CurrentCallWatcher() { return g_watcher; }

std::string Hex(std::uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "0x%llx", static_cast<unsigned long long>(value));
  return buffer;
}

std::string Quote(const char* text) { return text == nullptr ? std::string("null") : "\"" + std::string(text) + "\""; }

}  // namespace plat::common
