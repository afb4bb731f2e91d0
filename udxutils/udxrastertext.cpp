// The raster device's text: glyph runs drawn black on a memory surface of
// the bitmap's size, read back as a one-bit mask and painted through it in
// the text colour, the surface cleared again after every run.
#include <cstring>
#include <new>
#include <vector>

#include "fontman/fontman.h"
#include "gdiutils/gdufill.h"
#include "platform/gdi/wingdi.h"
#include "raster/rbbitmap.h"
#include "raster/rbdraw.h"
#include "raster/rbmask.h"
#include "suite/runtime/surfdraw.h"
#include "suite/runtime/surface.h"
#include "udxutils/gduglyphs.h"
#include "udxutils/udxrasterdev.h"

namespace {

// The logical rectangle widened by two units each way.
RECT Widened(const UdxRasterParams* p) { return RECT{p->left - 2, p->top + 2, p->right + 2, p->bottom - 2}; }

}  // namespace

// Builds the surface on first use and keeps it for later runs. The window and viewport extents map
// the inclusive logical rectangle onto the bitmap with y flipped: with top 99, bottom 0 and height
// 100, logical y 99 falls on row 0 and y 0 on row 99. The anisotropic mode comes first because GDI
// ignores extents in its fixed modes.
bool UdxRasterDevice::EnsureTextSurface() {
  if (textSurface_) return true;
  if (!valid_) return false;
  DrawSurface* s = SurfCreateCompatible(nullptr);
  if (!s) return false;
  SurfSetMapMode(s, MM_ANISOTROPIC);
  SurfSetWindowOrg(s, params_->left, params_->top, nullptr);
  SurfSetViewportExt(s, bitmap_->width, -bitmap_->height, nullptr);
  SurfSetWindowExt(s, params_->right - params_->left + 1, params_->top - params_->bottom + 1, nullptr);
  HBITMAP b = CreateCompatibleBitmap(s->hdc, bitmap_->width, bitmap_->height);
  if (!b) {
    SurfDelete(s);
    return false;
  }
  // The members are set only once everything exists, so a failed attempt leaves textSurface_ null
  // and the next call tries again.
  textOldBitmap_ = SelectObject(s->hdc, b);
  textSurface_ = s;
  textBitmap_ = b;
  return true;
}

// The font goes even when no surface exists. The old bitmap is selected back first, since GDI does
// not delete a bitmap still selected into a device context.
void UdxRasterDevice::ReleaseTextSurface() {
  if (textFont_) FmReleaseFont(textFont_);
  textFont_ = 0;
  if (!textSurface_) return;
  SelectObject(textSurface_->hdc, textOldBitmap_);
  DeleteObject(textBitmap_);
  SurfDelete(textSurface_);
  textSurface_ = nullptr;
  textBitmap_ = nullptr;
}

// Must come before SetCharStyle, which selects its font under the transform stored here. The fill
// is copied into textFill_, reused from group to group, so later runs do not depend on the
// caller's fill record.
int32_t UdxRasterDevice::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  if (!EnsureTextSurface()) return UDX_E_FAILED;
  textPaint_ = style ? *style : UdxStyle{};
  if (textPaint_.fill) {
    if (!textFill_) textFill_ = new (std::nothrow) FillRecord;
    if (!textFill_) return UDX_E_NO_MEMORY;
    FillRecordCopy(textFill_, textPaint_.fill);
    textPaint_.fill = textFill_;
  }
  if (transform)
    textTransform_ = *transform;
  else
    XfSetIdentity(&textTransform_);
  textBounds_ = bounds ? *bounds : RECT{params_->left, params_->top, params_->right, params_->bottom};
  const RECT wide = Widened(params_);
  // Every run expects an all-white surface, because DrawTextRun inverts it to turn the background
  // into zero bits.
  SurfFillRect(textSurface_, &wide, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  return UDX_OK;
}

int32_t UdxRasterDevice::EndTextGroup() {
  if (textFont_) FmReleaseFont(textFont_);
  textFont_ = 0;
  return UDX_OK;
}

