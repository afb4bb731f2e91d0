// The application object: start-up, idle, shut-down, opening by name and
// the program's file dialog.
#include "app/shell/vexaapp.h"

#include "app/shell/apphelp.h"

#include <cstring>
#include <string>

#include "app/dialogs/moviesettings.h"
#include "app/shell/appicon.h"
#include "app/shell/engstart.h"
#include "app/shell/floatpal.h"
#include "app/shell/geomfile.h"
#include "app/shell/hookregistry.h"
#include "app/shell/keptwork.h"
#include "app/shell/moviedlg.h"
#include "app/shell/pngfile.h"
#include "app/shell/player.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "app/shell/sceneframe.h"
#include "app/shell/scenedoc.h"
#include "app/shell/sceneview.h"
#include "app/shell/startup.h"
#include "fontman/fontman.h"
#include "mac/appstate.h"
#include "mac/offdraw.h"
#include "mac/ports.h"
#include "mac/resources.h"
#include "mac/toolpal.h"
#include "mac/winlayer.h"
#include "platform/resource/libloader.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/config.h"
#include "platform/kernel/profile.h"
#include "bmx/bmxdevice.h"
#include "bmx/bmxpsproclib.h"
#include "printman/loop/pmprint.h"
#include "printman/pmprintdev.h"
#include "psengine/pmrescollect.h"
#include "psengine/psdevice.h"
#include "players/bmfdev.h"
#include "players/metaplay.h"
#include "filters/fltmanager.h"
#include "platform/kernel/sysinfo.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/mfc/oletmpl.h"
#include "platform/mfc/view.h"
#include "raster/rbengine.h"
#include "render/driver.h"
#include "render/view.h"
#include "scene/bridge.h"
#include "platform/winspool/wspcups.h"
#include "platform/winspool/wspprops.h"
#include "scene/docmenu.h"
#include "scene/document.h"
#include "scene/eventloop.h"
#include "suite/controls/ctlhooks.h"
#include "suite/controls/ddgrid.h"
#include "suite/controls/glb.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/splash.h"
#include "platform/user/userhooks.h"
#include "platform/x11/x11presenter.h"
#include "app/shell/shellopen.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/tmpfile.h"
#include "suite/runtime/wlib.h"
#include "suite/ui/rollupmgr.h"
#include "suite/ui/settings.h"

#if __has_include("app/shell/connect.h")
#include "app/shell/connect.h"
#define KINRA_HAVE_SHELL_HOOKS 1
#endif

HINSTANCE AppResourceInstance = nullptr;
HINSTANCE AppProgramInstance = nullptr;
char AppProductFolder[256] = {};
CSceneFrame* AppMainFrame = nullptr;
WRollupManager* AppRollupManager = nullptr;
void* AppRasterDisplay = nullptr;
void* AppPaletteContext = nullptr;

