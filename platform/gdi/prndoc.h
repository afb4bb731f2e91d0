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

// The stand-in's log: "start <document>", "page", "endpage", "end",
// "abort" in the order called, and its clear.
std::vector<std::string> GdiDocumentLog();
void GdiClearDocumentLog();
