// program_state.h - the run logs and the mode settings that the setup dialog
// chooses and the display window is opened with.
#pragma once

#include <cstdint>
#include <cstdio>

extern std::FILE* g_initLog;   // "Initialization.txt": progress notes
extern std::FILE* g_errorLog;  // "error.txt": error notes
extern std::int32_t g_quitRequested;
extern std::int32_t g_screenWidth;
extern std::int32_t g_screenHeight;
extern std::int32_t g_colorBits;
extern bool g_fullscreen;
extern std::uint32_t g_fpsToggleCount;  // the FPS line is drawn while this is odd

// Writes one fixed text to a run log; a log that could not be opened is skipped.
void WriteLog(std::FILE* log, const char* text);
