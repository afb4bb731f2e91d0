/*
 * Builds the state each paste test starts from and drives the workshop through window messages.
 * The filter hooks and the record behind Seen() are process-wide, so SetUp clears the record and
 * TearDown clears the hooks. A test installs the square filter, puts bytes on the clipboard, opens
 * the workshop on an extruded object, sends commands, then reads Seen().
 */
#include "tests/app/shell/shoppaste/pastefix.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/registry/registry.h"

namespace pastetest {

FilterSeen& Seen() {
  static FilterSeen seen;
  return seen;
}

void InstallSquareFilter() {
  gBrgFilterHooks = BrgFilterHooks{};
  gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return 1; };
  gBrgFilterHooks.import = [](BrgFilterRequest* r) {
    FilterSeen& s = Seen();
    ++s.imports;
    s.path = r->path ? r->path : "";
    std::ifstream in(s.path, std::ios::binary);
    s.existed = in.good();
    std::stringstream all;
    all << in.rdbuf();
    s.bytes = all.str();
    // The record is filled before this check, so a refused import still counts and keeps its
    // bytes.
    if (s.bytes.rfind("bad", 0) == 0) return 0;
    // Multiplies in 64 bits before dividing, so only the final quotient is truncated; 36 points
    // give half of kBrgDesignUnitsPerInch, plus 1.
    auto du = [](int pt) { return (LONG)((int64_t)pt * kBrgDesignUnitsPerInch / kBrgPointsPerInch) + 1; };
    std::vector<POINT> pts = {{du(0), du(0)}, {du(36), du(0)}, {du(36), du(36)}, {du(0), du(36)}};
    // The node kind takes the top two bits and the flags the low six, so kind 1 without flags is
    // 0x40.
    auto node = [](int kind, uint8_t extra = 0) { return (uint8_t)((kind << 6) | extra); };
    std::vector<uint8_t> types = {node(kBrgNodeMove, kBrgNodeEndpoint), node(kBrgNodeLine), node(kBrgNodeLine),
                                  node(kBrgNodeLine, kBrgNodeEndpoint)};
    BrgPathRecord rec = {4, pts.data(), types.data(), {0, 0, 0, 0}};
    r->deviceTable->call(r->deviceTable->device, 33, &rec, 0, 0);
    return 1;
  };
}

void PasteTest::SetUp() {
  CommandTest::SetUp();
  // A fatal assertion in the base SetUp returns only from that function, so it has to be checked
  // here.
  if (HasFatalFailure()) return;
  EngSetCurrentTime(0.0f);
  HKEY key = nullptr;
  RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key);
  if (key) RegCloseKey(key);
  Seen() = FilterSeen{};
  if (::OpenClipboard(nullptr)) {
    ::EmptyClipboard();
    ::CloseClipboard();
  }
}

void PasteTest::TearDown() {
  if (ShopFlyoutState.frame) Cancel();
  gBrgFilterHooks = BrgFilterHooks{};
  CommandTest::TearDown();
}

SceneObject* PasteTest::Extruded(const char* name, int nodes) {
  SceneObject* o = EngNewObject(kObjExtrude);
  Contour none = {}, section = {};
  for (int i = 0; i < nodes; ++i) {
    // Stops short of the full turn, so the first point is not repeated: 3 nodes stand at 0, 120
    // and 240 degrees on the unit circle.
    const float a = 6.2831853f * (float)i / (float)nodes;
    EngAddContourPoint(&section, std::cos(a), std::sin(a), kPointCorner);
  }
  EngNewObjectOutline(o, &none, &none, &none, &none, &section);
  // The name is stored as a length byte followed by its characters, without a terminator.
  o->name[0] = (unsigned char)std::strlen(name);
  std::memcpy(o->name + 1, name, o->name[0]);
  EngAddChild(EngGetSceneRoot(), o);
  EngSetKeyAtCurrentTime(o, 0xEFF0);
  return o;
}

void PasteTest::Open(SceneObject* o) {
  ASSERT_EQ(EditChangeObjectType(o, 0), 0);
  Pump();
  ASSERT_NE(ShopFlyoutState.frame, nullptr);
  ASSERT_NE(View(), nullptr);
  ::UpdateWindow(View()->GetSafeHwnd());
  Pump();
}

void PasteTest::Redraw() {
  HWND view = ShopCurrentView()->GetSafeHwnd();
  ::InvalidateRect(view, nullptr, FALSE);
  ::UpdateWindow(view);
}

CShopCntrItem* PasteTest::OpenWithItem(int nodes) {
  Open(Extruded("Item", nodes));
  // A failed assertion in Open does not end this function.
  if (!View()) return nullptr;
  Redraw();
  CShopCntrItem* item = View()->Selection();
  EXPECT_NE(item, nullptr);
  return item;
}

void PasteTest::Shop(UINT id) {
  ASSERT_NE(ShopFlyoutState.frame, nullptr);
  ::SendMessageA(ShopFlyoutState.frame->GetSafeHwnd(), WM_COMMAND, id, 0);
  Pump();
}

cmdtest::StateUI PasteTest::ShopUpdate(UINT id) {
  cmdtest::StateUI ui;
  ui.m_nID = id;
  ui.DoUpdate(ShopFlyoutState.frame, TRUE);
  return ui;
}

void PasteTest::PutOnClipboard(UINT format, const std::string& bytes) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  ::SetClipboardData(format, OleBlockOf(bytes.data(), bytes.size()));
  ::CloseClipboard();
}

// The appended null counts in the size, so "ab" puts three bytes on the clipboard; CF_TEXT ends at
// a null.
void PasteTest::PutText(const char* text) { PutOnClipboard(CF_TEXT, std::string(text) + '\0'); }

}  // namespace pastetest
