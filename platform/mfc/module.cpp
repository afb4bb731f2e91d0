#include "platform/mfc/module.h"

#include <vector>

#include "platform/base/winbase.h"
#include "platform/resource/libloader.h"

namespace {

HINSTANCE gInstance = nullptr;
HINSTANCE gResource = nullptr;

// Texts are read into a buffer that doubles until the text fits; none is
// longer than this.
constexpr int kMaxText = 1 << 20;

}  // namespace

HINSTANCE AfxGetInstanceHandle() { return gInstance ? gInstance : (HINSTANCE)GetModuleHandleA(nullptr); }

void AfxSetInstanceHandle(HINSTANCE hInstance) { gInstance = hInstance; }

HINSTANCE AfxGetResourceHandle() { return gResource ? gResource : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE hInstResource) { gResource = hInstResource; }

BOOL AfxLoadStringResource(UINT nID, CString& out) {
  HINSTANCE module = AfxGetResourceHandle();
  std::vector<char> buf(256);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    int n = LoadStringA(module, nID, buf.data(), (int)buf.size());
    // Zero characters is either an empty text or none at all; only the
    // error word tells them apart.
    if (n == 0 && GetLastError() != ERROR_SUCCESS) return FALSE;
    // A text that filled the buffer may go on: read it again, larger.
    if (n < (int)buf.size() - 1 || (int)buf.size() >= kMaxText) {
      out = CString(buf.data(), n);
      return TRUE;
    }
    buf.resize(buf.size() * 2);
  }
}
