// PostScript texture fills: the fill's one-page program is written into a
// temporary file and played onto the device by the registered PostScript
// player.
#include <cstdarg>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/mmio/mmio.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/tmpfile.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxpsimport.h"

namespace {

// With no load hook set, UdxPsFillBridge returns 0 before it does anything else.
UdxPsProcHooks gProcHooks{};
UdxPsImportEntry gImportEntry = nullptr;

constexpr const char* kImportEntry = "KVGImportPostScript";
constexpr int kMissingLibraryText = 12879;

// Logical units to points on a letter page whose centre is the origin.
long X(long v) { return static_cast<long>((double(v) + 1079500.0) * 0.0002834645669291339); }
// The offset moves the origin from the page centre to its corner: 0 maps to 396 points, half of
// the 792-point height. The cast drops the fraction.
long Y(long v) { return static_cast<long>((double(v) + 1397000.0) * 0.0002834645669291339); }

void Add(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats one piece into a 512-byte line. vsnprintf returns the length it wanted, so a longer
// result is appended as its first 511 characters instead of reading past the buffer.
void Add(std::string* out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) out->append(line, static_cast<size_t>(n < int(sizeof line) ? n : int(sizeof line) - 1));
}

}  // namespace

void UdxSetPsProcHooks(const UdxPsProcHooks* hooks) { gProcHooks = hooks ? *hooks : UdxPsProcHooks{}; }
const UdxPsProcHooks& UdxGetPsProcHooks() { return gProcHooks; }
void UdxSetPsImportEntry(UdxPsImportEntry entry) { gImportEntry = entry; }

// The values array must hold at least as many entries as the clamped parameter count.
void UdxPsFillWriteProgram(const UdxPsProcedure* procedure, const int32_t* values, const RECT* bounds,
                           std::string* out) {
  // One extra point on each side makes up for the truncation in X and Y, so the page box does not
  // cut the fill's edges.
  const long l = X(bounds->left) - 1, b = Y(bounds->bottom) - 1, r = X(bounds->right) + 1, t = Y(bounds->top) + 1;
  out->append("%!PS-Adobe-3.0\r");
  out->append("%%Creator: Halvo UDX complex object filter\r");
  out->append("%%Title: PostScript fill\r");
  // The format's doubled percent signs print as the single comment line.
  Add(out, "%%%%BoundingBox: %ld %ld %ld %ld\r", l, b, r, t);
  out->append("%%BeginResource: procset PSFillDict\r");
  out->append("/PSFillDict 50 dict def PSFillDict begin\r");
  out->append("/@E {/Bbury exch def /Bburx exch def /Bblly exch def /Bbllx exch def} bind def\r");
  out->append("/@P {/$Psn exch def array astore /$Prm exch def} bind def\r");
  out->append("/@MN {2 copy le {pop} {exch pop} ifelse} bind def\r");
  out->append("/@MX {2 copy ge {pop} {exch pop} ifelse} bind def\r");
  out->append("/InRange {3 -1 roll @MN @MX} bind def\r");
  out->append("/wDstChck {2 1 roll dup 3 -1 roll eq {1 add} if} bind def\r");
  // Scales to thousandths of an inch (72 points become 1000 units) and converts the box set by @E
  // to them, rounding outward: ceiling for the upper right, floor for the lower left. Then it
  // pushes the parameters and runs the procedure.
  out->append("/DoPSFill {save 72 1000 div dup matrix scale dup concat dup Bburx exch\r");
  out->append("           Bbury exch itransform ceiling cvi /Bbury exch def ceiling cvi\r");
  out->append("\t\t\t\t\t /Bburx exch def Bbllx exch Bblly exch itransform floor cvi\r");
  out->append("\t\t\t\t\t /Bblly exch def floor cvi /Bbllx exch def $Prm aload pop\r");
  out->append("           $Psn load exec restore newpath} bind def\r");
  out->append("end\r");
  out->append("%%EndResource\r");
  out->append("%%BeginPage\r");
  out->append("PSFillDict begin save\r");
  out->append("0 setgray 0 setlinecap 0 setlinejoin 1 setlinewidth\r\n");
  out->append("[] 0 setdash 10 setmiterlimit newpath\r\n");
  Add(out, "%ld %ld %ld %ld @E\r", l, b, r, t);
  // The body is appended directly because Add would read its percent signs as formats and cut it
  // at 511 characters.
  out->append(procedure->body);
  out->append("\r\n");
  int count = procedure->paramCount;
  // The clamp keeps the loop inside paramNames and the caller's values.
  if (count < 0) count = 0;
  if (count > kUdxPsFillMaxParams) count = kUdxPsFillMaxParams;
  for (int i = 0; i < count; ++i) {
    int v = values[i];
    // Line widths of 2 or more are written 8 larger: 1 stays 1, 2 becomes 10.
    if (std::strcmp(procedure->paramNames[i], "Line width") == 0 && v >= 2) v += 8;
    Add(out, "%d ", v);
  }
  // The values already pushed, their count and the name must come in this order: @P takes the name
  // off first, then gathers count values into an array.
  Add(out, "%d /%s @P\r", count, procedure->name);
  Add(out, "%ld %ld moveto\r", l, t);
  Add(out, "%ld %ld lineto\r", r, t);
  Add(out, "%ld %ld lineto\r", r, b);
  Add(out, "%ld %ld lineto\r", l, b);
  Add(out, "%ld %ld lineto\r", l, t);
  out->append("closepath\r");
  out->append("DoPSFill\r");
  out->append("showpage\r");
  out->append("restore\r");
  out->append("end\r");
  out->append("%%EndPage\r");
  out->append("%%Trailer\r");
}