namespace {

AppStartHooks gStartHooks = {};
std::string gResourceLibraryName;  // empty: text 5010 of the program's table
CVexaApp* gApp = nullptr;
HCURSOR gCursorBeforeSave = nullptr;

// The program's OLE class; no container ever asks for it.
constexpr KinraClassId kSceneClassId = {"{6F1C2A40-3B7D-4E59-9A21-5D0C8E3F7A14}"};

// Mode bits the start-up clears once the frame stands: the frame's windows
// going, the start-up in progress, the single-view layout.
constexpr uint32_t kModeStarting = 0x80000;
constexpr uint32_t kModeOneView = 0x200000;

constexpr char kDebugIni[] = "Debug.ini";
constexpr int kNameBufferSize = 260;

void Step(const char* name) { AppTraceStep(name); }

CString OwnText(UINT id) {
  char buffer[512];
  buffer[0] = 0;
  LoadStringA(AppProgramInstance ? AppProgramInstance : GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
  return CString(buffer);
}

CString LibraryText(UINT id) {
  CString text;
  if (!text.LoadString(id)) text.Empty();
  return text;
}

// The frame of a document's first view.
CFrameWnd* FirstViewFrame(CDocument* doc) {
  if (!doc) return nullptr;
  POSITION pos = doc->GetFirstViewPosition();
  CView* view = pos ? doc->GetNextView(pos) : nullptr;
  return view ? view->GetParentFrame() : nullptr;
}

// The scene template's filter extension for the document's save.
const char* SceneExtension() {
  static CString ext;
  if (gApp && gApp->SceneTemplate()) {
    gApp->SceneTemplate()->GetDocString(ext, CDocTemplate::filterExt);
    if (!ext.IsEmpty()) return ext;
  }
  return ".k3d";
}

}  // namespace

IMPLEMENT_DYNAMIC(CDebugWnd, CMacView)

CDebugWnd::CDebugWnd() = default;
CDebugWnd::~CDebugWnd() = default;

void AppSetStartHooks(const AppStartHooks* hooks) { gStartHooks = hooks ? *hooks : AppStartHooks{}; }
const AppStartHooks& AppGetStartHooks() { return gStartHooks; }

void AppTraceStep(const char* name) {
  if (gStartHooks.step) gStartHooks.step(name);
}

void AppSetResourceLibraryName(const char* name) { gResourceLibraryName = name ? name : ""; }

void AppShowMessage(UINT id) {
  CString text = LibraryText(id);
  if (text.IsEmpty()) text.Format("Message %u", id);
  CString caption = LibraryText(kTxtAppTitle);
  CWinApp* app = AfxGetApp();
  HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
  MessageBoxA(owner, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

HINSTANCE AppLoadResourceLibrary() {
  if (AppResourceInstance) return AppResourceInstance;
  CString name = gResourceLibraryName.empty() ? OwnText(kOwnTxtResourceLibrary) : CString(gResourceLibraryName.c_str());
  HINSTANCE library = RtLoadResourceLibrary(name);
  if (!library) return nullptr;
  AppResourceInstance = library;
  // Every text, dialog, menu and bitmap asked for by number comes from it.
  AfxSetResourceHandle(library);
  RtSetResourceInstance(library);
  TbSetResourceModule(library);
  return library;
}

CVexaApp* VexaApp() { return gApp; }

IMPLEMENT_DYNAMIC(CVexaApp, CWinApp)

CVexaApp::CVexaApp() : CWinApp(nullptr) {
  gApp = this;
  TbInitModeFlags();
}

CVexaApp::~CVexaApp() {
  if (gApp == this) gApp = nullptr;
}

namespace {

int (*gBoxWithoutSplash)(HWND, LPCSTR, LPCSTR, UINT) = nullptr;

// A box shown while the splash stands (a file named on the command line
// that is not there, a damaged configuration): the splash goes first, so
// that the box is not hidden under it and the user can answer it.
int BoxAfterSplash(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (HWND splash = SplashWindow()) DestroyWindow(splash);
  return gBoxWithoutSplash ? gBoxWithoutSplash(owner, text, caption, type) : IDCANCEL;
}

}  // namespace

// On a display the window system's message boxes are shown by a hook; the
// splash's closing goes before it while the start-up runs.
void CVexaApp::CloseSplashBeforeBoxes(bool on) {
  UserHooks hooks = UserGetHooks();
  if (on && hooks.messageBox && hooks.messageBox != BoxAfterSplash) {
    gBoxWithoutSplash = hooks.messageBox;
    hooks.messageBox = BoxAfterSplash;
    UserSetHooks(&hooks);
  } else if (!on && hooks.messageBox == BoxAfterSplash) {
    hooks.messageBox = gBoxWithoutSplash;
    gBoxWithoutSplash = nullptr;
    UserSetHooks(&hooks);
  }
}

BOOL CVexaApp::InitInstance() {
  // 0. The code page of the user's locale (or of the setting that forces
  // one): every text read from here on is in it.
  KernelChooseCodePage();
  // 1. The resource library: without it the program ends (the loader has
  // shown its message).
  Step("resource library");
  AppProgramInstance = GetModuleHandleA(nullptr);
  RtSetLibraryInstance(AppProgramInstance);
  if (!AppLoadResourceLibrary()) return FALSE;
  if (!m_pszAppName || !*m_pszAppName) SetAppName(LibraryText(kTxtAppTitle));
  AppStartHelp();

  // 2. The configuration folder and every layer's call tables, then the
  // product folder and the profile file in it.
  Step("product folder");
  AppStartProgramServices();
  SceneDocConnectHooks();
  gSceneDocHooks.promptFileName = [](CString& name, UINT titleId, DWORD flags) -> int32_t {
    return gApp && gApp->DoPromptFileName(name, titleId, flags, FALSE, gApp->SceneTemplate()) ? 1 : 0;
  };
  gSceneDocHooks.filterExtension = SceneExtension;
  gSceneDocHooks.toolPalettePort = [] { SetPort(TbGetToolPalette()); };
  // The wait cursor around a save, the former cursor back after it.
  gSceneDocHooks.beginWaitCursor = [] { gCursorBeforeSave = SetCursor(LoadCursorA(nullptr, IDC_WAIT)); };
  gSceneDocHooks.endWaitCursor = [] { SetCursor(gCursorBeforeSave); };
  gSceneDocHooks.addRecentFile = [](const char* path) {
    if (gApp) gApp->AddToRecentFileList(path);
  };
  AppEngineHooks engine = AppGetEngineHooks();
  engine.openDebugWindow = [] {
    if (gApp) gApp->OpenDebugWindow();
  };
  AppSetEngineHooks(&engine);
  // Quitting: the engine's shut-down, then the frame closes (the shell's
  // hooks may put their own in place below).
  gDocMenuHooks.quitApplication = [] {
    TbQuitApplication();
    if (AppMainFrame) AppMainFrame->QuitFromEngine();
  };
#ifdef KINRA_HAVE_SHELL_HOOKS
  AppConnectShellHooks();
#endif
  AppProductFolder[0] = 0;
  if (CfgGetDir(AppProductFolder, sizeof AppProductFolder, "KINRA3D") > 0 && AppProductFolder[0]) {
    // The profile lives in the configuration folder, beside Debug.ini and
    // the other profile files.
    m_profileName = CString(KernelConfigFolder().c_str()) + "/" + LibraryText(kTxtProfileName);
    SetProfileName(m_profileName);
  }

  // 3. OLE.
  Step("OLE");
  if (!AfxOleInit()) {
    AppShowMessage(kMsgOleInitFailed);
    return FALSE;
  }

  // 4. The dialog look and the recent files.
  Step("recent files");
  Enable3dControls();
  LoadStdProfileSettings(4);

  // 5. The scene template.
  Step("scene template");
  m_pSceneTemplate = new CSingleDocTemplate(kIdrSceneTemplate, RUNTIME_CLASS(CSceneDoc), RUNTIME_CLASS(CSceneFrame),
                                            RUNTIME_CLASS(CSceneView));
  m_pSceneTemplate->SetContainerInfo(kIdrSceneContainer);
  m_pSceneTemplate->SetServerInfo(kIdrSceneServerEmbedded, kIdrSceneServerInPlace, nullptr, nullptr);
  AddDocTemplate(m_pSceneTemplate);

  // 6. The Shop template, added after the shell registration.
  Step("shop template");
  m_pShopTemplate = gStartHooks.makeShopTemplate ? gStartHooks.makeShopTemplate() : nullptr;
  if (m_pShopTemplate) m_pShopTemplate->SetContainerInfo(kIdrShopContainer);

  // 7. The embedding and automation switches.
  Step("switches");
  CCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  m_runMode = 0;
  if (cmdInfo.m_bRunEmbedded) m_runMode |= kRunEmbedded;
  if (cmdInfo.m_bRunAutomated) m_runMode |= kRunAutomated;

  // 8. The splash, for a start of the user's.
  m_bSplashShown = FALSE;
  if (m_runMode == 0) {
    Step("splash");
    SplashInfo info{};
    info.parent = nullptr;
    info.bitmapModule = AppProgramInstance;
    info.bitmapManyColours = kOwnBmpSplashMany;
    info.bitmapFewColours = kOwnBmpSplashFew;
    info.bitmapMono = kOwnBmpSplashMono;
    info.textModule = AppProgramInstance;
    info.bitmapText = kOwnAboutMissing;
    info.caption = kOwnTxtProductLine;
    info.productLine = kOwnTxtAbout2;
    info.listAFirst = kOwnTxtAbout5;
    info.listACount = 2;
    info.listBFirst = kOwnTxtSplash7;
    info.listBCount = 1;
    SplashShow(&info, SW_SHOWNORMAL);
    m_bSplashShown = TRUE;
    CloseSplashBeforeBoxes(true);
  }

  // 9. The suite libraries, in their order.
  Step("suite libraries");
  TmpInit();
  FmStartup();
  Step("MruCtrlRegister");
  MruCtrlRegister();
  Step("GlbRegister");
  GlbRegister();
  RasterOpen();
#ifdef KINRA_HAVE_SHELL_HOOKS
  // The path renderer: paths and fills drawn anywhere in the program.
  AppStartDrawingServices();
#endif
  CtlConnectLibraryHooks();
  if (!WLibInit()) return FALSE;
  m_bWLibStarted = TRUE;

  // 10. The UI library's settings.
  Step("library settings");
  WLibSettings settings;
  WLibClearSettings(&settings);
  const CString barsPath = LibraryText(kTxtWLibThird);
  const CString identity2 = LibraryText(kTxtWLibSeventh);
  settings.profileFile = GetProfileName();
  settings.appFolder = AppProductFolder;
  settings.secondFolder = "";
  settings.barsSubPath = barsPath;
  settings.identity1 = m_pszAppName;
  settings.identity2 = identity2;
  settings.mainResourceId = kIdrSceneTemplate;
  WLibSetSettings(&settings);

  // 11. The display record and the colour context on it.
  Step("display");
  AppRasterDisplay = gStartHooks.rasterDisplay ? gStartHooks.rasterDisplay() : nullptr;
  AppPaletteContext = nullptr;
  if (AppRasterDisplay && gStartHooks.clrUiOpenContext)
    AppPaletteContext = gStartHooks.clrUiOpenContext(AppRasterDisplay, GetProfileName(), 0, 7);

  // 12. The import bridge, and the interchange writer (device type 9) that
  // the drawings it exchanges are recorded with; the print job's back ends
  // (the PostScript device, type 15, the printer and preview devices, the
  // resource collector).  PostScript texture fills travel in it by the
  // name of their procedure in the engine's library.
  BmxRegisterDevice();
  BmxConnectPsProcLib();
  PsRegisterDevice();
  PmRegisterPrintDevices();
  PsRegisterResourceDevices();
  // The print server's queues as the printers (the configured table stands
  // while no server answers).
  WspConnectCups();
  // The printers' settings dialog (there is no driver dialog here).
  WspConnectPropertiesDialog();
  // The text-metafile generator (device type 10), and the Windows and
  // enhanced metafile player behind the filter host's slot 7.
  BmfRegisterDevice();
  gFltServiceHooks.metaPlayFile = MetaPlayFileForFilter;
  // Filters that print a request of their own reach the print loop.
  gFltServiceHooks.pmPrint = [](void* request) -> int32_t { return PmPrint(static_cast<PrintRequest*>(request)); };
  Step("import bridge");
  BrgBridge().Init();

  // 13. The numbox class.
  Step("numbox");
  if (!NumboxRegister()) return FALSE;

  // 14. The shell: only the scene type is registered, then the Shop
  // template joins.
  Step("shell registration");
  EnableShellOpen();
  RegisterShellFileTypes(TRUE);
  AppRegisterMoviePlayer();  // the program's own player for ".avi" when none is there
  if (m_pShopTemplate && !m_bShopAdded) {
    AddDocTemplate(m_pShopTemplate);
    m_bShopAdded = TRUE;
  }

  // 15. The template server.
  Step("template server");
  m_server.ConnectTemplate(kSceneClassId, m_pSceneTemplate, FALSE);

  // 16. Embedded or automated: the class factories, and nothing more.
  // There is no container to serve here, so the program then ends.
  if (m_runMode != 0) {
    Step("class factories");
    COleTemplateServer::RegisterAll();
    if (gStartHooks.registerClassFactories) gStartHooks.registerClassFactories();
    AppSetRunning(0);
    return FALSE;
  }

  // 17. The first document, whose frame starts the engine side.
  Step("first document");
  TbSetModeFlags(kModeOneView, 0);
  SceneViewRegisterClass();
  WritePrivateProfileStringA("", "InitInstance : - command line", m_lpCmdLine ? m_lpCmdLine : "", kDebugIni);
  // The frame comes first, with its new document; the file named then
  // opens into it, so a file that does not open (its message was shown)
  // leaves the frame standing on a new scene, made below.
  CDocument* first = m_pSceneTemplate->OpenDocumentFile(nullptr, TRUE);
  if (first && m_lpCmdLine && *m_lpCmdLine)
    if (CDocument* opened = OpenDocumentFile(m_lpCmdLine)) first = opened;

  // 18. The run state once the frame stands.
  Step("run state");
  if (AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd())) {
    TbSetModeFlags(MODE_NO_SCENE_VIEW | kModeStarting | kModeOneView, 0);
    AppSetRunning(1);
    // The views were made at the size the frame was created with (its
    // normal placement); shown, maximised as a rule, it is bigger, and
    // the splitters would give all of the difference to the last row and
    // column.  The panes share the frame as the chosen layout says.
    SceneLayouts& layouts = AppMainFrame->Layouts();
    layouts.SwitchTo(layouts.SplitterLayout(), layouts.ChosenLayout() == kLayoutStored);
    // Nothing opened (no file, the start-up mode opened none, or the file
    // failed): the frame gets a new scene, as File New makes it, rather
    // than four views of no scene.
    // Paints that arrived while it was being made were skipped (views do
    // not draw while a scene loads): the frame is drawn again whole.
    if (first && !DocGetCurrent()) {
      NewSceneRecord();
      m_startScene = DocGetCurrent();
      // The caption was set while there was no scene: it names it now.
      AppMainFrame->OnUpdateFrameTitle(TRUE);
      ::RedrawWindow(AppMainFrame->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
  }

  // 19. The splash goes.
  if (m_bSplashShown) {
    Step("splash close");
    CloseSplashBeforeBoxes(false);
    SplashClose();
  }
  // Without a frame nothing could end the message loop.
  const BOOL running = AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd()) ? TRUE : FALSE;
  // The session's end; what an earlier run left (a kept scene, a damaged
  // registry file).
  if (running) AppConnectEndSession();
  if (running && !m_checkOut) AppAfterStart(this);
  // --check-connections: the call tables as this start-up left them, then
  // the program ends as when the user closes it.
  if (running && m_checkOut) {
    Step("connection check");
    m_checkStatus = AppRunConnectionCheck(m_checkOut) == 0 ? 1 : -1;
    AppReportShippedFiles(m_checkOut);
    std::fflush(m_checkOut);
    ::PostMessageA(AppMainFrame->GetSafeHwnd(), WM_CLOSE, 0, 0);
  }
  // The shell's open of a file for the program that runs (a start with
  // --open hands it over): listened for while a user's program is shown on
  // a display.
  if (running && !m_checkOut && m_screenshotPath.empty() && X11Connection())
    AppListenForShellOpen([](const std::string& file) {
      if (gApp) gApp->OpenFromShell(file);
    });
  return running;
}

void CVexaApp::OpenFromShell(const std::string& file) {
  HWND frame = AppMainFrame ? AppMainFrame->GetSafeHwnd() : nullptr;
  if (!frame || !::IsWindow(frame)) return;
  // To the front first, so that what the open says (a file that is not
  // there) is seen.
  if (::IsIconic(frame)) ::ShowWindow(frame, SW_RESTORE);
  ::SetForegroundWindow(frame);
  X11BringToFront(frame);
  // As File > Open opens the file it was given.
  SetPort(TbGetToolPalette());
  TbSetModeFlags(MODE_LOADING, 1);
  OpenDocumentFile(file.c_str());
  TbSetModeFlags(MODE_LOADING, 0);
}

BOOL CVexaApp::PreTranslateMessage(MSG* pMsg) {
  // Before the tool window's own handling, which would take the key.
  if (AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd()) && AppMainFrame->ToolWindowMenuKey(pMsg)) return TRUE;
  if (CWinApp::PreTranslateMessage(pMsg)) return TRUE;
  return AppRollupManager && AppRollupManager->PreTranslateRollupMessage(pMsg);
}

BOOL CVexaApp::OnIdle(LONG lCount) {
  if (lCount <= 0) AppGeometryIdleBegins();
  BOOL more = CWinApp::OnIdle(lCount);
  // The renderer's buffers parked by the last render go back once the
  // program has been idle a while after it (with or without a document).
  RndFreeParkedBuffers(kRndParkedLife);
  // The class library updates the main window's bars; the workshop frame,
  // while it hosts the tool windows in the scene frame's place, has bars of
  // its own whose buttons follow its commands' states too.
  CFrameWnd* host = AppToolWindowFrame;
  if (lCount <= 0 && host && host != m_pMainWnd && ::IsWindow(host->GetSafeHwnd())) host->SendIdleUpdate(TRUE);
  // A scene opened or closed changes what the caption names; the caption
  // is set only when its text changes.
  if (lCount <= 0 && AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd())) AppMainFrame->OnUpdateFrameTitle(TRUE);
  BOOL recreated = FALSE;
  if (gStartHooks.timeLineExists && !gStartHooks.timeLineExists()) {
    if (gStartHooks.timeLineOpen) gStartHooks.timeLineOpen();
    if (gStartHooks.timeLineExists()) recreated = TRUE;
  }
  const BOOL frameValid = AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd());
  // The floating layer window needs the frame; its making answers whether
  // it was made now.
  if (frameValid && !TbFloatingPaletteExists() && TbCreateFloatingPalette()) recreated = TRUE;
  if (frameValid && gStartHooks.toolRollupExists && !gStartHooks.toolRollupExists()) {
    AppMainFrame->CreateToolRollup();
    if (gStartHooks.toolRollupExists()) recreated = TRUE;
  }
  if (recreated && frameValid) ::SetFocus(AppMainFrame->GetSafeHwnd());
  // The views are drawn one a call: while one was, another may still be
  // out of date, and the phase goes on (answered FALSE, the loop would wait
  // for a message that may not come, the other views left showing the
  // scene before the last edit).
  if (frameValid && RunViewIdleTasks()) more = TRUE;
  // The desktop test's geometry file (KINRA3D_GEOMETRY_FILE; nothing without it).
  if (frameValid) AppWriteGeometryFile(lCount);
  if (frameValid && !m_screenshotPath.empty() && lCount >= 1) TakeScreenshotWhenDrawn();
  return more;
}

