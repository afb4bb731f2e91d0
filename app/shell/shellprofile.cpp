/*
 * Looks up and stores text settings through the running application object, falling back to the
 * Win32 profile calls, and fetches the product folder from the configuration as a string.
 */
#include "app/shell/shellprofile.h"

#include "platform/kernel/profile.h"
#include "platform/mfc/app.h"
#include "suite/runtime/config.h"

std::string AppProfileRead(const char* section, const char* key, const char* fallback) {
  if (CWinApp* app = AfxGetApp()) return std::string((LPCSTR)app->GetProfileString(section, key, fallback));
  // A value longer than 4095 characters comes back cut to that length here.
  char buffer[4096] = "";
  GetProfileStringA(section, key, fallback ? fallback : "", buffer, sizeof buffer);
  return buffer;
}

int AppProfileWrite(const char* section, const char* key, const char* value) {
  if (CWinApp* app = AfxGetApp()) return app->WriteProfileString(section, key, value) ? 1 : 0;
  return WriteProfileStringA(section, key, value) ? 1 : 0;
}

std::string AppProductFolderText() {
  char folder[256] = "";
  if (CfgGetDir(folder, sizeof folder, "KINRA3D") <= 0) return std::string();
  return folder;
}
