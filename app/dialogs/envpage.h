// The environment page of the environment dialog: the ambient light
// colour, the fog colour and the fog density (combo 1070: off, thin,
// medium, thick) on a copy of the scene's environment settings, written
// back only when the host applies.  The page's sample surface
// "pEnvironment" is its own and never joins the scene's surface list.
// While the page is shown its 10 ms timer (9003) steps the preview.
//
// The colour pickers (1131 fog, 1190 ambient) are reached through hooks;
// unset, the colours are not editable and the controls show them.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "render/env.h"

struct ColourRecord;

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
  void StartPreview();
  void StopPreview();
  void SetChanged(int32_t changed);
  void OnFogSelection();
  // A picker notification of 1131 or 1190.
  void OnPicker(int control, WPARAM command);

  const EnvSettings& Settings() const { return m_settings; }
  int32_t Changed() const { return m_changed; }
  UINT_PTR TimerId() const { return m_timer; }
  Surface PreviewSurface() const { return m_surface; }
  int Ticks() const { return m_ticks; }

 private:
  BOOL HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Release();
  void FreePickers();

  EnvSettings m_settings = {};
  Surface m_surface = nullptr;
  float m_fogSelection = 0;
  UINT_PTR m_timer = UINT_PTR(-1);
  int32_t m_changed = 0;
  bool m_locked = false;
  // Whether the two colour controls are pickers made by the page.
  bool m_pickers = false;
  int m_ticks = 0;
};
