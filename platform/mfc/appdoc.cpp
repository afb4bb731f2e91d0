// The application's documents: its templates, opening by name, the file
// dialog, File New and File Open, the recent file list, the commands that
// end at the application, and the shell's file types.
#include <cstdint>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "platform/base/codepage.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/pathtext.h"
#include "platform/mfc/print.h"
#include "platform/mfc/app.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/mfc/view.h"
#include "platform/mfc/wnd.h"
#include "platform/registry/registry.h"
#include "platform/user/menu.h"
#include "platform/user/winmsg.h"

namespace {

constexpr const char* kRecentSection = "Recent File List";
// There are sixteen recent file command IDs, ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE16, so a longer
// list would produce menu items whose IDs no handler here accepts.
constexpr UINT kMaxRecent = 16;

bool IsRecentId(UINT id) { return id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE16; }

// A recent file as its menu item shows it: the home folder as "~", and a
// long path cut in its middle so that the file's own name stays whole.
std::string RecentItemText(size_t index, const std::string& path) {
  std::string shown = path;
  // The home folder is replaced only when a "/" follows it: with HOME "/home/ann",
  // "/home/ann/a.txt" becomes "~/a.txt", while "/home/anna/a.txt" stays as it is.
  if (const char* home = std::getenv("HOME"); home && *home) {
    const std::string h = home;
    if (shown.size() > h.size() && shown.compare(0, h.size(), h) == 0 && shown[h.size()] == '/')
      shown = "~" + shown.substr(h.size());
  }
  constexpr size_t kLongest = 60;
  if (shown.size() > kLongest) {
    const size_t slash = shown.rfind('/');
    const std::string name = slash == std::string::npos ? shown : shown.substr(slash);
    // The four characters taken off cover the "..." with one to spare. For a name part
    // "/report.txt" of 11 characters, head is 60 - 11 - 4 = 45 and the result is 45 + 3 + 11 = 59
    // characters. A name too long for that gets head 0 and is shown whole behind the dots.
    const size_t head = name.size() + 4 < kLongest ? kLongest - name.size() - 4 : 0;
    shown = shown.substr(0, std::min(head, shown.size())) + "..." + name;
  }
  // "&" in a path would mark a mnemonic: doubled, it shows as itself.
  std::string escaped;
  // Doubling comes after the cut, so the length limit counts the characters the user sees and a
  // doubled pair is never split.
  for (char c : shown) {
    if (c == '&') escaped += '&';
    escaped += c;
  }
  char number[16];
  // The mnemonic is the last digit of the entry's number: index 0 gives "&1 ", index 9 gives "&0
  // ", and index 10 gives "&1 " again.
  std::snprintf(number, sizeof number, "&%u ", unsigned(index + 1) % 10);
  return number + escaped;
}

struct Fallback {
  UINT id;
  const char* text;
};
// These texts stand in for string resources the program does not carry. AfxFrameworkString
// searches them by ID, so their order does not matter.
constexpr Fallback kFallbacks[] = {
    {AFX_IDS_OPENFILE, "Open"},
    {AFX_IDS_SAVEFILE, "Save As"},
    {AFX_IDS_ALLFILTER, "All Files (*.*)"},
    {AFX_IDS_UNTITLED, "Untitled"},
    {AFX_IDS_SAVEFILECOPY, "Save Copy As"},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "The document could not be opened."},
    {AFX_IDP_ASK_TO_SAVE, "Save changes to %1?"},
    {AFX_IDS_PRINTTOFILE, "Print to File"},
    {AFX_IDS_PRINTFILTER, "Printer Files (*.prn)"},
    {AFX_IDS_PREVIEW_TITLE, "Print Preview"},
    {AFX_IDS_PREVIEW_PRINT, "&Print..."},
    {AFX_IDS_PREVIEW_CLOSE, "&Close"},
    {AFX_IDP_FAILED_TO_START_PRINT, "Printing could not be started."},
    {AFX_IDP_PRINT_FAILED, "The document could not be printed."},
    {AFX_IDS_FILE_PRINTER, "File"},
    {AFX_IDP_NO_PRINTER,
     "No printer is set up on this computer.\n\n"
     "To set one up, add it in your desktop's printer settings, or open http://localhost:631/admin "
     "(the print server's own page) in a web browser and choose Add Printer.\n\n"
     "Print to a PostScript file instead?"},
    {AFX_IDP_NO_PRINTER_PREVIEW,
     "No printer is set up on this computer.\n\n"
     "To set one up, add it in your desktop's printer settings, or open http://localhost:631/admin "
     "(the print server's own page) in a web browser and choose Add Printer.\n\n"
     "The preview shows an A4 page as printing to a file would print it."},
    {AFX_IDP_NO_PRINTER_SETUP,
     "No printer is set up on this computer.\n\n"
     "To set one up, add it in your desktop's printer settings, or open http://localhost:631/admin "
     "(the print server's own page) in a web browser and choose Add Printer."},
};

