/* gl_probe.c - what the viewer's GL really got: loaded into the real program
 * with LD_PRELOAD, it stands in for SDL_GL_SwapWindow, and at the first swap
 * writes the current context's buffers as the GL reports them to the file
 * named by PEL_GL_PROBE_FILE, one line:
 *   red R green G blue B alpha A depth D stencil S doublebuffer 0|1
 * then swaps as SDL would. Reads nothing of the program's own state. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef unsigned int GLenum;
typedef int GLint;
typedef unsigned char GLboolean;
#define GL_DOUBLEBUFFER 0x0C32
#define GL_RED_BITS 0x0D52
#define GL_GREEN_BITS 0x0D53
#define GL_BLUE_BITS 0x0D54
#define GL_ALPHA_BITS 0x0D55
#define GL_DEPTH_BITS 0x0D56
#define GL_STENCIL_BITS 0x0D57

typedef void (*SwapFunction)(void*);
typedef void (*GetIntegerFunction)(GLenum, GLint*);
typedef void (*GetBooleanFunction)(GLenum, GLboolean*);
typedef void* (*GetProcFunction)(const char*);

static int g_written = 0;

static void WriteBuffers(void) {
  const char* path = getenv("PEL_GL_PROBE_FILE");
  if (path == NULL) return;
  /* The program's own GL entry points, as SDL hands them out. */
  GetProcFunction getProc = (GetProcFunction)dlsym(RTLD_DEFAULT, "SDL_GL_GetProcAddress");
  if (getProc == NULL) return;
  GetIntegerFunction getInteger = (GetIntegerFunction)getProc("glGetIntegerv");
  GetBooleanFunction getBoolean = (GetBooleanFunction)getProc("glGetBooleanv");
  if (getInteger == NULL || getBoolean == NULL) return;
  GLint bits[6] = {-1, -1, -1, -1, -1, -1};
  static const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS,
                                  GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
  for (int i = 0; i < 6; ++i) getInteger(names[i], &bits[i]);
  GLboolean doubled = 0;
  getBoolean(GL_DOUBLEBUFFER, &doubled);
  FILE* file = fopen(path, "w");
  if (file == NULL) return;
  fprintf(file, "red %d green %d blue %d alpha %d depth %d stencil %d doublebuffer %d\n", bits[0], bits[1],
          bits[2], bits[3], bits[4], bits[5], doubled ? 1 : 0);
  fclose(file);
}

void SDL_GL_SwapWindow(void* window) {
  static SwapFunction real = NULL;
  if (real == NULL) real = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (!g_written) {
    g_written = 1;
    WriteBuffers();
  }
  if (real != NULL) real(window);
}
