// The UI library's start and stop, through a recording table of the control
// class registrations.
#include "suite/runtime/wlib.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/fareast.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"
#include "suite/runtime/waitcur.h"
#include "tests/suite/runtime/ui/scratchres.h"

namespace {

const char* const kNames[] = {"TabCtl", "MoreBtn", "UnitNumBox", "Slider", "ScrollSlider", "Circle", "Arcball"};
constexpr int kClasses = 7;

struct Call {
  bool registration;
  std::string name;
  HINSTANCE instance;  // the argument (registrations) or the instance asked for
  bool operator==(const Call& o) const {
    return registration == o.registration && name == o.name && instance == o.instance;
  }
};

// What the library's start had done when a hook ran.
struct Snapshot {
  bool handleMemory, font, errorTexts, buttonFaces, waitCursor, checkMarks, commonControls;
};

Snapshot Take() {
  WNDCLASSA cls;
  return Snapshot{HmIsInitialised() != FALSE,
                  UiGetDialogFont() != nullptr,
                  RtErrorStringsLoaded() != FALSE,
                  BtnUserCount() > 0,
                  RtWaitCursorIsInitialised() != FALSE,
                  MenuCheckBitmapsLoaded() != FALSE,
                  GetClassInfoA(nullptr, "SysTabControl32", &cls) != FALSE};
}

// The recording table: registrations behave like class registrations (a
// second registration of a name fails; an unregistration under another
// instance than the class's leaves it registered), and one may be told to
// fail.
struct Recorder {
  std::vector<Call> calls;
  std::map<std::string, HINSTANCE> registered;
  int failAt = -1;
  std::vector<Snapshot> atRegistration, atUnregistration, atNameTables;
};
Recorder* g_rec = nullptr;

// MoreBtn, UnitNumBox, Slider and Arcball register under the resource
// instance whatever they are passed.
HINSTANCE ActualInstance(int which, HINSTANCE passed) {
  return (which >= 1 && which <= 3) || which == 6 ? RtResourceInstance() : passed;
}

BOOL DoRegister(int which, HINSTANCE passed) {
  g_rec->calls.push_back({true, kNames[which], passed});
  g_rec->atRegistration.push_back(Take());
  if (g_rec->failAt == which) return FALSE;
  if (g_rec->registered.count(kNames[which])) return FALSE;  // already there
  g_rec->registered[kNames[which]] = ActualInstance(which, passed);
  return TRUE;
}

void DoUnregister(int which, HINSTANCE instance) {
  g_rec->calls.push_back({false, kNames[which], instance});
  g_rec->atUnregistration.push_back(Take());
  auto it = g_rec->registered.find(kNames[which]);
  if (it != g_rec->registered.end() && it->second == instance) g_rec->registered.erase(it);
}

template <int N>
BOOL Reg(HINSTANCE i) {
  return DoRegister(N, i);
}
template <int N>
void Unreg(HINSTANCE i) {
  DoUnregister(N, i);
}
BOOL ArcballReg() { return DoRegister(6, nullptr); }
void NameTables() { g_rec->atNameTables.push_back(Take()); }

const HINSTANCE kLibrary = reinterpret_cast<HINSTANCE>(0x7000);

class LibraryStart : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    ASSERT_FALSE(HmIsInitialised());
    g_rec = &rec_;
    WLibClassHooks hooks{Reg<0>, Unreg<0>, Reg<1>, Unreg<1>, Reg<2>,     Unreg<2>,   Reg<3>, Unreg<3>,
                         Reg<4>, Unreg<4>, Reg<5>, Unreg<5>, ArcballReg, Unreg<6>, NameTables};
    WLibSetClassHooks(&hooks);
    RtSetLibraryInstance(kLibrary);
    library_ = std::make_unique<ScratchResources>();
  }
  void TearDown() override {
    while (WLibIsInitialised()) WLibExit();
    WLibSetClassHooks(nullptr);
    FeSetHooks(nullptr);
    HmSetAllocHook(nullptr);
    library_.reset();
    RtSetLibraryInstance(nullptr);
    g_rec = nullptr;
    UserResetState();
  }
  HINSTANCE Resources() const { return library_->module(); }
  // The seven calls in order, each with the instance of its kind.
  std::vector<Call> Expected(bool registration, int count = kClasses) const {
    std::vector<Call> out;
    for (int i = 0; i < count; ++i) {
      HINSTANCE instance;
      if (registration)
        instance = i == 6 ? nullptr : kLibrary;  // Arcball's registration takes no argument
      else
        instance = ActualInstance(i, kLibrary) == kLibrary ? kLibrary : Resources();
      out.push_back({registration, kNames[i], instance});
    }
    return out;
  }

  Recorder rec_;
  std::unique_ptr<ScratchResources> library_;
};