// Paths that differ only in letter case count as the same entry of the recent file list.
bool SamePath(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// A string resource of the program wins over the built-in text, so an application can reword or
// translate it. An ID found in neither place gives an empty string, which callers must be ready
// for.
CString AfxFrameworkString(UINT nID) {
  CString text;
  if (AfxLoadStringResource(nID, text)) return text;
  for (const Fallback& f : kFallbacks)
    if (f.id == nID) return CString(f.text);
  return CString();
}

// A relative path is joined to the current directory, so the result depends on that directory at
// the time of the call. Null and empty names give an empty string and not the directory itself.
CString AfxFullPath(LPCSTR lpszPath) {
  std::string path = lpszPath ? lpszPath : "";
  if (path.empty()) return CString();
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    // GetCurrentDirectoryA returns 0 on failure and the size it needs when the buffer is too
    // small. Only a value between the two means cwd holds the text; otherwise the path stays
    // relative.
    const DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    if (n > 0 && n < sizeof cwd) path = std::string(cwd) + "/" + path;
  }
  return CString(kernel::FoldPath(path).c_str());
}

// --- Templates ----------------------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  // Null and repeated templates are ignored here, so the loops over m_templates need no null check
  // and ask each template once.
  if (!pTemplate) return;
  for (CDocTemplate* t : m_templates)
    if (t == pTemplate) return;
  pTemplate->LoadTemplate();
  m_templates.push_back(pTemplate);
}

// A template POSITION is no pointer but an index counted from 1, which leaves null free to mean
// the end of the list.
POSITION CWinApp::GetFirstDocTemplatePosition() const {
  return m_templates.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t(1));
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
  // With two templates, position 1 returns m_templates[0] and moves pos to 2; position 2 returns
  // m_templates[1] and sets pos to null. A null or out-of-range position returns null instead of
  // reading past the list.
  const size_t i = size_t(reinterpret_cast<uintptr_t>(pos));
  if (i == 0 || i > m_templates.size()) {
    pos = nullptr;
    return nullptr;
  }
  pos = i < m_templates.size() ? reinterpret_cast<POSITION>(uintptr_t(i + 1)) : nullptr;
  return m_templates[i - 1];
}

// The count is taken afresh from the templates at each call; GetNextDoc moves p forward and sets
// the end of the inner loop.
int CWinApp::GetOpenDocumentCount() const {
  int n = 0;
  for (CDocTemplate* t : m_templates)
    for (POSITION p = t->GetFirstDocPosition(); p;)
      if (t->GetNextDoc(p)) ++n;
  return n;
}

