// CWinApp: the application object.  One exists at a time; AfxGetApp answers
// it.  It holds the program's names, its help file and profile file, the
// document templates (and through them the open documents), the recent
// file list and the command line, and it runs the message loop (Run) with
// its idle steps (OnIdle).  Commands that no window takes end here
// (OnCmdMsg: File New, File Open, the recent files).  AfxWinMain runs a
// program's application object from main().
#pragma once

#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"
#include "platform/user/winuser.h"

class CDocTemplate;
class CPrintDialog;
class CDocument;
class CWnd;

// Command ids the application and the document handle by default.
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_FILE_MRU_FILE1 0xE110
#define ID_FILE_MRU_FILE16 0xE11F
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141

// The framework's own texts.  Each is read from the current resource handle
// and falls back to the English text beside it when the resources lack it.
#define AFX_IDS_OPENFILE 61440            // "Open": the open dialog's title
#define AFX_IDS_SAVEFILE 61441            // "Save As": the save dialog's title
#define AFX_IDS_ALLFILTER 61442           // "All Files (*.*)"
#define AFX_IDS_UNTITLED 61443            // "Untitled"
#define AFX_IDS_SAVEFILECOPY 61444        // "Save Copy As"
#define AFX_IDP_FAILED_TO_OPEN_DOC 61697  // "The document could not be opened."
#define AFX_IDP_ASK_TO_SAVE 61699         // "Save changes to %1?"

// The text of a framework string id: the resource's, else the fallback
// (other ids without a resource: empty).
CString AfxFrameworkString(UINT nID);
// An absolute path: a relative one is taken in the current folder; empty and
// "." parts go and ".." takes the part before it.  Empty stays empty.
CString AfxFullPath(LPCSTR lpszPath);

// The command line as the application reads it (CWinApp::ParseCommandLine).
// Switches start with '-' or '/' and compare without regard to case:
// "Embedding" and "Automation" (OLE starts), "dde" (a shell DDE start:
// nothing to do), "p" (print), "pt" (print to: printer, driver and port
// follow), "Unregister"/"Unregserver".  The first argument that is no
// switch is the file name.
class CCommandLineInfo : public CObject {
 public:
  CCommandLineInfo();
  ~CCommandLineInfo() override;

  // One argument: the text without its leading '-' or '/' when bFlag;
  // bLast for the last argument.  ParseCommandLine calls it for each.
  virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

  BOOL m_bShowSplash;        // FALSE for the OLE starts
  BOOL m_bRunEmbedded;       // "-Embedding"
  BOOL m_bRunAutomated;      // "-Automation"
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 } m_nShellCommand;
  CString m_strFileName;     // the file to open or print
  CString m_strPrinterName;  // "-pt" printer, driver, port
  CString m_strDriverName;
  CString m_strPortName;

 private:
  int m_nPrintToArgs = 0;  // arguments of "-pt" still to come
};

// Splits a command line into arguments: blanks separate them, double quotes
// group (a quote opens and closes a group, two quotes inside a group are one
// quote); empty arguments come only from "".
std::vector<std::string> AfxSplitCommandLine(LPCSTR lpCmdLine);

class CWinApp : public CObject {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // Becomes the application object (replacing none: a second live object
  // leaves the first one answering AfxGetApp).
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  // Deletes the templates (AddDocTemplate gave them to the application).
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The names and the help file path; null until set.  A caller may point
  // them at text it keeps alive itself; the setters copy into the object.
  LPCSTR m_pszAppName;
  LPCSTR m_pszExeName;
  LPCSTR m_pszHelpFilePath;
  HINSTANCE m_hInstance;
  CWnd* m_pMainWnd;
  int m_nCmdShow;     // how the main frame first shows: SW_SHOWNORMAL
  LPSTR m_lpCmdLine;  // the arguments after the program's name, as one line
  // The profile file: null until asked for (AfxWinMain asks before
  // InitInstance); then the configuration folder, '/', the application's
  // name (else the program's, else "kinra") and ".ini".  SetProfileName
  // copies a name of the caller's.
  LPCSTR m_pszProfileName;

