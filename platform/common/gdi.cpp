// gdi.cpp - memory device contexts and the objects selected into them: 32-bit
// bitmap sections and (made elsewhere) fonts, shared by every backend.
//
// Memory contexts are made here; window and screen contexts are the backend's.
// An object deleted while it is still selected into a context is freed when the
// last context lets go of it, so the usual "delete the bitmap, then the
// context" order neither leaks nor leaves a context holding freed memory.
// A test backend may watch these calls and make them fail (call_watch.h).
// Depends on gdi_objects.h and call_watch.h only.
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <set>

#include "platform/common/call_watch.h"
#include "platform/common/gdi_objects.h"
#include "platform/platform.h"

namespace plat {
namespace {

// Bitmaps larger than this are refused rather than attempted.
constexpr std::uint64_t kMaxBitmapBytes = std::uint64_t{1} << 31;

struct GdiState {
  std::set<DeviceContext> memoryContexts;
  std::map<GdiHandle, int> selections;  // object -> contexts holding it
  std::set<GdiHandle> pendingDelete;
  std::set<GdiHandle> made;  // every object not yet freed
};

// Never destroyed: what it holds is the process's until the process ends.
GdiState& State() {
  static GdiState* state = new GdiState;
  return *state;
}

void Free(GdiHandle object) {
  State().made.erase(object);
  delete object;
}

void Hold(GdiHandle object) {
  if (object != nullptr) ++State().selections[object];
}

void LetGo(GdiHandle object) {
  if (object == nullptr) return;
  GdiState& state = State();
  auto it = state.selections.find(object);
  if (it == state.selections.end()) return;
  if (--it->second > 0) return;
  state.selections.erase(it);
  if (state.pendingDelete.erase(object) > 0) Free(object);
}

}  // namespace

std::string DescribeDC(DeviceContext dc) {
  if (dc == nullptr) return "null";
  if (dc->memory) return "memory dc";
  return dc->window != nullptr ? "window dc" : "screen dc";
}

std::string DescribeObject(GdiHandle object) {
  if (object == nullptr) return "null";
  return dynamic_cast<BitmapObject*>(object) != nullptr ? "bitmap" : "font";
}

DeviceContext CreateCompatibleDC(DeviceContext dc) {
  if (common::CallFails("CreateCompatibleDC", [&] { return DescribeDC(dc); })) return nullptr;
  auto* memory = new (std::nothrow) DeviceContextObject;
  if (memory == nullptr) return nullptr;
  memory->memory = true;
  State().memoryContexts.insert(memory);
  return memory;
}

bool DeleteDC(DeviceContext dc) {
  if (common::CallFails("DeleteDC", [&] { return DescribeDC(dc); })) return false;
  GdiState& state = State();
  if (state.memoryContexts.erase(dc) == 0) return false;
  LetGo(dc->bitmap);
  LetGo(dc->font);
  delete dc;
  return true;
}

int GetDeviceCaps(DeviceContext dc, int index) {
  if (dc == nullptr) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  std::int64_t divisor = c;
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  // Round half away from zero.
  std::int64_t half = divisor / 2;
  std::int64_t quotient = product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
  if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(quotient);
}

GdiHandle CreateDIBSection(DeviceContext dc, const BitmapInfo* info, std::uint32_t usage, void** bits,
                           void* section, std::uint32_t /*offset*/) {
  if (bits != nullptr) *bits = nullptr;
  if (common::CallFails("CreateDIBSection", [&] {
        return info == nullptr ? DescribeDC(dc) + ", null"
                               : DescribeDC(dc) + ", " + std::to_string(info->header.biWidth) + " x " +
                                     std::to_string(info->header.biHeight) + ", " +
                                     std::to_string(info->header.biBitCount) + " bits";
      })) {
    return nullptr;
  }
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) return nullptr;
  const BitmapInfoHeader& header = info->header;
  if (header.biSize < sizeof(BitmapInfoHeader) || header.biPlanes != 1 || header.biBitCount != 32 ||
      header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biHeight == std::numeric_limits<std::int32_t>::min()) {
    return nullptr;
  }
  std::uint64_t rows = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
  std::uint64_t bytes = static_cast<std::uint64_t>(header.biWidth) * rows * 4;
  if (bytes > kMaxBitmapBytes) return nullptr;

  auto* bitmap = new (std::nothrow) BitmapObject;
  if (bitmap == nullptr) return nullptr;
  try {
    bitmap->pixels.assign(static_cast<std::size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    delete bitmap;
    return nullptr;
  }
  bitmap->width = header.biWidth;
  bitmap->height = header.biHeight;
  if (bits != nullptr) *bits = bitmap->pixels.data();
  return KeepUntilDeleted(bitmap);
}

GdiHandle SelectObject(DeviceContext dc, GdiHandle object) {
  if (common::CallFails("SelectObject", [&] { return DescribeDC(dc) + ", " + DescribeObject(object); })) {
    return nullptr;
  }
  if (dc == nullptr || object == nullptr) return nullptr;
  GdiHandle* slot = dynamic_cast<BitmapObject*>(object) != nullptr ? &dc->bitmap : &dc->font;
  GdiHandle previous = *slot;
  if (previous == object) return previous;
  Hold(object);
  *slot = object;
  // An object deleted while selected is freed here, at its last hold; the
  // caller then gets null rather than a handle it might delete twice.
  bool freed = State().pendingDelete.count(previous) > 0 && State().selections[previous] == 1;
  LetGo(previous);
  return freed ? nullptr : previous;
}

bool DeleteObject(GdiHandle object) {
  if (common::CallFails("DeleteObject", [&] { return DescribeObject(object); })) return false;
  if (object == nullptr) return false;
  GdiState& state = State();
  if (state.selections.count(object) > 0) {
    state.pendingDelete.insert(object);
    return true;
  }
  Free(object);
  return true;
}

GdiHandle KeepUntilDeleted(GdiObject* object) {
  if (object != nullptr) State().made.insert(object);
  return object;
}

}  // namespace plat