// Opens a document by name in three steps: clean the name, ask the templates which of them fits
// best, then either bring an open document forward or let the chosen template load the file.
// Returns null when no template takes the file, after telling the user.
CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName) {
  std::string name = lpszFileName ? lpszFileName : "";
  // A quoted name (a shell's "%1") is the text between its first and last
  // quote; a single quote is part of the name.
  const size_t first = name.find('"');
  const size_t last = name.rfind('"');
  // For "a b.txt" in quotes, the quotes stand at 0 and 8, so substr(1, 7) gives the name without
  // them. A name without quotes has both positions at npos and is left alone.
  if (first != std::string::npos && last != first) name = name.substr(first + 1, last - first - 1);
  const CString path = AfxFullPath(name.c_str());

  CDocTemplate* best = nullptr;
  CDocument* open = nullptr;
  CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
  for (CDocTemplate* t : m_templates) {
    CDocument* match = nullptr;
    const CDocTemplate::Confidence c = t->MatchDocType(path, match);
    // The comparison is strict, so between equal answers the template added first wins, and one
    // that answers noAttempt is never chosen.
    if (c > bestMatch) {
      bestMatch = c;
      best = t;
      open = match;
    }
    // No answer can be better than a document that is already open, so the remaining templates are
    // not asked.
    if (c == CDocTemplate::yesAlreadyOpen) break;
  }

  if (bestMatch == CDocTemplate::yesAlreadyOpen && open) {
    // Already open: its frame comes to the front, the file is not read again.
    POSITION pos = open->GetFirstViewPosition();
    CView* view = open->GetNextView(pos);
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (frame) {
      frame->ActivateFrame();
      // When the view sits in a frame other than the main window, the main frame is activated too,
      // after the document's own frame.
      CWnd* main = m_pMainWnd;
      if (main && main != frame && main->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        static_cast<CFrameWnd*>(main)->ActivateFrame();
    }
    return open;
  }
  if (!best) {
    CString text = AfxFrameworkString(AFX_IDP_FAILED_TO_OPEN_DOC);
    ::MessageBoxA(AfxGetSafeHwnd(m_pMainWnd), text, m_pszAppName, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  return best->OpenDocumentFile(path, TRUE);
}

// Runs the open or save dialog with fileName as the suggested name. Given a template, it offers
// that template's filter and default extension; without one, it offers the filters of all
// templates. fileName changes only when the user confirms.
BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate) {
  // The filter: "name\0*.ext\0" for each template, then all files.
  std::string filter;
  std::string defExt;
  auto addTemplate = [&](CDocTemplate* t) {
    CString name, ext;
    // A template that lacks a filter name or a filter extension adds no entry, though it can still
    // match files by name in OpenDocumentFile.
    if (!t->GetDocString(name, CDocTemplate::filterName) || !t->GetDocString(ext, CDocTemplate::filterExt)) return;
    std::string e = (LPCSTR)ext;
    if (e[0] != '.') e = "." + e;
    // The NULs are appended as characters, because appending a "\0" literal would add nothing. A
    // name "Text" with extension "txt" yields "Text", NUL, "*.txt", NUL.
    filter += std::string((LPCSTR)name) + '\0' + "*" + e + '\0';
    if (t == pTemplate) defExt = e.substr(1);
  };
  if (pTemplate) {
    addTemplate(pTemplate);
  } else {
    for (CDocTemplate* t : m_templates) addTemplate(t);
  }
  filter += std::string((LPCSTR)AfxFrameworkString(AFX_IDS_ALLFILTER)) + '\0' + "*.*" + '\0';
  // The dialog finds the end of the filter list by this extra NUL after the last pair.
  filter += '\0';

  const CString title = AfxFrameworkString(nIDSTitle);
  std::string buffer((LPCSTR)fileName);
  // The dialog writes the chosen path into this same buffer, so it is enlarged to at least 4096
  // bytes, or to the suggested name and its terminator when that is longer.
  buffer.resize(std::max<size_t>(buffer.size() + 1, 4096), '\0');

  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = AfxGetSafeHwnd(m_pMainWnd);
  ofn.hInstance = AfxGetResourceHandle();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = DWORD(buffer.size());
  ofn.lpstrTitle = title.IsEmpty() ? nullptr : (LPCSTR)title;
  ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
  ofn.Flags = lFlags | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  const BOOL ok = bOpenFileDialog ? ::GetOpenFileNameA(&ofn) : ::GetSaveFileNameA(&ofn);
  // Taking c_str() ends the name at its first NUL and leaves out the padding of the buffer.
  if (ok) fileName = buffer.c_str();
  return ok ? TRUE : FALSE;
}

void CWinApp::OnFileNew() {
  if (m_templates.empty()) return;
  // The template added first decides what kind of document File New creates; the null name asks
  // for a new document instead of a file.
  m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  CString name;
  if (!DoPromptFileName(name, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr)) return;
  OpenDocumentFile(name);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
  if (nID < ID_FILE_MRU_FILE1 || nID > ID_FILE_MRU_FILE16) return FALSE;
  const size_t index = nID - ID_FILE_MRU_FILE1;
  if (index >= m_recentFiles.size()) return FALSE;
  // A copy is needed, not a reference: opening the document may change m_recentFiles through
  // AddToRecentFileList. For the same reason, the failure path searches for the text again and
  // does not reuse index.
  const std::string path = m_recentFiles[index];
  if (!OpenDocumentFile(path.c_str())) {
    // A file that cannot be opened any more leaves the list.
    for (size_t i = 0; i < m_recentFiles.size(); ++i)
      if (m_recentFiles[i] == path) {
        m_recentFiles.erase(m_recentFiles.begin() + long(i));
        break;
      }
  }
  // The command counts as handled even when the file could not be opened, so it is not passed on
  // to another handler.
  return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  for (CDocTemplate* t : m_templates) t->CloseAllDocuments(bEndSession);
}

BOOL CWinApp::SaveAllModified() {
  // The first template that reports FALSE ends the loop, and the templates after it are not asked
  // to save.
  for (CDocTemplate* t : m_templates)
    if (!t->SaveAllModified()) return FALSE;
  return TRUE;
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  const bool recent = nID >= ID_FILE_MRU_FILE1 && nID <= ID_FILE_MRU_FILE16;
  if (nID != ID_FILE_NEW && nID != ID_FILE_OPEN && nID != ID_APP_EXIT && nID != ID_FILE_PRINT_SETUP && !recent)
    return FALSE;
  if (nCode == int(CN_UPDATE_COMMAND_UI)) {
    // New, Open and Exit are enabled by being handled; a recent file entry
    // is enabled while it holds a file and shows "&<n> <path>".
    if (!recent || !pExtra) return FALSE;
    auto* ui = static_cast<CCmdUI*>(pExtra);
    const size_t index = nID - ID_FILE_MRU_FILE1;
    // Only the first recent entry rebuilds the menu, so the rebuild happens once per update pass.
    // UpdateRecentFileMenu puts an item with this ID back even for an empty list, so the next
    // update can start from it again.
    if (index == 0 && ui->m_hMenu) UpdateRecentFileMenu(ui->m_hMenu, ui->m_nIndex);
    ui->Enable(index < m_recentFiles.size());
    if (index < m_recentFiles.size()) ui->SetText(RecentItemText(index, m_recentFiles[index]).c_str());
    return TRUE;
  }
  if (nCode != CN_COMMAND) return FALSE;
  // With pHandlerInfo set, the caller only asks whether the command has a handler, so nothing may
  // run here. A recent file ID has one only while the list reaches that far.
  if (pHandlerInfo) {
    static_cast<AFX_CMDHANDLERINFO*>(pHandlerInfo)->pTarget = nullptr;
    return !recent || nID - ID_FILE_MRU_FILE1 < m_recentFiles.size();
  }
  switch (nID) {
    case ID_FILE_NEW: OnFileNew(); return TRUE;
    case ID_FILE_OPEN: OnFileOpen(); return TRUE;
    case ID_FILE_PRINT_SETUP: OnFilePrintSetup(); return TRUE;
    case ID_APP_EXIT:
      // Exit closes the main window as its close box would.
      if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) ::SendMessageA(m_pMainWnd->GetSafeHwnd(), WM_CLOSE, 0, 0);
      return TRUE;
    // Only recent file IDs get here, since the test at the top has turned away the other commands.
    default: return OnOpenRecentFile(nID);
  }
}

// --- Recent files -------------------------------------------------------------------

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
  // A maximum of 0 switches the list off: this loop reads nothing, and SaveStdProfileSettings and
  // AddToRecentFileList return at once.
  m_nMaxMRU = nMaxMRU > kMaxRecent ? kMaxRecent : nMaxMRU;
  m_recentFiles.clear();
  int unreadable = 0;
  for (UINT i = 0; i < m_nMaxMRU; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "File%u", i + 1);
    CString path = GetProfileString(kRecentSection, key, "");
    // Gaps are closed up: if only File1 and File3 are stored, they become entries 0 and 1.
    if (path.IsEmpty()) continue;
    // The list holds the bytes of the page it was written under; a name
    // that is no text of the page in use (a two-byte page's lead byte
    // without its trail byte) is left out.
    const std::string name = (LPCSTR)path;
    // The bytes EF BF BD are the UTF-8 form of U+FFFD, the replacement character, and finding them
    // in the converted name marks it as unreadable.
    if (CodePageToUtf8(name.data(), name.size()).find("\xEF\xBF\xBD") != std::string::npos) {
      ++unreadable;
      continue;
    }
    bool seen = false;
    for (const std::string& p : m_recentFiles) seen = seen || SamePath(p, name);
    // The first spelling of a path is kept, so a repeated entry holds the more recent place.
    if (!seen) m_recentFiles.push_back(name);
  }
  // The names are counted in the loop and reported together, so the user gets one message however
  // many were left out.
  if (unreadable) {
    const std::string text = std::to_string(unreadable) +
                             (unreadable == 1 ? " recent file name was" : " recent file names were") +
                             " written under another code page and cannot be read in the code page " +
                             CodePageDescription(CodePageCurrent()) + ": left out of the list.";
    ::MessageBoxA(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr, text.c_str(), m_pszAppName,
                  MB_OK | MB_ICONEXCLAMATION);
  }
}