bool CVexaApp::ViewsMayIdle() const {
  if (!AppMainFrame || !::IsWindow(AppMainFrame->GetSafeHwnd())) return false;
  CView* view = AppMainFrame->GetActiveView();
  const BOOL shopOpen = gStartHooks.shopActive ? gStartHooks.shopActive() != 0 : FALSE;
  return view && ::IsWindow(view->GetSafeHwnd()) && !shopOpen;
}

BOOL CVexaApp::RunViewIdleTasks() {
  if (!ViewsMayIdle()) return FALSE;
  TbClearCurrentPort();
  return TbIdleTasks() != 0;
}

void CVexaApp::DrawViewsWhileModal() {
  // A dialog or box opened by a drawing, a render, a playback or a scene
  // being read or written: the views stay as they are until it is over (a
  // redraw now would stop the running drawing or draw a half-read scene).
  if (TbTestModeFlags(MODE_NO_DOCUMENT) || TbTestModeFlags(MODE_VIEW_DRAWING) || TbTestModeFlags(MODE_RENDERING) ||
      TbTestModeFlags(MODE_RENDER_JOB) || TbTestModeFlags(MODE_LOADING) || !ViewsMayIdle())
    return;
  // Only the redraw of the idle tasks: the selection marks keep still
  // behind the dialog.  Every out-of-date view, one at a time, until the
  // user's next input; one turn a view at most (a view whose drawing
  // failed stays out of date and is not tried again before the next idle).
  TbClearCurrentPort();
  int views = 0;
  for (View3D* v = EngViewListHead(); v; v = EngViewNext(v)) ++views;
  MSG msg;
  int32_t redrawn = 1;
  for (int turn = 0; turn < views && redrawn && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); ++turn)
    if (VwRefreshDirtyView(&redrawn) != 0) break;
}