// Drops the previous font before selecting the new one. A font of 0 still returns UDX_OK here, and
// DrawChars then refuses to draw.
int32_t UdxRasterDevice::SetCharStyle(const UdxStyle*, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) {
  textSettings_ = UdxCharSettings{};
  textSettings_.face = face;
  textSettings_.styleWord = styleWord;
  textSettings_.size = size;
  textSettings_.angle = angle;
  textAngle_ = angle;
  if (textFont_) FmReleaseFont(textFont_);
  textFont_ = 0;
  if (!EnsureTextSurface()) return UDX_E_FAILED;
  textFont_ = FmSelectFace(textSurface_, face, styleWord, size, &textTransform_, angle, FALSE);
  textSettings_.font = textFont_;
  return UDX_OK;
}

int32_t UdxRasterDevice::DrawChar(uint32_t code, const POINT* position) {
  const uint16_t c = static_cast<uint16_t>(code);
  return DrawChars(1, &c, position);
}

int32_t UdxRasterDevice::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (count <= 0) return UDX_OK;
  if (!codes || !positions || !textFont_ || !EnsureTextSurface()) return UDX_E_FAILED;
  return DrawTextRun(count, codes, positions);
}

// The run passes through four stages: black glyphs on white, inversion, read-back as a one-bit
// mask, and a colour fill clipped by that mask. Every glyph gets the same angle from SetCharStyle.
int32_t UdxRasterDevice::DrawTextRun(int32_t count, const uint16_t* codes, const POINT* positions) {
  std::vector<int32_t> angles;
  try {
    angles.assign(static_cast<size_t>(count), textAngle_);
  } catch (const std::bad_alloc&) {
    return UDX_E_FAILED;
  }
  const RECT wide = Widened(params_);
  GduDrawGlyphsWithBrush(textSurface_, textFont_, &textSettings_, codes, count, positions, &textTransform_,
                         angles.data(), 0, 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SurfInvertRect(textSurface_, &wide);
  // The glyphs, white on black, as a one-bit bitmap of the device's size.
  const int w = bitmap_->width, h = bitmap_->height;
  RasterBitmap* mono = RasterCreateBitmap(RASTER_MONO, w, h, bitmap_->xResolution, bitmap_->yResolution);
  int32_t result = UDX_E_FAILED;
  if (mono) {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colours[2];
    } info{};
    info.header.biSize = 40;
    info.header.biWidth = w;
    info.header.biHeight = h;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    // Rows are padded to 32 bits: a width of 33 gives two words, so 8 bytes a row and 80 bytes for
    // 10 rows.
    info.header.biSizeImage = static_cast<DWORD>(((w + 31) >> 5) * 4 * h);
    // Entry 0 is black and entry 1 white, so after the inversion the glyph pixels read back as
    // ones.
    info.colours[0] = RGBQUAD{0, 0, 0, 0};
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    // GetDIBits returns the number of rows copied; anything short of the full height fails the
    // run.
    if (GetDIBits(textSurface_->hdc, textBitmap_, 0, static_cast<UINT>(h), mono->bits,
                  reinterpret_cast<LPBITMAPINFO>(&info), DIB_RGB_COLORS) == h) {
      RunMask* glyphs = RasterRunMaskFromMono(mono);
      if (glyphs) {
        RunMask* previous = RasterGetClipMask(bitmap_);
        // The clip mask already on the bitmap is combined into the glyph mask, so the run also
        // takes account of the earlier clip.
        if (previous) RasterBlitRunMask(glyphs, 0, 0, w, h, previous, 0, 0, 2);
        RasterSetClipMask(bitmap_, glyphs);
        ColourRecord colour{};
        if (textPaint_.fill && FillType(textPaint_.fill) == FILL_UNIFORM) {
          ClrRecordLoad(&colour, textPaint_.fill->bytes + 4);
          const ColourRecord c = EngineColour(&colour);
          // The bounds are inclusive, hence the added one: left 0 and right 99 make a width of
          // 100.
          RasterFillRect(context_, bitmap_, textBounds_.left, textBounds_.bottom,
                         textBounds_.right - textBounds_.left + 1, textBounds_.top - textBounds_.bottom + 1, &c);
        }
        // The earlier mask goes back before the glyph mask is freed, or the bitmap would keep a
        // pointer to freed memory.
        RasterSetClipMask(bitmap_, previous);
        RasterFreeRunMask(glyphs);
        result = UDX_OK;
      }
    }
    RasterFreeBitmap(mono);
  }
  // Reached after a failed read-back too, so that black and white are not left swapped for the
  // next run.
  SurfFillRect(textSurface_, &wide, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  return result;
}