void CWinApp::SaveStdProfileSettings() {
  // With the list switched off, the stored entries are left untouched and not erased.
  if (m_nMaxMRU == 0) return;
  for (UINT i = 0; i < m_nMaxMRU; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "File%u", i + 1);
    // Entries past the list are taken out, so a shorter list stays short.
    WriteProfileString(kRecentSection, key, i < m_recentFiles.size() ? m_recentFiles[i].c_str() : nullptr);
  }
}

// The newest file goes to the front and an earlier entry for it is removed first. With a maximum
// of 4 and the list A B C D, adding C gives C A B D; adding E to A B C D gives E A B C.
void CWinApp::AddToRecentFileList(LPCSTR lpszPathName) {
  if (m_nMaxMRU == 0 || !lpszPathName || !*lpszPathName) return;
  const std::string path = (LPCSTR)AfxFullPath(lpszPathName);
  for (size_t i = 0; i < m_recentFiles.size(); ++i)
    if (SamePath(m_recentFiles[i], path)) {
      m_recentFiles.erase(m_recentFiles.begin() + long(i));
      // One removal is enough, because both loading and adding keep the list free of duplicates.
      break;
    }
  m_recentFiles.insert(m_recentFiles.begin(), path);
  if (m_recentFiles.size() > m_nMaxMRU) m_recentFiles.resize(m_nMaxMRU);
}

