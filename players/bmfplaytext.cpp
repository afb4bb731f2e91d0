// The text entries of the text-metafile player.
#include "players/bmfplayint.h"

uint16_t BmfPlayFont(const char*, int32_t, int32_t, int32_t, BmfUser) { return 0; }
uint16_t BmfPlayText(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, BmfUser) {
  return 0;
}
uint16_t BmfPlayTextBox(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                        BmfUser) {
  return 0;
}
uint16_t BmfPlayChar(int32_t, int32_t, int32_t, int32_t, int32_t, BmfUser) { return 0; }
uint16_t BmfPlayTextChars(int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const int32_t*, const POINT*,
                          BmfUser) {
  return 0;
}
