// The printer stand-in's documents: open documents by context, the bytes
// received since the start, the file of a print-to-file document, and the
// job on the print server of a queue of its list (winspool.h).
#include "platform/gdi/prndoc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/dc.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/savefile.h"

namespace {

struct OpenDocument {
  std::string printer;
  std::string title;
  std::string output;
  size_t receivedAtStart = 0;
  void* job = nullptr;  // the print server's job; null when the document goes nowhere or to a file
  bool raw = false;     // pass-through bytes came: the pages are not sent as images
  GdiPostScriptPages pages;  // printed to a file: the pages so far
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

// PostScript's run-length encoding of the bytes (RunLengthDecode), its
// end-of-data mark included.
std::string RunLength(const unsigned char* data, size_t size) {
  std::string out;
  size_t i = 0;
  while (i < size) {
    size_t run = 1;
    while (i + run < size && run < 128 && data[i + run] == data[i]) ++run;
    if (run >= 2) {
      out.push_back(char(257 - run));
      out.push_back(char(data[i]));
      i += run;
      continue;
    }
    // Literal bytes up to the next run of two or more.
    size_t n = 1;
    while (i + n < size && n < 128 && !(i + n + 1 < size && data[i + n] == data[i + n + 1])) ++n;
    out.push_back(char(n - 1));
    out.append(reinterpret_cast<const char*>(data + i), n);
    i += n;
  }
  out.push_back(char(128));
  return out;
}

// The bytes as ASCII85 text in lines, with its end mark.
void Ascii85(const std::string& in, std::string* out) {
  int column = 0;
  auto put = [&](char c) {
    out->push_back(c);
    if (++column == 72) {
      out->push_back('\n');
      column = 0;
    }
  };
  for (size_t i = 0; i < in.size(); i += 4) {
    const size_t n = std::min<size_t>(4, in.size() - i);
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (k < n ? uint8_t(in[i + k]) : 0);
    if (n == 4 && word == 0) {
      put('z');
      continue;
    }
    char digits[5];
    for (int k = 4; k >= 0; --k) {
      digits[k] = char('!' + word % 85);
      word /= 85;
    }
    for (size_t k = 0; k < n + 1; ++k) put(digits[k]);
  }
  out->append("~>\n");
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
  if (info->lpszDocName) doc.title = info->lpszDocName;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_open.count(dc)) return SP_ERROR;
  }
  // A queue of the print server takes the document as a job, unless it is
  // printed to a file; a printer that writes files takes it as a job with
  // the file.
  int number = 0;
  GdiPrinter printer;
  const GdiSpoolHooks* hooks = JobHooks();
  if (hooks && d->kind == gdi::DCKind::Printer && !doc.printer.empty() && GdiFindPrinter(doc.printer, &printer) &&
      printer.spooled && (doc.output.empty() || !printer.fileFormats.empty())) {
    GdiJobSettings job = d->job;
    job.printer = printer.name;
    job.title = doc.title;
    job.output = doc.output;
    doc.job = hooks->jobStart(job, &number);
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
    // Without pass-through bytes the file holds the pages' pictures.
    if (bytes.empty() && doc.pages.count() > 0) bytes = doc.pages.Document(doc.title);
    FILE* f = std::fopen(kernel::HostPath(doc.output.c_str()).c_str(), "wb");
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
  gdi::DC* page = gdi::DCOf(dc);
  // A page printed to a file that took no pass-through bytes is kept as a
  // PostScript page of its picture.
  if (!doc.job && !doc.output.empty() && page && page->kind == gdi::DCKind::Printer) {
    const std::string received = GdiPrinterReceived(doc.printer);
    if (received.size() <= doc.receivedAtStart) {
      GdiPageImage image = PageImage(page);
      std::lock_guard<std::mutex> hold(g_lock);
      auto it = g_open.find(dc);
      if (it != g_open.end()) it->second.pages.Add(image);
    }
    return 1;
  }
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

// --- PostScript pages of page pictures ---------------------------------------------------

void GdiPostScriptPages::Add(const GdiPageImage& page) {
  if (page.width <= 0 || page.height <= 0 || page.rgb.size() != size_t(page.width) * page.height * 3) return;
  const double dpiX = page.dpiX > 0 ? page.dpiX : 72, dpiY = page.dpiY > 0 ? page.dpiY : dpiX;
  const int w = std::max(1, int(page.width * 72.0 / dpiX + 0.5)), h = std::max(1, int(page.height * 72.0 / dpiY + 0.5));
  if (count_ == 0) {
    boxWidth_ = w;
    boxHeight_ = h;
  }
  ++count_;
  char head[512];
  std::snprintf(head, sizeof head,
                "%%%%Page: %d %d\n%%%%PageBoundingBox: 0 0 %d %d\n%%%%BeginPageSetup\n"
                "<< /PageSize [%d %d] >> setpagedevice\n%%%%EndPageSetup\nsave\n/DeviceRGB setcolorspace\n%d %d scale\n"
                "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n"
                "   /ImageMatrix [%d 0 0 -%d 0 %d]\n"
                "   /DataSource currentfile /ASCII85Decode filter /RunLengthDecode filter >> image\n",
                count_, count_, w, h, w, h, w, h, page.width, page.height, page.width, page.height, page.height);
  pages_ += head;
  Ascii85(RunLength(page.rgb.data(), page.rgb.size()), &pages_);
  pages_ += "restore\nshowpage\n";
}

std::string GdiPostScriptPages::Head(const std::string& title, bool pagesAtEnd) const {
  // The title is a comment line: characters that would end the line (and
  // let the rest of a name be read as PostScript) become spaces.
  std::string safe = title.substr(0, 200);
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  const std::string pages = pagesAtEnd ? std::string("(atend)") : std::to_string(count_);
  char head[512];
  std::snprintf(head, sizeof head,
                "%%!PS-Adobe-3.0\n%%%%Title: %s\n%%%%LanguageLevel: 2\n%%%%BoundingBox: 0 0 %d %d\n%%%%Pages: %s\n"
                "%%%%EndComments\n",
                safe.c_str(), boxWidth_, boxHeight_, pages.c_str());
  return head;
}

std::string GdiPostScriptPages::Document(const std::string& title) const {
  return Head(title, false) + pages_ + "%%EOF\n";
}

std::string GdiPostScriptPages::TakeStream(const std::string& title) {
  std::string out;
  if (!headTaken_ && count_ > 0) {
    out = Head(title, true);
    headTaken_ = true;
  }
  out += pages_;
  pages_.clear();
  return out;
}

std::string GdiPostScriptPages::Trailer() const { return "%%Trailer\n%%Pages: " + std::to_string(count_) + "\n%%EOF\n"; }
