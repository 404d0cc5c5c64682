// gl_layer.cpp - the GL 1.1 that emscripten's legacy GL emulation lacks, for
// the calls the show, Mesa's GLU and the glyph outlines make, in front of the
// emulation's own entry points.
//
// Targets emscripten 3.1.6 with -sLEGACY_GL_EMULATION=1 on WebGL 1 or 2. The
// callers stay as they are: the link renames their references to the calls
// changed here (wasm-ld --wrap=NAME, see CMakeLists.txt), so glBegin in the
// program or in GLU reaches __wrap_glBegin below, and emu_glBegin is the
// emulation's. The calls the emulation does not have at all are defined here
// under their own names.
//
// What it adds:
// - Display lists, recorded and replayed: glGenLists, glNewList (GL_COMPILE,
//   GL_COMPILE_AND_EXECUTE), glEndList, glCallList, glCallLists (GL_UNSIGNED_BYTE
//   names), glListBase, glIsList, glDeleteLists. Recorded are glBegin, glEnd,
//   glVertex3f(v), glNormal3f, glTexCoord2f, glColor3f/3ub/4f, glTranslatef,
//   glRotatef, glScalef, glCallList(s) and glListBase; any other call made while
//   a list is compiled runs at once, as outside a list. Lists nest 64 deep.
// - The attribute stack, 16 deep: glPushAttrib/glPopAttrib keep GL_LIST_BIT
//   (the list base, round the FPS line's glCallLists) and GL_CURRENT_BIT (the
//   current colour, normal and texture coordinate, which the layer holds
//   itself). Any other bit is refused, visibly: the push records
//   GL_INVALID_ENUM for glGetError and says once on the console which bits it
//   does not keep, and still makes its entry (restoring the bits it keeps), so
//   that the matching glPopAttrib pops that entry and not an outer one. The
//   program pushes GL_LIST_BIT alone; GLU pushes only GL_EVAL_BIT, round its
//   NURBS evaluators, which the emulation has none of. Restoring the server
//   state behind the other bits (enables, blending, textures, matrices' modes,
//   viewport) would mean the layer shadowing all of it, for no caller.
// - Immediate mode with GL's current attributes: the emulation needs every
//   vertex of a primitive to come with the same attribute calls, so the layer
//   gathers each primitive and hands it over whole (see DoEnd).
// - Fewer draws: the emulation pays a draw (a buffer upload, its shader's
//   state) for every glEnd, and WebGL on SwiftShader more again; the model
//   alone is 80 glBegin/glEnd pairs a copy, the tunnel 32 quad strips.
//   Consecutive filled primitives (triangles, quads, strips, fans, polygons)
//   are handed over as one list of triangles when nothing else was called
//   between them: every GL
//   call the program, GLU and the glyph outlines make that changes what a
//   draw does (state, matrices, textures, clears, reads, glFlush before each
//   swap) is put in front of too, and hands over what is gathered first.
// - The primitives glBegin refuses: GL_QUAD_STRIP is drawn as the triangles
//   of the triangle strip of the same vertices (the same triangles; a last
//   unpaired vertex is dropped, as a quad strip drops it), GL_POLYGON as those
//   of the triangle fan from its first vertex (the same triangles for the
//   convex polygons GL draws).
// - Texture internal formats 1-4 (and GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB,
//   GL_RGBA given with another source format): WebGL takes only an internal
//   format equal to the source format, so the texels of type GL_UNSIGNED_BYTE
//   are converted to the internal format's components as GL converts them
//   (RGBA to RGB drops alpha, RGB to RGBA adds an opaque one, luminance is red).
// - glHint(GL_PERSPECTIVE_CORRECTION_HINT): WebGL always interpolates with
//   perspective; the hint is taken and nothing is done.
// - The pixel-store values WebGL 1 lacks (row lengths, skips, byte swapping,
//   LSB first), which GLU saves, sets to their defaults and restores around
//   every mipmap it builds: setting the default where it already holds is
//   taken, and reading one gives the value last set.
// - Normals given outside glBegin/glEnd: the emulation has no current normal
//   (its glNormal3f only adds to the vertex being built), so the layer keeps
//   it and hands each vertex's normal over whenever it counts: for a primitive
//   that gave one itself, and for every primitive while GL_LIGHTING is on (the
//   only state in which the emulation reads normals), so that a normal given
//   before glBegin, or GL's initial (0, 0, 1), lights it as in GL.
// - pel_gl_layer_flush (gl_layer.h): hands over what is gathered; the
//   backend's SwapBuffers calls it, so a frame is whole on screen whether or
//   not the program called glFlush.
// - glGetError reports this layer's errors first, then the emulation's.
//
// Not covered (the program makes none of these calls): glGetDoublev,
// glGetTexImage, glRenderMode, glFeedbackBuffer, glDrawBuffer, glReadBuffer,
// proxy textures (GLU's mipmaps skip them, as WebGL's version string is not a
// number), other texel types converted.
//
// Depends on the emulation only; runs on the browser's main thread (GL is
// current there), so it keeps its state in plain globals.
#include "platform/web/gl/gl_layer.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

