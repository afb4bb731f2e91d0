// Help files and sounds: the requests are recorded for tests; nothing is
// shown or played.  Also the context help ids of windows.
#include <cstring>

#include "platform/user/wincalls.h"
#include "platform/user/wndobj.h"

namespace {

const size_t kKept = 256;
std::vector<UserHelpRequest> g_help;
std::vector<UserSoundRequest> g_sounds;
BOOL g_helpFails = FALSE;
const char kHelpIdProp[] = "#ContextHelpId";

template <typename T>
void Keep(std::vector<T>& list, T item) {
  if (list.size() >= kKept) list.erase(list.begin());
  list.push_back(std::move(item));
}

std::string SoundName(LPCSTR sound, DWORD flags) {
  if (!sound) return "";
  bool resource = (flags & SND_RESOURCE) == SND_RESOURCE;
  if ((flags & SND_MEMORY) && !resource) return "";
  if (IS_INTRESOURCE(sound)) {
    std::string name(1, '#');
    name += std::to_string(unsigned(ULONG_PTR(sound)));
    return name;
  }
  return sound;
}

}  // namespace

void HelpSoundReset() {
  g_helpFails = FALSE;
  g_help.clear();
  g_sounds.clear();
}

BOOL WinHelpA(HWND hwnd, LPCSTR file, UINT command, ULONG_PTR data) {
  UserHelpRequest r{hwnd, file ? file : "", command, data, {}, {}};
  switch (command) {
    case HELP_KEY:
    case HELP_PARTIALKEY:
    case HELP_COMMAND:
      if (data) r.key = reinterpret_cast<const char*>(data);
      break;
    case HELP_WM_HELP:
    case HELP_CONTEXTMENU:
      // The table of (control id, context id) pairs ends with a zero id.
      if (data) {
        const DWORD* ids = reinterpret_cast<const DWORD*>(data);
        for (size_t i = 0; i < 2 * 4096 && ids[i] != 0; i += 2) {
          r.ids.push_back(ids[i]);
          r.ids.push_back(ids[i + 1]);
        }
      }
      break;
  }
  Keep(g_help, std::move(r));
  return g_helpFails ? FALSE : TRUE;
}

void UserSetHelpFails(BOOL fails) { g_helpFails = fails; }

const std::vector<UserHelpRequest>& UserHelpRequests() { return g_help; }
void UserClearHelpRequests() { g_help.clear(); }

BOOL sndPlaySoundA(LPCSTR sound, UINT flags) {
  Keep(g_sounds, UserSoundRequest{SoundName(sound, flags), flags, false, nullptr});
  return TRUE;
}

BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
  Keep(g_sounds, UserSoundRequest{SoundName(sound, flags), flags, true, module});
  return TRUE;
}

const std::vector<UserSoundRequest>& UserSoundRequests() { return g_sounds; }
void UserClearSoundRequests() { g_sounds.clear(); }

BOOL SetWindowContextHelpId(HWND hwnd, DWORD id) {
  if (!WndCheck(hwnd)) return FALSE;
  if (id == 0) {
    RemovePropA(hwnd, kHelpIdProp);
    return TRUE;
  }
  return SetPropA(hwnd, kHelpIdProp, reinterpret_cast<HANDLE>(ULONG_PTR(id)));
}

DWORD GetWindowContextHelpId(HWND hwnd) {
  if (!WndGet(hwnd)) return 0;
  return DWORD(ULONG_PTR(GetPropA(hwnd, kHelpIdProp)));
}