void CWinApp::UpdateRecentFileMenu(HMENU menu, UINT position) {
  // The menu holds one item per recent file where its first recent item
  // stands; an empty list keeps that one item, disabled, with its own text.
  std::string emptyText = "Recent File";
  // Going from the last item to the first keeps the indices still to be visited valid while items
  // are deleted.
  for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i) {
    if (!IsRecentId(::GetMenuItemID(menu, i))) continue;
    if (::GetMenuItemID(menu, i) == ID_FILE_MRU_FILE1 && m_recentFiles.empty()) {
      char text[256] = {};
      // Text that starts with "&" was made by RecentItemText for a real file, so it must not be
      // kept as the text of the empty list.
      if (::GetMenuStringA(menu, UINT(i), text, int(sizeof text), MF_BYPOSITION) > 0 && text[0] != '&')
        emptyText = text;
    }
    ::DeleteMenu(menu, UINT(i), MF_BYPOSITION);
    // Each deleted item that stood before position moves the insertion point up by one, so the new
    // items land where the old ones were.
    if (UINT(i) < position) --position;
  }
  if (m_recentFiles.empty()) {
    ::InsertMenuA(menu, position, MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1, emptyText.c_str());
    return;
  }
  for (size_t k = 0; k < m_recentFiles.size(); ++k)
    ::InsertMenuA(menu, position + UINT(k), MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1 + UINT(k),
                  RecentItemText(k, m_recentFiles[k]).c_str());
}

