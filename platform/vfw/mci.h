// The media control interface, for the digital-video device "avivideo": our
// own player over the AVI reader of this library.  A device is opened by
// its type (with or without a movie file, the element), addressed by its
// identifier or its name (the alias, else the type), and closed.  With a
// movie it seeks, reports its length and position, and plays by stepping
// through the frames; the frame at the position can be fetched decoded.
#pragma once

#include "platform/base/windef.h"

typedef UINT MCIDEVICEID;
typedef DWORD MCIERROR;

#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_SEEK 0x0807
#define MCI_STOP 0x0808
#define MCI_STATUS 0x0814

#define MCI_NOTIFY 0x00000001
#define MCI_WAIT 0x00000002
#define MCI_FROM 0x00000004
#define MCI_TO 0x00000008
#define MCI_OPEN_ELEMENT 0x00000200
#define MCI_OPEN_ALIAS 0x00000400
#define MCI_OPEN_TYPE 0x00002000
#define MCI_SEEK_TO_START 0x00000100
#define MCI_SEEK_TO_END 0x00000200
#define MCI_STATUS_ITEM 0x00000100

#define MCI_STATUS_LENGTH 0x00000001
#define MCI_STATUS_POSITION 0x00000002

#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_BAD_INTEGER (MCIERR_BASE + 14)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)

struct MCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  LPCSTR lpstrDeviceType;
  LPCSTR lpstrElementName;
  LPCSTR lpstrAlias;
};
struct MCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
};
struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
};
struct MCI_SEEK_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTo;
};
struct MCI_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;
  DWORD dwItem;
  DWORD dwTrack;
};

// MCI_OPEN (MCI_OPEN_TYPE "avivideo", optional MCI_OPEN_ELEMENT and
// MCI_OPEN_ALIAS; the identifier goes to wDeviceID), MCI_CLOSE, MCI_SEEK,
// MCI_PLAY, MCI_STOP and MCI_STATUS (length and position in frames).  0 or
// an MCIERR_ value.  Another type: MCIERR_INVALID_DEVICE_NAME; a name that
// is open already: MCIERR_DEVICE_OPEN.
MCIERROR mciSendCommandA(MCIDEVICEID id, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam);
#define mciSendCommand mciSendCommandA
// The identifier of an open device by its name (case-insensitive), else 0.
MCIDEVICEID mciGetDeviceIDA(LPCSTR name);
#define mciGetDeviceID mciGetDeviceIDA

// Our own: the decoded frame at the device's position (a packed bottom-up
// 24-bit DIB, valid until the next call on the device), or null without a
// movie.  Playing calls the shown-frame callback, when set, for each frame.
const void* VfwMciCurrentFrame(MCIDEVICEID id);
typedef void (*VfwMciFrameShown)(MCIDEVICEID id, LONG frame, const void* packedDib);
void VfwMciSetFrameCallback(VfwMciFrameShown callback);
