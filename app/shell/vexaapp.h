// CVexaApp: the program's one application object.  It starts the program
// (resource library, profile file, OLE, the scene and Shop templates, the
// suite libraries, the first document), keeps the tool windows alive and
// runs the engine's idle tasks while the queue is empty, opens documents by
// name, runs the program's file dialog, and frees the suite libraries in a
// fixed order at the end.
//
// Parts that are not in the program yet (the Shop, the time line, the
// display record, the colour context, the MRU and graphic-list classes)
// are reached through AppStartHooks; an unset hook does nothing and answers
// the "nothing there" value written beside it, so start-up runs its steps
// in order with or without them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/shell/macview.h"
#include "mac/alerts.h"
#include "platform/mfc/app.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/oletmpl.h"

struct SceneDocRecord;

class CDocTemplate;
class CDocument;
class CFrameWnd;
class CSceneFrame;
class CSingleDocTemplate;
class WRollupManager;
struct GrafPort;
struct OPENFILENAMEA;

// Texts of the program's own string table.
constexpr UINT kOwnTxtResourceLibrary = 5010;  // file name of the resource library
constexpr UINT kOwnTxtProductLine = 5001;
constexpr UINT kOwnTxtAbout2 = 5002;
constexpr UINT kOwnTxtAbout3 = 5003;
constexpr UINT kOwnTxtAbout5 = 5005;
constexpr UINT kOwnTxtAbout6 = 5006;  // the second line of list A
constexpr UINT kOwnTxtSplash7 = 5007;
// Not in the program's table: reads as empty.
constexpr UINT kOwnAboutMissing = 5004;
// Bitmaps of the program file (none yet: the splash draws its caption).
constexpr UINT kOwnBmpSplashMany = 102;
constexpr UINT kOwnBmpSplashFew = 101;
constexpr UINT kOwnBmpSplashMono = 103;

// Texts of the resource library.
constexpr UINT kMsgOleInitFailed = 100;        // @text 100
constexpr UINT kTxtSceneTemplate = 129;        // the scene template's fields
constexpr UINT kTxtProfileName = 291;          // the profile file's name
constexpr UINT kTxtWLibThird = 292;            // bars.cfg's sub-folder
constexpr UINT kTxtFileOpenTitle = 61440;
constexpr UINT kTxtAllFilesFilter = 61442;
constexpr UINT kTxtWLibSeventh = 61602;
constexpr UINT kMsgNoTemplateMatches = 61697;  // @text 61697

// Resource ids of the two templates and their OLE resources.
enum : UINT {
  kIdrSceneTemplate = 129,
  kIdrShopTemplate = 130,
  kIdrSceneContainer = 6,
  kIdrSceneServerEmbedded = 5,
  kIdrSceneServerInPlace = 4,
  kIdrShopContainer = 104,
};

// Commands of the application.
enum : UINT {
  kCmdAppAbout = 57664,
  kCmdFileNew = 57600,
  kCmdFileOpen = 57601,
  kCmdFilePrintSetup = 57606,
  kCmdHelpFinder = 57669,
  kCmdHelpIndex = 57666,
  kCmdContextHelp = 32808,
  kCmdAppNothing1 = 57667,
  kCmdAppNothing2 = 32972,
};

// The run-mode word: started for embedding, started for automation.
enum : uint32_t {
  kRunEmbedded = 1,
  kRunAutomated = 4,
};

// Module state, one of each.
// The resource library (null until loaded or when loading failed) and the
// program file's own module.
extern HINSTANCE AppResourceInstance;
extern HINSTANCE AppProgramInstance;
// The product folder read at start-up (ends in a path separator when set).
extern char AppProductFolder[256];
// The scene main frame: set by the frame's constructor, cleared by its
// destructor.
extern CSceneFrame* AppMainFrame;
// The scene frame's rollup manager (made by the frame through
// AppStartHooks.makeRollupManager; deleted at exit).  Null without one.
extern WRollupManager* AppRollupManager;
// The screen's raster display record and the colour context (hooks; null
// while those parts are not in the program).
extern void* AppRasterDisplay;
extern void* AppPaletteContext;

