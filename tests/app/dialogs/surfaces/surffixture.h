// The surface library tests: a scene with undo (the object properties
// fixture: resource library, main window, a probe inside modal loops), a
// configuration folder of the test's own holding the library folder, a
// host window with a source combo and a surface list, and texts the test
// may replace.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/dialogs/srfeditor.h"
#include "app/dialogs/srflib.h"
#include "app/dialogs/srflibhooks.h"
#include "engine/surface.h"
#include "mac/files.h"
#include "scene/surfsection.h"
#include "suite/runtime/config.h"
#include "tests/app/dialogs/objprops/objpropsfixture.h"

namespace surftest {

// The map is one static shared by the whole test program, so SetUp and TearDown both clear it to
// keep one test's texts out of the next.
inline std::map<UINT, std::string>& Texts() {
  static std::map<UINT, std::string> texts;
  return texts;
}
// Answers 0 and leaves the buffer alone when the test gave no text for the id. Otherwise it writes
// at most size - 1 characters plus the ending zero and answers 1.
inline int32_t ReplacedText(UINT id, char* out, int size) {
  auto it = Texts().find(id);
  if (it == Texts().end()) return 0;
  std::snprintf(out, (size_t)size, "%s", it->second.c_str());
  return 1;
}

inline std::string P(ConstStr255Param p) { return std::string((const char*)p + 1, p[0]); }
// The length byte goes first and also sets how much is copied: "abc" becomes 3, a, b, c with no
// ending zero. The name may have at most 255 characters.
inline void ToP(const char* s, StringPtr out) {
  out[0] = (unsigned char)std::strlen(s);
  std::memcpy(out + 1, s, out[0]);
}
inline std::string NameOf(Surface s) { return P((*s)->name); }
inline std::vector<std::string> Names(Surface chain) {
  std::vector<std::string> out;
  for (Surface s = chain; s; s = (*s)->next) out.push_back(NameOf(s));
  return out;
}

class SurfTest : public objpropstest::ObjPropsTest {
 protected:
  void SetUp() override {
    ObjPropsTest::SetUp();
    config_ = dir_.file("config");
    // Set before the configuration calls below, so that they run with the test's own folder in the
    // environment.
    setenv("KINRA3D_CONFIG", config_.c_str(), 1);
    CfgResetForTests();
    CfgEnsureDefaults();
    Texts().clear();
    gSrfDlgHooks = SrfDlgHooks{};
    // Must follow the reset of the hook structure above, which would wipe it.
    gSrfDlgHooks.text = ReplacedText;
    gSrfLibHooks = SrfLibHooks{};
    gSrfEditorHooks = SrfEditorHooks{};
    SrfDlgForgetList();
    scene_ = EngGetSurfaceList();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SurfHost";
    RegisterClassA(&wc);
    host_ = CreateWindowExA(0, "SurfHost", "Host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr, nullptr,
                            nullptr);
    combo_ = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, host_,
                             (HMENU)1019, nullptr, nullptr);
    list_ = MakeList(0);
  }
  void TearDown() override {
    HeadlessClearInput();
    SrfDlgForgetList();
    gSrfDlgHooks = SrfDlgHooks{};
    gSrfLibHooks = SrfLibHooks{};
    gSrfEditorHooks = SrfEditorHooks{};
    Texts().clear();
    // Takes the child windows combo_ and list_ with it.
    DestroyWindow(host_);
    unsetenv("KINRA3D_CONFIG");
    CfgResetForTests();
    ObjPropsTest::TearDown();
  }
  // The style is added to the fixed bits, so a test can ask for another kind of list. Each list
  // gets id 1077 under the same host, so tell them apart by handle.
  HWND MakeList(DWORD style) {
    return CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS | LBS_NOTIFY | style, 0, 0, 100,
                           100, host_, (HMENU)1077, nullptr, nullptr);
  }
  static Surface NewSurface(const char* name, int16_t type = 0) {
    Surface s = EngNewSurface();
    // A surface of type 3 is initialised as type 0 and only then marked 3 in its type field.
    EngInitSurface(s, type == 3 ? 0 : type);
    (*s)->type = type;
    Str255 n;
    ToP(name, n);
    EngSetSurfaceName(s, n);
    return s;
  }
  // A chain of colour surfaces of the names, in order.
  static Surface Chain(std::vector<const char*> names) {
    // Passed by address so that the first append can set the head; no names give a null chain. The
    // caller disposes of the chain.
    Surface head = nullptr;
    for (const char* n : names) EngAppendSurface(&head, NewSurface(n));
    return head;
  }
  static void AddToScene(std::vector<const char*> names) {
    for (const char* n : names) EngAddSurface(NewSurface(n));
  }
  std::string LibPath(const std::string& name) { return LibFolder() + name + ".SRF"; }
  bool WriteLibrary(const std::string& name, std::vector<const char*> names) {
    Surface chain = Chain(names);
    FileSpec spec{};
    TbFileSpecSetPath(&spec, LibPath(name).c_str());
    // The result is kept first because the chain is disposed of whether or not the write
    // succeeded.
    const bool ok = SrfLibWriteFile(chain, &spec) != 0;
    SrfDisposeList(chain);
    return ok;
  }
  std::vector<std::string> ReadLibrary(const std::string& name) {
    Surface chain = LibReadSurfaceFileNamed(name);
    // The names are copied out before the chain goes.
    std::vector<std::string> out = Names(chain);
    SrfDisposeList(chain);
    return out;
  }
  std::vector<std::string> ListItems(HWND list = nullptr) {
    if (!list) list = list_;
    std::vector<std::string> out;
    for (int i = 0; i < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      // LB_GETTEXT is given no buffer size, so an item may have at most 63 characters.
      char e[64] = "";
      SendMessageA(list, LB_GETTEXT, i, (LPARAM)e);
      out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> ComboItems() {
    std::vector<std::string> out;
    for (int i = 0; i < (int)SendMessageA(combo_, CB_GETCOUNT, 0, 0); ++i) {
      char e[256] = "";
      SendMessageA(combo_, CB_GETLBTEXT, i, (LPARAM)e);
      out.push_back(e);
    }
    return out;
  }
  void Select(const char* name, HWND list = nullptr) {
    if (!list) list = list_;
    // The search starts at the top and ignores case. A missing name gives LB_ERR, -1, which clears
    // the selection. LB_SETCURSEL sends the host no LBN_SELCHANGE.
    SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name), 0);
  }

  testsupport::ScratchDir dir_;
  std::string config_;
  Surface scene_ = nullptr;
  HWND host_ = nullptr, combo_ = nullptr, list_ = nullptr;
};

}  // namespace surftest
