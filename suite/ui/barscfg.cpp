// bars.cfg: opening with the header, writing a frame's bars, and making
// them again from the file or from the bar definitions.
#include "suite/ui/barscfg.h"

#include <string>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "platform/mfc/file.h"
#include "platform/mfc/memfile.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"
#include "suite/ui/settings.h"
#include "suite/ui/toolbar.h"

namespace {

constexpr int kArchiveBuffer = 512;

// The second and third texts of the error box for a code.
void CodeTexts(int code, BOOL loading, UINT* second, UINT* third) {
  switch (code) {
    case BARSCFG_CANNOT_OPEN: *second = 21663; break;
    case BARSCFG_FOREIGN: *second = 21664; break;
    case BARSCFG_READONLY: *second = 21665; break;
    default: *second = loading ? 21671 : 21665; break;
  }
  if (!loading) *third = 21668;
  else *third = code == BARSCFG_READONLY ? 21667 : 21666;
}

BOOL IsReadOnly(LPCSTR path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0;
}

BOOL Exists(LPCSTR path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The file is given separately: a closed archive no longer names it.
void DeleteArchive(CArchive* ar, CFile* file) {
  ar->Abort();
  delete ar;
  if (file) {
    file->Abort();
    delete file;
  }
}

// The bytes a loading archive still holds: its buffer is given back to the
// file first, so that the file's position is the archive's.
ULONGLONG BytesLeft(CArchive& ar) {
  ar.Flush();
  CFile* file = ar.GetFile();
  DWORD len = file->GetLength(), pos = file->GetPosition();
  return len > pos ? len - pos : 0;
}

// Stops the read as the end of the file does.
[[noreturn]] void ThrowTruncated(CArchive& ar) {
  AfxThrowArchiveException(CArchiveException::endOfFile, ar.GetFile() ? (LPCSTR)ar.GetFile()->GetFilePath() : nullptr);
}

BOOL InList(const UINT* ids, UINT id) {
  if (!ids) return FALSE;
  for (; *ids; ++ids)
    if (*ids == id) return TRUE;
  return FALSE;
}

// Places from the file are kept within a million pixels of the origin, so
// that converting them between window coordinates cannot overflow; the
// no-position mark of a docked top stays as it is.
constexpr LONG kPlaceLimit = 1000000;
LONG ClampPlace(LONG v) { return v < -kPlaceLimit ? -kPlaceLimit : v > kPlaceLimit ? kPlaceLimit : v; }

void WriteRect(CArchive& ar, const RECT& r) { ar << LONG(r.left) << LONG(r.top) << LONG(r.right) << LONG(r.bottom); }
void ReadRect(CArchive& ar, RECT& r) {
  LONG v[4];
  ar >> v[0] >> v[1] >> v[2] >> v[3];
  r = RECT{v[0], v[1], v[2], v[3]};
}

// The body: the bar count and every bar of the list.
void WriteBody(CArchive& ar, const ToolbarBarList& list, const UINT* showIds, const UINT* hideIds) {
  ar << DWORD(list.bars.size());
  for (WHalvoToolBar* bar : list.bars) {
    DWORD visible = bar->m_hWnd && ::IsWindowVisible(bar->m_hWnd) ? 1 : 0;
    if (InList(showIds, bar->m_nBarId)) visible = 1;
    if (InList(hideIds, bar->m_nBarId)) visible = 0;
    CString title = ToolbarWindowText(bar->m_hWnd);
    ar << visible << DWORD(bar->m_nBarId) << LONG(bar->m_nWrapWidth) << LONG(bar->m_nSizeClass) << title;
    ar << LONG(bar->m_nPrevDockSide) << LONG(bar->m_nDockSide);
    RECT docked = bar->m_rcDocked;
    POINT floating = bar->m_ptFloat;
    if (bar->IsFloatingBar()) {
      RECT frame{};
      if (HWND f = bar->FloatingFrameWindow()) ::GetWindowRect(f, &frame);
      floating = POINT{frame.left, frame.top};
    } else {
      docked = bar->DockedRectInDockBar();
    }
    WriteRect(ar, docked);
    ar << LONG(floating.x) << LONG(floating.y);
    ar << bar->m_bPredefined << bar->m_bResetLocked << bar->m_bFlyoutStyle << bar->m_bMenuVisibleOnly;
    for (int i = 0; i < 5; ++i) ar << DWORD(0);
    ar << DWORD(bar->m_items.size());
    for (WBareToolItem* item : bar->m_items) {
      ar << DWORD(item->m_nHorzId);
      item->Serialize(ar);
    }
  }
}

BOOL WriteBars(CFrameWnd* frame, const UINT* showIds, const UINT* hideIds) {
  frame = ToolbarResolveFrame(frame);
  ToolbarBarList* list = ToolbarGetBarList(frame);
  CArchive* ar = BarsCfgOpen(FALSE);
  if (!ar) return FALSE;
  try {
    if (list) WriteBody(*ar, *list, showIds, hideIds);
    else *ar << DWORD(0);
  } catch (CException* e) {
    e->Delete();
    BarsCfgClose(ar, FALSE);
    return FALSE;
  }
  return BarsCfgClose(ar, TRUE);
}

// One bar from the file.  The bar enters the frame's list when its window
// is made, so an exception after that keeps it.
BOOL ReadFileBar(CArchive& ar, CFrameWnd* frame) {
  DWORD visible, barId;
  ar >> visible >> barId;
  auto* bar = new WHalvoToolBar;
  bar->m_bRememberedVisible = visible ? TRUE : FALSE;
  if (!bar->Create(frame, barId, TB_BAR_STYLE, TB_BAR_CONTROL_ID)) {
    delete bar;
    return FALSE;
  }
  bar->EnableDocking(CBRS_ALIGN_ANY);
  LONG wrap, sizeClass, prevSide, side;
  ar >> wrap >> sizeClass;
  bar->SetFloatWidth(wrap);
  // A size class this library does not have reads as the smallest.
  bar->SetLayoutValue(sizeClass >= 0 && sizeClass <= 2 ? int(sizeClass) : 0);
  CString title;
  ar >> title;
  bar->SetWindowText(title);
  ar >> prevSide >> side;
  bar->m_nLoadedPrevSide = int(prevSide);
  bar->m_nLoadedDockBarId = ToolbarDockBarIdOfSide(int(side));
  RECT docked;
  ReadRect(ar, docked);
  BOOL noPosition = docked.top == TB_NO_POSITION;
  docked = RECT{ClampPlace(docked.left), ClampPlace(docked.top), ClampPlace(docked.right), ClampPlace(docked.bottom)};
  if (noPosition) docked.top = TB_NO_POSITION;
  bar->m_rcLoadedDocked = docked;
  LONG x, y;
  ar >> x >> y;
  bar->m_ptLoadedFloat = POINT{ClampPlace(x), ClampPlace(y)};
  ar >> bar->m_bPredefined >> bar->m_bResetLocked >> bar->m_bFlyoutStyle >> bar->m_bMenuVisibleOnly;
  for (int i = 0; i < 5; ++i) {
    DWORD spare;
    ar >> spare;
  }
  if (visible && bar->m_nLoadedDockBarId != TB_DOCK_FLOAT) bar->ShowWindow(SW_SHOW);
  DWORD count;
  ar >> count;
  // Every item takes at least its id.
  if (ULONGLONG(count) * 4 > BytesLeft(ar)) ThrowTruncated(ar);
  bar->LoadItems(ar, count);
  bar->RecalcLayout();
  return TRUE;
}

// One bar from its definition.
BOOL ReadDefinedBar(const ToolbarDefinition& def, CFrameWnd* frame) {
  auto* bar = new WHalvoToolBar;
  bar->m_bRememberedVisible = def.visible ? TRUE : FALSE;
  if (!bar->Create(frame, def.barId, TB_BAR_STYLE, TB_BAR_CONTROL_ID)) {
    delete bar;
    return FALSE;
  }
  bar->EnableDocking(CBRS_ALIGN_ANY);
  bar->SetFloatWidth(def.wrapWidth);
  bar->SetLayoutValue(def.sizeClass);
  bar->SetWindowText(def.title);
  bar->m_nLoadedDockBarId = def.dockBarId;
  bar->m_nLoadedPrevSide = def.dockBarId == TB_DOCK_FLOAT ? TB_SIDE_TOP : TB_SIDE_FLOAT;
  if (def.dockBarId == TB_DOCK_FLOAT) bar->m_rcLoadedDocked = RECT{0, 0, 0, 0};
  else bar->m_rcLoadedDocked = RECT{def.docked.x, def.docked.y, 0, 0};
  bar->m_ptLoadedFloat = def.floating;
  bar->m_bPredefined = def.predefined;
  bar->m_bResetLocked = def.resetLocked;
  bar->m_bFlyoutStyle = def.flyoutStyle;
  bar->m_bMenuVisibleOnly = def.menuVisibleOnly;
  if (def.visible && def.dockBarId != TB_DOCK_FLOAT) bar->ShowWindow(SW_SHOW);
  bar->SetItems(def.ids.data(), int(def.ids.size()));
  return TRUE;
}

}  // namespace

CString BarsCfgPath() {
  const WLibSettingsCopy* s = WLibGetSettings();
  if (!s) return CString();
  CString path = s->appFolder;
  CString sub = s->barsSubPath;
  path += sub;
  if (!sub.IsEmpty()) {
    char last = sub[sub.GetLength() - 1];
    if (last != '/' && last != '\\') path += '/';
  }
  path += "bars.cfg";
  return path;
}

void BarsCfgErrorBox(LPCSTR path, BOOL loading, int code) {
  UINT second = 0, third = 0;
  CodeTexts(code, loading, &second, &third);
  CString text = RtLoadString(IDS_BARSCFG_TEXT);
  text += path ? path : "";
  text += RtLoadString(second);
  text += RtLoadString(third);
  CString caption = RtLoadString(loading ? IDS_BARSCFG_CAPTION_LOAD : IDS_BARSCFG_CAPTION_SAVE);
  MessageBoxA(nullptr, text, caption, MB_OK);
}

CArchive* BarsCfgOpen(BOOL loading) {
  const WLibSettingsCopy* s = WLibGetSettings();
  if (!s) return nullptr;
  CString path = BarsCfgPath();
  if (!loading) {
    if (IsReadOnly(path)) {
      BarsCfgErrorBox(path, FALSE, BARSCFG_READONLY);
      return nullptr;
    }
    // The bytes collect in memory and go to the disk whole at the close.
    auto* file = new CMemFile(1024);
    file->SetFilePath(path);
    auto* ar = new CArchive(file, CArchive::store, kArchiveBuffer);
    try {
      *ar << s->identity1 << s->identity2 << CString(BARSCFG_TITLE) << BARSCFG_MAGIC << BARSCFG_VERSION_NUMBER;
    } catch (CException* e) {
      e->Delete();
      DeleteArchive(ar, file);
      BarsCfgErrorBox(path, FALSE, BARSCFG_CANNOT_OPEN);
      return nullptr;
    }
    return ar;
  }
  if (!Exists(path)) return nullptr;
  if (IsReadOnly(path)) BarsCfgErrorBox(path, TRUE, BARSCFG_READONLY);
  auto* file = new CFile;
  if (!file->Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) {
    delete file;
    BarsCfgErrorBox(path, TRUE, BARSCFG_CANNOT_OPEN);
    return nullptr;
  }
  auto* ar = new CArchive(file, CArchive::load, kArchiveBuffer);
  CString id1, id2, title;
  DWORD magic = 0;
  WORD version = 0;
  try {
    *ar >> id1 >> id2 >> title >> magic >> version;
  } catch (CException* e) {
    e->Delete();
    DeleteArchive(ar, file);
    BarsCfgErrorBox(path, TRUE, BARSCFG_FOREIGN);
    return nullptr;
  }
  // The version first: an old file says so even when its texts differ.
  if (version != BARSCFG_VERSION_NUMBER) {
    DeleteArchive(ar, file);
    BarsCfgErrorBox(path, TRUE, BARSCFG_VERSION);
    return nullptr;
  }
  if (id1 != s->identity1 || id2 != s->identity2 || title != BARSCFG_TITLE || magic != BARSCFG_MAGIC) {
    DeleteArchive(ar, file);
    BarsCfgErrorBox(path, TRUE, BARSCFG_FOREIGN);
    return nullptr;
  }
  return ar;
}

BOOL BarsCfgClose(CArchive* ar, BOOL commit) {
  if (!ar) return FALSE;
  BOOL ok = TRUE;
  CFile* file = ar->GetFile();
  if (ar->IsStoring() && commit) {
    auto* mem = static_cast<CMemFile*>(file);
    CString path = mem->GetFilePath();
    std::string bytes;
    try {
      ar->Close();
      DWORD len = mem->GetLength();
      bytes.resize(len);
      mem->SeekToBegin();
      if (len) mem->Read(bytes.data(), len);
    } catch (CException* e) {
      e->Delete();
      ok = FALSE;
    }
    if (ok && kernel::SaveWholeFile(std::string(path), bytes) != ERROR_SUCCESS) ok = FALSE;
    if (!ok) BarsCfgErrorBox(path, FALSE, BARSCFG_CANNOT_OPEN);
  }
  DeleteArchive(ar, file);
  return ok;
}

BOOL BarsCfgWrite(CFrameWnd* frame) { return WriteBars(frame, nullptr, nullptr); }

BOOL BarsCfgWriteWithVisibility(const UINT* showIds, const UINT* hideIds, CFrameWnd* frame) {
  return WriteBars(frame, showIds, hideIds);
}

BOOL BarsCfgRead(CFrameWnd* frame, CWnd* commandWindow) {
  frame = ToolbarResolveFrame(frame);
  if (!frame) return FALSE;
  CArchive* ar = BarsCfgOpen(TRUE);
  ToolbarMakeBarList(frame, commandWindow ? commandWindow->m_hWnd : frame->m_hWnd);
  BOOL result = TRUE;
  if (ar) {
    try {
      DWORD count;
      *ar >> count;
      for (DWORD i = 0; i < count; ++i) {
        // The read stops where the rest of the file cannot hold another
        // bar, as at a cut, so a count larger than the file costs nothing.
        if (BytesLeft(*ar) < BARSCFG_MIN_BAR_BYTES) break;
        if (!ReadFileBar(*ar, frame)) {
          result = FALSE;
          break;
        }
      }
    } catch (CException* e) {
      // The bars made so far stay, with what they read.
      e->Delete();
    }
  } else {
    for (int i = 0; i < ToolbarDefinitionCount(); ++i) {
      if (!ReadDefinedBar(*ToolbarDefinitionAt(i), frame)) {
        result = FALSE;
        break;
      }
    }
  }
  if (ar) BarsCfgClose(ar, FALSE);
  if (!result) return FALSE;
  ToolbarApplyLoadedLayout(frame);
  return TRUE;
}
