// Data exchange between windows of this process: a data object that reads
// the clipboard or the data of a drag, a data source that caches blocks and
// puts them on the clipboard (or is itself the data of a drag), and a drop
// target through which a view takes drags.
//
// There is no OLE here.  Data travels as bytes per clipboard format; a drag
// is whatever a caller of OleDragEnter / OleDragOver / OleDrop carries to a
// window of this process: tests script them, and the display's drags from
// other programs come through the same calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "platform/mfc/geom.h"

class CFile;
class CWnd;

typedef WORD CLIPFORMAT;
typedef DWORD DROPEFFECT;

// Media a format can travel in.
enum : DWORD {
  TYMED_HGLOBAL = 1,
  TYMED_FILE = 2,
  TYMED_ISTREAM = 4,
  TYMED_ISTORAGE = 8,
  TYMED_GDI = 16,
  TYMED_MFPICT = 32,
  TYMED_ENHMF = 64,
  TYMED_NULL = 0,
};

// The effects of a drop.
enum : DWORD {
  DROPEFFECT_NONE = 0,
  DROPEFFECT_COPY = 1,
  DROPEFFECT_MOVE = 2,
  DROPEFFECT_LINK = 4,
  DROPEFFECT_SCROLL = 0x80000000u,
};

// The key state of a drag: MK_ flags, and Alt.
#ifndef MK_ALT
#define MK_ALT 0x0020
#endif

// A format with its target device (always none here), aspect, index and
// media.
struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  void* ptd = nullptr;
  DWORD dwAspect = 1;
  LONG lindex = -1;
  DWORD tymed = TYMED_HGLOBAL;
};

// Where data comes from: a fixed list of formats, each with its bytes.
class COleDataProvider {
 public:
  virtual ~COleDataProvider() = default;
  // The formats offered, in their order.
  virtual void Formats(std::vector<FORMATETC>* formats) = 0;
  // The bytes of one format; false when it is not offered or cannot be
  // read.
  virtual bool Data(CLIPFORMAT format, std::string* bytes) = 0;
};

// Data of the clipboard or of a drag.  Reading the clipboard opens it for
// each call (nothing while another window holds it open).
class COleDataObject {
 public:
  COleDataObject() = default;
  ~COleDataObject();
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  // Reads from the provider; with bAutoRelease the object deletes it when
  // released.
  void Attach(COleDataProvider* provider, BOOL bAutoRelease = TRUE);
  // The provider, no longer attached (and not deleted).
  COleDataProvider* Detach();
  // Drops the provider (deleting it when it was attached for release).
  void Release();
  // Reads the clipboard from now on.  TRUE.
  BOOL AttachClipboard();
  BOOL IsAttached() const { return m_provider != nullptr; }
  COleDataProvider* Provider() const { return m_provider; }

  // The formats offered, one by one.
  void BeginEnumFormats();
  BOOL GetNextFormat(FORMATETC* format);
  BOOL IsDataAvailable(CLIPFORMAT format, const FORMATETC* etc = nullptr);
  // A new movable block holding the format's bytes (the caller frees it
  // with GlobalFree); null when not offered or out of memory.
  HGLOBAL GetGlobalData(CLIPFORMAT format, const FORMATETC* etc = nullptr);
  // A new memory file holding the format's bytes, at its start (the caller
  // deletes it); null when not offered.
  CFile* GetFileData(CLIPFORMAT format, const FORMATETC* etc = nullptr);
  // The format's bytes; false when not offered.
  bool GetBytes(CLIPFORMAT format, std::string* bytes);

 private:
  COleDataProvider* m_provider = nullptr;
  BOOL m_bAutoRelease = FALSE;
  std::vector<FORMATETC> m_formats;
  size_t m_next = 0;
};

// The clipboard as a provider (every call opens and closes it).
class CClipboardDataProvider : public COleDataProvider {
 public:
  void Formats(std::vector<FORMATETC>* formats) override;
  bool Data(CLIPFORMAT format, std::string* bytes) override;
};

