// The program's choosers over the common dialogs: the file choosers of the
// scene layer run the open and save file dialogs, the colour chooser of the
// class library runs the colour dialog.
#include <cstring>
#include <string>

#include "app/dialogs/objprops.h"
#include "app/shell/startup.h"
#include "mac/choosers.h"
#include "mac/resources.h"
#include "platform/comdlg/commdlg.h"
#include "platform/mfc/colordlg.h"
#include "printman/ui/jobinfo.h"
#include "printman/ui/layoutedit.h"
#include "printman/ui/printui.h"
#include "printman/ui/psproblem.h"
#include "printman/ui/seppage.h"
#include "printman/ui/pvctrl.h"

namespace {

// "Text|*.txt|Docs|*.doc||" (blanks around the parts allowed) as the
// dialogs take it: "Text\0*.txt\0Docs\0*.doc\0\0".
std::string DialogFilter(const char* filter) {
  std::string out;
  std::string part;
  auto flush = [&]() {
    size_t a = part.find_first_not_of(' ');
    size_t b = part.find_last_not_of(' ');
    if (a != std::string::npos) out.append(part, a, b - a + 1).push_back('\0');
    part.clear();
  };
  for (const char* p = filter ? filter : ""; *p; ++p) {
    if (*p == '|')
      flush();
    else
      part += *p;
  }
  flush();
  // An odd count would leave a text without patterns.
  size_t parts = 0;
  for (char c : out) parts += c == '\0';
  if (parts % 2) out.append("*", 1).push_back('\0');
  out.push_back('\0');
  return out;
}

BOOL RunFileDialog(TbFileDialogRequest* request, bool save) {
  if (!request || !request->path || request->pathSize <= 0) return FALSE;
  std::string filter = DialogFilter(request->filter);
  std::strncpy(request->path, request->initialName ? request->initialName : "", size_t(request->pathSize) - 1);
  request->path[request->pathSize - 1] = 0;
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = request->owner;
  ofn.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = request->path;
  ofn.nMaxFile = DWORD(request->pathSize);
  ofn.lpstrDefExt = request->defaultExtension && *request->defaultExtension ? request->defaultExtension : nullptr;
  // The choosers ask for a hook of their own; there is none to give.
  ofn.Flags = (request->flags & ~DWORD(OFN_ENABLEHOOK)) | OFN_EXPLORER;
  BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (!chosen) request->path[0] = 0;
  return chosen;
}

BOOL OpenFile(TbFileDialogRequest* request) { return RunFileDialog(request, false); }
BOOL SaveFile(TbFileDialogRequest* request) { return RunFileDialog(request, true); }

COLORREF gCustomColors[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
};

// The custom colours last through the run of the program.
INT_PTR RunColorDialog(COLORREF preset, COLORREF* chosen) {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = preset;
  cc.lpCustColors = gCustomColors;
  cc.Flags = CC_RGBINIT;
  if (!ChooseColorA(&cc)) return 2;
  *chosen = cc.rgbResult;
  return 1;
}

}  // namespace

void AppInstallDialogHooks() {
  CommDlgSetTemplateModule(TbGetResourceModule());
  TbChooserHooks hooks = {OpenFile, SaveFile};
  TbSetChooserHooks(&hooks);
  CColorDialog::SetRunner(RunColorDialog);
  // The application's own dialogs the lower layers call (the text dialog).
  DialogsInstallHooks();
  // The PostScript engine's print-problem box.
  PsProblemDialogConnect();
  // The job information dialog and its report after printing.
  JobInfoConnect();
  // The layout page's custom imposition and N-up layout editors.
  LayoutEditorsConnect();
  // The separations page of the print options sheet.
  SepConnect();
  // The print styles' custom imposition, default grid and the sheet's
  // pages stored before a style is saved.
  PrnConnectStyles();
  // The print options sheet's preview control.
  PvcConnect();
}
