// Feeds the stored view, bookmark and movie-settings records through their
// readers and writers: the input is split into records of each size in turn.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/edit/bookmarks.h"
#include "mac/memory.h"
#include "render/view.h"
#include "scene/movsettings.h"

// Each round takes one selector byte, whose value modulo 3 picks the reader, and offers that
// reader all the bytes left, which may be none. An accepted record is written back into a buffer
// of its stored size and the position moves past it. A refused record moves nothing, so its first
// byte becomes the next selector and the loop still advances by one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at < size) {
    const uint8_t kind = data[at++];
    const uint8_t* in = data + at;
    const size_t left = size - at;
    switch (kind % 3) {
      case 0: {
        View3D v;
        EngInitView(&v, -1);
        if (EngReadViewRecord(&v, in, left) == 0) {
          uint8_t out[kViewStoredSize];
          EngWriteViewRecord(&v, out);
          if (v.name[0] > 31 || v.bookmarkName[0] > 31) __builtin_trap();
          at += kViewStoredSize;
        }
        break;
      }
      case 1: {
        Bookmark b = BkmReadRecord(in, left);
        if (b) {
          uint8_t out[kBkmStoredSize];
          BkmWriteRecord(b, out);
          if ((*b)->name[0] > 31) __builtin_trap();
          DisposeHandle((Handle)b);
          at += kBkmStoredSize;
        }
        break;
      }
      default: {
        MovieSettings m;
        if (MovReadSettings(&m, in, left) == 0) {
          uint8_t out[kMovieSettingsStoredSize];
          MovWriteSettings(&m, out);
          // Only this record must write back byte for byte; the other two have just their name
          // length bytes checked.
          if (std::memcmp(out, in, sizeof out) != 0) __builtin_trap();
          at += kMovieSettingsStoredSize;
        }
        break;
      }
    }
  }
  return 0;
}
