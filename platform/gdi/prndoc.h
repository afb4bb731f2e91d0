// Documents on a printer context: StartDoc, StartPage, EndPage, EndDoc and
// AbortDoc of the printer stand-in.  A document printed to a file (the
// DOCINFO's output named) leaves in that file the bytes the printer took
// through its pass-through escapes between StartDoc and EndDoc or, when it
// took none, a PostScript file of its pages' pictures (one page each, of
// the sheet's size); AbortDoc writes nothing.  Every call is also written to a log that tests read.
// A printer of the list that is a queue of the print server (winspool.h,
// GdiSetSpoolHooks) takes a document not printed to a file as a job there:
// the pass-through bytes are its raw document, and every page that took
// none (the page calls clear the printer context's page to white) is sent
// as an image of the page.
#pragma once

#include <string>
#include <vector>

#include "platform/base/windef.h"

struct DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
  LPCSTR lpszDatatype;
  DWORD fwType;
};
#define DI_APPBANDING 0x00000001

// > 0 (the job's number) on success, SP_ERROR (-1) for a context that is
// not a printer's or a document already open.
int StartDocA(HDC dc, const DOCINFOA* info);
// > 0 on success, SP_ERROR without an open document.
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int StartPage(HDC dc);
int EndPage(HDC dc);
#define SP_ERROR (-1)

// Ties a printer context made by CreateDCA to the printer of that name in
// the printer list: its name and its pass-through escapes (a PostScript
// printer), the page kept.  FALSE when the context or printer is unknown.
BOOL GdiConnectPrinterDC(HDC dc, LPCSTR device);

struct GdiPageImage;

// Page pictures as a PostScript file, one page each of the sheet's size
// (each page asks for its size, so that a reader of the file lays it on a
// sheet of that size; the pictures run-length encoded in ASCII85): what a
// document printed to a file holds when it took no pass-through bytes.
class GdiPostScriptPages {
 public:
  // Adds a page (an empty or malformed picture adds none).
  void Add(const GdiPageImage& page);
  int count() const { return count_; }
  // The whole file: its comments (the title made one line), the pages and
  // the end mark.
  std::string Document(const std::string& title) const;
  // The file in pieces, for a document that streams: each call answers
  // what was added since the last one, the first with the comments (the
  // page count said at the end); Trailer() is the file's end.
  std::string TakeStream(const std::string& title);
  std::string Trailer() const;

 private:
  std::string Head(const std::string& title, bool pagesAtEnd) const;
  std::string pages_;
  bool headTaken_ = false;
  int count_ = 0;
  int boxWidth_ = 0, boxHeight_ = 0;  // the first page's size in points
};

// The stand-in's log: "start <document>", "page", "endpage", "end",
// "abort" in the order called, and its clear.
std::vector<std::string> GdiDocumentLog();
void GdiClearDocumentLog();
