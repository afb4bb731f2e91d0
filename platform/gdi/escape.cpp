// The old escape entry, DIB pattern brushes from global memory, the plotter
// stand-in, the device seams of tests and the documents of printer contexts.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/dc.h"
#include "platform/gdi/winspool.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"

using namespace gdi;

int Escape(HDC dc, int escape, int inputSize, LPCSTR input, LPVOID output) {
  int outputSize = escape == GETSCALINGFACTOR ? static_cast<int>(sizeof(POINT)) : 0;
  return ExtEscape(dc, escape, inputSize, input, outputSize, static_cast<LPSTR>(output));
}

HBRUSH CreateDIBPatternBrush(HGLOBAL packed, UINT usage) {
  if (!packed) return nullptr;
  const void* bits = GlobalLock(packed);
  if (!bits) return nullptr;
  HBRUSH brush = CreateDIBPatternBrushPt(bits, usage);
  GlobalUnlock(packed);
  return brush;
}

HDC GdiCreatePlotterDC() {
  // The printer stand-in with a plotter's answers: same page handling.
  HDC dc = CreateDCA("PLOTTER", "plotter", nullptr, nullptr);
  if (DC* d = DCOf(dc)) d->technology = DT_PLOTTER;
  return dc;
}

BOOL GdiSetDeviceTechnologyForTests(HDC h, int technology) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  dc->technology = technology;
  return TRUE;
}

BOOL GdiSetScalingExponentsForTests(HDC h, int x, int y) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  dc->scalingExponents = POINT{x, y};
  return TRUE;
}

// Documents on printer contexts: a job on the print server for a queue of
// its list, else a document that goes nowhere.
namespace {

struct Doc {
  void* job = nullptr;  // the server's job; null when the printer has no queue
  int number = 0;
  bool raw = false;     // pass-through bytes came: the pages are not sent as images
  bool inPage = false;
};

struct Docs {
  std::mutex lock;
  std::map<const DC*, Doc> open;
  int next = 0;
};

Docs& D() {
  static auto* d = new Docs;
  return *d;
}

const GdiSpoolHooks* JobHooks() {
  const GdiSpoolHooks* hooks = GdiGetSpoolHooks();
  return hooks && hooks->jobStart && hooks->jobWrite && hooks->jobPage && hooks->jobEnd && hooks->jobAbort ? hooks
                                                                                                          : nullptr;
}

// The page of a printer context as red, green and blue rows.
GdiPageImage PageImage(const DC* dc) {
  GdiPageImage image;
  const PixelBuffer* px = dc->target;
  if (!px || px->width <= 0 || px->height <= 0) return image;
  image.width = px->width;
  image.height = px->height;
  image.dpiX = dc->logPixels;
  image.dpiY = dc->logPixelsY > 0 ? dc->logPixelsY : dc->logPixels;
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  unsigned char* out = image.rgb.data();
  for (int y = 0; y < px->height; ++y) {
    const uint8_t* row = px->Row(y);
    for (int x = 0; x < px->width; ++x, out += 3) {
      if (px->bpp == 24) {
        out[0] = row[3 * x + 2];
        out[1] = row[3 * x + 1];
        out[2] = row[3 * x];
      } else {
        COLORREF c = px->ToColor(px->Get(x, y));
        out[0] = GetRValue(c);
        out[1] = GetGValue(c);
        out[2] = GetBValue(c);
      }
    }
  }
  return image;
}

void ClearPage(DC* dc) {
  PixelBuffer* px = dc->target;
  if (!px || !px->scan0 || px->bpp != 24) return;
  for (int y = 0; y < px->height; ++y) std::memset(px->Row(y), 0xFF, static_cast<size_t>(px->width) * 3);
}

}  // namespace

int StartDocA(HDC h, const DOCINFOA* info) {
  DC* dc = DCOf(h);
  if (!dc || dc->kind != DCKind::Printer) return SP_ERROR;
  {
    std::lock_guard<std::mutex> guard(D().lock);
    if (D().open.count(dc)) return SP_ERROR;
  }
  Doc doc;
  GdiPrinter printer;
  const GdiSpoolHooks* hooks = JobHooks();
  if (hooks && !dc->printerName.empty() && GdiFindPrinter(dc->printerName, &printer) && printer.spooled) {
    std::string title = info && info->lpszDocName ? info->lpszDocName : "";
    doc.job = hooks->jobStart(printer.name, title, &doc.number);
    if (!doc.job) return SP_ERROR;
  }
  std::lock_guard<std::mutex> guard(D().lock);
  if (!doc.job) doc.number = ++D().next;
  D().open[dc] = doc;
  return doc.number > 0 ? doc.number : 1;
}

int StartPage(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return SP_ERROR;
  {
    std::lock_guard<std::mutex> guard(D().lock);
    auto it = D().open.find(dc);
    if (it == D().open.end()) return SP_ERROR;
    it->second.inPage = true;
  }
  ClearPage(dc);
  return 1;
}

int EndPage(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return SP_ERROR;
  Doc doc;
  {
    std::lock_guard<std::mutex> guard(D().lock);
    auto it = D().open.find(dc);
    if (it == D().open.end()) return SP_ERROR;
    it->second.inPage = false;
    doc = it->second;
  }
  if (!doc.job || doc.raw) return 1;
  const GdiSpoolHooks* hooks = JobHooks();
  if (!hooks || !hooks->jobPage(doc.job, PageImage(dc))) return SP_ERROR;
  return 1;
}

int EndDoc(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return SP_ERROR;
  Doc doc;
  {
    std::lock_guard<std::mutex> guard(D().lock);
    auto it = D().open.find(dc);
    if (it == D().open.end()) return SP_ERROR;
    doc = it->second;
    D().open.erase(it);
  }
  if (!doc.job) return 1;
  const GdiSpoolHooks* hooks = JobHooks();
  if (!hooks) return SP_ERROR;
  return hooks->jobEnd(doc.job) ? 1 : SP_ERROR;
}

int AbortDoc(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return SP_ERROR;
  GdiAbortDocOf(dc);
  return 1;
}

namespace gdi {

void GdiAbortDocOf(DC* dc) {
  Doc doc;
  {
    std::lock_guard<std::mutex> guard(D().lock);
    auto it = D().open.find(dc);
    if (it == D().open.end()) return;
    doc = it->second;
    D().open.erase(it);
  }
  const GdiSpoolHooks* hooks = JobHooks();
  if (doc.job && hooks) hooks->jobAbort(doc.job);
}

int GdiPrinterPassThrough(DC* dc, const char* bytes, int count) {
  void* job = nullptr;
  {
    std::lock_guard<std::mutex> guard(D().lock);
    auto it = D().open.find(dc);
    if (it != D().open.end() && it->second.job) {
      it->second.raw = true;
      job = it->second.job;
    }
  }
  if (!job) return GdiPrinterReceive(dc->printerName, bytes, count);
  const GdiSpoolHooks* hooks = JobHooks();
  if (count <= 0) return 0;
  return hooks && hooks->jobWrite(job, bytes, static_cast<size_t>(count)) ? count : -1;
}

}  // namespace gdi
