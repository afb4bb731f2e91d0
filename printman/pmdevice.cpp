// The printer a job describes: profile line, DEVMODE, resolution, paper
// and printable area, and what kind of printer it is.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/profile.h"
#include "platform/user/winuser.h"
#include "printman/pmini.h"
#include "printman/pmprogress.h"
#include "printman/printjob.h"
#include "printman/reslist.h"
#include "suite/runtime/rtstring.h"

namespace {

// Turns the printer named in a job, or else the default one, into the job's device data.
// PrintJobReadDevice drives it: it completes or replaces the profile line, opens the printer, gets
// a DEVMODE, then measures paper and printable area through an information context and picks the
// output route. The name, driver and port are read as pointers into the job's profileLine, so
// rewriting that buffer changes all three. Lengths are stored in units of 254000 to the inch: 5100
// pixels at 600 dpi become 2159000, and a dpi of zero or less gives 0.
int ToUnits(int value, int dpi) { return dpi > 0 ? MulDiv(value, 254000, dpi) : 0; }

bool Supports(HDC ic, int escape) {
  int asked = escape;
  return Escape(ic, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr) > 0;
}

}  // namespace

// With a null key GetProfileStringA returns all key names, each closed by a NUL, so keys read as a
// plain string is the first printer listed. Its value supplies the rest of the line after the
// comma.
BOOL PmDefaultPrinter(PrintJob* job) {
  if (!job) return FALSE;
  char line[81] = "";
  GetProfileStringA("Windows", "device", "", line, sizeof line);
  if (!line[0]) {
    char keys[1024] = "";
    GetProfileStringA("Devices", nullptr, "", keys, sizeof keys);
    if (!keys[0]) return FALSE;
    char value[128] = "";
    GetProfileStringA("Devices", keys, "", value, sizeof value);
    std::snprintf(line, sizeof line, "%s,%s", keys, value);
  }
  std::snprintf(job->profileLine, sizeof job->profileLine, "%s", line);
  PmSplitProfileLine(job);
  return job->printerName && job->driverName && job->portName;
}

BOOL PmCompletePrinter(PrintJob* job) {
  if (!job || !job->printerName) return FALSE;
  // Both strings are copied first because the pointers may lead into profileLine, which is
  // overwritten below before the port is put back.
  std::string port = job->portName ? job->portName : "";
  std::string name = job->printerName;
  char value[128] = "";
  GetProfileStringA("devices", name.c_str(), "", value, sizeof value);
  if (!value[0]) return FALSE;
  std::snprintf(job->profileLine, sizeof job->profileLine, "%s,%s", name.c_str(), value);
  PmSplitProfileLine(job);
  if (!port.empty() && job->portName) {
    // The remembered port replaces the one of the profile.
    size_t at = job->portName - job->profileLine;
    // The port is written over the tail of profileLine, so the size is what remains after its
    // offset.
    std::snprintf(job->portName, sizeof job->profileLine - at, "%s", port.c_str());
  }
  return job->printerName && job->driverName && job->portName;
}

BOOL PmIsPostScriptPrinter(PrintJob* job, HDC ic) {
  if (!job) return FALSE;
  // 99 stands for no entry in the ini file. 0 rules PostScript out before the driver is asked, and
  // 1 rules it in when the escapes give no yes.
  int override = 99;
  HANDLE printer = nullptr;
  if (job->printerName && OpenPrinterA(job->printerName, &printer, nullptr)) {
    DWORD needed = 0;
    // The first call only asks for the size; the strings of the answer lie in the same buffer, so
    // it must outlive their use.
    GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (needed && GetPrinterDriverA(printer, nullptr, 2, buffer.data(), needed, &needed)) {
      const DRIVER_INFO_2A* info = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
      std::string path = info->pDriverPath ? info->pDriverPath : "";
      size_t slash = path.find_last_of("/\\");
      std::string key = slash == std::string::npos ? path : path.substr(slash + 1);
      // The key is the driver's file name up to its first dot: a path ending in \abc.drv looks up
      // abc.
      key = key.substr(0, key.find('.'));
      std::string section = RtLoadString(12520);
      if (!key.empty() && !section.empty())
        override = static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.c_str(), 99, PmGetIniPath()));
    }
    ClosePrinter(printer);
  }
  if (override == 0) return FALSE;
  if (ic && (Supports(ic, 38) || Supports(ic, POSTSCRIPT_PASSTHROUGH) || Supports(ic, 37))) return TRUE;
  return override == 1;
}

