// File choosers over the platform's file dialogs.
#include "mac/choosers.h"

#include <cstring>

#include "mac/files.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"

namespace {

TbChooserHooks gChooserHooks = {};

// Both limits are one less than the arrays of TbChooserTexts, 200 and 10 bytes, to leave room for
// the closing zero.
constexpr int kFilterLimit = 199;
constexpr int kExtensionLimit = 9;
constexpr int kPathSize = 4096;

// Ties a file type to its filter text. The extension pattern is the text with the next number, so
// the two must stay adjacent in the resource library.
struct TypeTexts {
  OSType type;
  int32_t filter;  // @text 61613-61624
};
constexpr TypeTexts kTypeTexts[] = {
    {FourCC("LISC"), 61613}, {FourCC("WLit"), 61615}, {FourCC("LISl"), 61617},
    {FourCC("WCam"), 61619}, {FourCC("WObj"), 61621},
};
constexpr int32_t kOtherTypeFilter = 61623;

// Copies a resource text as a zero-terminated one, cut to limit characters. The buffer needs limit
// + 1 bytes, and a missing text gives an empty one.
void LoadCut(int32_t number, char* out, int limit) {
  Str255 s;
  TbGetString(number, s);
  int n = s[0] < limit ? s[0] : limit;
  std::memcpy(out, s + 1, (size_t)n);
  out[n] = 0;
}

// The extension added to a typed name: the pattern without its "*.".  A
// pattern that stays a wildcard ("*.*") adds nothing, so that a name is
// never given a wildcard for its extension.
void AppendedExtension(const char* pattern, char out[10]) {
  out[0] = 0;
  // Up to two characters leave nothing after the "*.". The first two are skipped without being
  // checked, so "*.abc" gives "abc".
  if (std::strlen(pattern) <= 2) return;
  const char* ext = pattern + 2;
  if (std::strpbrk(ext, "*?")) return;
  // Patterns hold at most 9 characters, so at most 7 are left to copy into the 10 bytes.
  std::strcpy(out, ext);
}

// Shared by both choosers; they differ in the hook, the flags and the initial name. The reply must
// not be null, which both callers check first.
void Run(BOOL (*dialog)(TbFileDialogRequest*), const char* filter, const char* pattern, const char* initialName,
         uint32_t flags, StandardFileReply* reply) {
  char extension[10];
  AppendedExtension(pattern, extension);
  char path[kPathSize];
  path[0] = 0;
  // The request and the buffers it points to live on this stack frame, so a hook must not keep
  // them after it returns.
  TbFileDialogRequest request = {TbSceneFrameWindow(), filter, extension, initialName, flags, path, kPathSize};
  BOOL chosen = dialog ? dialog(&request) : FALSE;
  path[kPathSize - 1] = 0;
  // A confirmed dialog that left the path empty counts as cancelled. sfFile is then left as it
  // was, so a caller must look at sfGood first.
  if (!chosen || path[0] == 0) {
    reply->sfGood = 0;
    return;
  }
  reply->sfGood = 1;
  reply->sfFile.volume = 0;
  reply->sfFile.folderId = 0;
  TbFileSpecSetPath(&reply->sfFile, path);
}

}  // namespace

void TbSetChooserHooks(const TbChooserHooks* hooks) { gChooserHooks = hooks ? *hooks : TbChooserHooks{}; }
const TbChooserHooks& TbGetChooserHooks() { return gChooserHooks; }

void TbChooserTexts(OSType type, char filter[200], char extension[10]) {
  // Starts from the fallback pair, which stays when no table row matches: an unlisted type gets
  // 61623 and 61624.
  int32_t number = kOtherTypeFilter;
  for (const TypeTexts& t : kTypeTexts)
    if (t.type == type) number = t.filter;
  LoadCut(number, filter, kFilterLimit);
  LoadCut(number + 1, extension, kExtensionLimit);
}

void TbStandardGetFile(ConstStr255Param, int16_t typeCount, const OSType* types, StandardFileReply* reply) {
  if (!reply) return;
  char filter[200], pattern[10];
  if (typeCount > 0 && types) {
    // The first type alone decides the filter; further ones in the list are ignored.
    TbChooserTexts(types[0], filter, pattern);
  } else {
    std::strcpy(filter, "All Files (*.*) | *.* ||");
    std::strcpy(pattern, "*.*");
  }
  // The pattern goes in twice, first as the source of the default extension and then as the
  // initial name, so the name field opens showing, say, "*.abc".
  Run(gChooserHooks.openFile, filter, pattern, pattern,
      kChooserFileMustExist | kChooserPathMustExist | kChooserHideReadOnly | kChooserEnableHook, reply);
}

void TbStandardPutFile(ConstStr255Param, ConstStr255Param proposedName, StandardFileReply* reply) {
  if (!reply) return;
  char filter[200], pattern[10];
  // sfType is input here: the caller must set it before the call, although the rest of the reply
  // is filled in as the answer.
  TbChooserTexts(reply->sfType, filter, pattern);
  char name[256];
  // A null name counts as empty. The length is at most 255, so the closing zero fits in name.
  size_t length = proposedName ? proposedName[0] : 0;
  if (length) std::memcpy(name, proposedName + 1, length);
  name[length] = 0;
  Run(gChooserHooks.saveFile, filter, pattern, name,
      kChooserPathMustExist | kChooserHideReadOnly | kChooserOverwritePrompt | kChooserEnableHook, reply);
}
