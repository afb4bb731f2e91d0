// The open-file and save-file choosers.  They pick the filter and default
// extension by file type and run the platform's file dialogs over the scene
// frame through a hook table (the dialogs live above this layer).
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "platform/base/windef.h"

// The chooser's answer.  sfType is read by the save chooser to pick its
// filter.
struct StandardFileReply {
  int32_t sfGood;  // 1 when the user chose a file
  OSType sfType;
  FileSpec sfFile;  // the chosen path (TbFileSpecPath)
};

// Dialog flags, the platform's values.
enum : uint32_t {
  kChooserOverwritePrompt = 0x00000002,
  kChooserHideReadOnly = 0x00000004,
  kChooserEnableHook = 0x00000020,
  kChooserPathMustExist = 0x00000800,
  kChooserFileMustExist = 0x00001000,
};

// What the file dialog is asked to show.
struct TbFileDialogRequest {
  HWND owner;                    // the scene frame, or null
  const char* filter;            // "Description|pattern|...|", as the class
                                 // library's file dialogs take it
  const char* defaultExtension;  // added to a typed name without one; "" none
  const char* initialName;       // the file name field at start
  uint32_t flags;
  char* path;                    // receives the chosen path, zero-terminated
  int32_t pathSize;
};

struct TbChooserHooks {
  // Run the dialog; TRUE when the user confirmed a file.  Unset: FALSE, as
  // if the user cancelled.
  BOOL (*openFile)(TbFileDialogRequest* request);
  BOOL (*saveFile)(TbFileDialogRequest* request);
};
void TbSetChooserHooks(const TbChooserHooks* hooks);
const TbChooserHooks& TbGetChooserHooks();

// The filter and default extension texts of a file type:
//   'LISC' 61613/61614  'WLit' 61615/61616  'LISl' 61617/61618
//   'WCam' 61619/61620  'WObj' 61621/61622  any other 61623/61624
// The filter is cut to 199 characters, the extension to 9.
void TbChooserTexts(OSType type, char filter[200], char extension[10]);

// The open chooser for the first of the types ("All Files (*.*) | *.* ||"
// and "*.*" without types).  The prompt is not shown.  Flags: file and path
// must exist, read-only hidden, hook enabled; the initial name is the
// extension pattern.
void TbStandardGetFile(ConstStr255Param prompt, int16_t typeCount, const OSType* types, StandardFileReply* reply);
// The save chooser for reply->sfType.  Flags: path must exist, read-only
// hidden, ask before overwriting, hook enabled; the initial name is the
// proposed name.
void TbStandardPutFile(ConstStr255Param prompt, ConstStr255Param proposedName, StandardFileReply* reply);
