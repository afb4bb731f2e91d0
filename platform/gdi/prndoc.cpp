// The printer stand-in's documents: open documents by context, the bytes
// received since the start, the file of a print-to-file document, and the
// job on the print server of a queue of its list (winspool.h).
#include "platform/gdi/prndoc.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/dc.h"
#include "platform/gdi/winspool.h"

namespace {

struct OpenDocument {
  std::string printer;
  std::string output;
  size_t receivedAtStart = 0;
  void* job = nullptr;  // the print server's job; null when the document goes nowhere or to a file
  bool raw = false;     // pass-through bytes came: the pages are not sent as images
};

std::mutex g_lock;
std::map<HDC, OpenDocument> g_open;
std::vector<std::string> g_log;
int g_next = 0;

void Log(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_log.push_back(line);
}

bool IsPrinter(HDC h) {
  gdi::DC* dc = gdi::DCOf(h);
  return dc && dc->technology != DT_RASDISPLAY;
}

// The server's job calls, when all of them are installed.
const GdiSpoolHooks* JobHooks() {
  const GdiSpoolHooks* hooks = GdiGetSpoolHooks();
  return hooks && hooks->jobStart && hooks->jobWrite && hooks->jobPage && hooks->jobEnd && hooks->jobAbort ? hooks
                                                                                                          : nullptr;
}

// The page of a printer context as red, green and blue rows.
GdiPageImage PageImage(const gdi::DC* dc) {
  GdiPageImage image;
  const gdi::PixelBuffer* px = dc->target;
  if (!px || !px->scan0 || px->width <= 0 || px->height <= 0) return image;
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

// A new page starts white.
void ClearPage(gdi::DC* dc) {
  gdi::PixelBuffer* px = dc->target;
  if (!px || !px->scan0 || px->bpp != 24) return;
  for (int y = 0; y < px->height; ++y) std::memset(px->Row(y), 0xFF, static_cast<size_t>(px->width) * 3);
}

// Takes the context's document out of the open ones.
bool TakeOpen(HDC dc, OpenDocument* doc) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_open.find(dc);
  if (it == g_open.end()) return false;
  *doc = it->second;
  g_open.erase(it);
  return true;
}

}  // namespace

int StartDocA(HDC dc, const DOCINFOA* info) {
  if (!IsPrinter(dc) || !info) return SP_ERROR;
  gdi::DC* d = gdi::DCOf(dc);
  OpenDocument doc;
  doc.printer = d->printerName;
  if (info->lpszOutput) doc.output = info->lpszOutput;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_open.count(dc)) return SP_ERROR;
  }
  // A queue of the print server takes the document as a job, unless it is
  // printed to a file.
  int number = 0;
  GdiPrinter printer;
  const GdiSpoolHooks* hooks = JobHooks();
  if (hooks && doc.output.empty() && d->kind == gdi::DCKind::Printer && !doc.printer.empty() &&
      GdiFindPrinter(doc.printer, &printer) && printer.spooled) {
    doc.job = hooks->jobStart(printer.name, info->lpszDocName ? info->lpszDocName : "", &number);
    if (!doc.job) return SP_ERROR;
  }
  doc.receivedAtStart = GdiPrinterReceived(doc.printer).size();
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (number <= 0) number = ++g_next;
    g_open[dc] = doc;
  }
  Log(std::string("start ") + (info->lpszDocName ? info->lpszDocName : ""));
  return number;
}

int EndDoc(HDC dc) {
  OpenDocument doc;
  if (!TakeOpen(dc, &doc)) return SP_ERROR;
  Log("end");
  if (doc.job) {
    const GdiSpoolHooks* hooks = JobHooks();
    return hooks && hooks->jobEnd(doc.job) ? 1 : SP_ERROR;
  }
  if (!doc.output.empty()) {
    std::string bytes = GdiPrinterReceived(doc.printer);
    bytes = doc.receivedAtStart <= bytes.size() ? bytes.substr(doc.receivedAtStart) : std::string();
    FILE* f = std::fopen(doc.output.c_str(), "wb");
    if (!f) return SP_ERROR;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return SP_ERROR;
  }
  return 1;
}

// Cancels the context's document and its job.
static bool Abort(HDC dc) {
  OpenDocument doc;
  if (!TakeOpen(dc, &doc)) return false;
  const GdiSpoolHooks* hooks = JobHooks();
  if (doc.job && hooks) hooks->jobAbort(doc.job);
  return true;
}

int AbortDoc(HDC dc) {
  if (!Abort(dc)) return SP_ERROR;
  Log("abort");
  return 1;
}

int StartPage(HDC dc) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_open.count(dc)) return SP_ERROR;
  }
  Log("page");
  gdi::DC* d = gdi::DCOf(dc);
  if (d && d->kind == gdi::DCKind::Printer) ClearPage(d);
  return 1;
}

int EndPage(HDC dc) {
  OpenDocument doc;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_open.find(dc);
    if (it == g_open.end()) return SP_ERROR;
    doc = it->second;
  }
  Log("endpage");
  // A page of a server job that took no pass-through bytes goes as an image.
  if (!doc.job || doc.raw) return 1;
  const GdiSpoolHooks* hooks = JobHooks();
  gdi::DC* d = gdi::DCOf(dc);
  if (!hooks || !d || !hooks->jobPage(doc.job, PageImage(d))) return SP_ERROR;
  return 1;
}

void GdiAbortDocOf(HDC dc) { Abort(dc); }

int GdiPrinterPassThrough(HDC dc, const char* bytes, int count) {
  void* job = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_open.find(dc);
    if (it != g_open.end() && it->second.job) {
      it->second.raw = true;
      job = it->second.job;
    }
  }
  if (!job) {
    gdi::DC* d = gdi::DCOf(dc);
    return d ? GdiPrinterReceive(d->printerName, bytes, count) : -1;
  }
  if (count <= 0) return 0;
  const GdiSpoolHooks* hooks = JobHooks();
  return hooks && hooks->jobWrite(job, bytes, static_cast<size_t>(count)) ? count : -1;
}

BOOL GdiConnectPrinterDC(HDC h, LPCSTR device) {
  gdi::DC* dc = gdi::DCOf(h);
  GdiPrinter entry;
  if (!dc || !device || !GdiFindPrinter(device, &entry)) return FALSE;
  dc->printerName = entry.name;
  dc->postScript = entry.postScript;
  return TRUE;
}

std::vector<std::string> GdiDocumentLog() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_log;
}

void GdiClearDocumentLog() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_log.clear();
}
