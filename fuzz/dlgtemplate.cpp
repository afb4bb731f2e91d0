// Fuzz target for the dialog template reader: any bytes are refused or read
// without looking past them, and a template that reads is made into a
// dialog (its controls, fonts and keyboard order) and destroyed again.
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/user/dialogpriv.h"
#include "platform/user/dlgtemplate.h"

static volatile size_t sink;

static INT_PTR FuzzDlgProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the size, so that a read past it is caught.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  DlgTemplate t;
  std::string why;
  if (!DlgTemplateParse(copy.get(), size, &t, &why)) {
    sink = why.size();
    return 0;
  }
  size_t n = t.title.size() + t.face.size();
  for (const DlgTemplateItem& item : t.items) n += item.className().size() + item.title.text.size() + item.creationData.size();
  sink = n;
  // Small templates only: a large one makes many windows and adds nothing.
  if (size <= 2048 && t.items.size() <= 64) {
    static bool reset = (UserResetState(), true);
    (void)reset;
    HWND dlg = DlgCreateFromBytes(nullptr, copy.get(), size, nullptr, FuzzDlgProc, 0);
    if (dlg) {
      for (HWND h = GetNextDlgTabItem(dlg, nullptr, FALSE), first = h; h;) {
        h = GetNextDlgTabItem(dlg, h, FALSE);
        if (h == first) break;
        GetNextDlgGroupItem(dlg, h, TRUE);
      }
      RECT r{0, 0, 4, 8};
      MapDialogRect(dlg, &r);
      DestroyWindow(dlg);
    }
    UserResetState();
  }
  return 0;
}