void CVexaApp::SetScreenshotPath(const char* path) {
  m_screenshotPath = path ? path : "";
  m_screenshotStatus = 0;
}

void CVexaApp::TakeScreenshotWhenDrawn() {
  // A view still out of date is drawn now (the idle redraw would do it
  // next); the picture waits for a call that finds none.
  if (!TbTestModeFlags(MODE_NO_DOCUMENT)) {
    int32_t redrawn = 0;
    VwRefreshDirtyView(&redrawn);
    if (redrawn) return;
  }
  HWND frame = AppMainFrame->GetSafeHwnd();
  ::RedrawWindow(frame, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const std::string path = m_screenshotPath;
  m_screenshotPath.clear();
  m_screenshotStatus = AppWriteWindowPng(frame, path.c_str()) ? 1 : -1;
  ::PostMessageA(frame, WM_CLOSE, 0, 0);
}

int CVexaApp::ExitInstance() {
  AppStopShellOpen();
  if (!AppResourceInstance) return CWinApp::ExitInstance();
  RtFreeResourceLibrary(AppResourceInstance);
  AppResourceInstance = nullptr;
  AfxSetResourceHandle(nullptr);
  TbSetResourceModule(nullptr);
  // Each step's failure skips the rest of the block; the class library's
  // exit still runs.
  try {
    delete AppRollupManager;
    AppRollupManager = nullptr;
    if (m_bWLibStarted) {
      WLibExit();
      m_bWLibStarted = FALSE;
    }
    if (AppRasterDisplay && gStartHooks.rasterFreeDisplay) gStartHooks.rasterFreeDisplay(AppRasterDisplay);
    AppRasterDisplay = nullptr;
#ifdef KINRA_HAVE_SHELL_HOOKS
    AppStopDrawingServices();
#endif
    RasterClose();
    FmShutdown();
    if (AppPaletteContext && gStartHooks.palCloseContext) gStartHooks.palCloseContext(AppPaletteContext);
    AppPaletteContext = nullptr;
    TmpExit();
    SetPort(nullptr);
    if (m_pDebugView) {
      // A view object goes with its window.
      m_pDebugView->SetMacPort(nullptr);
      m_pDebugView->DestroyWindow();
      m_pDebugView = nullptr;
      if (m_pDebugPort) DisposeWindow(m_pDebugPort);
      m_pDebugPort = nullptr;
    }
  } catch (...) {
  }
  // What the engine's start-up made and its quit left: the run state, the
  // clipboard, the preview scene, the palette, the layer window and the
  // registries.
  AppFreeServices();
  return CWinApp::ExitInstance();
}

CDocument* CVexaApp::OpenDocumentFile(LPCSTR lpszFileName) {
  std::string name = lpszFileName ? lpszFileName : "";
  const size_t first = name.find('"');
  if (first != std::string::npos) {
    const size_t last = name.rfind('"');
    if (last != first) name = name.substr(first + 1, last - first - 1);
  }
  char full[MAX_PATH];
  LPSTR filePart = nullptr;
  if (!name.empty() && GetFullPathNameA(name.c_str(), sizeof full, full, &filePart) > 0 &&
      std::strlen(full) < sizeof full)
    name = full;

  CDocTemplate* best = nullptr;
  CDocument* openDoc = nullptr;
  CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    CDocTemplate* t = GetNextDocTemplate(pos);
    CDocument* match = nullptr;
    const CDocTemplate::Confidence c = t->MatchDocType(name.c_str(), match);
    if (c > bestMatch) {
      bestMatch = c;
      best = t;
      openDoc = c == CDocTemplate::yesAlreadyOpen ? match : nullptr;
    }
  }
  if (bestMatch == CDocTemplate::yesAlreadyOpen && openDoc) {
    CFrameWnd* frame = FirstViewFrame(openDoc);
    if (frame) {
      frame->ActivateFrame();
      CFrameWnd* main = m_pMainWnd && m_pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))
                            ? static_cast<CFrameWnd*>(m_pMainWnd)
                            : nullptr;
      if (main && main != frame) main->ActivateFrame();
    }
    return openDoc;
  }
  if (!best) {
    AppShowMessage(kMsgNoTemplateMatches);
    return nullptr;
  }
  // A scene file replaces the untouched scene of the start-up; when it
  // does not open, a new scene takes that one's place again.
  const BOOL replaced = best == m_pSceneTemplate && CloseUntouchedStartScene();
  CDocument* opened = best->OpenDocumentFile(name.c_str(), TRUE);
  if (replaced && !DocGetCurrent()) {
    // The frame's repaint after the open's message is done first: the new
    // scene draws its views straight onto the screen, and that repaint's
    // erase coming after would leave them the frame's grey.
    if (AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd()))
      ::RedrawWindow(AppMainFrame->GetSafeHwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (m_pSceneTemplate->OpenDocumentFile(nullptr, TRUE)) {
      NewSceneRecord();
      m_startScene = DocGetCurrent();
    }
  }
  return opened;
}

