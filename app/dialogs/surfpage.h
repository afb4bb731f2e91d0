// The surface page of the object properties dialog: the object's surface
// chosen from the scene's surfaces or from a surface library file, a
// progressive preview of it, and Apply.
//
// List items: 0 no surface (text 143), 1 the parent's surface (text 144,
// the value -1), then the chain's surfaces by name.  The preview renders
// on timer 9776 (10 ms) only while the page is shown.  The library files
// are reached through gSrfLibHooks (srflibhooks.h).
#pragma once

#include <cstdint>
#include <string>

#include "app/dialogs/dlghlp.h"
#include "engine/object.h"

struct GrafPort;
struct ProgressivePreview;
class CObjectPropsDlg;

class CSurfacePage : public CDlgHlp {
 public:
  explicit CSurfacePage(CWnd* pParentWnd);
  ~CSurfacePage() override;

  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static void SetPending(CSurfacePage* page);

  // Shows the target's surface among the scene's surfaces; unchanged after.
  void Init(SceneObject* target);
  // When changed: the chosen surface (a library's copied into the scene
  // first) given to the target with undo; the page unchanged.
  void Apply();
  // The host's calls around its apply: stop the timer, redraw the preview
  // area, restart the preview and its timer.
  void StopTimer();
  void RedrawPreview();
  void RestartTimer();

  void OnSelectionChange();
  void OnLibraryChange();
  void OnEnvironmentChange();
  void OnTimerTick();
  void SetChanged(int32_t flag);
  int32_t IsChanged() const { return m_changed; }

  // State for the dialog's callers.
  bool TimerRunning() const { return m_timer != 0; }
  Surface Current() const { return m_current; }
  Surface Chain() const { return m_chain; }
  int32_t Flags() const { return m_flags; }
  ProgressivePreview* Preview() const { return m_preview; }
  int32_t EnvironmentRuns() const { return m_envRuns; }
  bool UsesSceneEnvironment() const { return m_sceneEnv; }

 private:
  CObjectPropsDlg* Host() const;
  void HandleCommand(int id, int code);
  void ReleaseLibrary(bool* kept);
  Surface SurfaceOfItem(int item) const;
  void FillList();
  void SetEnvironment();
  void Release();

  SceneObject* m_target = nullptr;
  int32_t m_changed = 0;
  UINT_PTR m_timer = 0;
  ProgressivePreview* m_preview = nullptr;
  std::string m_library;
  int m_comboItem = -1, m_prevItem = -1, m_selItem = -1;
  Surface m_chain = nullptr;
  Surface m_current = nullptr;
  int32_t m_flags = 0;
  GrafPort* m_port = nullptr;
  RECT m_previewRect = {};
  bool m_sceneEnv = true;
  int32_t m_envRuns = 0;
  static CSurfacePage* sPending;
};
