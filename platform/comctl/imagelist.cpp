// Image lists: equally sized images kept as 32-bit pixels with an optional
// mask each, drawn by compositing over what the destination holds; and the
// one drag image of the process.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/comctl/ccpriv.h"
#include "platform/kernel/savefile.h"
#include "platform/resource/libloader.h"
#include "platform/user/resload.h"

// Keeps lists of equally sized images as plain pixel arrays, fills them from bitmaps, icons and
// bitmap resources, and draws them through GDI. Bitmaps go through ReadBitmap, which yields
// 0x00RRGGBB rows, and then Store, which cuts them into cells; icons are rendered and split into
// image and mask by ImageList_ReplaceIcon. With ILC_MASK, pixels and masks are parallel vectors,
// so a change to the length of one must be made to the other. The drag functions share one
// DragState: ImageList_BeginDrag makes the image, ImageList_DragEnter lets it appear, and
// ImageList_EndDrag takes it down and frees it.
struct IMAGELIST {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  int grow = 4;
  // CLR_NONE leaves the destination showing through masked pixels; another colour fills them when
  // an image is drawn with CLR_DEFAULT as its background.
  COLORREF background = CLR_NONE;
  // One entry per image: cx * cy pixels 0x00RRGGBB, and cx * cy mask bytes
  // (1 = transparent) when the list has ILC_MASK.
  std::vector<std::vector<uint32_t>> pixels;
  std::vector<std::vector<uint8_t>> masks;
};

