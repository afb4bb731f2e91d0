// The edits the report of a mapping makes to its result list, and the
// substitution elements it adds when the user keeps the changes.
#include <cstring>

#include "fontman/fmmlib.h"
#include "fontman/fmmlist.h"

// The entry is edited in a local copy and stored by the last line, so a refused choice leaves the
// list as it was.
bool FmmReportChoose(FmmContext* c, FmmRecordList* result, FmmRecordList* available, int n, uint16_t choice) {
  FmmSubstFile* file = FmmContextFile(c);
  if (!file || !result || n < 0 || n >= FmmListCountEntries(result)) return false;
  FmmFontEntry e;
  FmmGetEntry(result, n, &e);
  // Both flags are cleared before the new pick, so a plain available face ends with neither;
  // FmmReportAddSubstitutions derives the substitution kind from them.
  e.flags &= ~(kFmmDefaultFace | kFmmSystemFace);
  auto system = [&] {
    std::strncpy(e.name, FmmSystemFaceName(), 63);
    e.name[63] = 0;
    FmmLookupPanose(e.name, 0, -1, &e.panose);
    e.flags |= kFmmSystemFace;
    e.substUser = -1;
    e.kind = 1;
  };
  if (choice == kFmmChoiceSystem) {
    system();
  } else if (choice == kFmmChoiceDefault) {
    // The default face's own available entry, as the mapping picks it; the
    // system face when the default face is not installed.
    int found = -1;
    for (int i = 0, count = FmmListCountEntries(available); i < count && found < 0; ++i) {
      FmmFontEntry a;
      FmmGetEntry(available, i, &a);
      if (std::strcmp(a.name, file->settings.defaultFace) == 0) {
        found = i;
        e.substUser = int32_t(a.user);
      }
    }
    if (found < 0) {
      system();
    } else {
      std::memcpy(e.name, file->settings.defaultFace, 64);
      e.panose = file->settings.defaultPanose;
      e.flags |= kFmmDefaultFace;
      e.kind = 4;
    }
  } else {
    // The two reserved values were taken above, so what is left must be an index into the
    // available list.
    if (choice >= FmmListCountEntries(available)) return false;
    FmmFontEntry a;
    FmmGetEntry(available, choice, &a);
    std::memcpy(e.name, a.name, 64);
    e.panose = a.panose;
    e.substUser = int32_t(a.user);
  }
  e.flags |= kFmmUserChanged;
  return FmmPutEntry(result, n, e);
}

bool FmmReportSetKeep(FmmRecordList* result, int n, bool keep) {
  if (!result || n < 0 || n >= FmmListCountEntries(result)) return false;
  FmmFontEntry e;
  FmmGetEntry(result, n, &e);
  // A request for the present state returns before the user-changed flag is set, so clicking the
  // active button does not mark the entry.
  if (((e.flags & kFmmKeep) != 0) == keep) return true;
  // The states are known to differ here, so the exclusive-or flips the bit to the requested one.
  e.flags = (e.flags ^ kFmmKeep) | kFmmUserChanged;
  return FmmPutEntry(result, n, e);
}

// Entry i of result and entry i of wanted must describe the same face, because the two lists are
// paired by index alone.
int FmmReportAddSubstitutions(FmmContext* c, FmmRecordList* result, FmmRecordList* wanted) {
  FmmSubstFile* file = FmmContextFile(c);
  if (!file || !result || !wanted) return 0;
  int added = 0;
  for (int i = 0, n = FmmListCountEntries(result); i < n; ++i) {
    FmmFontEntry r, w;
    FmmGetEntry(result, i, &r);
    if (!(r.flags & kFmmUserChanged)) continue;
    FmmGetEntry(wanted, i, &w);
    FmmSubstitution s{};
    std::memcpy(s.source, w.name, 64);
    std::memcpy(s.target, r.name, 64);
    // A face that is neither the default nor the system face is stored as kind 2.
    s.kind = (r.flags & kFmmDefaultFace) ? 0 : (r.flags & kFmmSystemFace) ? 1 : 2;
    uint16_t detail = 0;
    if (FmmSfAddSubstitution(file, &s, &detail) >= 0) ++added;
  }
  return added;
}
