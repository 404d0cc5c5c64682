// picture_loader.cpp - pictures through the system's OLE picture loader:
// OleLoadPicturePath gives an IPicture, whose natural size (HIMETRIC) and
// Render onto a device context are handed on as platform.h's Picture.
//
// COM is started for the program's thread on the first load. Paths that are
// URLs are refused before the loader sees them: the program fetches nothing
// from a network. Depends on ole32 and oleaut32.
#include <cwchar>

#include "platform/win32/win32_internal.h"

// After the system headers it builds on.
#include <olectl.h>

namespace plat {

using win32::Sys;

namespace {

class OlePicture final : public Picture {
 public:
  explicit OlePicture(IPicture* picture) : picture_(picture) {}

  Result get_Width(std::int32_t* width) override {
    if (width == nullptr) return E_POINTER;
    OLE_XSIZE_HIMETRIC w = 0;
    const HRESULT result = picture_->get_Width(&w);
    *width = static_cast<std::int32_t>(w);
    return result;
  }

  Result get_Height(std::int32_t* height) override {
    if (height == nullptr) return E_POINTER;
    OLE_YSIZE_HIMETRIC h = 0;
    const HRESULT result = picture_->get_Height(&h);
    *height = static_cast<std::int32_t>(h);
    return result;
  }

  Result Render(DeviceContext dc, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                std::int32_t xSrc, std::int32_t ySrc, std::int32_t cxSrc, std::int32_t cySrc,
                const Rect* bounds) override {
    RECT systemBounds{};
    if (bounds != nullptr) systemBounds = Sys(*bounds);
    return picture_->Render(Sys(dc), x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc,
                            bounds != nullptr ? &systemBounds : nullptr);
  }

  std::uint32_t Release() override {
    const ULONG left = picture_->Release();
    if (left == 0) delete this;
    return left;
  }

 private:
  ~OlePicture() override = default;
  IPicture* picture_;
};

bool IsUrl(const char16_t* path) {
  const auto* text = reinterpret_cast<const wchar_t*>(path);
  return std::wcsstr(text, L"://") != nullptr;
}

}  // namespace

Result LoadPicturePath(const char16_t* path, void* caller, std::uint32_t reserved, std::uint32_t transparentColor,
                       InterfaceId interfaceId, Picture** picture) {
  if (picture == nullptr) return E_POINTER;
  *picture = nullptr;
  if (path == nullptr) return E_POINTER;
  if (interfaceId.value != IID_Picture.value) return E_INVALIDARG;
  if (IsUrl(path)) return E_FAIL;

  static const HRESULT comStarted = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  (void)comStarted;  // S_FALSE or a changed mode still leave COM usable on this thread

  IPicture* loaded = nullptr;
  const HRESULT result =
      ::OleLoadPicturePath(const_cast<LPOLESTR>(reinterpret_cast<const wchar_t*>(path)),
                           static_cast<LPUNKNOWN>(caller), reserved, static_cast<OLE_COLOR>(transparentColor),
                           IID_IPicture, reinterpret_cast<void**>(&loaded));
  if (FAILED(result) || loaded == nullptr) return FAILED(result) ? result : E_FAIL;
  *picture = new OlePicture(loaded);
  return S_OK;
}

}  // namespace plat
