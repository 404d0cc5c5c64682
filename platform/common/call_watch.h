// call_watch.h - lets a test backend see, and make fail, the calls that the
// shared services of common/ answer themselves: memory device contexts, bitmap
// sections, selecting and deleting objects, fonts and glyph outlines.
//
// The real backends set no watcher: nothing is then seen and nothing fails,
// and the arguments are never even put into words. Depends on nothing else.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

namespace plat::common {

// Called with a call's name and its arguments as text, before the call does
// anything; returns true when the call is to fail.
using CallWatcher = bool (*)(const char* name, const std::string& args);

void SetCallWatcher(CallWatcher watcher);
CallWatcher CurrentCallWatcher();

// Whether the call fails; `args()` gives its arguments as text, and is only
// called when a watcher is set.
template <typename Args>
bool CallFails(const char* name, Args args) {
  const CallWatcher watcher = CurrentCallWatcher();
  return watcher != nullptr && watcher(name, args());
}

// How a watched call's arguments are put into words.
std::string Hex(std::uint64_t value);  // 0x1f
std::string Quote(const char* text);   // "text", or null

template <typename... Args>
std::string Join(const Args&... args) {
  std::ostringstream out;
  bool first = true;
  ((out << (first ? "" : ", ") << args, first = false), ...);
  return out.str();
}

}  // namespace plat::common
