// The environment page of the environment dialog: the ambient light
// colour, the fog colour and the fog density (combo 1070: off, thin,
// medium, thick) on a copy of the scene's environment settings, written
// back only when the host applies.  The page's sample surface
// "pEnvironment" is its own and never joins the scene's surface list.
//
// The preview shows that surface on the preview sphere, lit and fogged
// with the page's values over the scene's current backdrop: a progressive
// preview over the placeholder 1083, drawn in the page's own port.  While
// the page is shown its 10 ms timer (9003) renders the next blocks, coarse
// to fine; a paint shows what has been rendered so far.  A fog or colour
// change restarts it, and so does the host's Apply (the backdrop or sky
// may have changed).
//
// The colour pickers (1131 fog, 1190 ambient) are reached through hooks;
// unset, the colours are not editable and the controls show them.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "platform/base/windef.h"
#include "render/env.h"

struct ColourRecord;
struct GrafPort;
struct ProgressivePreview;

// What the page needs of the colour user interface; an unset hook gives
// the answer beside it.
struct EnvPageHooks {
  // Makes the control a colour picker showing the colour (RGB model 5,
  // palette type 7, components 0-255).  Unset: nothing.
  void (*createPicker)(HWND page, int control, const uint8_t rgb[3]);
  // A notification of a picker: 1 with the chosen colour when it changed.
  // Unset: 0.
  int32_t (*pickerNotify)(HWND page, int control, WPARAM command, uint8_t rgb[3]);
  // Gives back what createPicker made for the control.  Unset: nothing.
  void (*freePicker)(HWND page, int control);
};
extern EnvPageHooks gEnvPageHooks;

enum : int {
  IDD_ENV_PAGE = 152,
  IDC_ENV_PREVIEW = 1083,  // the placeholder of the preview's area
  IDC_ENV_FOG = 1070,
  IDC_ENV_FOG_COLOUR = 1131,
  IDC_ENV_AMBIENT = 1190,
  IDS_ENV_FOG_FIRST = 183,  // 183-186: off and the three densities
  kEnvPreviewTimer = 9003,
  kEnvPreviewPeriod = 10,   // ms
};

// A colour channel as the pickers take it: times 255, cut toward zero.
uint8_t EnvChannelByte(float channel);

class CEnvPage : public CDlgHlp {
 public:
  explicit CEnvPage(CWnd* pParentWnd);
  ~CEnvPage() override;
  CEnvPage(const CEnvPage&) = delete;
  CEnvPage& operator=(const CEnvPage&) = delete;

  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static CEnvPage* sLast;

  void Init();
  // Writes ambient, fog colour, switch, start and range into the scene
  // (only when changed); 1 when it wrote.
  int32_t Apply();
  // Restarts the preview (when made) and starts the timer.
  void StartPreview();
  void StopPreview();
  // The scene's backdrop and sky taken afresh, the page's settings handed
  // to the preview renderer, and the preview started over.
  void RefreshPreview();
  void SetChanged(int32_t changed);
  void OnFogSelection();
  // A picker notification of 1131 or 1190.
  void OnPicker(int control, WPARAM command);

  const EnvSettings& Settings() const { return m_settings; }
  int32_t Changed() const { return m_changed; }
  UINT_PTR TimerId() const { return m_timer; }
  Surface PreviewSurface() const { return m_surface; }
  ProgressivePreview* Preview() const { return m_preview; }
  GrafPort* PreviewPort() const { return m_port; }
  // The preview's area in the page's client coordinates.
  const RECT& PreviewRect() const { return m_previewRect; }
  // How often the preview was started over (tests).
  int PreviewStarts() const { return m_previewStarts; }

 private:
  BOOL HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Release();
  void FreePickers();
  void OnTimerTick();
  void OnPaint();
  static void PreviewPoint(const float point[2], float colour[3], void* user);

  EnvSettings m_settings = {};
  Surface m_surface = nullptr;
  float m_fogSelection = 0;
  UINT_PTR m_timer = UINT_PTR(-1);
  int32_t m_changed = 0;
  bool m_locked = false;
  // Whether the two colour controls are pickers made by the page.
  bool m_pickers = false;
  GrafPort* m_port = nullptr;
  ProgressivePreview* m_preview = nullptr;
  RECT m_previewRect = {};
  int m_previewStarts = 0;
};