// The emulation's own entry points, imported from the page under their own
// names: the link's renaming reaches only the references that name them
// (a wasm-ld 14 quirk would leave __real_NAME unresolved for a call the
// program itself never makes).
#define PEL_EMULATION(name) __attribute__((import_module("env"), import_name(#name)))
extern "C" {
void emu_glBegin(GLenum mode) PEL_EMULATION(glBegin);
void emu_glEnd(void) PEL_EMULATION(glEnd);
void emu_glVertex3f(GLfloat x, GLfloat y, GLfloat z) PEL_EMULATION(glVertex3f);
void emu_glNormal3f(GLfloat x, GLfloat y, GLfloat z) PEL_EMULATION(glNormal3f);
void emu_glTexCoord2f(GLfloat s, GLfloat t) PEL_EMULATION(glTexCoord2f);
void emu_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) PEL_EMULATION(glColor4f);
void emu_glTranslatef(GLfloat x, GLfloat y, GLfloat z) PEL_EMULATION(glTranslatef);
void emu_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) PEL_EMULATION(glRotatef);
void emu_glScalef(GLfloat x, GLfloat y, GLfloat z) PEL_EMULATION(glScalef);
void emu_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                      GLint border, GLenum format, GLenum type, const void* pixels) PEL_EMULATION(glTexImage2D);
void emu_glHint(GLenum target, GLenum mode) PEL_EMULATION(glHint);
void emu_glPixelStorei(GLenum name, GLint value) PEL_EMULATION(glPixelStorei);
void emu_glGetIntegerv(GLenum name, GLint* values) PEL_EMULATION(glGetIntegerv);
GLenum emu_glGetError(void) PEL_EMULATION(glGetError);
void emu_glBindTexture(GLenum target, GLuint texture) PEL_EMULATION(glBindTexture);
void emu_glBlendFunc(GLenum source, GLenum destination) PEL_EMULATION(glBlendFunc);
void emu_glClear(GLbitfield mask) PEL_EMULATION(glClear);
void emu_glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) PEL_EMULATION(glClearColor);
void emu_glClearDepth(GLclampd depth) PEL_EMULATION(glClearDepth);
void emu_glDisable(GLenum capability) PEL_EMULATION(glDisable);
void emu_glEnable(GLenum capability) PEL_EMULATION(glEnable);
void emu_glLoadIdentity(void) PEL_EMULATION(glLoadIdentity);
void emu_glMatrixMode(GLenum mode) PEL_EMULATION(glMatrixMode);
void emu_glShadeModel(GLenum mode) PEL_EMULATION(glShadeModel);
void emu_glTexParameteri(GLenum target, GLenum name, GLint value) PEL_EMULATION(glTexParameteri);
void emu_glViewport(GLint x, GLint y, GLsizei width, GLsizei height) PEL_EMULATION(glViewport);
void emu_glFlush(void) PEL_EMULATION(glFlush);
void emu_glFinish(void) PEL_EMULATION(glFinish);
void emu_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
    PEL_EMULATION(glReadPixels);
void emu_glMultMatrixd(const GLdouble* m) PEL_EMULATION(glMultMatrixd);
void emu_glMultMatrixf(const GLfloat* m) PEL_EMULATION(glMultMatrixf);
void emu_glTranslated(GLdouble x, GLdouble y, GLdouble z) PEL_EMULATION(glTranslated);
void emu_glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near, GLdouble far)
    PEL_EMULATION(glOrtho);
