// The print request a client fills and the print job, the working record of
// one print run, with the records the job owns (page entries, layout item
// and pass, progress texts) and the PostScript engine's per-job state, which
// the job owns and copies.  Lengths are in 1/254000 inch; page rectangles
// are y-up and centred on the page.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "gdiutils/gduparams.h"
#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"

struct PaletteContext;
struct DEVMODEA;
struct PrintRequest;
struct PrintJob;
struct CustomLayout;

// jobOptions
enum : uint32_t {
  PJ_JOB_INIT = 0x1,
  PJ_JOB_CALLBACK = 0x2,
  PJ_JOB_PAGESEL = 0xC,
  PJ_JOB_TOFILE = 0x10,
  PJ_JOB_STRIP_EOJ = 0x20,
  PJ_JOB_COLLATE = 0x40,
  PJ_ROUTE_MASK = 0x180,
  PJ_ROUTE_GDI = 0,
  PJ_ROUTE_PSPRINTER = 0x80,
  PJ_ROUTE_PSFILE = 0x100,
  PJ_JOB_SEPARATIONS = 0x200,
  PJ_JOB_SEPCOLOUR = 0x400,
  PJ_JOB_ALLPLATES = 0x800,
  PJ_JOB_LANDSCAPE = 0x1000,
  PJ_JOB_CUSTOMSCREENS = 0x2000,
};

// layoutOptions
enum : uint32_t {
  PJ_LAY_CENTRE = 0x4,
  PJ_LAY_FIT = 0x8,
  PJ_LAY_PROPORTIONAL = 0x10,
  PJ_LAY_TILING = 0x20,
  PJ_LAY_NEGATIVE = 0x40,
  PJ_LAY_PSOPTION = 0x80,
  PJ_LAY_AUTOFLAT = 0x100,
  PJ_LAY_BITMAPMODE = 0x200,
  PJ_LAY_MIRROR = 0x400,
  PJ_LAY_SPOTTOPROCESS = 0x800,
  PJ_LAY_OVERPRINTBLACK = 0x1000,
  PJ_LAY_AUTOSPREAD = 0x2000,
  PJ_LAY_JOBINFO = 0x4000,
  PJ_LAY_COLOURIMAGES = 0x1000000,
  PJ_LAY_RESOURCESDONE = 0x2000000,
};

// outputOptions
enum : uint32_t {
  PJ_OUT_REGSTYLE = 0x1F,
  PJ_OUT_NOCMS = 0x80,
  PJ_OUT_LEVEL1CHECKS = 0x200,
  PJ_OUT_400 = 0x400,
  PJ_OUT_LEVEL2 = 0x800,
  PJ_OUT_AUTOSTEPS1 = 0x1000,
  PJ_OUT_AUTOSTEPS2 = 0x2000,
};

// deviceFlags
enum : uint32_t {
  PJ_DEV_DUPLEX = 0x1,
  PJ_DEV_COPIES = 0x2,
  PJ_DEV_POSTSCRIPT = 0x4,
  PJ_DEV_8 = 0x8,
  PJ_DEV_COLOUR = 0x10,
  PJ_DEV_BANDING = 0x20,
};

// A halftone screen as fills and outlines hold it.
struct HalftoneScreen {
  int16_t kind;        // 0 default, 1 dot, 2 line, 3 a procedure of the library
  int32_t overprint;
  int32_t angle;       // millionths of a degree
  uint16_t frequency;  // lines per inch; 0 the device's default
  uint16_t procedure;  // atom of the procedure library
};

// One plate of a PlateList (40 bytes in the block).
struct PlateEntry {
  uint32_t flags;  // 0x1 print, 0x2 selected, 0x4 overprint text, 0x8 overprint graphics
  uint32_t pad;
  double angle;      // degrees
  double frequency;  // lines per inch; 0 the device's default
  ColourRecord colour;
  uint32_t pad2;
};
static_assert(sizeof(PlateEntry) == 40, "plate entries are 40 bytes");

enum : uint32_t { PLATE_PRINT = 0x1, PLATE_SELECTED = 0x2, PLATE_OVERTEXT = 0x4, PLATE_OVERGRAPHICS = 0x8 };

