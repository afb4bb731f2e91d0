// Segmented record lists and the substitution file of the font-matching
// library: the substitution list, the alias list and the matching settings,
// kept in one file of the custom folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "fontman/fmmlib.h"

constexpr int kFmmListMax = 1024;
constexpr int kFmmSegments = 4;
constexpr uint16_t kFmmListKindSubst = 0, kFmmListKindAlias = 1, kFmmListKindFont = 3;

// Detail codes of refused edits.
constexpr uint16_t kFmmDetailEmpty = 1, kFmmDetailSourceTaken = 3, kFmmDetailFirstTaken = 5,
                   kFmmDetailSecondTaken = 7, kFmmDetailNoMemory = 9, kFmmDetailFull = 11;

struct FmmRecordList {
  uint32_t kind = 0;
  uint32_t changed = 0;
  uint16_t elementSize = 0;
  uint16_t capacity = 0;
  uint16_t used[kFmmSegments] = {};
  uint16_t allocated[kFmmSegments] = {};
  std::vector<BYTE> segment[kFmmSegments];
  bool hasBackup = false;
  std::vector<BYTE> backup[kFmmSegments];
  uint16_t backupUsed[kFmmSegments] = {};
  uint16_t backupAllocated[kFmmSegments] = {};
};

// The initial count, or 0 (also for an initial count of 0).
int FmmRlInit(FmmRecordList* l, uint32_t kind, uint16_t elementSize, int initial, uint16_t capacity);
// The new element's number, or -1 with the reason in `detail`.
int FmmRlAppend(FmmRecordList* l, const void* element, uint16_t* detail);
BYTE* FmmRlItem(FmmRecordList* l, int n);
const BYTE* FmmRlItem(const FmmRecordList* l, int n);
bool FmmRlReplace(FmmRecordList* l, int n, const void* element);
bool FmmRlCopyOut(const FmmRecordList* l, int n, void* buffer);
void FmmRlDelete(FmmRecordList* l, int n);
int FmmRlCount(const FmmRecordList* l);
void FmmRlFree(FmmRecordList* l);
uint16_t FmmRlBackup(FmmRecordList* l);
void FmmRlDropBackup(FmmRecordList* l);
void FmmRlRestore(FmmRecordList* l);
// Bytes written, 0 on failure.
long FmmRlWrite(const FmmRecordList* l, FILE* f);
// Reads a stored list of the given kind; false for anything this program
// would not have written (the list is then empty).
bool FmmRlRead(FmmRecordList* l, FILE* f, uint32_t kind);

struct FmmSubstitution {
  char source[64];
  char target[64];
  BYTE kind;  // 0 the default face, 1 the system face, 2 the named face
};
struct FmmAlias {
  char first[64];
  char second[64];
};
static_assert(sizeof(FmmSubstitution) == 129 && sizeof(FmmAlias) == 128);

struct FmmSettings {
  uint32_t enabled = 0;
  uint32_t report = 0;
  uint16_t threshold = 0;
  char defaultFace[64] = {};
  char defaultDisplay[96] = {};
  PanoseNumber defaultPanose = {};
};

struct FmmSubstFile {
  uint32_t settingsChanged = 0;
  char path[144] = {};
  BYTE header[20] = {};
  FmmSettings settings;
  FmmSettings backup;
  FmmRecordList substitutions;
  FmmRecordList aliases;
};

// The record of the file at `path`; null when it is missing or unreadable.
FmmSubstFile* FmmSfRead(const char* path);
// A new record from the defaults of the resource library, saved at `path`.
FmmSubstFile* FmmSfCreate(const char* path);
// 0, or 25018 when the file cannot be written (the old file then stays).
uint16_t FmmSfSave(FmmSubstFile* f);
void FmmSfFree(FmmSubstFile* f);

void FmmSfSetThreshold(FmmSubstFile* f, int threshold);
void FmmSfSetDefaultFace(FmmSubstFile* f, const char* name);
void FmmSfBackupSettings(FmmSubstFile* f);
void FmmSfRestoreSettings(FmmSubstFile* f);
bool FmmSfChanged(const FmmSubstFile* f);

int FmmSfAddSubstitution(FmmSubstFile* f, FmmSubstitution* e, uint16_t* detail);
int FmmSfReplaceSubstitution(FmmSubstFile* f, int n, FmmSubstitution* e, uint16_t* detail);
void FmmSfDeleteSubstitution(FmmSubstFile* f, int n);
const FmmSubstitution* FmmSfFindSubstitution(const FmmSubstFile* f, const char* source, uint16_t* detail);
int FmmSfSubstitutionCount(const FmmSubstFile* f);
const FmmSubstitution* FmmSfSubstitution(const FmmSubstFile* f, int n);
int FmmSfAddAlias(FmmSubstFile* f, FmmAlias* e, uint16_t* detail);
int FmmSfReplaceAlias(FmmSubstFile* f, int n, FmmAlias* e, uint16_t* detail);
void FmmSfDeleteAlias(FmmSubstFile* f, int n);
int FmmSfAliasCount(const FmmSubstFile* f);
const FmmAlias* FmmSfAlias(const FmmSubstFile* f, int n);