void emu_glPushMatrix(void) PEL_EMULATION(glPushMatrix);
void emu_glPopMatrix(void) PEL_EMULATION(glPopMatrix);
void emu_glDeleteTextures(GLsizei n, const GLuint* textures) PEL_EMULATION(glDeleteTextures);
}

namespace {

// ------------------------------------------------------------ commands ---

enum class Op : std::uint8_t {
  Begin,
  End,
  Vertex,
  Normal,
  TexCoord,
  Color3f,
  Color3ub,
  Color4f,
  Translate,
  Rotate,
  Scale,
  CallList,          // a list by its name
  CallListFromBase,  // a list by its offset from the list base at replay
  ListBase,
};

struct Command {
  Op op;
  GLuint name;  // Begin: the mode; CallList*: the name or offset; ListBase: the base
  GLfloat v[4];
};

// One glPushAttrib: its mask and the values of the bits the layer keeps.
struct AttribEntry {
  GLbitfield mask;
  GLuint listBase;
  GLfloat color[4];
  GLfloat normal[3];
  GLfloat texCoord[2];
};

// The bits glPushAttrib keeps.
constexpr GLbitfield kKeptAttribBits = GL_LIST_BIT | GL_CURRENT_BIT;

constexpr int kMaxListNesting = 64;
constexpr std::size_t kMaxAttribDepth = 16;

struct State {
  std::unordered_map<GLuint, std::vector<Command>> lists;
  GLuint nextName = 1;
  // The list being compiled (0: none), its commands, and whether they also run.
  GLuint compiling = 0;
  bool executeWhileCompiling = false;
  std::vector<Command> recording;
  GLuint listBase = 0;
  int callDepth = 0;
  std::vector<AttribEntry> attribStack;
  GLbitfield refusedBitsReported = 0;  // the refused bits already named on the console
  GLenum error = GL_NO_ERROR;