CString CWinApp::GetRecentFile(int nIndex) const {
  if (nIndex < 0 || size_t(nIndex) >= m_recentFiles.size()) return CString();
  return CString(m_recentFiles[size_t(nIndex)].c_str());
}

// --- Shell --------------------------------------------------------------------------

void CWinApp::RegisterShellFileTypes(BOOL bCompat) {
  std::string program;
  char self[PATH_MAX];
  // readlink writes no terminator, so the text is taken by its returned length. If the link cannot
  // be read, m_pszExeName is used instead.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) program.assign(self, size_t(n));
  else if (m_pszExeName) program = m_pszExeName;
  for (CDocTemplate* t : m_templates) {
    CString typeId, typeName, ext;
    // A template without a type ID has nothing to register its commands under, so its extension is
    // not registered either.
    if (!t->GetDocString(typeId, CDocTemplate::regFileTypeId) || typeId.IsEmpty()) continue;
    t->GetDocString(typeName, CDocTemplate::regFileTypeName);
    const std::string id = (LPCSTR)typeId;
    ::RegSetValueA(HKEY_CLASSES_ROOT, id.c_str(), REG_SZ, typeName, 0);
    ::RegSetValueA(HKEY_CLASSES_ROOT, (id + "\\shell\\open\\command").c_str(), REG_SZ,
                   (program + " \"%1\"").c_str(), 0);
    if (bCompat) {
      ::RegSetValueA(HKEY_CLASSES_ROOT, (id + "\\shell\\print\\command").c_str(), REG_SZ,
                     (program + " -p \"%1\"").c_str(), 0);
      ::RegSetValueA(HKEY_CLASSES_ROOT, (id + "\\shell\\printto\\command").c_str(), REG_SZ,
                     (program + " -pt \"%1\" \"%2\" \"%3\" \"%4\"").c_str(), 0);
    }
    // The extension points to the type ID, and the type ID holds the commands. For ID "Demo.Doc"
    // and extension "abc", the key ".abc" gets the value "Demo.Doc".
    if (t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
      std::string e = (LPCSTR)ext;
      if (e[0] != '.') e = "." + e;
      ::RegSetValueA(HKEY_CLASSES_ROOT, e.c_str(), REG_SZ, id.c_str(), 0);
    }
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
  // A program started for embedding or automation opens no document of its own here, and that
  // counts as success.
  if (rCmdInfo.m_bRunEmbedded || rCmdInfo.m_bRunAutomated) return TRUE;
  switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      if (m_templates.empty()) return TRUE;
      OnFileNew();
      // OnFileNew returns nothing, so success is judged by whether a document is open afterwards.
      return GetOpenDocumentCount() > 0;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FileNothing:
    case CCommandLineInfo::FileDDE:
      return TRUE;
    default:
      return FALSE;
  }
}