// The handle block of a plate list: count, free, then count + free plates.
struct PlateList {
  int32_t count;
  int32_t free;
  PlateEntry plates[1];
};

struct PsRect {
  int32_t left, top, right, bottom;
};

// One entry of the job's page list.
struct PageEntry {
  uint32_t placementFlags;
  int32_t pageNumber;
  int32_t objectCount;
  PsRect bounds;
  PsRect placement;
  HANDLE compositeImages[2];
  PsRect compositeRects[2];
  HANDLE plateImages[2];
  PsRect plateRects[2];
  int32_t plateMarkers[2];
  HANDLE greyImages[2];
  PsRect greyRects[2];
  int32_t greyMarkers[2];
  HmHandle pagePlates;
};

struct LayoutItem {
  int32_t pageIndex;  // or -5 empty cell, -15 cell marks, -20 sheet marks
  int32_t rotation;
  PsRect cell;
  int32_t sequence;
  int32_t markedIndex;
};

struct LayoutPass {
  int32_t lastSheet, firstSheet, sheetIndex;
  PsRect sheet;
};

// Progress state of a job (the dialog's texts come with the dialog).
struct ProgressTexts {
  int32_t loaded;
  char* texts[6];
  char* buffer;
  int32_t totalUnits;
  int32_t unitsDone;
  int32_t lastObjectCount;
  int32_t lastPage;
  int32_t lastPlate;
  int32_t lastBand;
  int32_t lastTile;
};

// The PostScript engine's per-job state.  The job's deviceParameters points
// at params inside it.
struct PsEngineState {
  HWND progressWindow;
  XfMatrix pageTransform;
  int32_t pageOffsetX, pageOffsetY;
  char savedDirectory[260];
  uint32_t engineFlags;  // 0x1 three-dimensional dialogs, 0x2 preview
  int32_t currentPage;
  int32_t savedCopies;
  HmHandle plateList;
  PlateList* plates;  // locked while a document is open
  HmHandle fontList;
  void* fonts;
  HmHandle nameList;
  void* names;
  int32_t faceIndex;
  int32_t height;
  int32_t style;
  ColourRecord plateColour;
  int32_t patternFillDepth;
  int32_t blackOverprintLimit;
  uint32_t textFlags;
  int32_t type3FontLimit;
  int32_t type3SizeLimit;
  int32_t charAngle;
  int32_t fontKind;
  int32_t spaceAdvance;
  int32_t penX, penY;
  uint8_t stringOpen;
  int32_t piecesInGroup;
  int32_t patternDepth;
  UdxGdiParams params;
};

typedef int (*PmProgressCallback)(int percent, PrintRequest* request);
typedef int (*PmPageCallback)(void* device, void* device2, int page, int flag, PrintRequest* request);
typedef int (*PmOrientationCallback)(int page, void* device, int page2, PrintRequest* request);