TEST_F(LibraryStart, FirstStartRunsItsStepsInOrder) {
  ASSERT_TRUE(WLibInit());
  EXPECT_TRUE(WLibIsInitialised());
  EXPECT_EQ(rec_.calls, Expected(true));
  EXPECT_EQ(rec_.registered.size(), 7u);
  // At the registrations: handle memory, fonts, error texts and button faces
  // done; the wait cursor, check marks and common controls still to come.
  ASSERT_EQ(rec_.atRegistration.size(), 7u);
  for (const Snapshot& s : rec_.atRegistration) {
    EXPECT_TRUE(s.handleMemory && s.font && s.errorTexts && s.buttonFaces);
    EXPECT_FALSE(s.waitCursor || s.checkMarks || s.commonControls);
  }
  ASSERT_EQ(rec_.atNameTables.size(), 1u);
  EXPECT_TRUE(rec_.atNameTables[0].waitCursor);
  EXPECT_FALSE(rec_.atNameTables[0].checkMarks || rec_.atNameTables[0].commonControls);
  Snapshot after = Take();
  EXPECT_TRUE(after.checkMarks && after.commonControls);
  // The Far-East support got the real calls before its check.
  HDC dc = GetDC(nullptr);
  INT width = 0;
  EXPECT_TRUE(FeGetCharWidth(dc, 'W', 'W', &width));
  EXPECT_GT(width, 0);
  ReleaseDC(nullptr, dc);
  SIZE units{};
  EXPECT_TRUE(UiGetDialogCharSize(&units));
}

TEST_F(LibraryStart, SecondStartCountsAndTheLastStopUndoesAllInOrder) {
  ASSERT_TRUE(WLibInit());
  HmHandle block = HmAlloc(1, 0, 64);
  ASSERT_NE(block, 0u);
  HFONT font = UiGetDialogFont();
  rec_.calls.clear();
  ASSERT_TRUE(WLibInit());
  EXPECT_TRUE(rec_.calls.empty());  // nothing registered again
  WLibExit();
  // One stop of two: nothing is freed, the classes stay.
  EXPECT_TRUE(WLibIsInitialised());
  EXPECT_TRUE(rec_.calls.empty());
  EXPECT_EQ(rec_.registered.size(), 7u);
  EXPECT_EQ(UiGetDialogFont(), font);
  EXPECT_EQ(BtnUserCount(), 1);
  EXPECT_NE(HmLock(block, 0), nullptr);
  EXPECT_TRUE(MenuCheckBitmapsLoaded());

  WLibExit();
  EXPECT_FALSE(WLibIsInitialised());
  EXPECT_EQ(rec_.calls, Expected(false));
  EXPECT_TRUE(rec_.registered.empty()) << rec_.registered.begin()->first << " stayed registered";
  // At the unregistrations the check marks and the wait cursor are gone;
  // button faces, fonts and handle memory still there.
  for (const Snapshot& s : rec_.atUnregistration) {
    EXPECT_FALSE(s.checkMarks || s.waitCursor);
    EXPECT_TRUE(s.buttonFaces && s.font && s.handleMemory);
  }
  Snapshot after = Take();
  EXPECT_FALSE(after.buttonFaces || after.font || after.handleMemory || after.checkMarks);
  EXPECT_EQ(GetObjectType(font), 0u);
  EXPECT_EQ(HmLock(block, 0), nullptr);  // the last HmExit freed it
  // A stop too many changes nothing.
  WLibExit();
  EXPECT_FALSE(WLibIsInitialised());
}

