// The entry that plays a PostScript page onto a device: the program
// registers its PostScript interpreter's player here.  Without an entry,
// or when the entry finds no interpreter to run, the fill's warning is
// shown and the fill fails.
#pragma once

#include <cstdint>

class UdxDevice;

// The parameter block of the import entry, in the order of its words.
struct UdxPsImportBlock {
  UdxDevice* device;     // 0: the device to draw on
  const char* fileName;  // 1: the PostScript file (260 characters)
  int32_t word2;         // 2
  const char* dataDir;   // 3: the suite's data folder (260 characters)
  int32_t word4;         // 4
  int32_t word5;         // 5: 1
  int32_t words6[4];     // 6-9
  int32_t pageWidth;     // 10: 8.5 inches in logical units
  int32_t pageHeight;    // 11: 11 inches
  int32_t words12[3];    // 12-14
};
// (entry name, block) -> 0 on success, kUdxPsImportUnavailable when no
// interpreter can run, another value when the page failed.
typedef int32_t (*UdxPsImportEntry)(const char* name, UdxPsImportBlock* block);
constexpr int32_t kUdxPsImportUnavailable = -1;
// The interpreter the warning names.
constexpr const char* kUdxPsImportPlayerName = "gs";
void UdxSetPsImportEntry(UdxPsImportEntry entry);  // null clears it