namespace {

bool HasMask(const IMAGELIST* l) { return (l->flags & ILC_MASK) != 0; }

// A COLORREF holds red in its low byte, the stored pixels hold it in bits 16 to 23, so the two
// ends swap: RGB(255, 128, 0) is 0x000080FF and becomes 0x00FF8000.
uint32_t FromColorref(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }
COLORREF ToColorref(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// The negative height asks GDI for top-down rows, so row 0 in memory is the top one and pixel (x,
// y) sits at y * w + x.
BITMAPINFO Top32(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// The bitmap's pixels, top row first, 0x00RRGGBB.
bool ReadBitmap(HBITMAP bm, int* w, int* h, std::vector<uint32_t>* out) {
  BITMAP info{};
  if (!bm || !GetObjectA(bm, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight == 0) return false;
  *w = info.bmWidth;
  *h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  out->assign(size_t(*w) * size_t(*h), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi = Top32(*w, *h);
  int rows = GetDIBits(dc, bm, 0, static_cast<UINT>(*h), out->data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // The fourth byte carries no colour; clearing it lets Store compare pixels with the mask colour
  // as whole numbers.
  for (uint32_t& p : *out) p &= 0x00FFFFFF;
  return rows > 0;
}

// Appends (or with `at` >= 0 replaces) images cut from the pixels.
int Store(IMAGELIST* l, const std::vector<uint32_t>& px, int w, int h, const std::vector<uint32_t>* mask,
          const COLORREF* maskColour, int at) {
  // Columns that do not fill a cell are dropped: a bitmap 50 wide with cx 16 gives 3 images and
  // leaves 2 columns unused. A bitmap narrower than one cell is refused.
  int count = w / l->cx;
  if (count <= 0) return -1;
  // A replacement takes the first cell alone, however wide the bitmap is.
  if (at >= 0) count = 1;
  int first = at >= 0 ? at : static_cast<int>(l->pixels.size());
  uint32_t key = maskColour ? FromColorref(*maskColour) : 0;
  for (int n = 0; n < count; ++n) {
    std::vector<uint32_t> img(size_t(l->cx) * size_t(l->cy), 0);
    std::vector<uint8_t> m(HasMask(l) ? img.size() : 0, 0);
    // Rows beyond the bitmap's height keep their initial 0, black and not transparent.
    for (int y = 0; y < l->cy && y < h; ++y) {
      for (int x = 0; x < l->cx; ++x) {
        size_t src = size_t(y) * size_t(w) + size_t(n * l->cx + x);
        size_t dst = size_t(y) * size_t(l->cx) + size_t(x);
        uint32_t p = px[src];
        bool clear = false;
        // The mask is read with the image's own index, so it must have the same width and at least
        // as many rows; any colour other than black marks a transparent pixel.
        if (mask) clear = ((*mask)[src] & 0x00FFFFFF) != 0;
        if (maskColour && p == key) {
          clear = true;
          p = 0;  // the mask colour's pixels turn black in the image
        }
        img[dst] = p;
        if (HasMask(l)) m[dst] = clear ? 1 : 0;
      }
    }
    if (at >= 0) {
      l->pixels[size_t(at)] = std::move(img);
      if (HasMask(l)) l->masks[size_t(at)] = std::move(m);
    } else {
      l->pixels.push_back(std::move(img));
      if (HasMask(l)) l->masks.push_back(std::move(m));
    }
  }
  return first;
}

// Covers a null list as well, so callers need no check of their own before using the index.
bool ValidIndex(HIMAGELIST l, int i) { return l && i >= 0 && i < static_cast<int>(l->pixels.size()); }

// Blends each 8-bit channel apart, so that nothing carries into the next one. With weight 3 of 4,
// channels 200 and 100 give (600 + 100) / 4 = 175.
uint32_t Mix(uint32_t a, uint32_t b, int weightA, int total) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= ((ca * uint32_t(weightA) + cb * uint32_t(total - weightA)) / uint32_t(total)) << shift;
  }
  return out;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return nullptr;
  auto* l = new IMAGELIST;
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = grow > 0 ? grow : 4;
  // The initial count just reserves room; the list still starts with no images.
  if (initial > 0 && initial < 4096) l->pixels.reserve(size_t(initial));
  return l;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  if (!list) return FALSE;
  delete list;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? static_cast<int>(list->pixels.size()) : 0; }

// Growing appends black images with nothing transparent, shrinking drops images from the end.
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  if (!list) return FALSE;
  list->pixels.resize(count, std::vector<uint32_t>(size_t(list->cx) * size_t(list->cy), 0));
  if (HasMask(list)) list->masks.resize(count, std::vector<uint8_t>(size_t(list->cx) * size_t(list->cy), 0));
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy) {
  if (!list || cx <= 0 || cy <= 0) return FALSE;
  list->cx = cx;
  list->cy = cy;
  // The stored arrays were sized for the old cx and cy, and drawing indexes them with the current
  // ones, so the images cannot outlive a change of size.
  list->pixels.clear();
  list->masks.clear();
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  if (!list) return -1;
  int w, h;
  std::vector<uint32_t> px;
  if (!ReadBitmap(image, &w, &h, &px)) return -1;
  std::vector<uint32_t> m;
  int mw = 0, mh = 0;
  // A mask that cannot be read or is smaller than the image is ignored, and the images are added
  // without transparent pixels.
  bool useMask = HasMask(list) && mask && ReadBitmap(mask, &mw, &mh, &m) && mw >= w && mh >= h;
  if (useMask && mw != w) {
    // Cut the mask to the image's width so that both index alike.
    std::vector<uint32_t> cut(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) cut[size_t(y) * size_t(w) + size_t(x)] = m[size_t(y) * size_t(mw) + size_t(x)];
    m.swap(cut);
  }
  return Store(list, px, w, h, useMask ? &m : nullptr, nullptr, -1);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour) {
  if (!list) return -1;
  int w, h;
  std::vector<uint32_t> px;
  if (!ReadBitmap(image, &w, &h, &px)) return -1;
  // CLR_DEFAULT stands for the colour of the top left pixel. It must be resolved before Store,
  // which compares real colours.
  if (maskColour == CLR_DEFAULT) maskColour = ToColorref(px[0]);
  bool masked = HasMask(list) && maskColour != CLR_NONE;
  return Store(list, px, w, h, nullptr, masked ? &maskColour : nullptr, -1);
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
  if (!ValidIndex(list, index)) return FALSE;
  int w, h;
  std::vector<uint32_t> px;
  // Store would refuse a narrower bitmap too, but a failed read has to stop here because w is then
  // not set.
  if (!ReadBitmap(image, &w, &h, &px) || w < list->cx) return FALSE;
  std::vector<uint32_t> m;
  int mw = 0, mh = 0;
  bool useMask = HasMask(list) && mask && ReadBitmap(mask, &mw, &mh, &m) && mw == w && mh >= h;
  return Store(list, px, w, h, useMask ? &m : nullptr, nullptr, index) >= 0;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  if (!list) return FALSE;
  if (index == -1) {
    list->pixels.clear();
    list->masks.clear();
    return TRUE;
  }
  if (!ValidIndex(list, index)) return FALSE;
  list->pixels.erase(list->pixels.begin() + index);
  if (HasMask(list)) list->masks.erase(list->masks.begin() + index);
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour) {
  if (!list) return CLR_NONE;
  COLORREF old = list->background;
  list->background = colour;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) { return list ? list->background : CLR_NONE; }

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style) {
  if (!ValidIndex(list, index) || !dc) return FALSE;
  // dx and dy can cut the image on the right and bottom but not enlarge it; 0 means the full size.
  int w = dx > 0 && dx < list->cx ? dx : list->cx;
  int h = dy > 0 && dy < list->cy ? dy : list->cy;
  // Composite in a copy of the destination, then put the copy back.
  HDC mem = CreateCompatibleDC(dc);
  BITMAPINFO bi = Top32(w, h);
  void* bits = nullptr;
  HBITMAP surface = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!surface || !bits) {
    DeleteDC(mem);
    return FALSE;
  }
  HGDIOBJ old = SelectObject(mem, surface);
  // The destination is copied in first, so pixels the loop leaves alone go back unchanged.
  BitBlt(mem, 0, 0, w, h, dc, x, y, SRCCOPY);
  auto* out = static_cast<uint32_t*>(bits);
  const std::vector<uint32_t>& img = list->pixels[size_t(index)];
  const std::vector<uint8_t>* mask = HasMask(list) ? &list->masks[size_t(index)] : nullptr;
  // ILD_TRANSPARENT comes last and so overrides both the list's background and the one passed in.
  COLORREF bk = background == CLR_DEFAULT ? list->background : background;
  if (style & ILD_TRANSPARENT) bk = CLR_NONE;
  bool blend = (style & (ILD_BLEND25 | ILD_BLEND50)) != 0;
  COLORREF fgRef = foreground == CLR_DEFAULT || foreground == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : foreground;
  uint32_t fg = FromColorref(fgRef);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      // The image's rows are list->cx apart and the surface's w apart. With cx 16 and w 8, row 2
      // column 3 is read at 35 and written at 19.
      size_t s = size_t(row) * size_t(list->cx) + size_t(col);
      uint32_t& d = out[size_t(row) * size_t(w) + size_t(col)];
      bool clear = mask && (*mask)[s];
      if (style & ILD_MASK) {
        if (mask) d = clear ? 0xFFFFFF : 0x000000;
        continue;
      }
      if (style & ILD_IMAGE) {
        d = img[s];
        continue;
      }
      if (clear) {
        if (bk != CLR_NONE) d = FromColorref(bk);
        continue;
      }
      uint32_t p = img[s];
      // ILD_BLEND50 takes half of the image's colour, ILD_BLEND25 three quarters; the rest is the
      // foreground, by default the highlight colour.
      if (blend) p = (style & ILD_BLEND50) ? Mix(p, fg, 1, 2) : Mix(p, fg, 3, 4);
      d = p;
    }
  }
  BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(surface);
  DeleteDC(mem);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

