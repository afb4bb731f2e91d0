// The library dialogs' device calls.  The identifier the open receives is
// not kept: closing looks the device up by its name.
#include "scene/mci.h"

#include "platform/vfw/mci.h"

int32_t MciOpenAviDevice() {
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "avivideo";
  return mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, (DWORD_PTR)&open) == 0 ? 1 : 0;
}

uint32_t MciCloseAviDevice() { return mciSendCommand(mciGetDeviceID("avivideo"), MCI_CLOSE, 0, 0); }
