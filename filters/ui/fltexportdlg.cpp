// The export file dialog: the save-file dialog with the manager's template
// (format options, page field, three check boxes, format information and
// its own OK, Cancel and Help) and the hook that keeps them in step with
// the chosen file type and applies them on OK; and the small
// format-information dialog.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filters/ui/fltdlg.h"
#include "filters/ui/fltdlgids.h"
#include "platform/comdlg/commdlg.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

namespace {

// What the hook reads while the dialog runs (one export dialog at a time).
struct ExportRun {
  OPENFILENAMEA* ofn = nullptr;
  FltFileDialogParams* params = nullptr;
  HWND page = nullptr;
};
// Filled at WM_INITDIALOG and emptied by Cleanup; the hook tests params because messages can
// arrive outside that span.
ExportRun gRun;

// The template page is a child of the file dialog, so the standard buttons and the OK command
// belong to its parent.
HWND MainDialog(HWND page) { return GetParent(page); }

// Fills the format-option list from the chosen type's options: those whose
// flag byte shares a bit with the option mask, the first selected; one
// entry alone is shown disabled.
void FillOptions(HWND page, const FltFileDialogParams* p) {
  HWND list = GetDlgItem(page, kIdExpOptions);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  int added = 0;
  if (const uint8_t* o = FltOptionText(p->options, p->typeIndex)) {
    int count = *o++;
    for (int i = 0; i < count; ++i) {
      const uint8_t flag = *o;
      const char* text = (const char*)o + 1;
      // The length is measured from the flag byte, so one step passes flag, text and terminator;
      // this relies on the flag not being zero.
      o += std::strlen((const char*)o) + 1;
      // Options skipped here get no list entry, so list positions count the accepted ones and can
      // differ from positions in the block.
      if (!(flag & (uint8_t)p->optionMask)) continue;
      SendMessageA(list, CB_ADDSTRING, 0, LPARAM(text));
      ++added;
    }
  }
  SendMessageA(list, CB_SETCURSEL, 0, 0);
  EnableWindow(list, added != 1);
  EnableWindow(GetDlgItem(page, kIdExpOptionsLabel), added != 1);
}

// Asks on a copy, because the query overwrites formatId and status, which must not change in the
// real request. The copy's errorText and state start as null, so the query cannot touch the
// caller's, and the free releases just a text the query made.
bool TypeHasPages(const FltFileDialogParams* p, int32_t filterIndex) {
  if (!p->request) return false;
  FltRequest probe = *p->request;
  probe.status = 0;
  probe.error = 0;
  probe.errorText = nullptr;
  probe.state = nullptr;
  int32_t yes = FltQueryPagesForDescription(p->pairs, filterIndex, &probe);
  std::free(probe.errorText);
  return yes != 0;
}

// Runs once at the start and again on each change of type. typeIndex must be set before
// FillOptions, which looks up the options with it; filter index 3 becomes type 2.
void TypeChanged(HWND page) {
  FltFileDialogParams* p = gRun.params;
  HWND main = MainDialog(page);
  p->typeIndex = (int32_t)gRun.ofn->nFilterIndex - 1;
  if (p->typeIndex < 0) p->typeIndex = 0;
  FillOptions(page, p);
  // The name field takes the type's extension.
  char* ext = FltTypeExtension(p->pairs, p->typeIndex);
  CommDlgTakeTypeExtension(main, ext);
  std::free(ext);
  EnableWindow(GetDlgItem(page, kIdExpPage), TypeHasPages(p, (int32_t)gRun.ofn->nFilterIndex));
}

// Copies a control's text into a block of `block` bytes (at most block - 1
// characters and the terminator), allocating it when there is none.
void CopyInto(char** target, size_t block, const char* text) {
  // An existing block is reused without knowing its size, so each caller must pass the same block
  // size for a given field.
  if (!*target) *target = (char*)std::calloc(block, 1);
  if (!*target) return;
  std::snprintf(*target, block, "%s", text);
}

// Runs on CDN_FILEOK, while the controls still exist; FltExportDialogRun picks up the results
// after the dialog has returned.
void Confirm(HWND page) {
  FltFileDialogParams* p = gRun.params;
  FltRequest* r = p->request;
  const bool noDialog = IsDlgButtonChecked(page, kIdExpNoOptions) == BST_CHECKED;
  if (noDialog && r) r->flags |= FLT_REQ_NO_DIALOG;
  FltWriteSettingInt(kTxtExportSection, kTxtKeyNoOptions, noDialog ? 1 : 0);
  // On entry the flags say which check boxes the page shows, on return which are ticked. The old
  // value is kept to ask just for the boxes shown; with both shown and the second ticked,
  // kFltDlgValue alone remains.
  const uint32_t before = p->flags;
  p->flags = 0;
  if ((before & kFltDlgCheck1000) && IsDlgButtonChecked(page, kIdExpCheck1000) == BST_CHECKED)
    p->flags |= kFltDlgCheck1000;
  if (before & kFltDlgValue) {
    const bool on = IsDlgButtonChecked(page, kIdExpCheck100) == BST_CHECKED;
    if (on) p->flags |= kFltDlgValue;
    FltWriteSettingInt(kTxtExportSection, kTxtKeyCheck100, on ? 1 : 0);
  }
  HWND list = GetDlgItem(page, kIdExpOptions);
  int at = (int)SendMessageA(list, CB_GETCURSEL, 0, 0);
  // No selection (-1) and the first entry both give 0.
  p->chosenOption = at > 0 ? (uint32_t)at : 0;
  if (r && at >= 0 && SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(at), 0) >= 0) {
    char text[1024] = "";
    // A text that does not fit the buffer is not fetched, since CB_GETLBTEXT takes no size; the
    // option text is then stored empty.
    if (SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(at), 0) < (LRESULT)sizeof text)
      SendMessageA(list, CB_GETLBTEXT, WPARAM(at), LPARAM(text));
    // The option text's block is 260 bytes: 259 characters and the zero.
    CopyInto(&r->optionText, 260, text);
  }
  p->typeIndex = (int32_t)gRun.ofn->nFilterIndex - 1;
  // The page text is taken just for a type with pages, and an empty field leaves the request's
  // earlier text in place.
  if (r && TypeHasPages(p, (int32_t)gRun.ofn->nFilterIndex)) {
    char text[262] = "";
    GetDlgItemTextA(page, kIdExpPage, text, sizeof text);
    if (text[0]) CopyInto(&r->pageText, 261, text);
  }
}