void CcDrawImage(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  if (ValidIndex(list, index)) ImageList_Draw(list, index, dc, x, y, style);
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  if (!list || !icon || (index != -1 && !ValidIndex(list, index))) return -1;
  // The icon drawn over black and over white: where both agree the pixel is
  // the icon's own, where they differ its mask lets the background through.
  int w = list->cx, h = list->cy;
  std::vector<uint32_t> onBlack, onWhite;
  for (uint32_t ground : {0x000000u, 0xFFFFFFu}) {
    HDC mem = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = Top32(w, h);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm || !bits) {
      DeleteDC(mem);
      return -1;
    }
    HGDIOBJ old = SelectObject(mem, bm);
    CcFill(mem, RECT{0, 0, w, h}, ToColorref(ground));
    DrawIconEx(mem, 0, 0, icon, w, h, 0, nullptr, DI_NORMAL);
    // GDI may still hold the drawing in its batch; it has to be finished before the bits are read
    // directly.
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t>& out = ground ? onWhite : onBlack;
    out.assign(p, p + size_t(w) * size_t(h));
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
  }
  std::vector<uint32_t> img(size_t(w) * size_t(h));
  std::vector<uint8_t> m(img.size());
  for (size_t k = 0; k < img.size(); ++k) {
    // A red pixel is 0xFF0000 in both pictures and is kept. One the icon leaves clear reads
    // 0x000000 and 0xFFFFFF and is masked. A half-transparent pixel differs too, so it counts as
    // fully transparent.
    bool same = (onBlack[k] & 0xFFFFFF) == (onWhite[k] & 0xFFFFFF);
    img[k] = same ? (onBlack[k] & 0xFFFFFF) : 0;
    m[k] = same ? 0 : 1;
  }
  int at = index == -1 ? static_cast<int>(list->pixels.size()) : index;
  if (index == -1) {
    list->pixels.push_back(std::move(img));
    if (HasMask(list)) list->masks.push_back(std::move(m));
  } else {
    list->pixels[size_t(at)] = std::move(img);
    if (HasMask(list)) list->masks[size_t(at)] = std::move(m);
  }
  return at;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST list) {
  if (!list) return nullptr;
  // The copy owns its own pixel and mask vectors, so either list can change or be destroyed
  // without the other.
  return new IMAGELIST(*list);
}