  void SetHelpFilePath(LPCSTR path);  // null clears
  void SetAppName(LPCSTR name);
  // Null goes back to the default name.
  void SetProfileName(LPCSTR name);
  // The profile file's name (made on first ask when none was set).
  LPCSTR GetProfileName();

  // --- Profile (platform/kernel/profile.h on the profile file) ---
  UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
  CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
  BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
  // A null value deletes the key, a null key the section.
  BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

  // --- Start and end ---
  virtual BOOL InitInstance();  // TRUE
  // Saves the recent file list (when LoadStdProfileSettings loaded one) and
  // answers the exit code: the wParam of the WM_QUIT that ended Run, else 0.
  virtual int ExitInstance();
  // The message loop: each message is offered to PreTranslateMessage, then
  // translated and dispatched.  Whenever the queue is empty, OnIdle runs
  // with a count from 0 that grows with each call while it answers TRUE and
  // no message arrives; when it answers FALSE the loop waits for a message,
  // and a message that is not an idle message (IsIdleMessage) starts the
  // count at 0 again.  WM_QUIT ends the loop: Run answers ExitInstance().
  virtual int Run();
  // One message of the loop: waits for it, offers it to PreTranslateMessage
  // and, when no window took it, translates and dispatches it.  FALSE when
  // it was WM_QUIT (its wParam becomes the exit code), TRUE otherwise.
  virtual BOOL PumpMessage();
  // The idle step.  lCount 0: the main window's SendIdleUpdate(TRUE) when it
  // is a CFrameWnd, then the temporary window and image-list maps are
  // emptied.  TRUE for lCount 0 (one more call wanted), FALSE after.
  virtual BOOL OnIdle(LONG lCount);
  // Whether a message starts a new idle period: not for WM_PAINT, the
  // caret's blink (WM_SYSTIMER) and a mouse move to where the last one was.
  virtual BOOL IsIdleMessage(MSG* pMsg);
  // Offers the message to PreTranslateMessage of the window objects from
  // its window up to (not beyond) the main window; then to the main window
  // when it was not among them.  TRUE when one of them took it (the frame
  // translates its accelerators there).
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // The command of a frame that no window took: 57600 OnFileNew, 57601
  // OnFileOpen, 57665 Exit (WM_CLOSE to the main window), 57616-57631 the
  // recent files (the update enables an entry that holds a file and sets
  // its text "&<n> <path>").  CN_COMMAND runs, CN_UPDATE_COMMAND_UI with pExtra
  // the CCmdUI* updates, a handler-info record only answers.  FALSE for
  // other ids.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  // --- Templates and documents ---
  // The application owns the template from now on (deleted with it); its
  // strings are loaded again.
  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  // The number of open documents of all templates.
  int GetOpenDocumentCount() const;
  // Opens a file through the template that matches it best (the earlier of
  // equal ones); a document already open under that path is activated (the
  // frame of its first view) and answered.  No template, or none that
  // matches: message AFX_IDP_FAILED_TO_OPEN_DOC, null.
  virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
  // The file dialog (platform/comdlg): an open dialog when bOpenFileDialog,
  // else a save dialog with overwrite prompt; title nIDSTitle; flags added.
  // The filter: pTemplate's (its extension the default one), or every
  // template's that names both filter name and extension, then all files.
  // fileName is offered and replaced by the choice; TRUE on OK.
  virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                CDocTemplate* pTemplate);
  // File New: the first template's new document.  With no template,
  // nothing.
  void OnFileNew();
  // File Open: DoPromptFileName (open, title AFX_IDS_OPENFILE, hide
  // read-only and file must exist, all templates), then OpenDocumentFile.
  void OnFileOpen();
  // Opens recent file nID - ID_FILE_MRU_FILE1; a file that cannot be opened
  // leaves the list.  TRUE when the entry exists.
  BOOL OnOpenRecentFile(UINT nID);
  // Closes every document of every template (ends the session's too).
  void CloseAllDocuments(BOOL bEndSession);
  // Asks every document to save its changes; FALSE when one cancelled.
  BOOL SaveAllModified();

  // --- Recent files ---
  // Reads up to nMaxMRU (at most 16) recent files from [Recent File List]
  // "File1".."FileN" of the profile; 0 keeps no list.
  void LoadStdProfileSettings(UINT nMaxMRU = 4);
  // Writes the list back (ExitInstance does it).
  void SaveStdProfileSettings();
  // Puts a path first (made full; an entry of the same path, compared
  // without regard to case, moves up); the oldest falls off.  Nothing when
  // no list is kept.
  virtual void AddToRecentFileList(LPCSTR lpszPathName);
  int GetRecentFileCount() const { return int(m_recentFiles.size()); }
  CString GetRecentFile(int nIndex) const;  // empty outside the list
  // Makes the popup's recent-file items (from the first, at `position`)
  // one item per file of the list, or one disabled item when it is empty.
  void UpdateRecentFileMenu(HMENU menu, UINT position);
  UINT GetMaxRecentFiles() const { return m_nMaxMRU; }

  // --- Shell ---
  // The three-dimensional dialog look is the window system's own: nothing.
  BOOL Enable3dControls() { return TRUE; }
  // There is no DDE: only remembers that shell opens are wanted.
  void EnableShellOpen() { m_bShellOpen = TRUE; }
  // Writes every template's document type under the classes root of
  // platform/registry: "<.ext>" = type id, "<type id>" = type name,
  // "<type id>\shell\open\command" = "<program> "%1"" (bCompat adds the
  // print commands; the extension's key only when the template names one).
  // A template without type id is skipped.
  void RegisterShellFileTypes(BOOL bCompat = FALSE);
  // Reads the command line (m_lpCmdLine) into rCmdInfo: ParseParam for each
  // argument (AfxSplitCommandLine).
  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  // Does what the command line asks: FileNew OnFileNew (TRUE when a
  // document came or there is no template), FileOpen OpenDocumentFile, the
  // OLE starts and FileNothing nothing (TRUE), printing and unregistering
  // FALSE.
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

  BOOL m_bShellOpen = FALSE;

  // --- The printer ---
  // The printer chosen in Print Setup or in the last print dialog that
  // printed: its DEVMODE and DEVNAMES blocks (movable global memory, the
  // application's own, freed with it); null until a choice was made, when
  // the print dialog starts on the default printer.
  HGLOBAL m_hDevMode = nullptr;
  HGLOBAL m_hDevNames = nullptr;
  // File > Print Setup (ID_FILE_PRINT_SETUP): the print dialog in setup
  // mode on the application's printer; OK keeps the printer, paper and
  // orientation chosen for the prints that follow.
  void OnFilePrintSetup();
  // Runs the dialog on the application's printer: copies of its blocks go
  // in, and on OK copies of the blocks chosen become the application's.
  // IDOK or IDCANCEL.
  INT_PTR DoPrintDialog(CPrintDialog* pPD);
  // The application's printer into the dialog's record (copies of its
  // blocks, the record's own freed first); FALSE when none was chosen.
  BOOL GetPrinterDeviceDefaults(CPrintDialog* pPD);

 private:
  std::string m_appName;
  std::string m_helpFilePath;
  std::string m_profileName;
  std::string m_cmdLine;
  std::string m_exeName;  // AfxWinMain's, from argv[0]
  std::vector<CDocTemplate*> m_templates;
  std::vector<std::string> m_recentFiles;
  UINT m_nMaxMRU = 0;
  int m_nExitCode = 0;
  MSG m_msgCur{};         // the message PumpMessage read last
  MSG m_lastMouseMove{};  // the last mouse move seen by IsIdleMessage

  friend int AfxWinMain(CWinApp* app, int argc, char** argv);
};

// The application object; null when none exists.
CWinApp* AfxGetApp();
// The application's main window object; null without application or window.
CWnd* AfxGetMainWnd();

// Runs a program's application object: m_lpCmdLine becomes argv[1..] joined
// with single spaces (an argument holding a blank, or empty, in double
// quotes; quotes inside arguments are kept as they are), m_pszExeName the
// last part of argv[0] when unset, m_pszProfileName its default when unset;
// InitInstance, then Run when it answered TRUE, else (the main window
// destroyed when there is one) ExitInstance.  Answers the exit code.
int AfxWinMain(CWinApp* app, int argc, char** argv);
