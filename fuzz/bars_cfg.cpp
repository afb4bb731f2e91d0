// Fuzz target for the toolbar file reader: any bytes are read as bars.cfg
// of a frame with docking on all sides.  The first byte chooses whether a
// valid header is put before the rest (so the body is reached at once) or
// the rest is the whole file.  The read makes bars or refuses the file; the
// bars it leaves belong to the frame's list, each with its window and its
// items, and they write out and read back to the same bars.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzinput.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/memfile.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "suite/ui/barscfg.h"
#include "suite/ui/frames.h"
#include "suite/ui/settings.h"
#include "suite/ui/toolbar.h"

namespace {

const ToolRecord kTools[] = {
    {0, 0, ToolCreateSeparator, 0, 0},
    {101, 201, ToolCreateButton, 1000, 0},
    {102, 0, ToolCreateCheckButton, 1000, 1},
    {103, 0, ToolCreateRadioButton, 1000, 2},
    {104, 0, ToolCreateCurrentFlyoutButton, 1000, 3},
    {105, 0, ToolCreateNamedButton, 0, 0},
    {106, 0, ToolCreateMenuButton, 0, 1},
    {201, 101, ToolCreateButton, 1000, 1},
};
const FlyoutRecord kFlyouts[] = {{104, 5, 101}};

const std::string& Folder() {
  static std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinra-barscfg-XXXXXX";
    if (!mkdtemp(p.data())) std::abort();
    return p;
  }();
  static const int removal = std::atexit([] {
    unlink((folder + "/bars.cfg").c_str());
    rmdir(folder.c_str());
  });
  (void)removal;
  return folder;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

std::string Header() {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << CString("Kinra") << CString("3D") << CString(BARSCFG_TITLE) << BARSCFG_MAGIC << BARSCFG_VERSION_NUMBER;
    ar.Close();
  }
  std::string bytes(size_t(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), UINT(bytes.size()));
  return bytes;
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string folder = Folder() + "/";
  WLibSettings s{};
  s.appFolder = folder.c_str();
  s.identity1 = "Kinra";
  s.identity2 = "3D";
  WLibSetSettings(&s);
  static const UINT ids[] = {101, 0, 104, 102};
  ToolbarDefineBar("Standard", 1, ids, 4, TRUE, TRUE, TB_SIDE_TOP, nullptr, TB_NO_WRAP);
  // The definitions live for the run; they go before the leak check.
  std::atexit([] { ToolbarExit(); });
}

// Every bar of the list has its window and items; the list holds no bar
// twice.
void CheckBars(CFrameWnd* frame) {
  ToolbarBarList* list = ToolbarGetBarList(frame);
  if (!list) std::abort();
  for (size_t i = 0; i < list->bars.size(); ++i) {
    WHalvoToolBar* bar = list->bars[i];
    if (!bar || !bar->m_hWnd || !IsWindow(bar->m_hWnd)) std::abort();
    for (size_t j = i + 1; j < list->bars.size(); ++j)
      if (list->bars[j] == bar) std::abort();
    for (WBareToolItem* item : bar->m_items)
      if (!item || item->m_pBar != bar) std::abort();
  }
}

// One read of the file into a new frame; the list's bars summarised.
std::string ReadOnce(std::string* written) {
  UserResetState();
  HeadlessClearMessageBoxes();
  ToolbarInit(kTools, int(sizeof kTools / sizeof kTools[0]), 0, 0, 0, 0, "fuzz", kFlyouts, 1, nullptr, TRUE);
  auto* frame = new WHalvoSDIFrameWnd;
  RECT r{0, 0, 640, 480};
  if (!frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, r)) std::abort();
  frame->EnableDocking(CBRS_ALIGN_ANY);
  BarsCfgRead(frame, nullptr);
  CheckBars(frame);
  std::string summary;
  for (WHalvoToolBar* bar : ToolbarGetBarList(frame)->bars) {
    summary += std::to_string(bar->m_nBarId) + ":" + std::string(ToolbarWindowText(bar->m_hWnd)) + ":";
    for (WBareToolItem* item : bar->m_items) summary += std::to_string(item->m_nHorzId) + ",";
    summary += ";";
  }
  if (written) {
    BarsCfgWrite(frame);
    *written = FuzzReadFile(Folder() + "/bars.cfg");
  }
  ToolbarDestroyBars(frame);
  frame->DestroyWindow();
  delete frame;
  // Definitions stay for the next input; the image set goes.
  UserResetState();
  return summary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 16)) return 0;
  Setup();
  std::string bytes;
  if (data[0] & 1) bytes = Header();
  bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string path = Folder() + "/bars.cfg";
  WriteFile(path, bytes);
  // What was read writes out, and reading that gives the same bars.
  std::string written;
  std::string first = ReadOnce(&written);
  WriteFile(path, written);
  std::string second = ReadOnce(nullptr);
  if (first != second) std::abort();
  return 0;
}
