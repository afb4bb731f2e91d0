// The DC device: a sketch of the drawing on a caller's surface, paths as
// lines in their outline colour (or dots at their nodes), text through the
// font manager and images as light-grey boxes or one-bit previews.
#include <algorithm>
#include <cstring>
#include <vector>

#include "color/clrhooks.h"
#include "fontman/fmglyphs.h"
#include "fontman/fontman.h"
#include "platform/gdi/wingdi.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/surfdraw.h"
#include "suite/runtime/surface.h"
#include "udxutils/udxgdidev.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxtext.h"

// Ends a device chain by drawing straight on a GDI surface that belongs to the caller. The
// constructor sets valid_ last, and the drawing methods test it before they touch the DC.
// FollowOutline turns a style's outline into pen_ and penRef_, and later text and polygon fills
// take penRef_ as their brush colour. With penSwitch_ off no pen is made and penRef_ stays black.
// Text runs in order: BeginTextGroup stores the transform, SetCharStyle selects a font with it,
// DrawChars draws and EndTextGroup releases the font.
UdxDcDevice::UdxDcDevice(UdxDeviceHandle* owner, const UdxDcParams* params, int32_t withLimit) : UdxDriver(owner) {
  surface_ = params->surface;
  colourContext_ = params->colourContext;
  penSwitch_ = params->penSwitch;
  smallTextLimit_ = withLimit ? params->smallTextLimit : 0;
  penColour_ = ClrMakeRgb(0, 0, 0);
  penRef_ = RGB(0, 0, 0);
  settings_.fontFlags = 1;
  XfSetIdentity(&textTransform_);
  if (!surface_ || !surface_->hdc) return;
  if (penSwitch_) {
    pen_ = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    if (!pen_) return;
    savedPen_ = SelectObject(surface_->hdc, pen_);
    savedBrush_ = SelectObject(surface_->hdc, GetStockObject(NULL_BRUSH));
  }
  valid_ = 1;
}

// When pen_ is set, the constructor has also replaced the DC's pen and brush, so both are put
// back. The pen must leave the DC before DeleteObject, as GDI does not delete a selected pen. The
// surface is left to its owner.
UdxDcDevice::~UdxDcDevice() {
  if (settings_.font) FmReleaseFont(settings_.font);
  if (surface_ && surface_->hdc && pen_) {
    SelectObject(surface_->hdc, savedPen_);
    SelectObject(surface_->hdc, savedBrush_);
    DeleteObject(pen_);
  }
}

// UdxDevice::CloneOnto copies the device it is called on and asks the next one for the rest;
// answering target here makes the copied chain end in target in place of this driver.
UdxDevice* UdxDcDevice::CloneOnto(UdxDevice* target) { return target; }

int32_t UdxDcDevice::IsVisible(const RECT* b) { return valid_ ? UdxSurfaceIsVisible(surface_, b) : 0; }

int32_t UdxDcDevice::IsValid() { return valid_; }
int32_t UdxDcDevice::QueryCapability(int32_t, const void*) { return 1; }
int32_t UdxDcDevice::ExpandsProcedures() { return 0; }

int32_t UdxDcDevice::BeginTextGroup(const UdxStyle*, const XfMatrix* transform, const RECT* bounds) {
  if (!valid_) return UDX_E_NO_MEMORY;
  if (transform)
    textTransform_ = *transform;
  else
    XfSetIdentity(&textTransform_);
  textBounds_ = bounds ? *bounds : RECT{};
  return UDX_OK;
}

int32_t UdxDcDevice::EndTextGroup() {
  if (settings_.font) FmReleaseFont(settings_.font);
  settings_.font = 0;
  return UDX_OK;
}

int32_t UdxDcDevice::SetCharStyle(const UdxStyle*, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) {
  if (!valid_) return UDX_E_NO_MEMORY;
  settings_.face = face;
  settings_.styleWord = styleWord;
  settings_.size = size;
  settings_.angle = angle;
  if (settings_.font) FmReleaseFont(settings_.font);
  // The transform stored by BeginTextGroup goes into the font, so the group must be open first. A
  // font of 0 is not reported here: DrawChars then draws nothing and still answers UDX_OK.
  settings_.font = FmSelectFace(surface_, face, styleWord, size, &textTransform_, angle, TRUE);
  return UDX_OK;
}

int32_t UdxDcDevice::DrawChar(uint32_t code, const POINT* position) {
  const uint16_t c = static_cast<uint16_t>(code);
  return DrawChars(1, &c, position);
}

