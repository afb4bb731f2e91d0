#include "suite/runtime/errbox.h"

#include <string>

#include "platform/user/winuser.h"
#include "suite/runtime/rthooks.h"
#include "suite/runtime/rtstring.h"

namespace {

// @text 0x5170-0x5173
constexpr UINT kTxtReportFormat = 0x5170;
constexpr UINT kTxtBodyFlagSet = 0x5171;
constexpr UINT kTxtBodyFlagClear = 0x5172;
constexpr UINT kTxtNoMessage = 0x5173;

// Used when the loaded format would ask for other arguments than it gets.
constexpr char kFallbackFormat[] = "%s #%d: %s, line %d";

char g_format[80];
char g_bodyFlagSet[80];
char g_bodyFlagClear[80];
char g_noMessage[32];
int g_loads = 0;

}  // namespace

void RtLoadErrorStrings() {
  RtLoadResourceText(kTxtReportFormat, g_format, sizeof g_format);
  RtLoadResourceText(kTxtBodyFlagSet, g_bodyFlagSet, sizeof g_bodyFlagSet);
  RtLoadResourceText(kTxtBodyFlagClear, g_bodyFlagClear, sizeof g_bodyFlagClear);
  RtLoadResourceText(kTxtNoMessage, g_noMessage, sizeof g_noMessage);
  ++g_loads;
}

BOOL RtErrorStringsLoaded() { return g_loads > 0; }

int RtErrorBox(int error, LPCSTR module, int line, LPCSTR message, BOOL flag) {
  if (RtGetHooks().errorBox) return RtGetHooks().errorBox(error, module, line, message, flag);
  // The module name is kept apart from the report line, so a name of any
  // length is passed whole; only the line is cut to its room.
  std::string name = module ? module : "";
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  char caption[80];
  // Before the texts are loaded the format is empty and so is the caption.
  const char* fallback = g_loads > 0 ? kFallbackFormat : "";
  RtFormatChecked(caption, sizeof caption, g_format, fallback, "sdsd", message ? message : g_noMessage, error,
                  name.c_str(), line);
  MessageBeep(MB_ICONHAND);
  return MessageBoxA(nullptr, flag ? g_bodyFlagSet : g_bodyFlagClear, caption,
                     MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
}