  // Pixel-store values that WebGL 1 does not have, by name.
  GLint storeValues[16] = {};
};

State& S() {
  static State state;
  return state;
}

void SetError(GLenum error) {
  if (S().error == GL_NO_ERROR) S().error = error;
}

// -------------------------------------------------------- primitives ---

// The emulation lays out a primitive's vertex stream by the attribute calls
// made for its first vertex and expects the same calls, in the same order, for
// every vertex; GL lets a caller give a normal or a colour once for many
// vertices (GLU's cylinder gives one normal per pair, a glyph one per face).
// So the layer keeps the current attributes itself, gathers the primitive's
// vertices, each with the attributes current at it, and at glEnd hands them
// to the emulation in one regular order: the colour (when set inside this
// primitive; otherwise the emulation's own current colour applies), the
// normal (likewise), the texture coordinate (always: GL samples at the current
// one when a vertex has none of its own), the position.
struct Vertex {
  GLfloat position[3];
  GLfloat normal[3];
  GLfloat texCoord[2];
  GLfloat color[4];
};

struct Primitive {
  bool open = false;
  GLenum mode = 0;
  bool colorSet = false;   // a colour call inside this glBegin/glEnd
  bool normalSet = false;  // a normal call inside this glBegin/glEnd
  std::vector<Vertex> vertices;
};

struct Current {
  GLfloat normal[3] = {0.0f, 0.0f, 1.0f};
  GLfloat texCoord[2] = {0.0f, 0.0f};
  GLfloat color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

Primitive g_primitive;
Current g_current;
// GL_LIGHTING as the program last set it: while it is on, every vertex takes
// its normal along.
bool g_lighting = false;

// Triangles gathered from consecutive filled primitives whose colour and
// normal calls agree, not yet handed over.
struct Batch {
  bool colorSet = false;
  bool normalSet = false;
  std::vector<Vertex> vertices;
};

Batch g_batch;
// A colour given inside a primitive becomes the emulation's current one only
// once that primitive is handed over.
bool g_colorToRestore = false;
// Enough for the show's largest run of faces, well within the emulation's
// buffer for one draw.
constexpr std::size_t kMaxBatchVertices = 12288;

void Emit(GLenum mode, const Vertex* vertices, std::size_t count, bool colorSet, bool normalSet) {
  emu_glBegin(mode);
  for (std::size_t i = 0; i < count; ++i) {
    const Vertex& v = vertices[i];
    if (colorSet) emu_glColor4f(v.color[0], v.color[1], v.color[2], v.color[3]);
    if (normalSet) emu_glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
    emu_glTexCoord2f(v.texCoord[0], v.texCoord[1]);
    emu_glVertex3f(v.position[0], v.position[1], v.position[2]);
  }
  emu_glEnd();
}

// Hands over what is gathered; called before every call that could change
// what it draws, or read or present it.
void Flush() {
  if (!g_batch.vertices.empty()) {
    Emit(GL_TRIANGLES, g_batch.vertices.data(), g_batch.vertices.size(), g_batch.colorSet, g_batch.normalSet);
    g_batch.vertices.clear();
  }
  if (g_colorToRestore) {
    emu_glColor4f(g_current.color[0], g_current.color[1], g_current.color[2], g_current.color[3]);
    g_colorToRestore = false;
  }
}

void DoBegin(GLenum mode) {
  g_primitive.open = true;
  g_primitive.mode = mode;
  g_primitive.colorSet = false;
  g_primitive.normalSet = false;
  g_primitive.vertices.clear();
}

// The triangles a filled primitive of `count` vertices stands for, in GL's
// order and with its own corners first (so that each keeps the orientation
// GL gives it), as indices into its vertices; false for lines and points.
bool Triangles(GLenum mode, std::size_t count, std::vector<std::uint32_t>* out) {
  out->clear();
  auto add = [out](std::size_t a, std::size_t b, std::size_t c) {
    out->push_back(static_cast<std::uint32_t>(a));
    out->push_back(static_cast<std::uint32_t>(b));
    out->push_back(static_cast<std::uint32_t>(c));
  };
  switch (mode) {
    case GL_TRIANGLES:
      for (std::size_t i = 0; i + 2 < count; i += 3) add(i, i + 1, i + 2);
      return true;
    case GL_QUADS:  // each whole quad as the emulation would split it
      for (std::size_t i = 0; i + 3 < count; i += 4) {
        add(i, i + 1, i + 2);
        add(i, i + 2, i + 3);
      }
      return true;
    case GL_TRIANGLE_STRIP:
    case GL_QUAD_STRIP:  // the triangle strip of the same vertices: the same triangles
      if (mode == GL_QUAD_STRIP) count = count < 4 ? 0 : count & ~static_cast<std::size_t>(1);  // no unpaired last
      for (std::size_t i = 0; i + 2 < count; ++i) {
        if (i % 2 == 0) {
          add(i, i + 1, i + 2);
        } else {
          add(i + 1, i, i + 2);
        }
      }
      return true;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:  // the fan from the first vertex: the same convex polygon
      for (std::size_t i = 1; i + 1 < count; ++i) add(0, i, i + 1);
      return true;
    default: return false;
  }
}

void DoEnd() {
  Primitive& p = g_primitive;
  if (!p.open) return;
  p.open = false;
  const std::vector<Vertex>& v = p.vertices;
  static std::vector<std::uint32_t> indices;
  // The normal counts while lighting is on, wherever it was given.
  if (g_lighting) p.normalSet = true;
  if (Triangles(p.mode, v.size(), &indices)) {
    Batch& b = g_batch;
    if (!b.vertices.empty() && (b.colorSet != p.colorSet || b.normalSet != p.normalSet ||
                                b.vertices.size() + indices.size() > kMaxBatchVertices)) {
      Flush();
    }
    b.colorSet = p.colorSet;
    b.normalSet = p.normalSet;
    for (std::uint32_t i : indices) b.vertices.push_back(v[i]);
    if (p.colorSet) g_colorToRestore = true;
    return;
  }
  // Lines and points, as they are.
  Flush();
  if (!v.empty()) Emit(p.mode, v.data(), v.size(), p.colorSet, p.normalSet);
  // A colour given inside stays current, as in GL.
  if (p.colorSet) {
    g_colorToRestore = true;
    Flush();
  }
}

void DoVertex(GLfloat x, GLfloat y, GLfloat z) {
  if (!g_primitive.open) return;  // GL draws nothing for a vertex outside glBegin/glEnd
  Vertex v;
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  std::memcpy(v.normal, g_current.normal, sizeof v.normal);
  std::memcpy(v.texCoord, g_current.texCoord, sizeof v.texCoord);
  std::memcpy(v.color, g_current.color, sizeof v.color);
  g_primitive.vertices.push_back(v);
}

void DoNormal(GLfloat x, GLfloat y, GLfloat z) {
  g_current.normal[0] = x;
  g_current.normal[1] = y;
  g_current.normal[2] = z;
  if (g_primitive.open) g_primitive.normalSet = true;
}

void DoTexCoord(GLfloat s, GLfloat t) {
  g_current.texCoord[0] = s;
  g_current.texCoord[1] = t;
}

void DoColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  // GL clamps a colour when it is given.
  const GLfloat in[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i) g_current.color[i] = in[i] < 0.0f ? 0.0f : (in[i] > 1.0f ? 1.0f : in[i]);
  if (g_primitive.open) {
    g_primitive.colorSet = true;
  } else {
    Flush();
    emu_glColor4f(g_current.color[0], g_current.color[1], g_current.color[2], g_current.color[3]);
  }
}

// ----------------------------------------------------- display lists ---

void CallList(GLuint name);

void Run(const Command& c) {
  switch (c.op) {
    case Op::Begin: DoBegin(c.name); break;
    case Op::End: DoEnd(); break;
    case Op::Vertex: DoVertex(c.v[0], c.v[1], c.v[2]); break;
    case Op::Normal: DoNormal(c.v[0], c.v[1], c.v[2]); break;
    case Op::TexCoord: DoTexCoord(c.v[0], c.v[1]); break;
    case Op::Color3f: DoColor(c.v[0], c.v[1], c.v[2], 1.0f); break;
    case Op::Color3ub: DoColor(c.v[0] / 255.0f, c.v[1] / 255.0f, c.v[2] / 255.0f, 1.0f); break;
    case Op::Color4f: DoColor(c.v[0], c.v[1], c.v[2], c.v[3]); break;
    case Op::Translate:
      Flush();
      emu_glTranslatef(c.v[0], c.v[1], c.v[2]);
      break;
    case Op::Rotate:
      Flush();
      emu_glRotatef(c.v[0], c.v[1], c.v[2], c.v[3]);
      break;
    case Op::Scale:
      Flush();
      emu_glScalef(c.v[0], c.v[1], c.v[2]);
      break;
    case Op::CallList: CallList(c.name); break;
    case Op::CallListFromBase: CallList(S().listBase + c.name); break;
    case Op::ListBase: S().listBase = c.name; break;
  }
}

// Records the command while a list is compiled (and runs it too with
// GL_COMPILE_AND_EXECUTE); runs it otherwise.
void Submit(const Command& c) {
  State& s = S();
  if (s.compiling != 0) {
    s.recording.push_back(c);
    if (!s.executeWhileCompiling) return;
  }
  Run(c);
}

void CallList(GLuint name) {
  State& s = S();
  if (s.callDepth >= kMaxListNesting) return;  // deeper calls are ignored, as GL ignores them
  auto found = s.lists.find(name);
  if (found == s.lists.end()) return;
  ++s.callDepth;
  // The list may be replaced while it runs only by a glNewList inside it,
  // which no recorded command is; indexing keeps this safe all the same.
  const std::vector<Command>& commands = found->second;
  for (std::size_t i = 0; i < commands.size(); ++i) Run(commands[i]);
  --s.callDepth;
}

// ------------------------------------------------------------ textures ---

// The components of an unsized internal format, or 0 for one left as it is.
GLenum BaseFormat(GLint internalFormat) {
  switch (internalFormat) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    case 4: return GL_RGBA;
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA:
    case GL_RGB:
    case GL_RGBA: return static_cast<GLenum>(internalFormat);
    default: return 0;
  }
}

