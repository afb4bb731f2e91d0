// The error code of the common dialogs, their templates and the stand-in
// toolbar of the file dialog.
#include <cstring>
#include <vector>

#include "platform/comdlg/cdpriv.h"
#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
#include "platform/user/uidraw.h"

namespace {

// Keeps the last error code and the template module for the dialogs, and finds their templates.
// Both values are plain globals shared by all callers, so a later SetError replaces the earlier
// code.
DWORD gError = 0;
HMODULE gTemplateModule = nullptr;

}  // namespace

DWORD CommDlgExtendedError() { return gError; }

void CommDlgSetTemplateModule(HMODULE module) { gTemplateModule = module; }
HMODULE CommDlgTemplateModule() { return gTemplateModule; }

namespace comdlg {

void SetError(DWORD code) { gError = code; }

// Cuts the text to fit but returns the full length with its terminator, so a result above `size`
// means it was cut: "abcdef" into 4 bytes stores "abc" and returns 7.
int CopyOut(const std::string& text, char* buffer, size_t size) {
  if (buffer && size > 0) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return int(text.size() + 1);
}

// A caller's handle wins over a name and is itself the template; otherwise the resource is looked
// up. Null comes back with the error code set.
const void* FindTemplate(bool callerByName, bool callerHandle, HINSTANCE instance, LPCSTR name, WORD own) {
  if (callerHandle) {
    if (!instance) SetError(CDERR_NOHINSTANCE);
    return instance;
  }
  HMODULE module = gTemplateModule;
  LPCSTR which = MAKEINTRESOURCEA(own);
  if (callerByName) {
    if (!name) {
      SetError(CDERR_NOTEMPLATE);
      return nullptr;
    }
    module = instance;
    which = name;
  }
  HRSRC found = FindResourceA(module, which, RT_DIALOG);
  if (!found) {
    SetError(CDERR_FINDRESFAILURE);
    return nullptr;
  }
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) SetError(CDERR_LOADRESFAILURE);
  return bytes;
}

void EnsureToolbarClass() { InitCommonControls(); }

}  // namespace comdlg
