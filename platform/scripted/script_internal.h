// script_internal.h - shared by the files of the scripted backend only.
//
// The windows, queue, GL contexts and dialogs are the virtual window system's
// (platform/virtual); this backend records its calls and makes them fail.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/scripted/script.h"
#include "platform/virtual/virtual_window_system.h"

namespace plat::script::internal {

// Records "name(args)"; runs any OnCall action for `name`; returns true when
// the call must fail (FailCall).
bool Record(const std::string& name, const std::string& args = "");
using virt::Quote;  // "text" or null

}  // namespace plat::script::internal