int32_t UdxPsFillBridge(UdxDevice* device, const FillRecord* fill, const RECT* bounds) {
  if (!device || !fill || !bounds || FillType(fill) != FILL_POSTSCRIPT) return 0;
  if (!gProcHooks.load) return 0;
  auto* procedure = new UdxPsProcedure{};
  int number = FillGetI16(fill, FILL_OFF_PS_PROCEDURE);
  if (!gProcHooks.load(number, procedure)) {
    delete procedure;
    return 0;
  }
  // The hook filled these buffers, and strcmp, %s and append need a terminator in each.
  procedure->name[sizeof procedure->name - 1] = 0;
  procedure->body[sizeof procedure->body - 1] = 0;
  for (auto& n : procedure->paramNames) n[sizeof n - 1] = 0;
  int32_t values[kUdxPsFillMaxParams];
  // Parameters are 16-bit words, so number 3 lies 6 bytes in. All slots are read here; the writer
  // limits how many are used.
  for (int i = 0; i < kUdxPsFillMaxParams; ++i) values[i] = FillGetI16(fill, FILL_OFF_PS_PARAMS + 2 * i);
  std::string program;
  UdxPsFillWriteProgram(procedure, values, bounds, &program);
  delete procedure;

  if (!TmpInit()) return 0;
  TmpId id = 0;
  HMMIO stream = TmpCreate(&id, 0);
  if (!stream) {
    TmpExit();
    return 0;
  }
  LONG size = static_cast<LONG>(program.size());
  bool written = TmpWrite(stream, program.data(), size) == size;
  // TmpClose stands first so that the stream is closed even after a failed write, and before the
  // player opens the file by name.
  written = TmpClose(stream) && written;
  int32_t result = 0;
  if (written) {
    // Starting from this answer gives a missing entry the same warning as an entry that finds no
    // interpreter.
    int32_t answer = kUdxPsImportUnavailable;
    if (gImportEntry) {
      UdxPsImportBlock block{};
      char fileName[260] = "";
      char dataDir[260] = "";
      TmpGetFileName(id, fileName, sizeof fileName);
      CfgGetDataDir(dataDir, sizeof dataDir);
      block.device = device;
      block.fileName = fileName;
      block.dataDir = dataDir;
      block.word5 = 1;
      // The page is twice the offsets in X and Y, so its centre agrees with the program's.
      block.pageWidth = 2159000;
      block.pageHeight = 2794000;
      answer = gImportEntry(kImportEntry, &block);
    }
    if (answer == kUdxPsImportUnavailable) {
      char format[256] = "";
      char text[512];
      LoadStringA(RtResourceInstance(), kMissingLibraryText, format, sizeof format);
      // If the string could not be loaded, the text is just the player's name.
      std::snprintf(text, sizeof text, format[0] ? format : "%s", kUdxPsImportPlayerName);
      MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
    }
    // Other nonzero answers fail without a message.
    result = answer == 0 ? 1 : 0;
  }
  TmpFree(id);
  TmpExit();
  return result;
}