// ---------------------------------------------------------------------------
// Loading from bitmap resources

namespace {

// Makes a bitmap from packed DIB bytes (header, colour table, rows), checking
// that every part lies within `size`.
HBITMAP BitmapFromPackedDib(const uint8_t* data, size_t size) {
  if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER hdr;
  std::memcpy(&hdr, data, sizeof hdr);
  if (hdr.biSize < sizeof(BITMAPINFOHEADER) || hdr.biSize > size) return nullptr;
  int bpp = hdr.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  if (hdr.biWidth <= 0 || hdr.biWidth > 8192 || hdr.biHeight == 0 || hdr.biHeight < -8192 || hdr.biHeight > 8192)
    return nullptr;
  if (hdr.biCompression != BI_RGB && !(hdr.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return nullptr;
  // A zero biClrUsed means a full palette up to 8 bits per pixel, such as 256 entries for 8, and
  // no table above that.
  size_t colours = hdr.biClrUsed ? hdr.biClrUsed : (bpp <= 8 ? (size_t(1) << bpp) : 0);
  if (bpp <= 8 && colours > (size_t(1) << bpp)) return nullptr;
  // Bit-field masks sit at byte 40 either way: right after a 40-byte header,
  // or inside a longer one, which must then hold all three.
  const bool bitfields = hdr.biCompression == BI_BITFIELDS;
  if (bitfields && hdr.biSize > 40 && hdr.biSize < 52) return nullptr;
  const size_t masks = bitfields ? 12 : 0;
  size_t table = colours * sizeof(RGBQUAD) + (bitfields && hdr.biSize == 40 ? 12 : 0);
  size_t height = size_t(hdr.biHeight < 0 ? -hdr.biHeight : hdr.biHeight);
  // DIB rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
  // so 16 bytes.
  size_t stride = ((size_t(hdr.biWidth) * size_t(bpp) + 31) / 32) * 4;
  size_t offset = size_t(hdr.biSize) + table;
  // The offset is tested first because size - offset is unsigned and would wrap if the offset were
  // larger.
  if (offset > size || stride * height > size - offset) return nullptr;
  // A copy with a 40-byte header, the masks and a full colour table for GDI.
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + masks + colours * sizeof(RGBQUAD) + 4);
  BITMAPINFOHEADER h40 = hdr;
  h40.biSize = sizeof(BITMAPINFOHEADER);
  std::memcpy(info.data(), &h40, sizeof h40);
  if (masks) std::memcpy(info.data() + sizeof h40, data + sizeof h40, masks);
  // The colour table ends where the rows begin, so counting back from the offset finds it whatever
  // the header's length. The height keeps its sign in the copied header, which tells GDI which way
  // up the rows are.
  std::memcpy(info.data() + sizeof h40 + masks, data + offset - colours * sizeof(RGBQUAD), colours * sizeof(RGBQUAD));
  HDC screen = CreateCompatibleDC(nullptr);
  BITMAPINFO bi = Top32(hdr.biWidth, static_cast<int>(height));
  HBITMAP bm = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
  if (bm && !SetDIBits(screen, bm, 0, static_cast<UINT>(height), data + offset,
                       reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS)) {
    DeleteObject(bm);
    bm = nullptr;
  }
  DeleteDC(screen);
  return bm;
}

}  // namespace

HIMAGELIST ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF maskColour, UINT type,
                                UINT flags) {
  if (type != IMAGE_BITMAP || !name) return nullptr;
  HBITMAP bm = nullptr;
  if (flags & LR_LOADFROMFILE) {
    std::ifstream in(kernel::HostPath(name), std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 14 || file[0] != 'B' || file[1] != 'M') return nullptr;
    // The 14 bytes skipped are the bitmap file header; what follows has the layout of a bitmap
    // resource.
    bm = BitmapFromPackedDib(file.data() + 14, file.size() - 14);
  } else if (flags & LR_LOADMAP3DCOLORS) {
    // The greys of a palette bitmap become the system 3D colours, as
    // LoadImageA maps them.
    bm = static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS | LR_CREATEDIBSECTION));
  } else {
    HMODULE module = reinterpret_cast<HMODULE>(instance);
    HRSRC res = FindResourceA(module, name, RT_BITMAP);
    if (!res) return nullptr;
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
    bm = BitmapFromPackedDib(data, SizeofResource(module, res));
  }
  if (!bm) return nullptr;
  BITMAP info{};
  GetObjectA(bm, sizeof info, &info);
  int h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  // Without a width the cells are square: a strip 64 by 16 becomes four images of 16 by 16.
  if (cx <= 0) cx = h;
  HIMAGELIST list = ImageList_Create(cx, h, ILC_COLOR32 | (maskColour != CLR_NONE ? ILC_MASK : 0), 0, grow);
  if (list && ImageList_AddMasked(list, bm, maskColour) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  // ImageList_AddMasked has copied the pixels, so the bitmap goes whether or not the list was
  // made.
  DeleteObject(bm);
  return list;
}