void CheckFromSettings(HWND page, int id, int key) {
  CheckDlgButton(page, id, FltReadSettingInt(kTxtExportSection, key, 0) ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

// The page's buttons stand in for the hidden standard ones and forward IDOK and IDCANCEL to the
// main dialog, so its own checks of the name still run and lead to CDN_FILEOK.
UINT_PTR CALLBACK FltExportDialogHook(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      OPENFILENAMEA* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
      gRun.ofn = ofn;
      // The parameters travel through lCustData, which SetupExportDialog fills; they must be in
      // gRun before TypeChanged runs below.
      gRun.params = reinterpret_cast<FltFileDialogParams*>(ofn->lCustData);
      gRun.page = page;
      FltFileDialogParams* p = gRun.params;
      HWND main = MainDialog(page);
      // The standard buttons are hidden, not destroyed, as the main dialog still handles their
      // commands.
      for (int id : {IDOK, IDCANCEL, (int)pshHelp})
        if (HWND c = GetDlgItem(main, id)) ShowWindow(c, SW_HIDE);
      if (p->flags & kFltDlgOkText) {
        char text[26] = "";
        RtLoadResourceText(kTxtExportButton, text, sizeof text);
        SetDlgItemTextA(page, kIdExpOk, text);
      }
      if (!(p->flags & kFltDlgCheck1000)) ShowWindow(GetDlgItem(page, kIdExpCheck1000), SW_HIDE);
      if (p->flags & kFltDlgValue)
        CheckFromSettings(page, kIdExpCheck100, kTxtKeyCheck100);
      else
        ShowWindow(GetDlgItem(page, kIdExpCheck100), SW_HIDE);
      TypeChanged(page);
      CheckFromSettings(page, kIdExpNoOptions, kTxtKeyNoOptions);
      return TRUE;
    }
    case WM_NOTIFY: {
      if (!gRun.params) return 0;
      const OFNOTIFYA* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
      if (n->hdr.code == CDN_TYPECHANGE) TypeChanged(page);
      if (n->hdr.code == CDN_FILEOK) {
        Confirm(page);
        // A zero result lets the file dialog accept the name and close; a non-zero one would keep
        // it open.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return 0;
      }
      return 0;
    }
    case WM_COMMAND:
      if (!gRun.params) return 0;
      switch (LOWORD(wParam)) {
        // Posted, not sent, so this handler has returned before the main dialog acts on the
        // command and closes the page.
        case kIdExpOk: PostMessageA(MainDialog(page), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); return TRUE;
        case kIdExpCancel: PostMessageA(MainDialog(page), WM_COMMAND, IDCANCEL, 0); return TRUE;
        // The export page's topic: the file dialog's own Help is hidden, and
        // its help notice would come back here with nothing to show.
        case kIdExpHelp: FltHelpTopic(page, kHelpExport); return TRUE;
        case kIdInfo: {
          const char* d = FltTypeDescription(gRun.params->pairs, (int32_t)gRun.ofn->nFilterIndex - 1);
          FltFormatInfoDialog(page, FltFormatOfDescription(d));
          return TRUE;
        }
      }
      return 0;
    case WM_HELP:
    case WM_CONTEXTMENU:
      FltDialogHelp(page, message, wParam, lParam, kHelpExport);
      return TRUE;
  }
  return 0;
}

