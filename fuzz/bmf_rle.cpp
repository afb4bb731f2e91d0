// Random run-length packets through the text metafile's row decoder into
// rows of random length (an exactly sized heap block, so that any write past
// the row is caught), and the same packets as a hex row block through the
// reader.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "players/bmfformat.h"
#include "players/bmftoken.h"
#include "suite/runtime/memfile.h"

namespace {
uint16_t Row(int32_t, const uint8_t* row, int32_t length, BmfUser) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < length; ++i) sum += row[i];
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 16)) return 0;
  const int32_t bits = data[0] % 3 == 0 ? 1 : data[0] % 3 == 1 ? 8 : 24;
  const int32_t length = (data[1] | data[2] << 8) % 4097;
  const uint8_t* packets = data + 3;
  const int32_t count = static_cast<int32_t>(size - 3);
  std::vector<uint8_t> row(static_cast<size_t>(length));
  const int32_t written = RleDecodeRow(bits, packets, count, row.data(), length);
  if (written < 0 || written > length) __builtin_trap();

  std::vector<uint8_t> coded(static_cast<size_t>(RleEncodedCapacity(count)));
  const int32_t codedLength = RleEncodeRow(bits, packets, count, coded.data());
  if (codedLength < 0 || codedLength > RleEncodedCapacity(count)) __builtin_trap();

  // The packets as the hex block of a one-row run-length bitmap.
  const int32_t width = length > 0 ? length : 1;
  std::string text = "@HalvoMF 401 0 0 1 1 { @b" + std::to_string(bits) + " 0 1 1 0 " + std::to_string(width) +
                     " 2 1 " + (bits == 8 ? "<> " : "") + "<";
  for (int32_t i = 0; i < count; ++i) {
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", packets[i]);
    text += hex;
  }
  text += "> }";
  HMMIO file = MmioOpenMemory(MMIO_READ, text.data(), static_cast<LONG>(text.size()), 0);
  if (file) {
    BmfCallbackTable table{};
    table.row = Row;
    BmfReadFile(file, &table, nullptr, nullptr);
    mmioClose(file, 0);
  }
  return 0;
}
