// Texts the runtime formats and scans: a format text as the resource
// library could hold it (the first line), and a text for the string and
// path routines (the rest), with a double-byte code page on every other run.
// Every output is checked to stay inside its buffer and to be terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"

namespace {

// With this hook set, a byte from 0x81 to 0x9F starts a two-byte character, so the pair 0x81 0x40
// counts as one.
BOOL LeadBytes(BYTE b) { return b >= 0x81 && b <= 0x9F; }

// The buffer must hold a terminator within its first room bytes and untouched 0x7F filler after
// them. A 0x7F in the text itself does no harm, as only bytes past room are compared.
void CheckInside(const std::string& buffer, size_t room) {
  if (std::memchr(buffer.data(), 0, room) == nullptr) std::abort();
  for (size_t i = room; i < buffer.size(); ++i)
    if (buffer[i] != '\x7f') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  // Going through c_str() cuts the text at its first zero byte, so size() equals the C string
  // length and the room computed below is exact.
  std::string format = (cut == std::string::npos ? input : input.substr(0, cut)).c_str();
  std::string text = (cut == std::string::npos ? std::string() : input.substr(cut + 1)).c_str();

  SysTextHooks hooks = {};
  if (size % 2) hooks.isLeadByte = LeadBytes;
  SysSetTextHooks(&hooks);

  for (size_t room : {1u, 5u, 80u, 512u}) {
    std::string out(room + 16, '\x7f');
    RtFormatChecked(out.data(), (int)room, format.c_str(), "%s #%d: %s, line %d", "sdsd", "message", 1000,
                    "MODULE", 12);
    CheckInside(out, room);
    RtFormatChecked(out.data(), (int)room, format.c_str(), "%s %s %s", "sss", "a", "b", "c");
    CheckInside(out, room);
  }

  const size_t room = text.size() + 1;
  const std::string canary(16, '\x7f');
  std::string work = text + '\0' + canary;
  StrTrimDecimals(work.data());
  CheckInside(work, room);
  for (size_t extra : {0u, 4u, 300u}) {
    // The spare zeros are the space for separators. With extra 0, "1234" has 5 bytes of room and
    // no place for one.
    std::string grouped = text + std::string(extra + 1, '\0') + canary;
    StrInsertThousands(grouped.data(), (int)(room + extra));
    CheckInside(grouped, room + extra);
  }
  // Built afresh because the trimming above works in place and may have changed it.
  work = text + '\0' + canary;
  StrCharCount(work.c_str());
  StrFindLastChar(work.c_str(), '\\');
  StrFindAnyChar(work.c_str(), ",\x81/");
  for (char* t = StrTokenize(work.data(), ", \x81\x40"); t; t = StrTokenize(nullptr, ", \x81\x40")) StrTrimRight(t);
  CheckInside(work, room);

  if (text.size() < MAX_PATH) {
    std::string path = text + std::string(MAX_PATH - text.size(), '\0') + canary;
    PathCompactForDisplay(path.data(), (int)(size % 40));
    CheckInside(path, MAX_PATH);
    PathReplaceExt(path.data(), ".ext");
    CheckInside(path, MAX_PATH);
    PathAddBackslash(path.data());
    CheckInside(path, MAX_PATH);
    std::string combined(MAX_PATH + 16, '\x7f');
    // The format line has no length limit here, so the joined path can be longer than MAX_PATH.
    PathCombineDirFile(combined.data(), text.c_str(), format.c_str());
    CheckInside(combined, MAX_PATH);
    std::string dir(MAX_PATH + 16, '\x7f'), name(MAX_PATH + 16, '\x7f');
    PathSplitDirName(text.c_str(), dir.data(), name.data());
    CheckInside(dir, MAX_PATH);
    CheckInside(name, MAX_PATH);
  }

  // The extra unit stays zero as terminator and an odd last byte is dropped: 5 bytes give two
  // units and the zero.
  std::vector<WORD> units(text.size() / 2 + 1, 0);
  std::memcpy(units.data(), text.data(), text.size() / 2 * 2);
  for (int outSize : {1, 3, 64}) {
    std::string out((size_t)outSize + 16, '\x7f');
    WideToDbcs(units.data(), out.data(), 0, outSize);
    CheckInside(out, (size_t)outSize);
  }
  // The hooks are a local of this run, so they are unset before it ends.
  SysSetTextHooks(nullptr);
  return 0;
}