namespace {

INT_PTR CALLBACK InfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    FltFilterRecord rec = {};
    // Format 0, given when the chosen type has no known format, leaves the template's own texts
    // standing.
    if (lParam && FltGetFormatInfo((int32_t)lParam, &rec)) {
      // The last two numbers are not in ascending order (60043, then 60042), so the control cannot
      // be computed from i.
      static const int kFields[4] = {kIdInfoText0, kIdInfoText1, kIdInfoText2, kIdInfoText3};
      for (int i = 0; i < 4; ++i)
        if (rec.text[i]) SetDlgItemTextA(dialog, kFields[i], rec.text[i]);
    }
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void FltFormatInfoDialog(HWND owner, int32_t formatId) {
  DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kDlgFormatInfo), owner, InfoProc, (LPARAM)formatId);
}

namespace {

// Owns the strings that ofn points to; they must live until the chosen path has been copied, and
// Cleanup frees them.
struct SaveSetup {
  OPENFILENAMEA ofn = {};
  char* name = nullptr;    // 260 bytes
  char* folder = nullptr;  // the starting folder
  char* defExt = nullptr;
};

// Reads working record 0, so FltGetDialogInfo must have filled it before.
void SetupExportDialog(SaveSetup* s, FltFileDialogParams* p, HWND owner) {
  FltDialogInfo* work = FltDialogRecord(0);
  OPENFILENAMEA& ofn = s->ofn;
  std::memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = RtResourceInstance();
  ofn.lpstrFilter = work->pairs;
  ofn.lpfnHook = FltExportDialogHook;
  ofn.lpTemplateName = MAKEINTRESOURCEA(kDlgExport);
  // The format chosen last time, or the remembered one.
  int32_t format = p->formatId;
  const int32_t first = work->pairCount > 0 ? work->ids[0] : 0;
  // A format given by the caller wins, then the stored one, then the first in the list.
  if (!format) format = FltReadSettingInt(kTxtExportSection, kTxtKeyExportFormat, first);
  ofn.nFilterIndex = 1;
  bool listed = false;
  for (int32_t i = 0; i < work->pairCount; ++i)
    if (work->ids[i] == format) {
      // Filter indexes count from 1: a format at ids[2] gives 3, and typeIndex below goes back to
      // 2.
      ofn.nFilterIndex = (DWORD)(i + 1);
      listed = true;
      break;
    }
  p->typeIndex = (int32_t)ofn.nFilterIndex - 1;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
              OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_EXPLORER | OFN_LONGNAMES;
  s->name = (char*)std::calloc(260, 1);
  p->path[sizeof p->path - 1] = 0;
  FltPathFileName(p->path, s->name, 260);
  ofn.lpstrFile = s->name;
  ofn.nMaxFile = 260;
  s->folder = FltPathFolder(p->path);
  if (!s->folder) {
    if (FltSettingsPath()) {
      char last[260] = "";
      FltReadSettingText(kTxtExportSection, kTxtKeyExportPath, "\\", last, sizeof last);
      // The default, a backslash, names no folder here (the current one).
      if (std::strcmp(last, "\\") != 0) s->folder = FltPathFolder(last);
    } else if (work->folder) {
      s->folder = strdup(work->folder);
    }
  }
  ofn.lpstrInitialDir = s->folder;
  // A name keeps its extension when the format is listed and the name has a dot; otherwise it gets
  // that of the selected type. An empty name stays empty, not a bare extension.
  if (!listed || !std::strchr(s->name, '.')) {
    char* ext = FltTypeExtension(work->pairs, p->typeIndex);
    if (s->name[0]) FltReplaceExtension(s->name, 260, ext);
    std::free(ext);
  }
  // The extension added to a typed name: the chosen type's (the hook
  // replaces it when the type changes).
  char* ext = FltTypeExtension(work->pairs, p->typeIndex);
  // The file dialog wants the extension without its dot: ".bmp" is passed as "bmp". Null makes it
  // add none.
  s->defExt = ext && ext[0] == '.' ? strdup(ext + 1) : nullptr;
  std::free(ext);
  ofn.lpstrDefExt = s->defExt;
  ofn.lCustData = (LPARAM)p;
  ofn.lpstrTitle = p->title;
}

void Cleanup(SaveSetup* s) {
  std::free(s->name);
  std::free(s->folder);
  std::free(s->defExt);
  s->name = s->folder = s->defExt = nullptr;
  gRun = ExportRun{};
}

}  // namespace