BOOL CVexaApp::RunFileDialog(OPENFILENAMEA* ofn, BOOL bOpenFileDialog) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  // The movie file dialog: mode 1 (with the render option box) for a save,
  // mode 0 for an open.
  CMovieFileDialog dialog(bOpenFileDialog, bOpenFileDialog ? kMovieDlgPlain : kMovieDlgSaveOptions, 0,
                          ofn->lpstrDefExt, ofn->lpstrFile, ofn->Flags);
  dialog.SetFilterList(ofn->lpstrFilter);
  dialog.m_ofn.nFilterIndex = ofn->nFilterIndex;
  dialog.m_ofn.lpstrTitle = ofn->lpstrTitle;
  if (dialog.DoModal() != IDOK) return FALSE;
  const std::string path = dialog.GetPathName();
  if (path.size() + 1 > ofn->nMaxFile) return FALSE;
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  ofn->nFilterIndex = dialog.GetFilterIndex();
  return TRUE;
}

BOOL CVexaApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                CDocTemplate* pTemplate) {
  // The filters: "name\0*ext\0" for the template, or for every template
  // that has both, then all files.
  std::string filter;
  std::string defExt;
  DWORD filterIndex = 0;
  auto addTemplate = [&](CDocTemplate* t, bool given) {
    CString name, ext;
    if (!t->GetDocString(ext, CDocTemplate::filterExt) || ext.IsEmpty()) return;
    if (!t->GetDocString(name, CDocTemplate::filterName) || name.IsEmpty()) return;
    filter += (LPCSTR)name;
    filter.push_back('\0');
    filter += "*";
    filter += (LPCSTR)ext;
    filter.push_back('\0');
    if (given) {
      defExt = (LPCSTR)ext;
      if (!defExt.empty() && defExt[0] == '.') defExt.erase(0, 1);
      filterIndex = 1;
    }
  };
  if (pTemplate) {
    addTemplate(pTemplate, true);
  } else {
    POSITION pos = GetFirstDocTemplatePosition();
    while (pos) addTemplate(GetNextDocTemplate(pos), false);
  }
  filter += (LPCSTR)LibraryText(kTxtAllFilesFilter);
  filter.push_back('\0');
  filter += "*.*";
  filter.push_back('\0');
  filter.push_back('\0');

  char buffer[kNameBufferSize];
  std::strncpy(buffer, fileName ? (LPCSTR)fileName : "", sizeof buffer - 1);
  buffer[sizeof buffer - 1] = 0;
  const CString title = LibraryText(nIDSTitle);

  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = nullptr;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = filterIndex;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  ofn.lpstrTitle = title.IsEmpty() ? nullptr : (LPCSTR)title;
  ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | lFlags;
  const BOOL ok = RunFileDialog(&ofn, bOpenFileDialog) ? TRUE : FALSE;

  // Whatever the answer, the folder of the name is remembered.
  char dir[MAX_PATH];
  dir[0] = 0;
  PathSplitDirName(buffer, dir, nullptr);
  if (std::strlen(dir) > 1) WriteProfileString("SaveAs", "DefDir", dir);
  fileName = buffer;
  return ok;
}

