// Print-style files (*.TPL): a small binary store of named 52-byte style
// records.  Every number is little-endian and every offset counts from the
// start of the file:
//
//   0   30 bytes      identification text (text 13306, NUL-padded)
//   30  15 bytes      title, NUL-terminated within the 15 bytes
//   45  int16         number of styles N
//   47  23 x N        directory: name (19 bytes, NUL-terminated, at most 18
//                     characters) and the record's offset (int32)
//   ..  52 x N        records: 32 settings bytes and the name (20 bytes)
//
// Files are read field by field from the bytes, never as structures.  The
// style files are every *.TPL file of the data folder and the user's own
// file (text 13310) in the custom folder.  The unit keeps one process-wide
// state: the list of style files, the selected file, the current style name
// and the current style record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"

constexpr int kTplHeaderSize = 47;
constexpr int kTplEntrySize = 23;
constexpr int kTplRecordSize = 52;
constexpr int kTplNameMax = 18;   // characters of a style name
constexpr int kTplTitleSize = 15;
constexpr int kTplMaxFiles = 30;  // style files remembered

// One style handed to an enumeration function.
struct TplEnumRecord {
  char path[260];
  char title[16];
  char name[21];
  int32_t firstOfFile;  // 1 for the first style of each file
};
typedef void (*TplEnumProc)(void* user, const TplEnumRecord* record);

// Reads the custom and data folders; 0.
int TplSetupFolders();
// The joined path (a separator put between when needed); empty when it
// would exceed 259 characters.
std::string TplPathJoin(const std::string& folder, const std::string& name);
// The user's own style file.
std::string TplUserFilePath();

// Fills the combo box with the title of every style file (at most 30),
// selects the first and makes its file the selected one.
void TplListFiles(HWND dialog, int comboId);
// The file whose title equals the text becomes the selected file; false
// when none has it.
bool TplSelectFile(const char* title);
const std::string& TplSelectedFile();
// Fills the combo box with the style names of the selected file and selects
// the first.
void TplListStyles(HWND dialog, int comboId);

// The current style name (at most 18 characters; a longer one is refused)
// and the current record.
bool TplSetCurrentName(const char* name);
const char* TplCurrentName();
uint8_t* TplCurrentRecord();  // 52 bytes

// 1 when the current style is found in the file and read into the current
// record, -1 otherwise.
int TplFindStyle(const char* path);
// 1 when the style is found and its record read, 0 otherwise.
int TplReadStyle(const char* path, const char* name, uint8_t record[kTplRecordSize]);
// Calls the function for every style of one file, stopping at a short entry
// or a name of 19 characters or more; a file whose title is not terminated
// gives none.  The number of styles handed out.
int TplEnumFile(const char* path, TplEnumProc function, void* user);
// Every style of every *.TPL file of the data folder, then of the user's
// style file when it exists; -1.
int TplEnumStyles(TplEnumProc function, void* user);

// Stores the current record under the current name in the user's style
// file.  The file is written beside the old one and renamed over it, so a
// failed save leaves the old file whole.  An existing name asks text 13309
// (No leaves the file as it was).  A file that cannot be read, is damaged
// or cannot be written shows text 13308 and is left alone.  A new file adds
// text 13310 to combo box 1016 of the dialog, a new style its name to combo
// box 1000.  1 when saved, 0 otherwise.
int TplSaveStyle(HWND dialog);

// Forgets the state (tests).
void TplResetForTests();
