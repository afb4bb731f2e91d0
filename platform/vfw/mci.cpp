// The "avivideo" device: a small table of open devices, each with its movie
// (when an element was given) read through AVIFileOpen and decoded with the
// frame reader.  Playing has no window here: it steps the position through
// the frames asked for and hands each decoded frame to the shown-frame
// callback, so previews and tests see what would be on screen.
#include "platform/vfw/mci.h"

#include <strings.h>

#include <string>
#include <vector>

#include "platform/vfw/vfw.h"

namespace {

// One open device. The file, stream and frames pointers form a chain, each made from the one
// before; they stay null when the device was opened without an element, so a non-null frames is
// the test for a loaded movie. The position is a frame index counted from 0.
struct Device {
  MCIDEVICEID id;
  std::string name;
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  PGETFRAME frames = nullptr;
  LONG length = 0;
  LONG position = 0;
};

// The table owns its devices: Open adds one only after its movie has loaded, and MCI_CLOSE takes
// it out before freeing it.
std::vector<Device*> gDevices;
// Identifiers count up from 1, so 0 can stand for no device, as in mciGetDeviceIDA.
MCIDEVICEID gNextId = 1;
VfwMciFrameShown gShown = nullptr;

Device* Find(MCIDEVICEID id) {
  for (Device* d : gDevices)
    if (d->id == id) return d;
  return nullptr;
}

Device* FindName(LPCSTR name) {
  for (Device* d : gDevices)
    if (strcasecmp(d->name.c_str(), name) == 0) return d;
  return nullptr;
}

// Releases in the reverse order of opening. The null tests let Open use this on a device whose
// chain was only partly built.
void Free(Device* d) {
  if (d->frames) AVIStreamGetFrameClose(d->frames);
  if (d->stream) AVIStreamRelease(d->stream);
  if (d->file) AVIFileRelease(d->file);
  delete d;
}

MCIERROR Open(DWORD_PTR flags, MCI_OPEN_PARMSA* p) {
  if (!p || !(flags & MCI_OPEN_TYPE) || !p->lpstrDeviceType) return MCIERR_MISSING_PARAMETER;
  if (strcasecmp(p->lpstrDeviceType, "avivideo") != 0) return MCIERR_INVALID_DEVICE_NAME;
  // Two opens without an alias would both be named by the type, so the second is refused as
  // already open.
  const char* name = (flags & MCI_OPEN_ALIAS) && p->lpstrAlias ? p->lpstrAlias : p->lpstrDeviceType;
  if (FindName(name)) return MCIERR_DEVICE_OPEN;
  Device* d = new Device;
  d->name = name;
  if (flags & MCI_OPEN_ELEMENT) {
    if (!p->lpstrElementName) {
      delete d;
      return MCIERR_MISSING_PARAMETER;
    }
    HRESULT r = AVIFileOpenA(&d->file, p->lpstrElementName, OF_READ, nullptr);
    if (r == AVIERR_FILEOPEN) {
      delete d;
      return MCIERR_FILE_NOT_FOUND;
    }
    // The tests stop at the first failure, and Free then releases just the links made so far.
    if (r != AVIERR_OK || AVIFileGetStream(d->file, &d->stream, streamtypeVIDEO, 0) != AVIERR_OK ||
        !(d->frames = AVIStreamGetFrameOpen(d->stream, nullptr))) {
      Free(d);
      return MCIERR_INVALID_FILE;
    }
    d->length = AVIStreamLength(d->stream);
  }
  d->id = gNextId++;
  gDevices.push_back(d);
  p->wDeviceID = d->id;
  return 0;
}

}  // namespace

MCIERROR mciSendCommandA(MCIDEVICEID id, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam) {
  // Handled before the lookup, since there is no device yet and the id passed in has no meaning.
  if (uMsg == MCI_OPEN) return Open(fdwCommand, reinterpret_cast<MCI_OPEN_PARMSA*>(dwParam));
  Device* d = Find(id);
  if (!d) return MCIERR_INVALID_DEVICE_ID;
  switch (uMsg) {
    case MCI_CLOSE:
      for (size_t i = 0; i < gDevices.size(); ++i)
        if (gDevices[i] == d) gDevices.erase(gDevices.begin() + (long)i);
      Free(d);
      return 0;
    case MCI_STOP:
      return 0;
    case MCI_SEEK: {
      auto* p = reinterpret_cast<MCI_SEEK_PARMS*>(dwParam);
      // With 10 frames the last is 9, so a seek to 10 is refused; an empty movie still accepts a
      // seek to 0.
      LONG last = d->length > 0 ? d->length - 1 : 0;
      if (fdwCommand & MCI_SEEK_TO_START) d->position = 0;
      else if (fdwCommand & MCI_SEEK_TO_END) d->position = last;
      else if ((fdwCommand & MCI_TO) && p) {
        // Compared unsigned, so a value too large for LONG is refused here instead of turning
        // negative in the cast below.
        if (p->dwTo > (DWORD)last) return MCIERR_OUTOFRANGE;
        d->position = (LONG)p->dwTo;
      } else {
        return MCIERR_MISSING_PARAMETER;
      }
      return 0;
    }
    case MCI_PLAY: {
      if (!d->frames) return 0;
      auto* p = reinterpret_cast<MCI_PLAY_PARMS*>(dwParam);
      // Both ends are inclusive; by default the play runs from the current position through the
      // last frame.
      LONG from = d->position, to = d->length - 1;
      if (p && (fdwCommand & MCI_FROM)) from = (LONG)p->dwFrom;
      if (p && (fdwCommand & MCI_TO)) to = (LONG)p->dwTo;
      // This also refuses an empty movie, where from is 0 and the length is 0, and a negative end,
      // which is below any valid start.
      if (from < 0 || from >= d->length || to >= d->length || to < from) return MCIERR_OUTOFRANGE;
      for (LONG k = from; k <= to; ++k) {
        // Moved before the callback, so a status query made from inside it already reports frame
        // k. After the loop the position rests on the last frame played.
        d->position = k;
        const void* frame = AVIStreamGetFrame(d->frames, k);
        if (gShown) gShown(d->id, k, frame);
      }
      return 0;
    }
    case MCI_STATUS: {
      auto* p = reinterpret_cast<MCI_STATUS_PARMS*>(dwParam);
      if (!p || !(fdwCommand & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
      if (p->dwItem == MCI_STATUS_LENGTH) p->dwReturn = (DWORD_PTR)d->length;
      else if (p->dwItem == MCI_STATUS_POSITION) p->dwReturn = (DWORD_PTR)d->position;
      else return MCIERR_BAD_INTEGER;
      return 0;
    }
    default:
      return MCIERR_UNRECOGNIZED_COMMAND;
  }
}

MCIDEVICEID mciGetDeviceIDA(LPCSTR name) {
  if (!name) return 0;
  Device* d = FindName(name);
  return d ? d->id : 0;
}

const void* VfwMciCurrentFrame(MCIDEVICEID id) {
  Device* d = Find(id);
  if (!d || !d->frames) return nullptr;
  return AVIStreamGetFrame(d->frames, d->position);
}

void VfwMciSetFrameCallback(VfwMciFrameShown callback) { gShown = callback; }