BOOL CVexaApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  switch (nID) {
    case kCmdAppAbout:
    case kCmdFileNew:
    case kCmdFileOpen:
    case kCmdFilePrintSetup:
    case kCmdHelpFinder:
    case kCmdHelpIndex:
    case kCmdContextHelp:
    case kCmdAppNothing1:
    case kCmdAppNothing2:
      break;
    default:
      return CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
  const BOOL help = nID == kCmdHelpFinder || nID == kCmdHelpIndex || nID == kCmdContextHelp;
  if (nCode == int(CN_UPDATE_COMMAND_UI)) {
    const BOOL enabled = nID == kCmdAppAbout || nID == kCmdFileNew || nID == kCmdFileOpen || nID == kCmdFilePrintSetup || help;
    if (!enabled) return FALSE;
    if (pExtra) static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
    return TRUE;
  }
  if (nCode != CN_COMMAND) return FALSE;
  if (pHandlerInfo) return nID == kCmdAppAbout || nID == kCmdFileNew || nID == kCmdFileOpen || nID == kCmdFilePrintSetup ||
                           nID == kCmdAppNothing1 || nID == kCmdAppNothing2 || help;
  switch (nID) {
    case kCmdAppAbout: OnAppAbout(); return TRUE;
    case kCmdFileNew: OnFileNew(); return TRUE;
    case kCmdFileOpen: OnFileOpen(); return TRUE;
    case kCmdHelpFinder:
    case kCmdHelpIndex:
    case kCmdContextHelp:
      // The help contents, for the main window.
      AppHelpContents(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr);
      return TRUE;
    // The class library's print setup: the printer, paper and orientation
    // chosen stay for the prints that follow.
    case kCmdFilePrintSetup: OnFilePrintSetup(); return TRUE;
    case kCmdAppNothing1:
    case kCmdAppNothing2: return TRUE;
    default: return FALSE;
  }
}