TEST_F(LibraryStart, FullStopThenStartRegistersAllAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    rec_.calls.clear();
    ASSERT_TRUE(WLibInit());
    EXPECT_EQ(rec_.calls, Expected(true));
    WLibExit();
    EXPECT_TRUE(rec_.registered.empty());
  }
}

TEST_F(LibraryStart, UnregistersUnderTheInstancesOfRegistration) {
  // The application frees the resource library before its last stop; the
  // classes registered under it are still unregistered under it.
  ASSERT_TRUE(WLibInit());
  HINSTANCE resources = Resources();
  RtSetResourceInstance(nullptr);
  rec_.calls.clear();
  WLibExit();
  EXPECT_TRUE(rec_.registered.empty());
  ASSERT_EQ(rec_.calls.size(), 7u);
  EXPECT_EQ(rec_.calls[1].instance, resources);
  EXPECT_EQ(rec_.calls[6].instance, resources);
}

TEST_F(LibraryStart, FailedRegistrationUndoesTheStartAndTheNextSucceeds) {
  for (int failing = 0; failing < kClasses; ++failing) {
    SCOPED_TRACE(kNames[failing]);
    rec_.calls.clear();
    rec_.failAt = failing;
    EXPECT_FALSE(WLibInit());
    EXPECT_FALSE(WLibIsInitialised());
    // Registered up to the failing one, then those undone in order.
    std::vector<Call> expected = Expected(true, failing + 1);
    for (const Call& c : Expected(false, failing)) expected.push_back(c);
    EXPECT_EQ(rec_.calls, expected);
    EXPECT_TRUE(rec_.registered.empty());
    Snapshot after = Take();
    EXPECT_FALSE(after.handleMemory || after.font || after.buttonFaces || after.waitCursor || after.checkMarks);

    rec_.failAt = -1;
    rec_.calls.clear();
    ASSERT_TRUE(WLibInit());
    EXPECT_EQ(rec_.calls, Expected(true));
    WLibExit();
    EXPECT_FALSE(HmIsInitialised());
  }
}

TEST_F(LibraryStart, FailedButtonFacesUndoTheStart) {
  HmSetAllocHook([](size_t) -> BOOL { return FALSE; });
  EXPECT_FALSE(WLibInit());
  HmSetAllocHook(nullptr);
  EXPECT_TRUE(rec_.calls.empty());
  Snapshot after = Take();
  EXPECT_FALSE(after.handleMemory || after.font || after.buttonFaces);
  ASSERT_TRUE(WLibInit());
  EXPECT_EQ(rec_.calls, Expected(true));
}

TEST_F(LibraryStart, UnsetRegistrationsAnswerYes) {
  WLibSetClassHooks(nullptr);
  ASSERT_TRUE(WLibInit());
  EXPECT_TRUE(rec_.calls.empty());
  EXPECT_TRUE(rec_.atNameTables.empty());
  WLibExit();
  EXPECT_FALSE(WLibIsInitialised());
}

TEST_F(LibraryStart, MissingCheckMarksDoNotStopTheStart) {
  library_ = std::make_unique<ScratchResources>("");
  ASSERT_TRUE(WLibInit());
  EXPECT_FALSE(MenuCheckBitmapsLoaded());
  // The check marks that another holder takes later are not the start's to
  // release.
  library_ = std::make_unique<ScratchResources>();
  ASSERT_TRUE(MenuInitCheckBitmaps());
  WLibExit();
  EXPECT_TRUE(MenuCheckBitmapsLoaded());
  MenuFreeCheckBitmaps();
  EXPECT_FALSE(MenuCheckBitmapsLoaded());
}

}  // namespace
