// The registry's call tables of the platform layer and the suite, colour, raster, drawing, PostScript, print, player,
// interchange and filter libraries (app/shell/hookregistry.h). One KINRA_HOOK_SLOT per member the program fills, one
// KINRA_HOOK_SEAM per member only tests fill (unset, it does what the program needs).
#include "app/shell/hookregistrydef.h"
#include "bmx/bmxtables.h"
#include "color/clrhooks.h"
#include "color/ui/clrdlg.h"
#include "color/ui/clrui.h"
#include "filters/fltmanager.h"
#include "gdiutils/gdudc.h"
#include "platform/gdi/gdihooks.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/sysinfo.h"
#include "platform/mfc/cstring.h"
#include "platform/user/userhooks.h"
#include "players/metaplay.h"
#include "printman/pmstyle.h"
#include "printman/ui/pvhooks.h"
#include "psengine/pscheck.h"
#include "psengine/psframe.h"
#include "psengine/pspaint.h"
#include "raster/rbhooks.h"
#include "suite/runtime/fareast.h"
#include "suite/runtime/filesvc.h"
#include "suite/runtime/rthooks.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/tmpfile.h"
#include "suite/runtime/wlib.h"
#include "udxutils/gduglyphs.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxfilters.h"

namespace {

// bmx/bmxtables.h
constexpr HookSlot kBmxPsProcLibHooks[] = {
    KINRA_HOOK_SLOT(BmxPsProcLibHooks, getName, ""),
    KINRA_HOOK_SLOT(BmxPsProcLibHooks, findAtom, ""),
};
// color/clrhooks.h
constexpr HookSlot kClrCmsHooks[] = {
    KINRA_HOOK_SLOT(ClrCmsHooks, rgbToCmykRows, ""), KINRA_HOOK_SLOT(ClrCmsHooks, cmykToRgbRows, ""),
    KINRA_HOOK_SLOT(ClrCmsHooks, rcsColor, ""),      KINRA_HOOK_SLOT(ClrCmsHooks, convertForTarget, ""),
    KINRA_HOOK_SLOT(ClrCmsHooks, toColorRef, ""),    KINRA_HOOK_SLOT(ClrCmsHooks, palSelect, ""),
};
// color/clrhooks.h
constexpr HookSlot kClrRasterHooks[] = {
    KINRA_HOOK_SLOT(ClrRasterHooks, createBitmap, "raster/rbdisplay.cpp"),
    KINRA_HOOK_SLOT(ClrRasterHooks, freeBitmap, "raster/rbdisplay.cpp"),
    KINRA_HOOK_SLOT(ClrRasterHooks, describeBitmap, "raster/rbdisplay.cpp"),
    KINRA_HOOK_SLOT(ClrRasterHooks, drawBitmapToDC, "raster/rbdisplay.cpp"),
    KINRA_HOOK_SLOT(ClrRasterHooks, createPalette, "raster/rbdisplay.cpp"),
    KINRA_HOOK_SLOT(ClrRasterHooks, freePalette, "raster/rbdisplay.cpp"),
    KINRA_HOOK_SLOT(ClrRasterHooks, paletteColours, "raster/rbdisplay.cpp"),
    KINRA_HOOK_SLOT(ClrRasterHooks, setDisplayPalette, "raster/rbdisplay.cpp"),
    KINRA_HOOK_SLOT(ClrRasterHooks, setDisplayTransformSet, "raster/rbdisplay.cpp"),
    KINRA_HOOK_SLOT(ClrRasterHooks, setDisplayHalftone, "raster/rbdisplay.cpp"),
    KINRA_HOOK_SLOT(ClrRasterHooks, getDisplayHalftone, "raster/rbdisplay.cpp"),
};
// color/ui/clrdlg.h
constexpr HookSlot kClrUiProcLibHooks[] = {
    KINRA_HOOK_SLOT(ClrUiProcLibHooks, startup, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(ClrUiProcLibHooks, shutdown, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(ClrUiProcLibHooks, enumerate, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(ClrUiProcLibHooks, findByIndex, "app/shell/connectcolourui.cpp"),
};
// color/ui/clrui.h
constexpr HookSlot kClrUiDialogHooks[] = {
    KINRA_HOOK_SEAM(ClrUiDialogHooks, editColour, "unset: the colour dialog"),
};
// filters/fltmanager.h
constexpr HookSlot kFltServiceHooks[] = {
    KINRA_HOOK_SLOT(FltServiceHooks, metaPlayFile, "app/shell/vexaapp.cpp"),
    KINRA_HOOK_SEAM(FltServiceHooks, bmfPlay, "unset: the players library's BmfPlay"),
    KINRA_HOOK_SLOT(FltServiceHooks, pmPrint, "app/shell/vexaapp.cpp"),
};
// filters/fltmanager.h
constexpr HookSlot kFltDialogHooks[] = {
    KINRA_HOOK_SLOT(FltDialogHooks, exportDialog, "filters/ui/fltconnect.cpp"),
    KINRA_HOOK_SLOT(FltDialogHooks, importDialog, "filters/ui/fltconnect.cpp"),
    KINRA_HOOK_SLOT(FltDialogHooks, rasterOptions, "filters/ui/fltconnect.cpp"),
};
// gdiutils/gdudc.h
constexpr HookSlot kGduServiceHooks[] = {
    KINRA_HOOK_SLOT(GduServiceHooks, hmInit, ""),      KINRA_HOOK_SLOT(GduServiceHooks, hmExit, ""),
    KINRA_HOOK_SLOT(GduServiceHooks, inkOpen, ""),     KINRA_HOOK_SLOT(GduServiceHooks, inkClose, ""),
    KINRA_HOOK_SLOT(GduServiceHooks, bmpOpen, ""),     KINRA_HOOK_SLOT(GduServiceHooks, bmpClose, ""),
    KINRA_HOOK_SLOT(GduServiceHooks, bmpInitList, ""), KINRA_HOOK_SLOT(GduServiceHooks, bmpFreeList, ""),
    KINRA_HOOK_SLOT(GduServiceHooks, fmStartup, ""),   KINRA_HOOK_SLOT(GduServiceHooks, fmShutdown, ""),
};
// platform/gdi/gdihooks.h
constexpr HookSlot kGdiUserHooks[] = {
    KINRA_HOOK_SLOT(GdiUserHooks, sysColor, "platform/user/window.cpp"),
};
// platform/gdi/winspool.h
constexpr HookSlot kGdiSpoolHooks[] = {
    KINRA_HOOK_SLOT(GdiSpoolHooks, printers, "platform/winspool/cups.cpp"),
    KINRA_HOOK_SLOT(GdiSpoolHooks, state, "platform/winspool/cups.cpp"),
    KINRA_HOOK_SLOT(GdiSpoolHooks, jobStart, "platform/winspool/cups.cpp"),
    KINRA_HOOK_SLOT(GdiSpoolHooks, jobWrite, "platform/winspool/cups.cpp"),
    KINRA_HOOK_SLOT(GdiSpoolHooks, jobPage, "platform/winspool/cups.cpp"),
    KINRA_HOOK_SLOT(GdiSpoolHooks, jobEnd, "platform/winspool/cups.cpp"),
    KINRA_HOOK_SLOT(GdiSpoolHooks, jobAbort, "platform/winspool/cups.cpp"),
};
// platform/kernel/sysinfo.h
constexpr HookSlot kKernelModuleHooks[] = {
    KINRA_HOOK_SLOT(KernelModuleHooks, fileName, "platform/resource/modules.cpp"),
};
// platform/mfc/cstring.h
constexpr HookSlot kCStringHooks[] = {
    KINRA_HOOK_SLOT(CStringHooks, loadString, "platform/mfc/cstring.cpp"),
};
// platform/user/userhooks.h
constexpr HookSlot kUserHooks[] = {
    KINRA_HOOK_SLOT(UserHooks, loadCursor, "app/shell/connectdrawing.cpp"),
    KINRA_HOOK_SLOT(UserHooks, loadIcon, "app/shell/connectdrawing.cpp"),
    KINRA_HOOK_SEAM(UserHooks, messageBox,
                    "filled by app/shell/display.cpp when a display opens; unset: the headless system's recorded box"),
    KINRA_HOOK_SEAM(UserHooks, modalIdle,
                    "filled by app/shell/display.cpp when a display opens (the desktop test's mark); unset: nothing"),
};
// players/metaplay.h
constexpr HookSlot kMetaProgressHooks[] = {
    KINRA_HOOK_SEAM(MetaProgressHooks, setPos, "unset: PrgSetPos of the suite runtime"),
};
// printman/pmstyle.h
constexpr HookSlot kPrintStyleHooks[] = {
    KINRA_HOOK_SLOT(PrintStyleHooks, customLayoutLoad, "printman/ui/styleseam.cpp"),
    KINRA_HOOK_SLOT(PrintStyleHooks, defaultGrid, "printman/ui/styleseam.cpp"),
    KINRA_HOOK_SLOT(PrintStyleHooks, sepUpdatePrintFlags, "printman/ui/seppage.cpp"),
    KINRA_HOOK_SLOT(PrintStyleHooks, pageEntriesApply, "printman/ui/styleseam.cpp"),
    KINRA_HOOK_SLOT(PrintStyleHooks, jobInfoFlags, "printman/ui/jobinfo.cpp"),
    KINRA_HOOK_SLOT(PrintStyleHooks, noteChange, "printman/ui/pmstylesheet.cpp (PrintStyleSheetConnect, run by printman/ui/styleseam.cpp)"),
    KINRA_HOOK_SLOT(PrintStyleHooks, storePages, "printman/ui/styleseam.cpp"),
};
// printman/ui/pvhooks.h
constexpr HookSlot kPmPreviewHooks[] = {
    KINRA_HOOK_SLOT(PmPreviewHooks, previewRegister, "printman/ui/pvctrl.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, previewUnregister, "printman/ui/pvctrl.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, invalidate, "printman/ui/pvctrl.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, updateStatusText, "printman/ui/pvctrl.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, moveSelectedCells, "printman/ui/pvctrl.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, insertSeparationsPage, "printman/ui/seppage.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, separationsApply, "printman/ui/seppage.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, separationsRefresh, "printman/ui/seppage.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, runCustomImposition, "printman/ui/layoutedit.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, runLayoutEditor, "printman/ui/layoutedit.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, runJobInfo, "printman/ui/jobinfo.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, jobInfoOutputBits, "printman/ui/jobinfo.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, customLayoutComboFill, "printman/ui/layoutedit.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, namedLayoutList, "printman/ui/layoutedit.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, customLayoutLoad, "printman/ui/layoutedit.cpp"),
    KINRA_HOOK_SLOT(PmPreviewHooks, namedLayoutApply, "printman/ui/layoutedit.cpp"),
};
// psengine/pscheck.h
constexpr HookSlot kPsProblemHooks[] = {
    KINRA_HOOK_SLOT(PsProblemHooks, show, "printman/ui/psproblem.cpp"),
};
// psengine/psframe.h
constexpr HookSlot kPsFrameHooks[] = {
    KINRA_HOOK_SLOT(PsFrameHooks, setupFonts, "psengine/psframe.cpp"),
};
// psengine/pspaint.h
constexpr HookSlot kPsFillHooks[] = {
    KINRA_HOOK_SLOT(PsFillHooks, drawContents, "app/shell/connectdrawing.cpp"),
};
// raster/rbhooks.h
constexpr HookSlot kRasterHooks[] = {
    KINRA_HOOK_SLOT(RasterHooks, convert, "app/shell/connectdisplay.cpp"),
    KINRA_HOOK_SLOT(RasterHooks, cmykToRgbRows, "app/shell/connectdisplay.cpp"),
    KINRA_HOOK_SLOT(RasterHooks, rgbToCmykRows, "app/shell/connectdisplay.cpp"),
    KINRA_HOOK_SEAM(RasterHooks, blit, "unset: RasterBlit"),
};
// raster/rbhooks.h
constexpr HookSlot kRasterOutputHooks[] = {
    KINRA_HOOK_SLOT(RasterOutputHooks, fillPath, "gdiutils/gduraster.cpp"),
    KINRA_HOOK_SLOT(RasterOutputHooks, clipPathFloat, "gdiutils/gduraster.cpp"),
    KINRA_HOOK_SLOT(RasterOutputHooks, drawBitmap, "udxutils/udxentry.cpp (UdxStartup, run by app/shell/connectdrawing.cpp)"),
    KINRA_HOOK_SLOT(RasterOutputHooks, inheritState, "udxutils/udxentry.cpp (UdxStartup, run by app/shell/connectdrawing.cpp)"),
    KINRA_HOOK_SLOT(RasterOutputHooks, pmGetIniInt, "printman/pmini.cpp"),
    KINRA_HOOK_SLOT(RasterOutputHooks, pmGetIniIntDef, "printman/pmini.cpp"),
    KINRA_HOOK_SLOT(RasterOutputHooks, fillColour, "gdiutils/gduraster.cpp"),
};
// suite/runtime/fareast.h
constexpr HookSlot kFeHooks[] = {
    KINRA_HOOK_SLOT(FeHooks, enumScreenFontFamilies, "suite/runtime/wlib.cpp"),
    KINRA_HOOK_SLOT(FeHooks, sendMessage, "suite/runtime/wlib.cpp"),
    KINRA_HOOK_SLOT(FeHooks, sendDlgItemMessage, "suite/runtime/wlib.cpp"),
    KINRA_HOOK_SLOT(FeHooks, setCaretPos, "suite/runtime/wlib.cpp"),
    KINRA_HOOK_SLOT(FeHooks, getCharWidth, "suite/runtime/wlib.cpp"),
};
// suite/runtime/filesvc.h
constexpr HookSlot kFsvTestHooks[] = {
    KINRA_HOOK_SLOT(FsvTestHooks, freeBytes, ""),
    KINRA_HOOK_SLOT(FsvTestHooks, writeLimit, ""),
};
// suite/runtime/rthooks.h
constexpr HookSlot kRtHooks[] = {
    KINRA_HOOK_SLOT(RtHooks, errorBox, ""),
    KINRA_HOOK_SLOT(RtHooks, loadString, ""),
};
// suite/runtime/surface.h
constexpr HookSlot kSurfPlatformHooks[] = {
    KINRA_HOOK_SLOT(SurfPlatformHooks, plgBlt, "app/shell/connectdrawing.cpp"),
    KINRA_HOOK_SLOT(SurfPlatformHooks, tabbedTextOut, "app/shell/connectdrawing.cpp"),
    KINRA_HOOK_SLOT(SurfPlatformHooks, extFloodFill, "app/shell/connectdrawing.cpp"),
    KINRA_HOOK_SLOT(SurfPlatformHooks, setTextJustification, "app/shell/connectdrawing.cpp"),
};
// suite/runtime/sysutil.h
constexpr HookSlot kSysTextHooks[] = {
    KINRA_HOOK_SLOT(SysTextHooks, isLeadByte, "suite/runtime/wlib.cpp"),
    KINRA_HOOK_SLOT(SysTextHooks, decimalSeparator, "suite/runtime/wlib.cpp"),
    KINRA_HOOK_SLOT(SysTextHooks, thousandsSeparator, "suite/runtime/wlib.cpp"),
};
// suite/runtime/tmpfile.h
constexpr HookSlot kTmpTestHooks[] = {
    KINRA_HOOK_SLOT(TmpTestHooks, freeBytes, ""),
    KINRA_HOOK_SLOT(TmpTestHooks, writeLimit, ""),
};
// suite/runtime/wlib.h
constexpr HookSlot kWLibClassHooks[] = {
    KINRA_HOOK_SLOT(WLibClassHooks, tabCtlRegister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, tabCtlUnregister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, moreBtnRegister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, moreBtnUnregister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, unitNumBoxRegister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, unitNumBoxUnregister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, sliderRegister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, sliderUnregister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, scrollSliderRegister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, scrollSliderUnregister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, circleRegister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, circleUnregister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, arcballRegister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, arcballUnregister, "suite/controls/ctlhooks.cpp"),
    KINRA_HOOK_SLOT(WLibClassHooks, unitLoadNameTables, "suite/controls/ctlhooks.cpp"),
};
// udxutils/gduglyphs.h
constexpr HookSlot kGduGlyphHooks[] = {
    KINRA_HOOK_SLOT(GduGlyphHooks, drawRun, "udxutils/udxglyphrun.cpp"),
};
// udxutils/udxbase.h
constexpr HookSlot kUdxBmxReaderHooks[] = {
    KINRA_HOOK_SLOT(UdxBmxReaderHooks, open, "bmx/bmxreader.cpp"),
    KINRA_HOOK_SLOT(UdxBmxReaderHooks, play, "bmx/bmxreader.cpp"),
    KINRA_HOOK_SLOT(UdxBmxReaderHooks, close, "bmx/bmxreader.cpp"),
};
// udxutils/udxentry.h
constexpr HookSlot kUdxServiceHooks[] = {
    KINRA_HOOK_SLOT(UdxServiceHooks, gduStartup, "udxutils/udxentry.cpp"),
    KINRA_HOOK_SLOT(UdxServiceHooks, gduShutdown, "udxutils/udxentry.cpp"),
    KINRA_HOOK_SLOT(UdxServiceHooks, bmpOpen, "udxutils/udxentry.cpp"),
    KINRA_HOOK_SLOT(UdxServiceHooks, bmpClose, "udxutils/udxentry.cpp"),
};
// udxutils/udxfill.h
constexpr HookSlot kUdxPsProcHooks[] = {
    KINRA_HOOK_SLOT(UdxPsProcHooks, load, "app/shell/connectdrawing.cpp"),
};
// udxutils/udxfilters.h
constexpr HookSlot kUdxImageHooks[] = {
    KINRA_HOOK_SLOT(UdxImageHooks, countSetRows, "udxutils/udxentry.cpp (UdxStartup, run by app/shell/connectdrawing.cpp)"),
};

}  // namespace

// Gathers this layer's hook tables into one list that a caller can walk without including the
// layer's headers: each row pairs a slot array above with the size, alignment and member count of
// its struct and with a reader for the table in use. Building the list calls none of the readers,
// so hooks may be filled before or after it; what a reader shows is the state when it is called. A
// new hook struct needs both its kXxxHooks array and a row here, since the macro forms the array's
// name by putting k before the type name.
std::span<const HookTable> AppHookTablesOfLower() {
  // Built once, on the first call, so a caller running during static initialisation still gets
  // finished rows. The member count comes from the struct, not from the slot array: if
  // KernelModuleHooks gained a second member, its row would carry a count of 2 beside a span of 1
  // slot, and the two can be compared. The name and header are plain strings the compiler does not
  // check, so a rename must be carried over by hand. FsvTestHooks and TmpTestHooks have a null
  // reader, so test it before calling. The readers must stay captureless to convert to a plain
  // function pointer.
  static const HookTable tables[] = {
      KINRA_HOOK_TABLE(BmxPsProcLibHooks, "BmxPsProcLibHooks", "bmx/bmxtables.h",
                       []() -> const void* { return &BmxPsProcLib(); }),
      KINRA_HOOK_TABLE(
          ClrCmsHooks, "ClrCmsHooks", "color/clrhooks.h", []() -> const void* { return &ClrGetCmsHooks(); },
          "unset entries take the colour library's own colour management"),
      KINRA_HOOK_TABLE(ClrRasterHooks, "ClrRasterHooks", "color/clrhooks.h",
                       []() -> const void* { return &ClrGetRasterHooks(); }),
      KINRA_HOOK_TABLE(ClrUiProcLibHooks, "ClrUiProcLibHooks", "color/ui/clrdlg.h",
                       []() -> const void* { return &ClrUiGetProcLibHooks(); }),
      KINRA_HOOK_TABLE(ClrUiDialogHooks, "ClrUiDialogHooks", "color/ui/clrui.h",
                       []() -> const void* { return &ClrUiGetDialogHooks(); }),
      KINRA_HOOK_TABLE(FltServiceHooks, "gFltServiceHooks", "filters/fltmanager.h",
                       []() -> const void* { return &gFltServiceHooks; }),
      KINRA_HOOK_TABLE(FltDialogHooks, "gFltDialogHooks", "filters/fltmanager.h",
                       []() -> const void* { return &gFltDialogHooks; }),
      KINRA_HOOK_TABLE(
          GduServiceHooks, "GduServiceHooks", "gdiutils/gdudc.h", []() -> const void* { return &GduGetServiceHooks(); },
          "unset entries take the real services"),
      KINRA_HOOK_TABLE(GdiUserHooks, "GdiUserHooks", "platform/gdi/gdihooks.h",
                       []() -> const void* { return &GdiHooks(); }),
      KINRA_HOOK_TABLE(GdiSpoolHooks, "GdiSpoolHooks", "platform/gdi/winspool.h",
                       []() -> const void* { return GdiGetSpoolHooks(); }),
      KINRA_HOOK_TABLE(KernelModuleHooks, "KernelModuleHooks", "platform/kernel/sysinfo.h",
                       []() -> const void* {
                         // Unlike the other readers, this one hands out the address of a copy, not
                         // of what the getter gives. The copy has to be static because the caller
                         // uses the pointer after the lambda has returned; an ordinary local would
                         // be gone by then. It has the same type as the row, so the slot offsets,
                         // such as that of fileName, apply to it unchanged.
                         static KernelModuleHooks copy;
                         // Assigned on every call, not given as the initialiser of the static,
                         // which would run only once and freeze the first answer. If fileName is
                         // empty at the first call and filled before the second, the second call
                         // shows it filled. The assignment writes shared storage without a lock,
                         // so calls to this reader must not overlap on different threads.
                         copy = KernelGetModuleHooks();
                         // The address is the same on each call, so a later call also changes what
                         // an earlier pointer shows; to compare two states, save the first one's
                         // contents before calling again. The contents are a snapshot: a hook set
                         // after this call does not appear until the reader runs again, and
                         // writing to the copy would not set a hook.
                         return &copy;
                       }),
      KINRA_HOOK_TABLE(CStringHooks, "g_cstringHooks", "platform/mfc/cstring.h",
                       []() -> const void* { return &g_cstringHooks; }),
      KINRA_HOOK_TABLE(UserHooks, "UserHooks", "platform/user/userhooks.h",
                       []() -> const void* { return &UserGetHooks(); }),
      KINRA_HOOK_TABLE(MetaProgressHooks, "gMetaProgressHooks", "players/metaplay.h",
                       []() -> const void* { return &gMetaProgressHooks; }),
      KINRA_HOOK_TABLE(PrintStyleHooks, "PrintStyleHooks", "printman/pmstyle.h",
                       []() -> const void* { return &PrintStyleGetHooks(); }),
      KINRA_HOOK_TABLE(PmPreviewHooks, "gPmPreviewHooks", "printman/ui/pvhooks.h",
                       []() -> const void* { return &gPmPreviewHooks; }),
      KINRA_HOOK_TABLE(PsProblemHooks, "PsProblemHooks", "psengine/pscheck.h",
                       []() -> const void* { return &PsGetProblemHooks(); }),
      KINRA_HOOK_TABLE(PsFrameHooks, "PsFrameHooks", "psengine/psframe.h",
                       []() -> const void* { return &PsGetFrameHooks(); }),
      KINRA_HOOK_TABLE(PsFillHooks, "PsFillHooks", "psengine/pspaint.h",
                       []() -> const void* { return &PsGetFillHooks(); }),
      KINRA_HOOK_TABLE(RasterHooks, "RasterHooks", "raster/rbhooks.h",
                       []() -> const void* { return &RasterGetHooks(); }),
      KINRA_HOOK_TABLE(RasterOutputHooks, "RasterOutputHooks", "raster/rbhooks.h",
                       []() -> const void* { return &RasterGetOutputHooks(); }),
      KINRA_HOOK_TABLE(FeHooks, "FeHooks", "suite/runtime/fareast.h", []() -> const void* { return &FeGetHooks(); }),
      KINRA_HOOK_TABLE(FsvTestHooks, "FsvTestHooks", "suite/runtime/filesvc.h", nullptr,
                       "the free-space and write-limit fakes of the file service tests"),
      KINRA_HOOK_TABLE(
          RtHooks, "RtHooks", "suite/runtime/rthooks.h", []() -> const void* { return &RtGetHooks(); },
          "unset entries take the runtime's own error box and resource texts"),
      KINRA_HOOK_TABLE(SurfPlatformHooks, "SurfPlatformHooks", "suite/runtime/surface.h",
                       []() -> const void* { return &SurfGetPlatformHooks(); }),
      KINRA_HOOK_TABLE(SysTextHooks, "SysTextHooks", "suite/runtime/sysutil.h",
                       []() -> const void* { return &SysGetTextHooks(); }),
      KINRA_HOOK_TABLE(TmpTestHooks, "TmpTestHooks", "suite/runtime/tmpfile.h", nullptr,
                       "the free-space and write-limit fakes of the temporary file tests"),
      KINRA_HOOK_TABLE(WLibClassHooks, "WLibClassHooks", "suite/runtime/wlib.h",
                       []() -> const void* { return &WLibGetClassHooks(); }),
      KINRA_HOOK_TABLE(GduGlyphHooks, "GduGlyphHooks", "udxutils/gduglyphs.h",
                       []() -> const void* { return &GduGetGlyphHooks(); }),
      KINRA_HOOK_TABLE(UdxBmxReaderHooks, "UdxBmxReaderHooks", "udxutils/udxbase.h",
                       []() -> const void* { return &UdxGetBmxReaderHooks(); }),
      KINRA_HOOK_TABLE(UdxServiceHooks, "UdxServiceHooks", "udxutils/udxentry.h",
                       []() -> const void* { return &UdxGetServiceHooks(); }),
      KINRA_HOOK_TABLE(UdxPsProcHooks, "UdxPsProcHooks", "udxutils/udxfill.h",
                       []() -> const void* { return &UdxGetPsProcHooks(); }),
      KINRA_HOOK_TABLE(UdxImageHooks, "UdxImageHooks", "udxutils/udxfilters.h",
                       []() -> const void* { return &UdxGetImageHooks(); }),
  };
  // The array converts to a span that takes its length from the array itself, so adding or
  // removing a row needs no count to be updated. No rows are copied: every call refers to the same
  // static storage, which lets callers keep the span, or pointers to its rows, after this function
  // returns. The rows are const and come in the order written above.
  return tables;
}
