// Runs the BMX record lister over arbitrary bytes, expanding every
// expandable row (breadth first, a bounded number of rows).
#include <cstdint>
#include <cstring>
#include <deque>

#include "bmx/bmxlist.h"
#include "bmx/bmxreader.h"
#include "platform/kernel/globalmem.h"
#include "udxutils/udxstream.h"

namespace {

// The lister reports rows through Queue, which appends the expandable ones to a deque passed as
// the user value. The loop in the entry point takes rows from the front and lists each again with
// the same callback, so newly found rows wait behind older ones.
uintptr_t Queue(uintptr_t user, int32_t, const BmxListRow* row, const BmxListFields* fields) {
  auto* queue = reinterpret_cast<std::deque<BmxListRow>*>(user);
  for (int i = 0; i < fields->count && fields->mode == 0; ++i)
    if (strlen(fields->texts[i]) >= kBmxListTextSize) __builtin_trap();
  if (fields->expandable && queue->size() < 4096) queue->push_back(*row);
  return user;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return 0;
  memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  ByteStream stream{};
  if (ByteStreamOpen(block, BYTESTREAM_MEMORY | BYTESTREAM_MMIO, 1, &stream)) {
    if (BmxReader* reader = BmxReaderOpen(&stream)) {
      std::deque<BmxListRow> queue;
      BmxReaderList(reader, nullptr, reinterpret_cast<uintptr_t>(&queue), Queue);
      // The cap on expansions ends the loop even when rows keep yielding further expandable rows.
      for (int expanded = 0; !queue.empty() && expanded < 512; ++expanded) {
        // Copied out because pop_front destroys the element, while the lister still needs the
        // row's address.
        BmxListRow row = queue.front();
        queue.pop_front();
        BmxReaderList(reader, &row, reinterpret_cast<uintptr_t>(&queue), Queue);
      }
      BmxReaderClose(reader);
    }
    ByteStreamClose(&stream);
  }
  GlobalFree(block);
  return 0;
}