int Components(GLenum format) {
  switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    default: return 0;
  }
}

// One texel of `format` as red, green, blue, alpha.
void ToRgba(GLenum format, const unsigned char* in, unsigned char out[4]) {
  switch (format) {
    case GL_ALPHA: out[0] = out[1] = out[2] = 0; out[3] = in[0]; break;
    case GL_LUMINANCE: out[0] = out[1] = out[2] = in[0]; out[3] = 255; break;
    case GL_LUMINANCE_ALPHA: out[0] = out[1] = out[2] = in[0]; out[3] = in[1]; break;
    case GL_RGB: out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; out[3] = 255; break;
    default: std::memcpy(out, in, 4); break;
  }
}

// Red, green, blue, alpha as the components of `format`.
void FromRgba(GLenum format, const unsigned char in[4], unsigned char* out) {
  switch (format) {
    case GL_ALPHA: out[0] = in[3]; break;
    case GL_LUMINANCE: out[0] = in[0]; break;
    case GL_LUMINANCE_ALPHA: out[0] = in[0]; out[1] = in[3]; break;
    case GL_RGB: out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; break;
    default: std::memcpy(out, in, 4); break;
  }
}

// ------------------------------------------------------- pixel store ---

// The slot of a pixel-store name WebGL 1 lacks, or -1.
int StoreSlot(GLenum name) {
  if (name >= GL_UNPACK_SWAP_BYTES && name <= GL_UNPACK_SKIP_PIXELS) {
    return static_cast<int>(name - GL_UNPACK_SWAP_BYTES);
  }
  if (name >= GL_PACK_SWAP_BYTES && name <= GL_PACK_SKIP_PIXELS) return 8 + static_cast<int>(name - GL_PACK_SWAP_BYTES);
  return -1;
}

}  // namespace