// Loads the resource library named by text 5010 of the program's own
// table, makes it the current resource handle of the class library and the
// suite runtime, and keeps it in AppResourceInstance.  The library already
// loaded when there is one; null when loading failed (the loader showed
// its message).
HINSTANCE AppLoadResourceLibrary();
// Another file name for the resource library than text 5010 (tests; null
// or empty goes back to text 5010).
void AppSetResourceLibraryName(const char* name);
// Shows message `id` of the resource library in an OK box over the main
// window.
void AppShowMessage(UINT id);

// The start-up and idle calls into parts that come later, or from other
// libraries that register themselves.  Unset: nothing, and the answer in
// brackets.
struct AppStartHooks {
  // The screen's raster display record and its release.  Unset: no record.
  void* (*rasterDisplay)();
  void (*rasterFreeDisplay)(void* display);
  // The colour user-interface context on the display record (profile,
  // 0, 7) and its close.  Unset: no context.
  void* (*clrUiOpenContext)(void* display, const char* profile, int32_t a, int32_t b);
  void (*palCloseContext)(void* context);
  // The scene frame's rollup manager for a frame, its windows created.
  // Unset: none.
  WRollupManager* (*makeRollupManager)(CFrameWnd* frame);
  // The Shop's template classes (doc, frame, view).  Unset: the Shop
  // template is not made ("nothing done").
  CSingleDocTemplate* (*makeShopTemplate)();
  // 1 while the Shop is open.  Unset: 0.
  int32_t (*shopActive)();
  // The time-line window: whether it exists, and opening it.  Unset: it
  // exists (nothing to re-create).
  int32_t (*timeLineExists)();
  void (*timeLineOpen)();
  // The scene frame's tool rollup: whether it exists, and making it (the
  // rollup made, or null when it could not be).  Unset: it exists.
  int32_t (*toolRollupExists)();
  CWnd* (*createToolRollup)();
  // Registers every class factory of an embedded or automated start.
  // Unset: nothing.
  void (*registerClassFactories)();
  // Called with the name of each start-up step as it runs (tests record
  // the order).  Unset: nothing.
  void (*step)(const char* name);
};
void AppSetStartHooks(const AppStartHooks* hooks);
// Tells AppStartHooks.step that a start-up step runs.
void AppTraceStep(const char* name);
const AppStartHooks& AppGetStartHooks();

// The hidden view whose drawing port is the engine's first current port.
class CDebugWnd : public CMacView {
  DECLARE_DYNAMIC(CDebugWnd)

 public:
  CDebugWnd();
  ~CDebugWnd() override;
};

class CVexaApp : public CWinApp {
  DECLARE_DYNAMIC(CVexaApp)

 public:
  // The application part and the template server; the run-mode word 0 and
  // the engine's mode-flag word at its start value.
  CVexaApp();
  ~CVexaApp() override;

