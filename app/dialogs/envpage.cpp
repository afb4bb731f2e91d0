// The environment page: fog and ambient on a copy of the settings.
#include "app/dialogs/envpage.h"

#include <cstring>

#include "app/dialogs/envdlg.h"
#include "app/dialogs/moviesettings.h"
#include "engine/surface.h"
#include "mac/appserv.h"
#include "mac/ports.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/thumbs.h"
#include "suite/ui/tabdlg.h"

// Edits ambient light, fog colour and fog density on a private copy of the scene's settings and
// shows the result on a progressively rendered sample surface. PageProc attaches the window, and
// Init then builds the port, preview, surface and pickers. Fog and colour edits go through
// RefreshPreview, which starts the rendering over, and timer ticks advance it. The scene is
// written only in Apply. The current port is shared state, so the drawing methods save it, select
// the page's port and put the old one back.
EnvPageHooks gEnvPageHooks;
CEnvPage* CEnvPage::sLast = nullptr;

namespace {

// The sample surface of the preview.
void FillSampleSurface(Surface surface) {
  SurfaceRecord* s = *surface;
  static const char kName[] = "pEnvironment";
  // The name is a Pascal string: a length byte, here 12, then the characters without a terminating
  // zero.
  s->name[0] = sizeof kName - 1;
  std::memcpy(s->name + 1, kName, sizeof kName - 1);
  s->params.diffuse = 0.4f;
  s->params.highlight = 0.6f;
  s->params.reflection = 0.7f;
  s->params.transparency = 0.0f;
  s->params.glow = 0.25f;
  s->params.highlightExponent = 80.0f;
  s->params.refraction = 1.0f;
  s->params.metal = 0.0f;
  s->params.seeThrough = 0.0f;
  // The three colour components are floats, 4 bytes apart from kParamColour on; equal values make
  // a grey.
  for (int i = 0; i < 3; ++i) EngSetChannelFloat(&s->channel[0], kParamColour + 4 * i, 0.8f);
}

void ToBytes(const FloatColor& c, uint8_t rgb[3]) {
  rgb[0] = EnvChannelByte(c.red);
  rgb[1] = EnvChannelByte(c.green);
  rgb[2] = EnvChannelByte(c.blue);
}

}  // namespace

uint8_t EnvChannelByte(float channel) {
  const float v = channel * 255.0f;
  // The negated test also sends NaN to 0, which v <= 0 would let through to the cast. A channel of
  // 0.5 gives 127.5 and so 127; 1.0 gives 255, and larger values stay there.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(v);
}

CEnvPage::CEnvPage(CWnd* pParentWnd) : CDlgHlp(IDD_ENV_PAGE, pParentWnd) { sLast = this; }

CEnvPage::~CEnvPage() {
  // A page made later may have taken the pointer, so it is cleared only while it still names this
  // one.
  if (sLast == this) sLast = nullptr;
  // Release needs m_hWnd to kill the timer and free the pickers, so it comes before Detach, here
  // and in WM_DESTROY.
  Release();
  if (m_hWnd) Detach();
}

INT_PTR CEnvPage::PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (sLast && !sLast->m_hWnd) sLast->Attach(hWnd);
    return TRUE;
  }
  // Messages that arrive before the window is attached, or after Detach, find no page and are
  // answered FALSE.
  auto* page = dynamic_cast<CEnvPage*>(CWnd::FromHandlePermanent(hWnd));
  return page ? page->HandleMessage(message, wParam, lParam) : FALSE;
}

BOOL CEnvPage::HandleMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Enter and Escape reach a dialog as these two ids; taking them here leaves closing to the
      // host.
      if (id == IDOK || id == IDCANCEL) return TRUE;
      if (id == IDC_ENV_FOG && HIWORD(wParam) == CBN_SELCHANGE) OnFogSelection();
      else if (id == IDC_ENV_FOG_COLOUR || id == IDC_ENV_AMBIENT) OnPicker(id, wParam);
      else return FALSE;
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kEnvPreviewTimer) OnTimerTick();
      return TRUE;
    case WM_PAINT:
      OnPaint();
      return TRUE;
    case WM_SHOWWINDOW:
      // Without a port Init has not run yet, and showing the page does nothing here; Init itself
      // starts the preview of a page that is already visible.
      if (m_port) {
        if (wParam) StartPreview();
        else StopPreview();
      }
      return FALSE;
    case WM_DESTROY:
      Release();
      Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

void CEnvPage::PreviewPoint(const float point[2], float colour[3], void* user) {
  PvwRenderPreview(point, colour, static_cast<CEnvPage*>(user)->m_surface);
}