int32_t UdxDcDevice::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (!valid_) return UDX_E_NO_MEMORY;
  if (count <= 0 || !codes || !positions || !settings_.font) return UDX_OK;
  if (UdxIsSmallText(this, &settings_, &textTransform_, smallTextLimit_)) {
    const UdxTextStyle ts{settings_.face, settings_.size, settings_.styleWord};
    const UdxStyle empty{};
    UdxGreekText(this, settings_.font, &ts, codes, count, positions, &textTransform_, &empty);
    return UDX_OK;
  }
  HDC dc = surface_->hdc;
  HBRUSH brush = CreateSolidBrush(GetNearestColor(dc, penRef_));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = brush ? SelectObject(dc, brush) : nullptr;
  std::vector<WORD> copy(codes, codes + count);
  FmDrawCharRun(settings_.font, count, copy.data(), positions);
  if (oldBrush) SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  if (brush) DeleteObject(brush);
  return UDX_OK;
}

void UdxDcDevice::FollowOutline(const UdxStyle* style) {
  if (!penSwitch_ || !style || !style->outline || (style->outline->flags & 1)) return;
  const OutlineRecord* o = style->outline;
  const int32_t dotted = (o->flags & 0x04) ? 1 : 0;
  if (dotted == dotted_ && std::memcmp(&o->colour, &penColour_, sizeof penColour_) == 0 && pen_) return;
  const COLORREF ref = ClrToColorRef(colourContext_, &o->colour, FALSE);
  // Width 1 matters for dotted outlines: GDI draws PS_DOT only up to that width and makes wider
  // pens solid.
  HPEN pen = CreatePen(dotted ? PS_DOT : PS_SOLID, 1, ref);
  if (!pen) return;
  // The new pen goes in first, since the old one cannot be deleted while it is selected. When
  // CreatePen fails, the method has already left, so the old pen and its recorded colour still
  // match.
  SelectObject(surface_->hdc, pen);
  if (pen_) DeleteObject(pen_);
  pen_ = pen;
  dotted_ = dotted;
  penColour_ = o->colour;
  penRef_ = ref;
}

int32_t UdxDcDevice::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                              const RECT*, RECT*) {
  if (!valid_) return UDX_E_NO_MEMORY;
  if (count <= 0 || !points || !types) return UDX_OK;
  FollowOutline(style);
  POINT current{0, 0};
  int32_t controls = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The top two bits give the node kind: 0x00 moves, 0x40 ends a line, 0xC0 is a curve's control
    // point and 0x80 ends the curve. The lower flag bits are not looked at.
    const int kind = (types[i] >> 6) & 3;
    const POINT p = points[i];
    if (kind == 0) {
      SurfMoveTo(surface_, p.x, p.y, nullptr);
      current = p;
      controls = 0;
    } else if (kind == 1) {
      if (dotMode_)
        SurfSetPixel(surface_, current.x, current.y, penRef_);
      else
        SurfLineTo(surface_, p.x, p.y);
      SurfMoveTo(surface_, p.x, p.y, nullptr);
      current = p;
      controls = 0;
    } else if (kind == 3) {
      ++controls;
    } else {
      // A curve needs two control points and the node before them: types 0x00, 0xC0, 0xC0, 0x80
      // reach i = 3 with controls = 2 and use points 0 to 3. With fewer controls a straight line
      // goes to the end point.
      if (controls >= 2 && i >= 3) {
        const POINT curve[4] = {points[i - 3], points[i - 2], points[i - 1], p};
        const int32_t n = UdxFlattenBezierOnDevice(this, curve, curve_);
        for (int32_t k = 1; k < n && k < 33; ++k) SurfLineTo(surface_, curve_[k].x, curve_[k].y);
      } else {
        SurfLineTo(surface_, p.x, p.y);
      }
      SurfMoveTo(surface_, p.x, p.y, nullptr);
      current = p;
      controls = 0;
    }
  }
  // Fills are not drawn.
  return UDX_OK;
}