  // Start-up: TRUE when the program runs on (a frame was made, or OLE
  // serves); FALSE when it must end (no resource library, no OLE, the UI
  // library or the numbox class failed) and, with the embedding or
  // automation switch, after the class factories are registered (nothing
  // to serve on this platform).
  BOOL InitInstance() override;
  // While on, a message box closes the splash before it is shown.
  static void CloseSplashBeforeBoxes(bool on);
  // A file the desktop's open handed the running program: the frame comes
  // to the front and the file opens as File > Open opens it.
  void OpenFromShell(const std::string& file);
  // The class library's idle step first (its answer is returned), then the
  // missing tool windows re-created (the focus back to the main frame when
  // one was), then, with a live main frame and active view and the Shop
  // closed, the engine's idle tasks.
  BOOL OnIdle(LONG lCount) override;
  // With a live main frame and active view and the Shop closed, the
  // engine's idle tasks once (at most one out-of-date view drawn); TRUE
  // when a view was drawn.
  BOOL RunViewIdleTasks();
  // A modal dialog or box over the main frame waits for input: the views
  // out of date are drawn (what its Apply changed shows behind it; the
  // marks do not blink), under the same conditions as the idle tasks, and
  // not while a view drawing, a render, a playback or a scene's reading
  // or writing runs beneath it.
  void DrawViewsWhileModal();
  // The class library's offer first (the windows' own filters, the main
  // frame's keys), then the rollup manager's: a key in a rollup gets the
  // dialog keys there (Tab moves the focus, Enter presses the default
  // button).
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Frees the resource library and the suite libraries in their order
  // (each step's failure skips the rest of the block), then the class
  // library's exit; its code is returned.
  int ExitInstance() override;
  // Opens or activates a document: a name between double quotes is taken
  // from between the first and the last; the best-matching template opens
  // it; an open document's frame is activated; no match shows 61697.
  CDocument* OpenDocumentFile(LPCSTR lpszFileName) override;
  // The program's file dialog over the templates' filters.  TRUE on OK;
  // whatever the answer, the name's folder (when longer than one
  // character) is written to [SaveAs] "DefDir".
  BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                        CDocTemplate* pTemplate) override;
  // The application's commands: About, File New, File Open, print setup,
  // help; 57667 and 32972 do nothing.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  // Creates the hidden debug view and its port (the engine's start-up
  // windows call it once).
  void OpenDebugWindow();

  // Runs the platform's open or save dialog on the record.  TRUE on OK.
  virtual BOOL RunFileDialog(OPENFILENAMEA* ofn, BOOL bOpenFileDialog);

  void OnAppAbout();
  void OnFileNew();
  // The engine's new scene record for the frame's document, in the
  // preferences' render settings.
  void NewSceneRecord();
  void OnFileOpen();

  // --screenshot: once no view is out of date, the frame's pixels go to
  // this PNG file and the frame closes normally.  Null or empty: none.
  void SetScreenshotPath(const char* path);
  // 1 written, -1 failed, 0 not yet.
  int ScreenshotStatus() const { return m_screenshotStatus; }

  // --check-connections: once the start-up stands, every call table's
  // empty slots are printed to `out` (app/shell/hookregistry.h) and the
  // frame closes normally.  Null: no check.
  void SetConnectionCheck(FILE* out) { m_checkOut = out; }
  // 1 passed, -1 failed, 0 not run (the start-up did not stand).
  int ConnectionCheckStatus() const { return m_checkStatus; }

  uint32_t RunMode() const { return m_runMode; }
  CDebugWnd* DebugView() const { return m_pDebugView; }
  GrafPort* DebugPort() const { return m_pDebugPort; }
  CSingleDocTemplate* SceneTemplate() const { return m_pSceneTemplate; }
  CSingleDocTemplate* ShopTemplate() const { return m_pShopTemplate; }
  BOOL SplashShown() const { return m_bSplashShown; }
  const COleTemplateServer& TemplateServer() const { return m_server; }

 private:
  // A live main frame and active view, and the Shop closed.
  bool ViewsMayIdle() const;
  void TakeScreenshotWhenDrawn();
  // The scene the start-up made goes when the user's first File New or
  // scene open replaces it, as long as it is untouched (no change, no
  // file).  TRUE when it went.
  BOOL CloseUntouchedStartScene();

  uint32_t m_runMode = 0;
  CDebugWnd* m_pDebugView = nullptr;
  GrafPort* m_pDebugPort = nullptr;
  CSingleDocTemplate* m_pShopTemplate = nullptr;
  CSingleDocTemplate* m_pSceneTemplate = nullptr;
  BOOL m_bSplashShown = FALSE;
  BOOL m_bShopAdded = FALSE;
  BOOL m_bWLibStarted = FALSE;
  COleTemplateServer m_server;
  CString m_profileName;
  std::string m_screenshotPath;
  int m_screenshotStatus = 0;
  FILE* m_checkOut = nullptr;
  int m_checkStatus = 0;
  // The engine's record of the scene the start-up made, until the first
  // File New or scene open.
  SceneDocRecord** m_startScene = nullptr;
};

// The program's application object while one exists (null otherwise).
CVexaApp* VexaApp();