// ---------------------------------------------------------------------------
// The drag image

namespace {

struct DragState {
  HIMAGELIST image = nullptr;  // a list holding only the dragged image
  POINT hot{0, 0};
  HWND lock = nullptr;
  bool entered = false;
  bool shown = false;
  POINT pos{0, 0};  // the hot spot, in the lock window's window coordinates
  HDC saveDC = nullptr;
  HBITMAP save = nullptr;
  HGDIOBJ saveOld = nullptr;
  POINT savedAt{0, 0};
};

DragState& Drag() {
  static DragState d;
  return d;
}

HWND LockTarget(HWND lock) { return lock ? lock : GetDesktopWindow(); }

// Puts back the saved background at savedAt, the place it was taken from, and not at pos. Does
// nothing while the image is off screen.
void DragHide() {
  DragState& d = Drag();
  if (!d.shown) return;
  HWND target = LockTarget(d.lock);
  HDC dc = GetWindowDC(target);
  BitBlt(dc, d.savedAt.x, d.savedAt.y, d.image->cx, d.image->cy, d.saveDC, 0, 0, SRCCOPY);
  ReleaseDC(target, dc);
  d.shown = false;
}

// Saves what lies under the image, then draws it. The test of shown matters: a second save would
// pick up the drag image itself as background.
void DragShow() {
  DragState& d = Drag();
  if (d.shown || !d.entered || !d.image) return;
  HWND target = LockTarget(d.lock);
  if (!IsWindow(target)) return;
  HDC dc = GetWindowDC(target);
  if (!d.saveDC) {
    d.saveDC = CreateCompatibleDC(dc);
    d.save = CreateCompatibleBitmap(dc, d.image->cx, d.image->cy);
    d.saveOld = SelectObject(d.saveDC, d.save);
  }
  // With the pointer at (100, 50) and the hot spot at (8, 8) the image's corner goes to (92, 42).
  d.savedAt = POINT{d.pos.x - d.hot.x, d.pos.y - d.hot.y};
  BitBlt(d.saveDC, 0, 0, d.image->cx, d.image->cy, dc, d.savedAt.x, d.savedAt.y, SRCCOPY);
  ImageList_Draw(d.image, 0, dc, d.savedAt.x, d.savedAt.y, ILD_TRANSPARENT);
  ReleaseDC(target, dc);
  d.shown = true;
}

void DragFreeSave() {
  DragState& d = Drag();
  if (d.saveDC) {
    // The old bitmap is selected back first, since GDI does not delete a bitmap that is still
    // selected into a DC.
    SelectObject(d.saveDC, d.saveOld);
    DeleteObject(d.save);
    DeleteDC(d.saveDC);
  }
  d.saveDC = nullptr;
  d.save = nullptr;
  d.saveOld = nullptr;
}

}  // namespace

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int dxHotspot, int dyHotspot) {
  if (!ValidIndex(list, index)) return FALSE;
  // There is one drag state, so an earlier drag is ended before its fields are filled again. The
  // image is then copied, and the source list may change during the drag.
  ImageList_EndDrag();
  DragState& d = Drag();
  d.image = ImageList_Create(list->cx, list->cy, list->flags, 1, 1);
  d.image->background = list->background;
  d.image->pixels.push_back(list->pixels[size_t(index)]);
  if (HasMask(list)) d.image->masks.push_back(list->masks[size_t(index)]);
  d.hot = POINT{dxHotspot, dyHotspot};
  return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  DragState& d = Drag();
  if (!d.image) return FALSE;
  if (d.entered) DragHide();
  // The save bitmap was made to suit the former window's DC, so another lock window gets a new
  // one. DragHide must come first because it still needs the old bitmap and the old lock.
  if (d.lock != lock) DragFreeSave();
  d.lock = lock;
  d.entered = true;
  d.pos = POINT{x, y};
  DragShow();
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  DragState& d = Drag();
  if (!d.image) return FALSE;
  bool wasShown = d.shown;
  DragHide();
  d.pos = POINT{x, y};
  // An image hidden by ImageList_DragShowNolock stays hidden while it moves; just its position is
  // updated.
  if (wasShown) DragShow();
  return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
  DragState& d = Drag();
  if (!d.image) return FALSE;
  if (show)
    DragShow();
  else
    DragHide();
  return TRUE;
}

BOOL ImageList_DragLeave(HWND lock) {
  DragState& d = Drag();
  if (!d.image) return FALSE;
  DragHide();
  // The image and its save bitmap remain, but DragShow refuses until the next ImageList_DragEnter.
  d.entered = false;
  return TRUE;
}

void ImageList_EndDrag() {
  DragState& d = Drag();
  // Hiding needs both the save DC and the image's size, so it comes before either is freed; the
  // reset then clears the pointers.
  DragHide();
  DragFreeSave();
  if (d.image) ImageList_Destroy(d.image);
  d = DragState();
}

HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot) {
  DragState& d = Drag();
  if (!d.image) return nullptr;
  if (position) *position = d.pos;
  if (hotspot) *hotspot = d.hot;
  // The drag state still owns this list and ImageList_EndDrag destroys it, so the caller must not.
  return d.image;
}