extern "C" {

// ------------------------------------------------ wrapped entry points ---

void __wrap_glBegin(GLenum mode) { Submit(Command{Op::Begin, mode, {}}); }
void __wrap_glEnd(void) { Submit(Command{Op::End, 0, {}}); }
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Submit(Command{Op::Vertex, 0, {x, y, z, 1.0f}}); }
void __wrap_glVertex3fv(const GLfloat* v) { Submit(Command{Op::Vertex, 0, {v[0], v[1], v[2], 1.0f}}); }
void __wrap_glNormal3f(GLfloat x, GLfloat y, GLfloat z) { Submit(Command{Op::Normal, 0, {x, y, z, 0.0f}}); }
void __wrap_glTexCoord2f(GLfloat s, GLfloat t) { Submit(Command{Op::TexCoord, 0, {s, t, 0.0f, 1.0f}}); }
void __wrap_glColor3f(GLfloat r, GLfloat g, GLfloat b) { Submit(Command{Op::Color3f, 0, {r, g, b, 1.0f}}); }
void __wrap_glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
  Submit(Command{Op::Color3ub, 0, {static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b), 255.0f}});
}
void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Submit(Command{Op::Color4f, 0, {r, g, b, a}}); }
void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z) { Submit(Command{Op::Translate, 0, {x, y, z, 0.0f}}); }
void __wrap_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  Submit(Command{Op::Rotate, 0, {angle, x, y, z}});
}
void __wrap_glScalef(GLfloat x, GLfloat y, GLfloat z) { Submit(Command{Op::Scale, 0, {x, y, z, 0.0f}}); }