void CEnvPage::Init() {
  if (!m_hWnd) return;
  EnvGetSettings(&m_settings);
  // The page's own port, bound to its window: the preview draws there.
  if (m_port) TbDisposePort(m_port);
  m_port = NewCWindow(nullptr, nullptr, (ConstStr255Param) "\0", 0, 0, nullptr, 1, 0);
  if (m_port) TbAttachPortWindow(m_port, this, m_hWnd);
  RECT r{};
  if (HWND placeholder = ::GetDlgItem(m_hWnd, IDC_ENV_PREVIEW)) {
    ::GetWindowRect(placeholder, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    // Moves the left and top edges inside the one-pixel frame that OnPaint draws round the
    // placeholder.
    r.left += 1;
    r.top += 1;
  }
  m_previewRect = r;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  if (m_port) SetPort(m_port);
  if (m_preview) PvwDispose(m_preview);
  m_preview = nullptr;
  PvwCreate(m_port, &m_previewRect, &m_preview);
  SetPort(saved);

  m_surface = EngNewSurface();
  if (m_surface && EngInitSurface(m_surface, 0)) {
    FillSampleSurface(m_surface);
  } else if (m_surface) {
    EngDisposeSurface(m_surface);
    m_surface = nullptr;
  }
  HWND combo = ::GetDlgItem(m_hWnd, IDC_ENV_FOG);
  HINSTANCE instance = AfxGetResourceHandle();
  for (int i = 0; i < 4; ++i) {
    char text[64] = "";
    if (LoadStringA(instance, IDS_ENV_FOG_FIRST + i, text, sizeof text) > 0)
      ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
  }
  // Entry 0 is "off", so the densities are shifted by one: scale index 2 selects entry 3.
  // OnFogSelection takes the one off again.
  const int selection = m_settings.fogOn ? TbPreviewScaleIndex(m_settings.fogRange) + 1 : 0;
  m_fogSelection = float(selection);
  ::SendMessageA(combo, CB_SETCURSEL, WPARAM(selection), 0);
  EngLockAllSurfaces();
  if (m_surface) EngLockSurface(m_surface);
  // Stands for both locks above; Release reads it to unlock the surface before disposing of it,
  // and then all surfaces.
  m_locked = true;

  GetPort(&saved);
  if (m_port) SetPort(m_port);
  PvwSetEnvironment(&m_settings, &m_previewRect);
  PvwResetState();
  SetPort(saved);
  if (m_preview) {
    ++m_previewStarts;
    PvwStartProgressive(PreviewPoint, this, m_preview);
  }

  uint8_t rgb[3];
  // Pickers left from an earlier Init are given back before new ones are made on the same
  // controls.
  FreePickers();
  if (gEnvPageHooks.createPicker) {
    ToBytes(m_settings.background, rgb);
    gEnvPageHooks.createPicker(m_hWnd, IDC_ENV_FOG_COLOUR, rgb);
    ToBytes(m_settings.ambient, rgb);
    gEnvPageHooks.createPicker(m_hWnd, IDC_ENV_AMBIENT, rgb);
    m_pickers = true;
  }
  // A page the host showed before this ran (its dialog is not on the
  // screen yet) starts its timer now.
  if (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE) StartPreview();
}

void CEnvPage::RefreshPreview() {
  if (!m_preview) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  if (m_port) SetPort(m_port);
  // The backdrop and sky are the scene's as they are now (an apply of the
  // other pages may have changed them); the rest is the page's.
  EnvSettings scene;
  EnvGetSettings(&scene);
  m_settings.backdrop = scene.backdrop;
  m_settings.reflection = scene.reflection;
  PvwSetEnvironment(&m_settings, &m_previewRect);
  ++m_previewStarts;
  PvwStartProgressive(PreviewPoint, this, m_preview);
  SetPort(saved);
}

// Each tick advances the rendering by a single PvwStep, so the dialog can handle input between
// steps.
void CEnvPage::OnTimerTick() {
  if (!m_preview) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  if (m_port) SetPort(m_port);
  PvwStep(m_preview);
  SetPort(saved);
}

void CEnvPage::OnPaint() {
  // BeginPaint and EndPaint validate the window; without them WM_PAINT would keep coming. The
  // drawing below uses GetDC and the page's port instead, so it is not clipped to the update
  // region.
  PAINTSTRUCT ps;
  ::BeginPaint(m_hWnd, &ps);
  ::EndPaint(m_hWnd, &ps);
  if (!m_port) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(m_port);
  // The frame round the preview, then what has been rendered of it.
  if (HWND placeholder = ::GetDlgItem(m_hWnd, IDC_ENV_PREVIEW)) {
    RECT frame{};
    ::GetWindowRect(placeholder, &frame);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&frame), 2);
    if (HDC dc = ::GetDC(m_hWnd)) {
      ::FrameRect(dc, &frame, (HBRUSH)::GetStockObject(BLACK_BRUSH));
      ::ReleaseDC(m_hWnd, dc);
    }
  }
  if (m_preview) PvwDrawThumbnail(m_preview);
  SetPort(saved);
}

