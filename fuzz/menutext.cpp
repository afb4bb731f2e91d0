// Fuzz target for the plain-text cut of menu item texts and the help-id
// table check, both of which read texts and tables from resource files: a
// text of any bytes is cut within the buffer size it is given, and table
// data of any size is measured without looking past it.
//
// Input: byte 0 the buffer size less one, byte 1 flags (bit 0 keep the
// accelerator, bit 1 a double-byte code page whose lead bytes are 0x81 and
// above), then the text up to its first zero.  The whole input is also the
// table data.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/sysutil.h"

static volatile int sink;

static BOOL Lead(BYTE b) { return b >= 0x81; }

static void UseEllipsisText() {
  static std::vector<uint8_t> image;
  std::string why;
  resfile::Build({{6, 0x51EE, 0, {'.', '.', '.'}}}, &image, &why);
  ResRegisterProgramResources(image.data(), image.size());
  RtSetResourceInstance(GetModuleHandleA(nullptr));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (UseEllipsisText(), true);
  (void)ready;

  std::unique_ptr<uint8_t[]> table(new uint8_t[size ? size : 1]);
  if (size) memcpy(table.get(), data, size);
  sink = RtHelpIdTableLength(table.get(), DWORD(size));

  if (size < 2) return 0;
  const int bufferSize = data[0] + 1;
  SysTextHooks hooks{};
  hooks.isLeadByte = Lead;
  SysSetTextHooks(data[1] & 2 ? &hooks : nullptr);
  const uint8_t* text = data + 2;
  const size_t length = strnlen(reinterpret_cast<const char*>(text), size - 2);
  // The text must fit the buffer it comes in, as a caller's text does.
  const size_t allocated = length + 1 > size_t(bufferSize) ? length + 1 : size_t(bufferSize);
  std::unique_ptr<char[]> buffer(new char[allocated]);
  memcpy(buffer.get(), text, length);
  buffer[length] = 0;
  const int cut = RtCutTextAtTab(buffer.get(), bufferSize, data[1] & 1);
  if (cut < 0 || cut >= bufferSize || (cut > 0 && strlen(buffer.get()) != size_t(cut))) __builtin_trap();
  SysSetTextHooks(nullptr);
  return 0;
}
