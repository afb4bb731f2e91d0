// Keys the registry answers from the running system rather than from its
// file: read-only, never written, and only where the stored tree has no key
// of the same path (a stored key wins; a key it lacks below a stored key is
// still answered).  Under HKEY_LOCAL_MACHINE:
//   HARDWARE\DESCRIPTION\System\FloatingPointProcessor
//       with a subkey "0" when /proc/cpuinfo shows a floating-point unit
//       (the x86 flag "fpu", or "fp" among the features of other machines)
//   SYSTEM\CurrentControlSet\Services\Class\Display\0000
//       "DriverDesc": the display's name; its subkey DEFAULT "drv": the
//       display's driver name (the headless display unless a presenter on a
//       real display said otherwise)
// Under HKEY_CLASSES_ROOT, the desktop's default player of the movie types:
//   .avi   default value: the desktop entry's name ("vlc.desktop") that
//          `xdg-mime query default video/x-msvideo` gives
//   <entry>\shell\open\command   default value: the entry's Exec line
//          with the file as "%1" (see DesktopEntryCommand)
// (none when the desktop names no player or its entry is not found); asked
// of the desktop again at most every few seconds.
// The keys on the way to these (HARDWARE, HARDWARE\DESCRIPTION ...) are
// answered too.  Handles to answered keys have read access only, whatever
// was asked: setting or deleting through them gives ERROR_ACCESS_DENIED.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/windef.h"

// The display the window system shows on, for the display keys; a presenter
// calls it when it opens a display and again (null, null) when it closes it.
// Null texts give back the headless display's answers.
void RegSetDisplayAnswers(LPCSTR adapterName, LPCSTR driverName);

#define REG_HEADLESS_DISPLAY_NAME "Headless display"
#define REG_HEADLESS_DISPLAY_DRIVER "headless"

namespace reg {
struct Key;
// The answered key at a path of names below a root (by its index in
// kRootNames), or null.  Called with the registry's lock held.
std::shared_ptr<Key> AnsweredKey(int root, const std::vector<std::string>& path);
// Sets the display keys' values; called with the registry's lock held.
void SetDisplayAnswers(LPCSTR adapterName, LPCSTR driverName);
// Whether a /proc/cpuinfo text shows a floating-point unit.
bool CpuInfoShowsFpu(const std::string& cpuinfo);
// The key at a path of names below `from` (shared with the tree), or null.
std::shared_ptr<Key> ChildAtPath(std::shared_ptr<Key> from, const std::vector<std::string>& path);
// The classes root's answered key at the path, or null.
std::shared_ptr<Key> AnsweredClassesKey(const std::vector<std::string>& path);
// The desktop is asked again at the next lookup (the registry's reload).
void ForgetClassesAnswers();
// A desktop entry's Exec line as a registered open command: the first of
// the file codes (%f %F %u %U) becomes "%1" in quotes, "%%" a "%", other
// field codes nothing; a line without a file code gets "%1" at its end.
std::string DesktopEntryCommand(const std::string& exec);
// The Exec line of a desktop entry's text (its [Desktop Entry] group);
// empty when it has none.
std::string DesktopEntryExec(const std::string& text);
// The desktop's default player of a movie extension (".avi") as a
// registered open command, and its entry's name; empty when there is none.
std::string DesktopPlayerCommand(const std::string& extension, std::string* entry);
}  // namespace reg