// The flag is kept even without a window. The Apply button follows only when the owner is a
// CTabHostDlg133; with another owner the cast gives null and nothing more happens.
void CEnvPage::SetChanged(int32_t changed) {
  m_changed = changed;
  if (!m_hWnd) return;
  if (auto* host = dynamic_cast<CTabHostDlg133*>(CWnd::FromHandlePermanent(TabDlgGetOwnerDialog(m_hWnd))))
    host->EnableApply(changed);
}

void CEnvPage::OnFogSelection() {
  const LRESULT at = ::SendDlgItemMessageA(m_hWnd, IDC_ENV_FOG, CB_GETCURSEL, 0, 0);
  if (at != CB_ERR && float(at) != m_fogSelection) {
    m_fogSelection = float(at);
    // Entry 3 takes the value of scale index 2. Entry 0 just clears the switch, so fogRange keeps
    // its last value.
    if (at > 0) {
      m_settings.fogRange = TbPreviewScaleValue(int32_t(at) - 1);
      m_settings.fogOn = 1;
    } else {
      m_settings.fogOn = 0;
    }
    RefreshPreview();
  }
  SetChanged(1);
}

void CEnvPage::OnPicker(int control, WPARAM command) {
  if (!gEnvPageHooks.pickerNotify) return;
  // A reference, so the chosen colour lands in m_settings directly; the fog colour is the
  // settings' background.
  FloatColor& colour = control == IDC_ENV_FOG_COLOUR ? m_settings.background : m_settings.ambient;
  uint8_t rgb[3];
  ToBytes(colour, rgb);
  // On 0 the floats stay untouched. Converting the bytes back regardless would lose precision: 0.5
  // goes out as 127 and would return as about 0.498.
  if (!gEnvPageHooks.pickerNotify(m_hWnd, control, command, rgb)) return;
  colour.red = rgb[0] / 255.0f;
  colour.green = rgb[1] / 255.0f;
  colour.blue = rgb[2] / 255.0f;
  SetChanged(1);
  RefreshPreview();
}

int32_t CEnvPage::Apply() {
  if (!m_changed) return 0;
  // Starts from the scene's present settings, not from m_settings as a whole, whose backdrop and
  // reflection date from the last refresh and could overwrite newer ones.
  EnvSettings scene;
  EnvGetSettings(&scene);
  scene.ambient = m_settings.ambient;
  scene.background = m_settings.background;
  scene.fogOn = m_settings.fogOn;
  scene.fogStart = m_settings.fogStart;
  scene.fogRange = m_settings.fogRange;
  EnvSetSettings(&scene, 0);
  DocMarkModified();
  SetChanged(0);
  return 1;
}

void CEnvPage::StartPreview() {
  if (!m_hWnd) return;
  if (m_timer != UINT_PTR(-1)) ::KillTimer(m_hWnd, m_timer);
  m_timer = UINT_PTR(-1);
  RefreshPreview();
  // UINT_PTR(-1) stands for "no timer". It also stays when SetTimer fails, so StopPreview then has
  // nothing to kill.
  m_timer = ::SetTimer(m_hWnd, kEnvPreviewTimer, kEnvPreviewPeriod, nullptr) ? kEnvPreviewTimer : UINT_PTR(-1);
}

void CEnvPage::StopPreview() {
  if (m_hWnd && m_timer != UINT_PTR(-1)) ::KillTimer(m_hWnd, m_timer);
  m_timer = UINT_PTR(-1);
}

void CEnvPage::FreePickers() {
  if (m_pickers && m_hWnd && gEnvPageHooks.freePicker) {
    gEnvPageHooks.freePicker(m_hWnd, IDC_ENV_FOG_COLOUR);
    gEnvPageHooks.freePicker(m_hWnd, IDC_ENV_AMBIENT);
  }
  m_pickers = false;
}

// Takes down what Init made. The timer goes first so that no tick steps a disposed preview, and
// the preview goes before the port it was created in. Pointers and flags are reset on the way, so
// the second run, from the destructor after WM_DESTROY, finds nothing left to free.
void CEnvPage::Release() {
  StopPreview();
  FreePickers();
  if (m_surface) {
    if (m_locked) EngUnlockSurface(m_surface);
    EngDisposeSurface(m_surface);
    m_surface = nullptr;
  }
  if (m_locked) EngUnlockAllSurfaces();
  m_locked = false;
  if (m_preview || m_port) {
    // The preview renderer goes back to its own environment.
    PvwSetEnvironment(nullptr, nullptr);
    if (m_preview) PvwDispose(m_preview);
    m_preview = nullptr;
    if (m_port) TbDisposePort(m_port);
    m_port = nullptr;
    // The main scene view draws next.
    if (View3D* view = MsMainView(); view && view->port) SetPort(view->port);
  }
}