int32_t UdxDcDevice::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t, const RECT* imageRect,
                                const XfMatrix* transform, const RECT* crop, int32_t, int32_t) {
  if (!valid_) return UDX_E_NO_MEMORY;
  FollowOutline(style);
  if (!colourContext_ || !imageRect) return UDX_OK;
  RECT area = *imageRect;
  if (crop) {
    // Top is the larger y here, so the overlap takes the higher bottom and the lower top. An image
    // from 0 to 100 with a crop from 150 to 200 gives left 150 and right 100, and nothing is
    // drawn.
    area.left = std::max(area.left, crop->left);
    area.right = std::min(area.right, crop->right);
    area.bottom = std::max(area.bottom, crop->bottom);
    area.top = std::min(area.top, crop->top);
    if (area.left >= area.right || area.bottom >= area.top) return UDX_OK;
  }
  XfMatrix identity;
  XfSetIdentity(&identity);
  const XfMatrix* xf = transform ? transform : &identity;
  POINT corners[5] = {{area.left, area.top}, {area.right, area.top}, {area.right, area.bottom},
                      {area.left, area.bottom}, {area.left, area.top}};
  XfTransformPointsClamped(corners, xf, 5);
  HDC dc = surface_->hdc;
  if (!XfIsAxisAligned(xf)) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    SurfPolygon(surface_, corners, 5);
    SelectObject(dc, old);
    return UDX_OK;
  }
  RasterImage* preview = image ? ImgGetPreview(image) : nullptr;
  if (!preview || !preview->header) return UDX_OK;
  const int pw = preview->header->width, ph = preview->header->height;
  // Preview pixels per image unit. A preview 100 pixels wide over 0 to 1000 gives 0.1, so a crop
  // from 250 to 750 reads w = 50 pixels from x0 = 25.
  const double fx = double(pw) / (double(imageRect->right) - imageRect->left);
  const double fy = double(ph) / (double(imageRect->top) - imageRect->bottom);
  int x0 = int((area.left - imageRect->left) * fx + 0.5), y0 = int((area.bottom - imageRect->bottom) * fy + 0.5);
  int w = int((double(area.right) - area.left) * fx + 0.5), h = int((double(area.top) - area.bottom) * fy + 0.5);
  if (x0 < 1) x0 = 0;
  if (y0 < 1) y0 = 0;
  // Start and size are rounded separately and can pass the edge by one: 10 pixels over 0 to 20,
  // cropped to start at 1, give x0 = 1 and w = 10, cut here to 9.
  w = std::min(w, pw - x0);
  h = std::min(h, ph - y0);
  if (w <= 0 || h <= 0) return UDX_OK;
  RasterBitmap* mono = RasterCreateBitmap(RASTER_MONO, w, h, 1000, 1000);
  if (!mono) return UDX_E_NO_MEMORY;
  if (!RasterImageReadRect(mono, 0, 0, w, h, preview, x0, y0)) {
    RasterFreeBitmap(mono);
    return UDX_E_FAILED;
  }
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = 40;
  info.header.biWidth = w;
  info.header.biHeight = h;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biSizeImage = mono->imageSize;
  info.colours[1] = RGBQUAD{255, 255, 255, 0};
  // COLORONCOLOR drops surplus rows and columns when shrinking. GDI's default mode would AND them
  // together and darken a black and white preview.
  SetStretchBltMode(dc, COLORONCOLOR);
  HGDIOBJ old = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  const LONG left = std::min(corners[0].x, corners[2].x), right = std::max(corners[0].x, corners[2].x);
  const LONG bottom = std::min(corners[0].y, corners[2].y), top = std::max(corners[0].y, corners[2].y);
  // The height is negative because drawing starts at the larger y and runs down: top 100 and
  // bottom 10 give -90. The min and max above keep this true when the transform mirrors the
  // corners.
  SurfStretchDIBits(surface_, left, top, right - left, bottom - top, 0, 0, w, h, mono->bits,
                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
  SelectObject(dc, old);
  RasterFreeBitmap(mono);
  return UDX_OK;
}

// A one-byte comment acts as a switch: 'd' makes DrawPath mark line nodes with pixels, 'e' goes
// back to lines. Other comments are accepted and ignored.
int32_t UdxDcDevice::Comment(const void* data, int32_t length) {
  if (length == 1 && data) {
    const char c = *static_cast<const char*>(data);
    if (c == 'd') dotMode_ = 1;
    if (c == 'e') dotMode_ = 0;
  }
  return UDX_OK;
}

void UdxDcDevice::ToDevice(int32_t count, const POINT* logical, POINT* device) {
  if (count <= 0) return;
  // An invalid device has no usable surface mapping, so the points are copied unchanged and the
  // output array is still filled.
  if (valid_)
    SurfLPtoDPClamped(surface_, logical, device, count);
  else
    std::copy(logical, logical + count, device);
}

void UdxDcDevice::FromDevice(int32_t count, const POINT* device, POINT* logical) {
  if (count <= 0) return;
  if (valid_)
    SurfDPtoLP(surface_, device, logical, count);
  else
    std::copy(device, device + count, logical);
}

int32_t UdxDcDevice::FillPolygons(const POINT* points, int32_t count, const ColourRecord*) {
  if (!valid_) return UDX_E_NO_MEMORY;
  if (count <= 0) return UDX_OK;
  HDC dc = surface_->hdc;
  HBRUSH brush = CreateSolidBrush(penRef_);
  if (!brush) return UDX_E_FAILED;
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  const BOOL ok = SurfPolygon(surface_, points, count);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  return ok ? UDX_OK : UDX_E_FAILED;
}

int32_t UdxDcDevice::SetViewMapping(const UdxViewMapping* m) {
  return valid_ ? UdxSurfaceSetViewMapping(surface_, m) : 0;
}

int32_t UdxDcDevice::GetViewMapping(UdxViewMapping* m) {
  return valid_ ? UdxSurfaceGetViewMapping(surface_, m) : 0;
}