void __wrap_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                         GLint border, GLenum format, GLenum type, const void* pixels) {
  Flush();
  const GLenum base = BaseFormat(internalFormat);
  if (base == 0) {
    emu_glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
    return;
  }
  const int from = Components(format);
  if (base == format || pixels == nullptr || type != GL_UNSIGNED_BYTE || from == 0 || width <= 0 || height <= 0) {
    // Nothing to convert (or nothing this layer converts): the source format
    // stands for the internal one only when they already agree.
    emu_glTexImage2D(target, level, static_cast<GLint>(base), width, height, border,
                        pixels == nullptr ? base : format, type, pixels);
    return;
  }
  GLint alignment = 4;
  emu_glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  if (alignment < 1) alignment = 1;
  const int to = Components(base);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(from);
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t stride = (rowBytes + align - 1) / align * align;
  std::vector<unsigned char> converted(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                       static_cast<std::size_t>(to));
  const auto* source = static_cast<const unsigned char*>(pixels);
  unsigned char* out = converted.data();
  for (GLsizei y = 0; y < height; ++y) {
    const unsigned char* in = source + static_cast<std::size_t>(y) * stride;
    for (GLsizei x = 0; x < width; ++x, in += from, out += to) {
      unsigned char rgba[4];
      ToRgba(format, in, rgba);
      FromRgba(base, rgba, out);
    }
  }
  emu_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  emu_glTexImage2D(target, level, static_cast<GLint>(base), width, height, border, base, GL_UNSIGNED_BYTE,
                      converted.data());
  emu_glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void __wrap_glHint(GLenum target, GLenum mode) {
  Flush();
  if (target == GL_PERSPECTIVE_CORRECTION_HINT) return;
  emu_glHint(target, mode);
}

void __wrap_glPixelStorei(GLenum name, GLint value) {
  Flush();
  const int slot = StoreSlot(name);
  if (slot >= 0) {
    const GLint previous = S().storeValues[slot];
    S().storeValues[slot] = value;
    if (value == 0 && previous == 0) return;  // the default, which WebGL 1 has without the name
  }
  emu_glPixelStorei(name, value);
}

void __wrap_glGetIntegerv(GLenum name, GLint* values) {
  const int slot = StoreSlot(name);
  if (slot >= 0) {
    *values = S().storeValues[slot];
    return;
  }
  emu_glGetIntegerv(name, values);
}

GLenum __wrap_glGetError(void) {
  Flush();
  State& s = S();
  if (s.error != GL_NO_ERROR) {
    const GLenum error = s.error;
    s.error = GL_NO_ERROR;
    return error;
  }
  return emu_glGetError();
}

// The calls that change what a draw does, read or present: what is gathered
// is handed over first.
void __wrap_glBindTexture(GLenum target, GLuint texture) { Flush(); emu_glBindTexture(target, texture); }
void __wrap_glBlendFunc(GLenum source, GLenum destination) { Flush(); emu_glBlendFunc(source, destination); }
void __wrap_glClear(GLbitfield mask) { Flush(); emu_glClear(mask); }
void __wrap_glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { Flush(); emu_glClearColor(r, g, b, a); }
void __wrap_glClearDepth(GLclampd depth) { Flush(); emu_glClearDepth(depth); }
void __wrap_glDisable(GLenum capability) {
  Flush();
  if (capability == GL_LIGHTING) g_lighting = false;
  emu_glDisable(capability);
}
void __wrap_glEnable(GLenum capability) {
  Flush();
  if (capability == GL_LIGHTING) g_lighting = true;
  emu_glEnable(capability);
}
void __wrap_glLoadIdentity(void) { Flush(); emu_glLoadIdentity(); }
void __wrap_glMatrixMode(GLenum mode) { Flush(); emu_glMatrixMode(mode); }
void __wrap_glShadeModel(GLenum mode) { Flush(); emu_glShadeModel(mode); }
void __wrap_glTexParameteri(GLenum target, GLenum name, GLint value) {
  Flush();
  emu_glTexParameteri(target, name, value);
}
void __wrap_glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  Flush();
  emu_glViewport(x, y, width, height);
}
void __wrap_glFlush(void) { Flush(); emu_glFlush(); }
void __wrap_glFinish(void) { Flush(); emu_glFinish(); }
void __wrap_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
  Flush();
  emu_glReadPixels(x, y, width, height, format, type, pixels);
}
void __wrap_glMultMatrixd(const GLdouble* m) { Flush(); emu_glMultMatrixd(m); }
void __wrap_glMultMatrixf(const GLfloat* m) { Flush(); emu_glMultMatrixf(m); }
void __wrap_glTranslated(GLdouble x, GLdouble y, GLdouble z) { Flush(); emu_glTranslated(x, y, z); }
void __wrap_glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near, GLdouble far) {
  Flush();
  emu_glOrtho(left, right, bottom, top, near, far);
}
void __wrap_glPushMatrix(void) { Flush(); emu_glPushMatrix(); }
void __wrap_glPopMatrix(void) { Flush(); emu_glPopMatrix(); }
void __wrap_glDeleteTextures(GLsizei n, const GLuint* textures) { Flush(); emu_glDeleteTextures(n, textures); }

