// Help files and sounds: every request is recorded for tests; a help
// request is shown once the help viewer is on (platform/user/helpview.h),
// a sound plays through the desktop's sound server (platform/user/soundout.h)
// and fails where none answers.  Also the context help ids of windows.
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/resource/libloader.h"
#include "platform/user/helpview.h"
#include "platform/user/soundout.h"
#include "platform/user/wincalls.h"
#include "platform/user/wndobj.h"

namespace {

const size_t kKept = 256;
std::vector<UserHelpRequest> g_help;
std::vector<UserHelpShow> g_shown;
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
  HelpViewerReset();
  g_help.clear();
  g_shown.clear();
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
  UserHelpShow shown;
  BOOL answer = TRUE;
  if (g_helpFails) {
    answer = FALSE;
  } else {
    // The topic is resolved whether or not it is shown, so that the record
    // says what the request would open.
    const std::string folder = UserHelpFolder();
    HelpTopic topic;
    if (!folder.empty()) topic = HelpResolve(folder, file, command, data, hwnd);
    shown.topic = topic.page;
    shown.anchor = topic.anchor;
    if (UserHelpViewerEnabled()) {
      if (topic.quit) {
        UserHelpWindowClose();
        shown.shownIn = "closed";
      } else if (!topic.none && topic.page.empty()) {
        // Without the manual's folder nothing can be shown: the caller's
        // failure message says so.
        answer = FALSE;
      } else if (!topic.none) {
        shown.shownIn = HelpShowTopic(topic, hwnd);
      }
    }
  }
  Keep(g_help, std::move(r));
  Keep(g_shown, std::move(shown));
  return answer;
}

const std::vector<UserHelpShow>& UserHelpShows() { return g_shown; }

void UserSetHelpFails(BOOL fails) { g_helpFails = fails; }

const std::vector<UserHelpRequest>& UserHelpRequests() { return g_help; }
void UserClearHelpRequests() {
  g_help.clear();
  g_shown.clear();
}

namespace {

// Plays what a sound call names: a WAVE image in memory, a WAVE resource of
// the module, or a WAVE file; no sound stops the one playing.  FALSE when
// the sound is none of those or no sound server plays it.
BOOL Play(LPCSTR sound, HMODULE module, DWORD flags) {
  if (!sound) {
    user::StopSound();
    return TRUE;
  }
  const bool async = (flags & SND_ASYNC) != 0;
  const bool resource = (flags & SND_RESOURCE) == SND_RESOURCE;
  if ((flags & SND_MEMORY) && !resource) {
    // The image's own RIFF length says how far it reaches.
    const auto* bytes = reinterpret_cast<const uint8_t*>(sound);
    if (std::memcmp(bytes, "RIFF", 4) != 0) return FALSE;
    const size_t size = 8 + size_t(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24);
    return user::PlayWave(bytes, size, async) ? TRUE : FALSE;
  }
  if (resource) {
    HRSRC found = FindResourceA(module, sound, "WAVE");
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return FALSE;
    return user::PlayWave(static_cast<const uint8_t*>(bytes), SizeofResource(module, found), async) ? TRUE : FALSE;
  }
  if (IS_INTRESOURCE(sound) || (flags & SND_ALIAS)) return FALSE;  // no sound scheme here
  std::ifstream in(sound, std::ios::binary);
  if (!in) return FALSE;
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return user::PlayWave(reinterpret_cast<const uint8_t*>(file.data()), file.size(), async) ? TRUE : FALSE;
}

}  // namespace

BOOL sndPlaySoundA(LPCSTR sound, UINT flags) {
  Keep(g_sounds, UserSoundRequest{SoundName(sound, flags), flags, false, nullptr});
  return Play(sound, nullptr, flags);
}

BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
  Keep(g_sounds, UserSoundRequest{SoundName(sound, flags), flags, true, module});
  return Play(sound, module, flags);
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
