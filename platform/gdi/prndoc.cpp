// The printer stand-in's documents: open documents by context, the bytes
// received since the start, the file of a print-to-file document.
#include "platform/gdi/prndoc.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/gdi/dc.h"
#include "platform/gdi/winspool.h"

namespace {

struct OpenDocument {
  std::string printer;
  std::string output;
  size_t receivedAtStart = 0;
};

std::mutex g_lock;
std::map<HDC, OpenDocument> g_open;
std::vector<std::string> g_log;

void Log(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_log.push_back(line);
}

bool IsPrinter(HDC h) {
  gdi::DC* dc = gdi::DCOf(h);
  return dc && dc->technology != DT_RASDISPLAY;
}

}  // namespace

__attribute__((weak)) int StartDocA(HDC dc, const DOCINFOA* info) {
  if (!IsPrinter(dc) || !info) return SP_ERROR;
  OpenDocument doc;
  doc.printer = gdi::DCOf(dc)->printerName;
  if (info->lpszOutput) doc.output = info->lpszOutput;
  doc.receivedAtStart = GdiPrinterReceived(doc.printer).size();
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_open.count(dc)) return SP_ERROR;
    g_open[dc] = doc;
  }
  Log(std::string("start ") + (info->lpszDocName ? info->lpszDocName : ""));
  return 1;
}

__attribute__((weak)) int EndDoc(HDC dc) {
  OpenDocument doc;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_open.find(dc);
    if (it == g_open.end()) return SP_ERROR;
    doc = it->second;
    g_open.erase(it);
  }
  Log("end");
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

__attribute__((weak)) int AbortDoc(HDC dc) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_open.find(dc);
    if (it == g_open.end()) return SP_ERROR;
    g_open.erase(it);
  }
  Log("abort");
  return 1;
}

__attribute__((weak)) int StartPage(HDC dc) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_open.count(dc)) return SP_ERROR;
  }
  Log("page");
  return 1;
}

__attribute__((weak)) int EndPage(HDC dc) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_open.count(dc)) return SP_ERROR;
  }
  Log("endpage");
  return 1;
}

std::vector<std::string> GdiDocumentLog() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_log;
}

void GdiClearDocumentLog() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_log.clear();
}