// The client's own tab pages (request flags 0x02 and 0x04): its module,
// the template and procedure of its print-dialog page, and the title,
// template and procedure of its options-sheet page.  Kept as native
// pointers at the end of the request: six pointers do not fit the 24
// bytes of the request's "client pages" span in a 64-bit build.
typedef INT_PTR (*PmClientPageProc)(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
struct PrintClientPages {
  HINSTANCE module;
  UINT dialogTemplate;
  PmClientPageProc dialogProc;
  const char* sheetTitle;
  UINT sheetTemplate;
  PmClientPageProc sheetProc;
};

struct PrintRequest {
  HWND parent;
  int32_t alreadyPrepared;
  int32_t showProgress;
  int32_t clientA;
  int32_t callbackFlag;
  int32_t documentCount;
  char** documentNames;
  int32_t firstPart;
  int32_t lastPart;
  uint32_t requestFlags;
  uint8_t clientPages[24];
  int32_t styleValue;
  int32_t nounIndex;
  PmProgressCallback progress;
  PmPageCallback pageCallback;
  PmOrientationCallback orientationCallback;
  int32_t clientB;
  uint8_t callbackBlock[20];
  PrintJob* job;
  PrintJob* sheetJob;
  uint8_t clientKind;
  uint8_t reserved1[3];
  int32_t miterAngle;
  int16_t clientD;
  uint8_t reserved2[2];
  int32_t layoutKind;
  int32_t rows, columns;
  int32_t reserved3;
  int32_t reserved4;
  PsRect pageRect;
  int32_t pageCount;
  int32_t firstPage, lastPage;
  int32_t clientC;
  char* title;
  char* documentName;
  char* outputFolder;
  char* outputFile;
  uint32_t optionPair;
  HANDLE clientFile;  // an open multimedia-I/O file
  int32_t psToClientFile;
  int32_t reserved5;
  int32_t outputValue;
  int32_t reserved6;
  uint32_t outputBits;
  PaletteContext* colourContext;
  int32_t singlePage;
  int32_t listedCount;
  int32_t* listedPages;
  int16_t labelLayout[15];
  uint8_t reserved7[2];
  char* labelName;
  uint8_t reserved8[16];
  PrintClientPages clientPageTable;  // (above) zeroed: no client pages
};

// The job's print style (pmstyle.h): the item mask (50 bits, bit n in byte
// n / 8) and the name of the current style.
struct PrintStyleBlock {
  uint8_t mask[10];
  char name[61];
};

// The text area's fields: the layout page's layout name and N-up grid name
// (30 characters each).
enum { PJ_TEXT_LAYOUTNAME = 0, PJ_TEXT_GRIDNAME = 1 };

struct PrintJob {
  char title[54];
  uint8_t clientKind;
  int32_t clientB;
  int32_t miterAngle;
  PsRect pageRect;
  int32_t clientC;
  int32_t pageListCount;
  int32_t interactive;
  int32_t orientationAnswer;
  int32_t clientA;
  int32_t firstPage, lastPage;
  int32_t layoutKind;
  int32_t rows, columns;
  int32_t nupRepeat;
  int32_t gapX, gapY;
  char* pageRangeText;
  int32_t pageRangeParity;
  void* jobInfo;
  uint32_t jobOptions;
  int32_t previewMode;
  int32_t previewPlate;
  uint32_t layoutOptions;
  uint32_t outputOptions;
  int32_t pageOffsetX, pageOffsetY;
  int32_t copies;
  int32_t scaleX, scaleY;
  int32_t fountainSteps;
  int32_t flatness;
  int32_t clientD;
  int32_t pathPointLimit;
  HalftoneScreen screen;
  int32_t platesToPrint;
  int32_t maxSpreadWidth;
  int32_t spreadTextLimit;
  int32_t tileOverlap;
  int32_t tileWidth, tileHeight;
  int32_t tilesAcross;
  int32_t tileCount;
  int32_t platesStarted, sheetsStarted;
  int32_t tilesStarted;
  int32_t bandsPrinted;
  int32_t resourceCount;
  PsRect pageBounds;
  char outputFileName[80];
  char documentName[260];
  char outputFolder[260];
  char profileLine[80];
  char* printerName;
  char* driverName;
  char* portName;
  DEVMODEA* deviceMode;
  uint32_t deviceFlags;
  int32_t resolutionX, resolutionY;
  int32_t physicalWidth, physicalHeight;
  int32_t printableWidth, printableHeight;
  int32_t physicalOffsetX, physicalOffsetY;
  int16_t paperSize;
  void* output;  // HDC on the printer routes, HMMIO on the file route
  uint8_t abortFlag;
  PsEngineState* engine;
  uint8_t callbackBlock[20];
  PmPageCallback pageCallback;
  PmOrientationCallback orientationCallback;
  void* device;  // UdxDeviceHandle while a pass runs
  void* layout;  // PrintLayout (pmlayout.h), owned
  LayoutItem* layoutItem;
  LayoutPass* layoutPass;
  UdxGdiParams* deviceParameters;
  void* previewState;
  PageEntry* pageEntries;
  PrintRequest* request;
  PaletteContext* colourContext;
  int32_t* pageList;
  int32_t autoNupMargins;
  int32_t layoutValue;
  PsRect nupMargins;
  int32_t outerEdgeMarks;
  int32_t bleedClipping;
  int32_t bleedWidth;
  int32_t styleChanged;
  int32_t prepared;
  ProgressTexts* progress;
  int32_t labelLayout;
  int32_t labelConverted;
  int32_t labelDrawing[4];  // the label description's values for drawing the labels, kept
  int32_t screenFrequencyOverride;  // the 16-bit screen frequency override of the separations page
  int32_t deviceType;               // of the job's device (1, 20 and others)
  char textArea[4][64];
  CustomLayout* customLayout;  // the custom imposition (pmimpose.h), owned
  PrintStyleBlock style;
  // Set when the user chose to replace an existing print file: the file is
  // removed only when the job's output is opened (PmReplaceOutputFile).
  int32_t replaceOutputFile;
};

// The preview state (job->previewState) belongs to the print dialogs, which
// name how a copy of the job copies it and how it is freed.  Unset: a copy
// gets none and the block is freed with free().
struct PmPreviewStateOps {
  void* (*copy)(const void* state);
  void (*release)(void* state);
};
void PmSetPreviewStateOps(const PmPreviewStateOps* ops);
void PmFreePreviewState(void* state);
// Frees the preview's page images of every page entry (bitmaps and packed
// DIBs alike) and empties their slots; PmFreePreviewImage frees one.
void PmFreePreviewImages(PrintJob* job);
void PmFreePreviewImage(HANDLE* image);

// Creation and release.
PrintJob* PrintJobCreate();
void PrintJobInit(PrintJob* job);
void PrintJobDestroy(PrintJob* job);
void PrintJobCopy(PrintJob* dst, const PrintJob* src);
PrintJob* PrintJobDuplicate(const PrintJob* src);
PrintRequest* PmCreateRequest();
void PmDestroyRequest(PrintRequest* request);
void PrintRequestInit(PrintRequest* request);
// Mirroring between a request and its job.
void PrintJobFromRequest(PrintJob* job, PrintRequest* request);
void PrintRequestFromJob(PrintRequest* request, const PrintJob* job);
BOOL PrintJobIsPlainLayout(const PrintJob* job);
// A zeroed engine state for the job (replacing one it has), with the printer
// device parameters inside it and the plate, font and name lists made;
// the job's deviceParameters points into it.  0 when memory is short.
BOOL PrintJobCreateEngine(PrintJob* job);
// Splits the job's profile line into printer, driver and port.
void PmSplitProfileLine(PrintJob* job);

// Queries on a request (neutral answers for a null request or job).
void* PmGetOutput(const PrintRequest* request);
BOOL PmIsComposite(const PrintRequest* request);
int PmGetRasterResolution(const PrintRequest* request);
BOOL PmGetAbortFlag(const PrintRequest* request);
// The job's layout: its kind, the rows and columns of its N-up grid and
// the gaps between the cells (job units); zeros without a job.
struct PmLayoutValues {
  int32_t layoutKind;
  int32_t rows, columns;
  int32_t gapX, gapY;
};
BOOL PmGetLayoutValues(const PrintRequest* request, PmLayoutValues* out);
// The printer's paper in job units (1/254000 inch): its size, the size of
// the printable area and where that area starts; landscape when the paper
// is turned.  A job without a DEVMODE reads the default printer first.
struct PmPaperInfo {
  int32_t width, height;
  int32_t printableWidth, printableHeight;
  int32_t offsetX, offsetY;
  int32_t landscape;
};
BOOL PmGetPaperInfo(PrintRequest* request, PmPaperInfo* out);
// The printer's name into the buffer (at most size bytes with the zero);
// the number of characters, 0 without a printer.  A job without a DEVMODE
// reads the default printer first.
int PmGetPrinterName(PrintRequest* request, char* buffer, int size);

// The printer (printman device reading).
BOOL PrintJobReadDevice(PrintJob* job, BOOL enumerateResolutions, BOOL rereadResolution);
BOOL PmDefaultPrinter(PrintJob* job);
BOOL PmCompletePrinter(PrintJob* job);
BOOL PmIsPostScriptPrinter(PrintJob* job, HDC informationContext);
BOOL PmSetPrinter(PrintRequest* request, LPCSTR profileName);
