// Plays arbitrary bytes as a BMX file into a callback device through every
// reader entry: open, page count, page bounds, extent, layers, thumbnail,
// play, play page and play layer.
#include <cstdint>
#include <cstring>

#include "bmx/bmxreader.h"
#include "platform/kernel/globalmem.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxstream.h"

// One reader over a memory stream answers the queries first, then plays into a single device whose
// callback table is all zeros. Whatever state a call leaves in the reader or device is therefore
// met by the next one. Teardown reverses the setup: reader, device, stream, then the block holding
// the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return 0;
  memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  ByteStream stream{};
  if (ByteStreamOpen(block, BYTESTREAM_MEMORY | BYTESTREAM_MMIO, 1, &stream)) {
    static UdxCallbackTable table{};
    UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_CALLBACK, &table);
    BmxReader* reader = BmxReaderOpen(&stream);
    if (reader && device) {
      int32_t pages = BmxReaderGetPageCount(reader);
      RECT box;
      BmxReaderGetExtent(reader, &box);
      // Goes one past the last page as well as page 0: 3 pages give 0 to 4, while 10 pages stop at
      // 7.
      for (int32_t page = 0; page <= pages + 1 && page < 8; ++page) BmxReaderGetPageBounds(reader, page, &box);
      int32_t thumbnailSize = 0;
      delete[] BmxReaderGetThumbnail(reader, 0, &thumbnailSize);
      BmxReaderPlay(reader, device);
      BmxReaderPlayPage(reader, 1, device);
      if (BmxReaderGetLayerCount(reader, 1) > 0) {
        char name[64];
        // Keeps the name a valid empty string should the lookup write nothing.
        name[0] = 0;
        BmxReaderGetLayerName(reader, 1, 1, name, sizeof name);
        BmxReaderPlayLayer(reader, 1, name, device);
      }
    }
    BmxReaderClose(reader);
    if (device) UdxDestroyDevice(device);
    ByteStreamClose(&stream);
  }
  GlobalFree(block);
  return 0;
}
