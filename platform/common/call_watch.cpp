// call_watch.cpp - the one watcher of the shared services' calls; see call_watch.h.
#include "platform/common/call_watch.h"

namespace plat::common {
namespace {

CallWatcher g_watcher = nullptr;

}  // namespace

void SetCallWatcher(CallWatcher watcher) { g_watcher = watcher; }
CallWatcher CurrentCallWatcher() { return g_watcher; }

}  // namespace plat::common