void pel_gl_layer_flush(void) { Flush(); }

// ---------------------------------------- what the emulation lacks ---

GLuint glGenLists(GLsizei range) {
  State& s = S();
  if (range < 0) {
    SetError(GL_INVALID_VALUE);
    return 0;
  }
  if (range == 0) return 0;
  GLuint first = s.nextName;
  for (GLuint name = first; name < first + static_cast<GLuint>(range); ++name) {
    if (s.lists.count(name) != 0) {
      first = name + 1;  // a name taken by glNewList: look past it
    }
  }
  for (GLuint name = first; name < first + static_cast<GLuint>(range); ++name) s.lists[name];
  s.nextName = first + static_cast<GLuint>(range);
  return first;
}

void glNewList(GLuint list, GLenum mode) {
  State& s = S();
  if (list == 0) return SetError(GL_INVALID_VALUE);
  if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return SetError(GL_INVALID_ENUM);
  if (s.compiling != 0) return SetError(GL_INVALID_OPERATION);
  s.compiling = list;
  s.executeWhileCompiling = (mode == GL_COMPILE_AND_EXECUTE);
  s.recording.clear();
}

void glEndList(void) {
  State& s = S();
  if (s.compiling == 0) return SetError(GL_INVALID_OPERATION);
  std::vector<Command>& list = s.lists[s.compiling];
  list.swap(s.recording);
  list.shrink_to_fit();
  s.recording.clear();
  s.compiling = 0;
  s.executeWhileCompiling = false;
}

void glCallList(GLuint list) { Submit(Command{Op::CallList, list, {}}); }

void glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
  if (n < 0) return SetError(GL_INVALID_VALUE);
  if (type != GL_UNSIGNED_BYTE) return SetError(GL_INVALID_ENUM);
  const auto* names = static_cast<const GLubyte*>(lists);
  for (GLsizei i = 0; i < n; ++i) Submit(Command{Op::CallListFromBase, names[i], {}});
}

void glListBase(GLuint base) { Submit(Command{Op::ListBase, base, {}}); }

GLboolean glIsList(GLuint list) { return S().lists.count(list) != 0 ? GL_TRUE : GL_FALSE; }

void glDeleteLists(GLuint list, GLsizei range) {
  if (range < 0) return SetError(GL_INVALID_VALUE);
  for (GLsizei i = 0; i < range; ++i) S().lists.erase(list + static_cast<GLuint>(i));
}

void glPushAttrib(GLbitfield mask) {
  State& s = S();
  if (s.attribStack.size() >= kMaxAttribDepth) return SetError(GL_STACK_OVERFLOW);
  const GLbitfield refused = mask & ~kKeptAttribBits;
  if (refused != 0) {
    SetError(GL_INVALID_ENUM);
    if ((refused & ~s.refusedBitsReported) != 0) {
      std::fprintf(stderr, "GL layer: glPushAttrib does not keep the attribute bits 0x%x; they are not restored\n",
                   static_cast<unsigned>(refused));
      s.refusedBitsReported |= refused;
    }
  }
  AttribEntry entry{};
  entry.mask = mask & kKeptAttribBits;
  entry.listBase = s.listBase;
  std::memcpy(entry.color, g_current.color, sizeof entry.color);
  std::memcpy(entry.normal, g_current.normal, sizeof entry.normal);
  std::memcpy(entry.texCoord, g_current.texCoord, sizeof entry.texCoord);
  s.attribStack.push_back(entry);
}

void glPopAttrib(void) {
  State& s = S();
  if (s.attribStack.empty()) return SetError(GL_STACK_UNDERFLOW);
  const AttribEntry entry = s.attribStack.back();
  s.attribStack.pop_back();
  if ((entry.mask & GL_LIST_BIT) != 0) s.listBase = entry.listBase;
  if ((entry.mask & GL_CURRENT_BIT) != 0) {
    std::memcpy(g_current.normal, entry.normal, sizeof entry.normal);
    std::memcpy(g_current.texCoord, entry.texCoord, sizeof entry.texCoord);
    DoColor(entry.color[0], entry.color[1], entry.color[2], entry.color[3]);  // the emulation's too
  }
}

}  // extern "C"