BOOL PrintJobReadDevice(PrintJob* job, BOOL enumerateResolutions, BOOL rereadResolution) {
  if (!job) return FALSE;
  // Must be read before the printer is completed, since that fills driverName. It later decides
  // whether the job's own DEVMODE and resolution are kept.
  bool hadDriver = job->driverName != nullptr;
  bool found = false;
  if (job->printerName && job->driverName && job->portName)
    found = true;
  else if (job->printerName)
    found = PmCompletePrinter(job);
  // A named printer that the profile doesn't know is replaced by the default printer.
  if (!found) found = PmDefaultPrinter(job);
  HANDLE printer = nullptr;
  if (!found || !OpenPrinterA(job->printerName, &printer, nullptr)) {
    // No printer: the page size stands in for the paper.
    if (!job->physicalWidth || !job->physicalHeight) {
      job->physicalWidth = std::abs(job->pageRect.right - job->pageRect.left);
      job->physicalHeight = std::abs(job->pageRect.top - job->pageRect.bottom);
    }
    return FALSE;
  }
  if (hadDriver && job->deviceMode) {
    // The job's settings go in and come back merged with what the driver accepts, in the same
    // buffer.
    DocumentPropertiesA(nullptr, printer, job->printerName, job->deviceMode, job->deviceMode,
                        DM_IN_BUFFER | DM_OUT_BUFFER);
  } else {
    std::free(job->deviceMode);
    job->deviceMode = nullptr;
    // With no output buffer and mode 0 the call answers the size of the DEVMODE including the
    // driver's private part, which sizeof DEVMODEA would miss.
    LONG size = DocumentPropertiesA(nullptr, printer, job->printerName, nullptr, nullptr, 0);
    if (size <= 0) {
      ClosePrinter(printer);
      PmMessageBox(job, RtLoadString(13013), MB_ICONERROR);
      return FALSE;
    }
    job->deviceMode = static_cast<DEVMODEA*>(std::calloc(1, size));
    if (!job->deviceMode) {
      ClosePrinter(printer);
      return FALSE;
    }
    DocumentPropertiesA(nullptr, printer, job->printerName, job->deviceMode, nullptr, DM_OUT_BUFFER);
  }
  ClosePrinter(printer);
  DEVMODEA* mode = job->deviceMode;
  // Cleared first so that flags of a printer read earlier don't survive.
  job->deviceFlags &= ~(PJ_DEV_DUPLEX | PJ_DEV_COPIES);
  if (mode->dmFields & DM_PAPERSIZE) job->paperSize = mode->dmPaperSize;
  if (mode->dmFields & DM_DUPLEX) job->deviceFlags |= PJ_DEV_DUPLEX;
  // Only a count above 1 in the DEVMODE takes over the job's copies, and it switches collating
  // off.
  if ((mode->dmFields & DM_COPIES) && mode->dmCopies > 1) {
    job->deviceFlags |= PJ_DEV_COPIES;
    job->jobOptions &= ~PJ_JOB_COLLATE;
    job->copies = mode->dmCopies;
  }
  HDC ic = CreateICA(job->driverName, job->printerName, job->portName, mode);
  if (!hadDriver || rereadResolution) {
    job->resolutionX = GetDeviceCaps(ic, LOGPIXELSX);
    job->resolutionY = GetDeviceCaps(ic, LOGPIXELSY);
  }
  // The job's resolution may be kept from before; the context's own value steps in only where that
  // is not positive, so ToUnits has a divisor.
  int rx = job->resolutionX > 0 ? job->resolutionX : GetDeviceCaps(ic, LOGPIXELSX);
  int ry = job->resolutionY > 0 ? job->resolutionY : GetDeviceCaps(ic, LOGPIXELSY);
  job->physicalWidth = ToUnits(GetDeviceCaps(ic, PHYSICALWIDTH), rx);
  job->physicalHeight = ToUnits(GetDeviceCaps(ic, PHYSICALHEIGHT), ry);
  if (!job->physicalWidth || !job->physicalHeight) {
    job->physicalWidth = std::abs(job->pageRect.right - job->pageRect.left);
    job->physicalHeight = std::abs(job->pageRect.top - job->pageRect.bottom);
  }
  // Orientation follows from the measured paper, not from the DEVMODE; square paper counts as
  // portrait.
  if (job->physicalHeight < job->physicalWidth)
    job->jobOptions |= PJ_JOB_LANDSCAPE;
  else
    job->jobOptions &= ~PJ_JOB_LANDSCAPE;
  int margin = PmGetPrintableMargin();
  job->printableWidth = ToUnits(GetDeviceCaps(ic, HORZRES), rx) - margin;
  job->printableHeight = ToUnits(GetDeviceCaps(ic, VERTRES), ry) - margin;
  job->physicalOffsetX = ToUnits(GetDeviceCaps(ic, PHYSICALOFFSETX), rx);
  job->physicalOffsetY = ToUnits(GetDeviceCaps(ic, PHYSICALOFFSETY), ry);
  bool ps = PmIsPostScriptPrinter(job, ic);
  job->deviceFlags = (job->deviceFlags & ~(PJ_DEV_POSTSCRIPT | PJ_DEV_COLOUR)) | (ps ? PJ_DEV_POSTSCRIPT : 0) |
                     (GetDeviceCaps(ic, NUMCOLORS) > 3 ? PJ_DEV_COLOUR : 0);
  // A request that asks for PostScript into the client's file keeps that
  // route whatever the printer is.
  bool clientFile = job->request && job->request->psToClientFile;
  // The client file wins over both printer routes, so a job can have the PostScript file route
  // while PJ_DEV_POSTSCRIPT is off.
  uint32_t route = clientFile ? PJ_ROUTE_PSFILE : ps ? PJ_ROUTE_PSPRINTER : PJ_ROUTE_GDI;
  job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | route;
  job->layoutOptions |= PJ_LAY_COLOURIMAGES;
  if (ps) {
    job->deviceFlags &= ~PJ_DEV_8;
  } else {
    job->jobOptions &= ~PJ_JOB_CUSTOMSCREENS;
    job->layoutOptions &= ~(PJ_LAY_PSOPTION | PJ_LAY_AUTOFLAT);
  }
  // Custom screens survive only on a PostScript printer, because the branch above drops the option
  // for others.
  if (!(job->jobOptions & PJ_JOB_CUSTOMSCREENS)) ResListResetScreens(job);
  job->fountainSteps = ps ? 128 : 64;
  DeleteDC(ic);
  // The DEVMODE can raise the resolution: 300 by 300 from the context becomes 600 by 600 if the
  // mode says so. The paper sizes above were already converted with the earlier values.
  if ((mode->dmFields & DM_PRINTQUALITY) && (mode->dmFields & DM_YRESOLUTION) &&
      (job->resolutionX < mode->dmPrintQuality || job->resolutionY < mode->dmYResolution)) {
    job->resolutionX = mode->dmPrintQuality;
    job->resolutionY = mode->dmYResolution;
  }
  job->deviceFlags &= ~PJ_DEV_8;
  // The resolution list and print quality live in the preview state, which
  // comes with the preview; nothing to enumerate into before it exists.
  (void)enumerateResolutions;
  return TRUE;
}
