// The text-metafile player: a BmfCallbackTable whose entries keep a current
// drawing style between records and draw on a device through the plain
// entry points of the device layer.
//
// BmfPlay reads a whole BMF text from an mmio stream onto a device;
// BmfGetExtents reads only as far as it needs for the drawing's box;
// BmfOpenPlayer / BmfClosePlayer make the one global player whose table a
// filter plug-in calls record by record (every entry accepts a null user
// pointer and then works on the global player).
#pragma once

#include <cstdint>

#include "platform/mmio/mmio.h"
#include "players/bmfformat.h"

class UdxDeviceHandle;
struct BmfPlayerState;

// A new player on the device (null in extents-only mode), or null when
// memory runs out.  The player registers itself as the device's
// procedure player (vector-fill contents); when the device refuses, the
// player's table is empty and draws nothing.
BmfPlayerState* BmfPlayerCreate(UdxDeviceHandle* device, BOOL extentsOnly);
// Frees the player's recordings, ends an open layer, gives the device its
// previous procedure player back.  1, 0 for null.
int32_t BmfPlayerFree(BmfPlayerState* state);
// The player's table; its entries take the state (or null for the global
// player) as user data.
const BmfCallbackTable* BmfPlayerTable(const BmfPlayerState* state);

// Plays the stream's BMF text onto the device: 1 when it was read without
// error and drew something, else 0.
int32_t BmfPlay(UdxDeviceHandle* device, HMMIO stream);
// The result of the last BmfPlay's read (a BMF_RESULT).
uint16_t BmfLastPlayResult();
// The drawing's box from the header (left, top, right, bottom, y up; the
// file's units times the @mp factor, so thousandths of an inch when the
// file declares its units): 1 with the box, 0 when no header was read or
// the read failed.  The read stops once header and mapping are known.
int32_t BmfGetExtents(HMMIO stream, RECT* box);

// The global player on the device; null when one is open already (that one
// stays) or creation failed.
BmfPlayerState* BmfOpenPlayer(UdxDeviceHandle* device);
// 1 when a global player was freed, 0 when there was none.
int32_t BmfClosePlayer();

// The BMF_RESULT of a device result (0 stays 0).
uint16_t BmfResultFromDevice(int32_t udxResult);