// Blocks cached per format, put on the clipboard or offered as a drag's
// data.
class COleDataSource : public COleDataProvider {
 public:
  COleDataSource() = default;
  ~COleDataSource() override;
  COleDataSource(const COleDataSource&) = delete;
  COleDataSource& operator=(const COleDataSource&) = delete;

  // The source owns the block from now on (an older block of the format is
  // freed).
  void CacheGlobalData(CLIPFORMAT format, HGLOBAL block, const FORMATETC* etc = nullptr);
  // Copies the bytes into a new block and caches it; FALSE without memory.
  BOOL CacheBytes(CLIPFORMAT format, const void* bytes, size_t size);
  // Frees every cached block.
  void Empty();
  // Puts the cached blocks on the clipboard (emptied first; the clipboard
  // owns them from then on) for the main window, then deletes the source,
  // which the clipboard replaces.  FALSE, with the clipboard and the source
  // as they were (not deleted), when the clipboard cannot be opened.
  BOOL SetClipboard();

  void Formats(std::vector<FORMATETC>* formats) override;
  bool Data(CLIPFORMAT format, std::string* bytes) override;

 private:
  struct Entry {
    FORMATETC etc;
    HGLOBAL block;
  };
  std::vector<Entry> m_entries;
};

// A window object that takes drags: the effect a drop would have
// (DROPEFFECT_ values) and whether the drop was taken.
class COleDropSink {
 public:
  virtual ~COleDropSink() = default;
  virtual DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) = 0;
  virtual DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) = 0;
  virtual void OnDragLeave() = 0;
  virtual BOOL OnDrop(COleDataObject* pDataObject, DWORD dropEffect, CPoint point) = 0;
};

// The drop target of a window: registered for it, it passes a drag's
// events to the window's object when that is a COleDropSink (a view that
// takes drops); other windows take no drops.  Drags from other programs on
// the display reach it too (platform/user/dropdata.h).
class COleDropTarget {
 public:
  COleDropTarget() = default;
  virtual ~COleDropTarget();
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;

  // FALSE when the window has no handle or already has a target.
  BOOL Register(CWnd* pWnd);
  void Revoke();
  CWnd* Window() const { return m_pWnd; }

  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* data, DWORD keyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* data, DWORD keyState, CPoint point);
  virtual void OnDragLeave(CWnd* pWnd);
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* data, DROPEFFECT dropEffect, CPoint point);

  // The target registered for a window; null when none.
  static COleDropTarget* ForWindow(HWND hwnd);

 private:
  class ForeignSink;
  CWnd* m_pWnd = nullptr;
  HWND m_hWnd = nullptr;
  ForeignSink* m_pForeign = nullptr;  // the window system's drags
};

// A drag carried to a window of this process (point in its client
// coordinates).  A window without a registered target answers
// DROPEFFECT_NONE and FALSE.
DROPEFFECT OleDragEnter(HWND target, COleDataObject* data, DWORD keyState, POINT point);
DROPEFFECT OleDragOver(HWND target, COleDataObject* data, DWORD keyState, POINT point);
void OleDragLeave(HWND target);
BOOL OleDrop(HWND target, COleDataObject* data, DROPEFFECT effect, POINT point);
// A whole drag: enter and one move with the key state, then a drop with the
// effect they gave, or a leave when it was DROPEFFECT_NONE.  The effect;
// *dropped (when given) is the drop's answer.
DROPEFFECT OleScriptedDrag(HWND target, COleDataObject* data, DWORD keyState, POINT point, BOOL* dropped);

// A new movable block holding a copy of the bytes (null without memory),
// and a block's bytes (false for a handle that does not lock).
HGLOBAL OleBlockOf(const void* bytes, size_t size);
bool OleBlockBytes(HGLOBAL block, std::string* bytes);