// Returns 2 when a name was accepted and 0 otherwise, with the reason in r->error. Both r and p
// must be given.
int32_t FltExportDialogRun(FltRequest* r, HWND owner, FltFileDialogParams* p) {
  if (!r->host) r->host = FltGetHostTable();
  if (!r->settingsFile) r->settingsFile = FltSettingsPath();
  p->title[sizeof p->title - 1] = 0;
  if (!p->title[0]) RtLoadResourceText(kTxtExportTitle, p->title, sizeof p->title);
  if (!FltGetDialogInfo(nullptr, nullptr, p->dialogFlags, (r->flags & FLT_REQ_EXACT_KINDS) ? 1 : 0)) {
    r->error = FLT_ERR_MEMORY;
    return 0;
  }
  FltDialogInfo* work = FltDialogRecord(0);
  p->typeIndex = work->index > 0 ? (int32_t)work->index - 1 : 0;
  p->options = work->options;
  p->pairs = work->pairs;
  SaveSetup s;
  SetupExportDialog(&s, p, owner);
  // Must be set before the dialog opens, since the hook reads the request from the parameters.
  p->request = r;
  if (!s.name) {
    Cleanup(&s);
    r->error = FLT_ERR_MEMORY;
    return 0;
  }
  int32_t result = 0;
  if (GetSaveFileNameA(&s.ofn)) {
    const char* path = s.name;
    p->nameOffset = s.ofn.nFileOffset;
    const int32_t index = (int32_t)s.ofn.nFilterIndex - 1;
    // An index outside the list gives format 0.
    p->chosenFormat = index >= 0 && index < work->pairCount ? work->ids[index] : 0;
    std::string chosen = path;
    // The dot is looked for in the name part, so "C:\my.dir\photo" still counts as having no
    // extension.
    const char* name = path + s.ofn.nFileOffset;
    if (!std::strchr(name, '.')) {
      char* ext = FltTypeExtension(work->pairs, index);
      chosen += ext ? ext : "";
      std::free(ext);
    }
    char* block = (char*)std::malloc(chosen.size() + 1);
    if (block) std::memcpy(block, chosen.c_str(), chosen.size() + 1);
    r->fileName = block;  // the caller frees it
    FltWriteSettingText(kTxtExportSection, kTxtKeyExportPath, chosen.c_str());
    FltWriteSettingInt(kTxtExportSection, kTxtKeyExportFormat, p->chosenFormat);
    // The working record keeps the filter index and the folder until the
    // manager shuts down.
    work->index = s.ofn.nFilterIndex;
    std::free(work->folder);
    // The offset is that of the name, so one less drops the separator: "C:\out\a.bmp" has offset 7
    // and keeps 6 characters, "C:\out".
    size_t cut = s.ofn.nFileOffset > 0 ? (size_t)s.ofn.nFileOffset - 1 : 0;
    work->folder = strndup(chosen.c_str(), cut);
    r->formatId = p->chosenFormat;
    // Confirm has already stored the chosen option while the dialog was closing.
    r->exportOption = p->chosenOption;
    result = 2;
  } else {
    r->error = FLT_ERR_CANCELLED;
  }
  // Comes last because path points into the name block freed here.
  Cleanup(&s);
  return result;
}