void CVexaApp::OnAppAbout() {
  AboutInfo info{};
  info.owner = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
  info.iconModule = AppProgramInstance;
  info.iconId = kOwnIconApp;
  info.stringModule = AppProgramInstance;
  info.string107 = kOwnAboutMissing;
  info.productName = kOwnTxtProductLine;
  info.string102 = kOwnTxtProductLine;
  info.string103Fallback = kOwnTxtAbout2;
  info.string103 = kOwnTxtAbout3;
  info.listAFirst = kOwnTxtAbout5;
  info.listACount = 2;
  const std::string system = RtAboutSystemText();
  info.text108 = system.c_str();
  RtShowAboutBox(&info);
}

void CVexaApp::OnFileNew() {
  if (!m_pSceneTemplate) return;
  CloseUntouchedStartScene();
  if (!m_pSceneTemplate->OpenDocumentFile(nullptr, TRUE)) return;
  NewSceneRecord();
}

BOOL CVexaApp::CloseUntouchedStartScene() {
  SceneDoc start = m_startScene;
  m_startScene = nullptr;
  SceneDoc current = DocGetCurrent();
  if (!start || current != start || (*current)->modified || (*current)->hasFile || !AppMainFrame) return FALSE;
  AppMainFrame->CloseCurrentScene();
  return DocGetCurrent() ? FALSE : TRUE;
}

