/*
 * Works out from a window's style bits how far its frame reaches beyond the client area, and grows
 * a client rectangle into a window rectangle by those thicknesses.
 */
#include "platform/common/window_frame.h"

namespace plat {

namespace {
constexpr int kSizingBorder = 4;
constexpr int kThinBorder = 1;
constexpr int kCaptionHeight = 19;
}  // namespace

Rect FrameInsets(std::uint32_t style, std::uint32_t) {
  Rect insets;
  if ((style & WS_POPUP) != 0 && (style & WS_CAPTION) == 0 && (style & WS_THICKFRAME) == 0) return insets;
  int border = 0;
  if ((style & WS_THICKFRAME) != 0) {
    border = kSizingBorder;
  } else if ((style & WS_BORDER) != 0) {
    border = kThinBorder;
  }
  insets.left = insets.right = insets.bottom = border;
  insets.top = border;
  // All of WS_CAPTION's bits are needed, so WS_BORDER alone adds no caption; a captioned sizing
  // frame has 4 + 19 = 23 pixels on top.
  if ((style & WS_CAPTION) == WS_CAPTION) insets.top += kCaptionHeight;
  return insets;
}

bool AdjustWindowRectEx(Rect* rect, std::uint32_t style, bool, std::uint32_t exStyle) {
  if (rect == nullptr) return false;
  const Rect insets = FrameInsets(style, exStyle);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return true;
}


}  // namespace plat
