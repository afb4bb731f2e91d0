// The scene frame's rollups: its rollup manager, which makes the two
// docked groups the frame needs, the tool rollup (template 261) with the
// arrow buttons that nudge the current view while held, and the nudge
// button itself: a bitmap button showing its arrow (bitmaps 262-273 of the
// resource library), as the rollup's three plain buttons show theirs
// (283-285).
//
// A nudge button calls its callback with (0, 0, 0) when pressed, then
// (dx, dy, 2) once a pass while a mouse button stays down (Shift makes
// each non-zero step 3, else Ctrl makes it 1, keeping its sign), and
// (0, 0, 1) when released.  Each pass waits about 10 ms on the kernel's
// clock, so holding a button does not spin the processor.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "platform/mfc/bitmapbtn.h"
#include "suite/ui/group.h"
#include "suite/ui/rollup.h"
#include "suite/ui/rollupmgr.h"

// (dx, dy, phase): phase 0 begin, 2 step, 1 end.
typedef void (*NudgeCallback)(int32_t dx, int32_t dy, int32_t phase);

enum : int {
  IDD_TOOL_ROLLUP = 261,
  kSceneToolRollupId = 261,
  kShopToolRollupId = 262,
  kSceneToolRollupCommand = 32989,
  kShopToolRollupCommand = 32985,
  kSceneRollupGroupFirst = 1,
  kSceneRollupGroupTools = 2,
  kShopRollupGroup = 3,
  IDC_NUDGE_UP = 1070,
  IDC_NUDGE_RIGHT_B = 1077,
  IDC_NUDGE_RIGHT = 1010,
  IDC_NUDGE_LEFT_B = 1078,
  IDC_NUDGE_DOWN = 1069,
  IDC_NUDGE_LEFT = 1011,
  IDC_TOOL_PLAIN_A = 1074,
  IDC_TOOL_PLAIN_B = 1073,
  IDC_TOOL_PLAIN_C = 1072,
};

// The bitmaps of the rollup's buttons (normal, pushed; the plain buttons
// have no pushed one).
enum : unsigned {
  kBmpNudgeTurnRight = 262,
  kBmpNudgeTurnUp = 263,
  kBmpNudgeTurnDown = 264,
  kBmpNudgeTurnLeft = 265,
  kBmpNudgeRollLeft = 266,
  kBmpNudgeRollRight = 267,
  kBmpNudgeTurnUpPushed = 268,
  kBmpNudgeRollRightPushed = 269,
  kBmpNudgeRollLeftPushed = 270,
  kBmpNudgeTurnRightPushed = 271,
  kBmpNudgeTurnLeftPushed = 272,
  kBmpNudgeTurnDownPushed = 273,
  kBmpToolFront = 283,
  kBmpToolRight = 284,
  kBmpToolTop = 285,
};

class CSceneRollupManager : public WRollupManager {
 public:
  explicit CSceneRollupManager(CWnd* pFrame) : WRollupManager(pFrame) {}
  // The base's, then the groups the frame needs.
  BOOL SetMenuIds(int nFirstMenuId, int nMenuValue) override;
  // Groups 1 and 2, each made (docked on the right) when missing; 1.
  BOOL MakeGroups();
};

class CNudgeButton : public CBitmapButton {
 public:
  void SetNudge(NudgeCallback callback, int32_t dx, int32_t dy);
  // The press loop of a button press (capture, begin, steps while a mouse
  // button is down, end).
  void TrackPress(UINT flags, POINT point);
  NudgeCallback Callback() const { return m_callback; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  NudgeCallback m_callback = nullptr;
  int32_t m_dx = 0;
  int32_t m_dy = 0;
};

class CToolRollup : public CRollupHlp {
 public:
  // The callbacks, the group, the rollup id, an unused value, the command
  // and four values for the rollup base (help id, user word, sizable,
  // keep focus); the template is always 261, and so is the help id when
  // none is given.
  CToolRollup(NudgeCallback first, NudgeCallback second, WGroup* pGroup, int nRollupId, int unused, int nCommandId,
              int nHelpId, int nUserWord, BOOL bSizable, BOOL bKeepFocus);

  BOOL OnInitDialog() override;
  // A click on one of the three view buttons goes on to the main frame,
  // which turns its current view (the outline workshop's instance keeps
  // them greyed: its preview has no standard views).
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The status line shows a view button's prompt while the pointer rests
  // on it.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CNudgeButton* Nudge(int id);
  NudgeCallback First() const { return m_first; }
  NudgeCallback Second() const { return m_second; }

 private:
  NudgeCallback m_first;
  NudgeCallback m_second;
  CNudgeButton m_nudges[6];
  CBitmapButton m_plain[3];
  bool m_viewButtons;
  int m_promptShown = 0;
};

// The scene frame's tool rollup with the view drags of kinds 2 and 3,
// attached to group 2 of the manager; null without the group.
CToolRollup* SceneMakeToolRollup(WRollupManager* manager);

// The outline workshop's tool rollup (262) with its own drags, attached to
// its group 3 (made when missing, docked on the left); null without a
// manager.
CToolRollup* ShopMakeToolRollup(WRollupManager* manager, NudgeCallback first, NudgeCallback second);
