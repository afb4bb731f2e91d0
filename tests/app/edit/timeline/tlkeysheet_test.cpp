// The key property sheet run modally: what its page shows for one key and
// for several, the two sliders giving way to each other, positions cut to
// 0..100, OK writing the working key and Cancel leaving the real keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/edit/tlkeysheet.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "render/view.h"
#include "suite/controls/slider.h"
#include "tlfixture.h"

namespace {

using tltest::TimeLineTest;

constexpr UINT kProbe = WM_APP + 11;

class ProbedSheet : public CKeyPropSheet {
 public:
  using CKeyPropSheet::CKeyPropSheet;
  std::function<void(ProbedSheet&)> probe;
  BOOL OnInitDialog() override {
    BOOL r = CKeyPropSheet::OnInitDialog();
    PostMessage(kProbe);
    return r;
  }

 protected:
  afx_msg LRESULT OnProbe(WPARAM, LPARAM) {
    if (probe) probe(*this);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ProbedSheet, CKeyPropSheet)
  ON_MESSAGE(kProbe, OnProbe)
END_MESSAGE_MAP()

std::string Text(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

int Pos(HWND page, int id) { return SliderGetValue(page, id); }

// What the user does on the page: a slider moved to a position (its value
// kept within its range), which tells the page.
void Slide(HWND page, int id, int pos) {
  SliderSetValue(page, id, pos);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, 0), (LPARAM)GetDlgItem(page, id));
}

class KeySheetTest : public TimeLineTest {
 protected:
  void SetUp() override {
    TimeLineTest::SetUp();
    // The page's sliders are the suite's, as the program registers them.
    SliderRegister();
    EngSetFrameRate(25);
    o_ = Add("Ball");
    k1_ = Key(o_, 1.0f, 0.0f);
    k2_ = Key(o_, 2.0f, 5.0f);
    (*k1_)->easeOut = 20;
    (*k1_)->easeIn = 50;
    (*k2_)->easeOut = 5;
    TlBuildRows(EngGetSceneRoot());
  }
  // Runs the sheet on the selection and a working copy of its first key.
  INT_PTR Run(std::function<void(ProbedSheet&)> probe) {
    working_ = EngDuplicateKey(TlGetSelection()->key);
    ProbedSheet sheet(CWnd::FromHandle(tltest::gFrame), TlGetSelection(), working_);
    sheet.probe = std::move(probe);
    return sheet.DoModal();
  }
  void TearDown() override {
    if (working_) EngDisposeKey(working_);
    TimeLineTest::TearDown();
  }
  SceneObject* o_ = nullptr;
  AnimKey k1_ = nullptr, k2_ = nullptr, working_ = nullptr;
};

TEST_F(KeySheetTest, OneKeyShowsItsObjectKindTimeAndValues) {
  TlSelectKey(o_, k1_, 0);
  std::string name, kind, time, out, in, classes;
  int outPos = -1, inPos = -1;
  UINT off = 9, on = 9;
  INT_PTR r = Run([&](ProbedSheet& s) {
    HWND page = s.Page()->GetSafeHwnd();
    name = Text(page, kTlKeyNameText);
    kind = Text(page, kTlKeyKindText);
    time = Text(page, kTlKeyTimeText);
    out = Text(page, kTlKeyEaseOutText);
    in = Text(page, kTlKeyEaseInText);
    outPos = Pos(page, kTlKeyEaseOutSlider);
    inPos = Pos(page, kTlKeyEaseInSlider);
    for (int id : {kTlKeyEaseOutSlider, kTlKeyEaseInSlider}) {
      char name[64] = "";
      GetClassNameA(GetDlgItem(page, id), name, sizeof name);
      classes += std::string(name) + ";";
    }
    off = IsDlgButtonChecked(page, kTlKeyOptionOff);
    on = IsDlgButtonChecked(page, kTlKeyOptionOn);
    s.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(name, "Ball");
  EXPECT_EQ(kind, "Sphere");
  EXPECT_EQ(time, "1.00 s");
  EXPECT_EQ(out, "20");
  EXPECT_EQ(in, "50");
  EXPECT_EQ(outPos, 20);
  EXPECT_EQ(inPos, 50);
  // The ease values are the suite's sliders.
  EXPECT_EQ(classes, std::string(SLIDER_CLASS) + ";" + SLIDER_CLASS + ";");
  EXPECT_EQ(off, (UINT)BST_CHECKED);
  EXPECT_EQ(on, (UINT)BST_UNCHECKED);
}

TEST_F(KeySheetTest, SeveralKeysShowTheSeveralTextAndTheFirstKeysValues) {
  TlSelectKey(o_, k1_, 0);
  TlSelectKey(o_, k2_, 0);
  std::string name, kind, time;
  int outPos = -1;
  Run([&](ProbedSheet& s) {
    HWND page = s.Page()->GetSafeHwnd();
    name = Text(page, kTlKeyNameText);
    kind = Text(page, kTlKeyKindText);
    time = Text(page, kTlKeyTimeText);
    outPos = Pos(page, kTlKeyEaseOutSlider);
    s.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(name, "Several keys");
  EXPECT_EQ(kind, "");
  EXPECT_EQ(time, "");
  EXPECT_EQ(outPos, 20);
}

TEST_F(KeySheetTest, TheMovedSliderKeepsItsPlaceAndTheOtherGivesWay) {
  TlSelectKey(o_, k1_, 0);
  struct Step {
    int id, pos;
    int wantOut, wantIn;
  } steps[] = {
      {kTlKeyEaseOutSlider, 70, 70, 30},  // 1119 at 50 gives way to 30
      {kTlKeyEaseInSlider, 60, 40, 60},   // 1121 gives way
      {kTlKeyEaseOutSlider, 10, 10, 60},  // room enough: nothing gives way
      {kTlKeyEaseInSlider, -5, 10, 0},    // below 0 is 0
      {kTlKeyEaseOutSlider, 150, 100, 0}, // above 100 is 100
  };
  std::vector<std::string> texts;
  std::vector<std::pair<int, int>> seen;
  INT_PTR r = Run([&](ProbedSheet& s) {
    HWND page = s.Page()->GetSafeHwnd();
    for (const Step& st : steps) {
      Slide(page, st.id, st.pos);
      seen.push_back({Pos(page, kTlKeyEaseOutSlider), Pos(page, kTlKeyEaseInSlider)});
      texts.push_back(Text(page, kTlKeyEaseOutText) + "/" + Text(page, kTlKeyEaseInText));
    }
    Slide(page, kTlKeyEaseOutSlider, 70);
    SendMessageA(s.GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(r, IDOK);
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(seen[i].first, steps[i].wantOut) << "step " << i;
    EXPECT_EQ(seen[i].second, steps[i].wantIn) << "step " << i;
    EXPECT_EQ(texts[i], std::to_string(steps[i].wantOut) + "/" + std::to_string(steps[i].wantIn));
  }
  EXPECT_EQ((*working_)->easeOut, 70);
  EXPECT_EQ((*working_)->easeIn, 0);
  // The real key is the caller's to change.
  EXPECT_EQ((*k1_)->easeOut, 20);
}

TEST_F(KeySheetTest, OkThroughTheTimeLineSetsAllKeysAndCancelLeavesThem) {
  TlSelectKey(o_, k1_, 0);
  TlSelectKey(o_, k2_, 0);
  // Cancel after changing everything on the page: the keys stay.
  static int step = 0;
  step = 0;
  TlKeyHooks hooks{};
  hooks.runKeySheet = [](TlKeyEntry* list, AnimKey working) -> int32_t {
    ProbedSheet sheet(CWnd::FromHandle(tltest::gFrame), list, working);
    sheet.probe = [](ProbedSheet& s) {
      HWND page = s.Page()->GetSafeHwnd();
      Slide(page, kTlKeyEaseOutSlider, 70);
      Slide(page, kTlKeyEaseInSlider, 30);
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(kTlKeyOptionOn, BN_CLICKED),
                   (LPARAM)GetDlgItem(page, kTlKeyOptionOn));
      SendMessageA(s.GetSafeHwnd(), WM_COMMAND, step == 0 ? IDCANCEL : IDOK, 0);
    };
    return (int32_t)sheet.DoModal();
  };
  TlSetKeyHooks(&hooks);
  ASSERT_EQ(TlOpenKeyProperties(TlGetSelection()), 0);
  EXPECT_EQ((*k1_)->easeOut, 20);
  EXPECT_EQ((*k1_)->easeIn, 50);
  EXPECT_EQ(EngKeySmooth(k1_), 0);
  EXPECT_EQ((*k2_)->easeOut, 5);
  step = 1;
  ASSERT_EQ(TlOpenKeyProperties(TlGetSelection()), 0);
  for (AnimKey k : {k1_, k2_}) {
    EXPECT_EQ((*k)->easeOut, 70);
    EXPECT_EQ((*k)->easeIn, 30);
    EXPECT_EQ(EngKeySmooth(k), 1);
  }
}

}  // namespace