void CVexaApp::NewSceneRecord() {
  TbSetModeFlags(MODE_LOADING, 1);
  const int32_t status = DocFileMenu(kFileItemNew);
  TbSetModeFlags(MODE_LOADING, 0);
  if (status != 0) return;
  // The new scene renders as the user last set it up: the size, quality,
  // codec and output choice kept in the preferences.
  MovSyncRenderSettings();
  // The first pane's view is the active and the current one, as the frame
  // shows it: Render Movie, Print and the keys take the current view.
  if (AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd())) {
    if (CSceneView* pane = AppMainFrame->GetViewPane1()) AppMainFrame->SetActiveView(pane);
    if (View3D* first = AppMainFrame->PaneView(1)) VwBringToFront(first);
  }
}

// The loading mode starts once a file is chosen: the views painted again
// under the file dialog draw the scene (under the mode they draw nothing).
void CVexaApp::OnFileOpen() {
  SetPort(TbGetToolPalette());
  CString name;
  if (!DoPromptFileName(name, kTxtFileOpenTitle, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr)) return;
  TbSetModeFlags(MODE_LOADING, 1);
  OpenDocumentFile(name);
  TbSetModeFlags(MODE_LOADING, 0);
}

void CVexaApp::OpenDebugWindow() {
  if (m_pDebugView) return;
  AppTraceStep("debug window");
  m_pDebugView = new CDebugWnd;
  HWND desktop = GetDesktopWindow();
  RECT rect{};
  GetClientRect(desktop, &rect);
  if (!m_pDebugView->Create(nullptr, "Debug", WS_CHILD, rect, CWnd::FromHandle(desktop), UINT(-1))) {
    delete m_pDebugView;
    m_pDebugView = nullptr;
    return;
  }
  static const unsigned char kTitle[] = "\x05" "Debug";
  m_pDebugPort = NewWindow(nullptr, &rect, kTitle, false, 0, nullptr, false, 0);
  if (!m_pDebugPort) return;
  TbAttachPortWindow(m_pDebugPort, m_pDebugView, m_pDebugView->GetSafeHwnd());
  m_pDebugView->SetMacPort(m_pDebugPort);
  SetPort(m_pDebugPort);
}
