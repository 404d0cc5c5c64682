// win_main.h - the whole life of the program: run logs, setup dialog, display
// window, the non-blocking main loop and shutdown.
#pragma once

#include "platform/platform.h"

int WinMain(plat::InstanceHandle instance, plat::InstanceHandle previousInstance, char* commandLine,
            int showCommand);

// One idle pass of the main loop: render steps A and B. Returns true when the
// loop must end. Exposed for tests.
bool RunIdlePass();
