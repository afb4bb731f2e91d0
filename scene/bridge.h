// The import bridge: the one way from the 3D application to the suite's
// filter manager (artwork and picture import, bitmap and frame export) and
// to the font manager (glyph outlines and advance widths).
//
// The filter manager is reached through gBrgFilterHooks, filled by the
// layer that carries it.  Until it is filled no filter exists: imports
// answer 0, frame exports 0, and BrgLastResult() says kBrgNoFilter, whose
// message is text kTxtBrgNoFilter.
#pragma once

#include <cstdint>

#include "engine/contour.h"
#include "mac/mactypes.h"
#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "scene/brgdev.h"

// Texts of the bridge.
enum : int32_t {
  kTxtBrgImportTitle = 61600,    // title of the DXF import's file dialog (not the bridge's)
  kTxtBrgPictureTitle = 61660,   // title of the import dialog for pictures
  kTxtBrgDrawingTitle = 61661,   // title of the import dialog for drawings
  kTxtBrgFramesTitle = 61662,    // title of the export dialog for a movie's frames
  kTxtBrgAppName = 61601,        // the application's name for the filter manager
  kTxtBrgDepthRefused = 61653,   // the export format cannot take the depth
  kTxtBrgNoExportFormat = 61659, // no export format has the name's extension
  kTxtBrgNoMemory = 61654,       // no memory for a received picture
  kTxtBrgNoFilter = 10880,       // no filter manager: nothing can be imported or exported
};

// Requests of the filter manager made by the bridge.
enum : int32_t {
  kFltRequestPictures = 1026,
  kFltRequestVectors = 1028,
  kFltRequestStart = 1032,
  kFltServiceStartup = 1038,
};

enum : int32_t { kFltRequestSize = 292, kFltServiceSize = 64, kFltDialogSize = 608, kFltFormatSize = 72 };

// Request flags the bridge sets.
enum : uint32_t {
  kFltImportVectorFlags = 0x4010088,
  kFltImportPictureFlags = 0x401008C,
  kFltExportDrawingFlags = 32,
};

// What the import dialog's follow-up chose for a picture: a part of it to
// import, or a new size and resolution to import it at.
enum : int32_t { kBrgAreaWhole = 0, kBrgAreaPart = 1, kBrgAreaResized = 2 };
struct BrgImportArea {
  int32_t kind;  // kBrgArea...
  // Part: left, top, right, bottom of the part in the picture's pixels
  // (inclusive, the top row 0).  Resized: 0, 0, new width - 1, new height - 1.
  int32_t rect[4];
  int32_t xResolution, yResolution;  // resized: pixels per metre x 1000
};

// The request record of the filter manager, as the bridge fills it.
struct BrgFilterRequest {
  int32_t size;  // kFltRequestSize
  uint32_t flags;
  int32_t frameCount;
  int32_t frameNumber;
  int32_t frameDelay;  // milliseconds
  int32_t width, height;
  int32_t imageSize, imageSize2;
  int32_t xResolution, yResolution;  // dots per metre
  int32_t frameExport;               // 1 for a frame export
  const char* path;                  // the file (owned by the bridge)
  const void* pixels;
  const BrgDeviceTable* deviceTable;
  BridgeDevice* device;
  int32_t formatId;  // 0: the filter manager finds it
  int32_t colourCount;
  const RGBQUAD* colourTable;
  HKEY key;
  int32_t callbackCount;
  const void* callbacks;
  HWND parent;
  const char* appName;
  const char* folder;
  char errorText[256];  // left by the filter manager when a step fails
  BrgImportArea area;   // an import: the part or size chosen in the file dialog
};

// The service record of requests with a code (start-up).
struct BrgServiceRecord {
  int32_t size;  // kFltServiceSize
  int32_t code;
  HKEY key;
  const char* appName;
  const char* folder;
  void* colourContext;
};

// The file dialog record.
struct BrgDialogRecord {
  int32_t size;  // kFltDialogSize
  uint32_t flags;
  uint32_t kind;
  const char* title;
  HWND parent;
  // An import dialog puts the part or size chosen for the picture here
  // (null: not asked for).
  BrgImportArea* area;
};

// The filter manager.  Every entry unset gives the answer written beside it.
struct BrgFilterHooks {
  int32_t (*startup)(const BrgServiceRecord* service);  // 1 started; unset: 0
  void (*shutdown)();                                    // unset: nothing
  int32_t (*request)(int32_t code);                      // unset: 0
  // Runs a file dialog; 1 with the chosen path copied into `path` (at most
  // `size` bytes with the zero).  Unset: 0 (cancelled).
  int32_t (*fileDialog)(const BrgDialogRecord* dialog, char* path, size_t size);
  // The dialog's filter list for the flags: zero-terminated strings ending
  // with an empty one, in `list` (at most `size` bytes).  Unset: 0.
  int32_t (*dialogList)(uint32_t flags, char* list, size_t size);
  int32_t (*import)(BrgFilterRequest* request);  // 1 imported; unset: 0
  int32_t (*endImport)(BrgFilterRequest* request);
  int32_t (*exportOptions)(BrgFilterRequest* request);
  int32_t (*doExport)(BrgFilterRequest* request);  // 1 written; unset: 0
  int32_t (*endExport)(BrgFilterRequest* request);
  // The 72-byte description of an export format; 1 when it exists.
  int32_t (*formatDescription)(int32_t format, uint8_t out[kFltFormatSize]);
  // The export format of a file extension (upper case), 0 when none.
  int32_t (*formatOfExtension)(const char* extension);
};
extern BrgFilterHooks gBrgFilterHooks;

// Outcome of the last bridge request, for callers that report it.
enum BrgResult : int32_t {
  kBrgDone = 0,
  kBrgNoFilter = 1,   // no filter manager, or its start-up failed
  kBrgNoFile = 2,     // no file given and none chosen
  kBrgFilterFailed = 3,
  kBrgNotWritten = 4,  // the export ran but had nothing it could write
};
BrgResult BrgLastResult();
void BrgSetLastResult(BrgResult result);
// The text the filter manager left when the last import failed
// (kBrgFilterFailed): why the file could not be imported; "" otherwise.
const char* BrgLastImportError();

// The registry key of the suite that the bridge keeps open, read-only.
#define kBrgSuiteKey "SOFTWARE\\HALVO\\Sketra\\6.0"

class ImportBridge {
 public:
  ImportBridge() = default;
  ~ImportBridge();

  // Starts the filter manager on first use; the found flag.
  int32_t Init();
  // Status of request 1032 (after Init).
  int32_t EnsureStarted();
  // 1 when the filter imported the source; 0 without a filter manager,
  // without a file or when the filter failed.
  int32_t Import(const char* path);
  // Closes the key and shuts the filter manager down (the destructor).
  void Shutdown();

  // 1 while the filter manager runs.
  int32_t found() const { return found_; }
  HKEY key() const { return key_; }
  int32_t dialogResult() const { return dialogResult_; }

  int32_t mode = 0;
  BrgFilterRequest request = {};       // imports and drawing exports
  BrgFilterRequest frameRequest = {};  // a frame export

  // Every pattern of the import filters, once each.
  int32_t PatternCount() const;
  const char* Pattern(int32_t index) const;
  // The import filters' picture types as the filter manager names them:
  // the description ("Bitmap (*.bmp)") and its patterns ("*.BMP;*.DIB").
  int32_t TypeCount() const;
  const char* TypeText(int32_t index) const;
  const char* TypePatterns(int32_t index) const;

  // A frame export: begins with the first frame.
  int32_t ExportFrames(const char* path, int32_t count, double delay);
  // A drawing export of the export source (BrgExportBitmap,
  // BrgExportOutlines): 1 after a successful export and when nothing was
  // to be exported (a cancelled dialog, an outline list, a depth the format
  // refuses); 0 when the filter failed or there is no filter manager.
  int32_t ExportDrawing();

  // A picture read: the source (null path: the file dialog, whose choice is
  // also copied to `name`, at most nameSize bytes with the zero) is read
  // with frame number `value` into the received picture through a picture
  // device kept until EndRead.  1 when the filter read it, else 0.
  int32_t ReadPicture(const char* path, char* name, size_t nameSize, int32_t value);
  // Reads frame n of the current source; 1 when the filter read it.
  int32_t ReadFrame(int32_t frame);
  // Ends the read and disposes of the picture device (nothing without one).
  void EndRead();
  // 1 between ReadPicture and EndRead.
  int32_t reading() const { return picture_ != nullptr; }

 private:
  void LoadPatterns();
  int32_t RunFileDialog(uint32_t kind, char* path, size_t size, BrgImportArea* area = nullptr);

  int32_t found_ = 0;
  HKEY key_ = nullptr;
  int32_t dialogResult_ = 0;
  struct Patterns;
  Patterns* patterns_ = nullptr;
  char framePath_[1024] = {};
  // The picture read in progress: its device, and the texts and path the
  // request points at until EndRead.
  PictureDevice* picture_ = nullptr;
  char readPath_[1024] = {};
  char readName_[256] = {};
  char readFolder_[1024] = {};
};

// The one bridge of the program, made on first use.  The application calls
// BrgBridge().Shutdown() before it exits (the object itself is kept).
ImportBridge& BrgBridge();

// Vector artwork: installs the callbacks, mode 1, imports the file (null:
// the file dialog).  The callbacks receive the path in whole points.
int32_t BrgImportArtwork(const BrgCallbacks* callbacks, const char* path);
// The same in picture mode (2), always through the file dialog.
int32_t BrgImportWithCallbacks(const BrgCallbacks* callbacks);

// The received picture.  BrgConvertBitmap makes it from a bitmap record: a
// BITMAPINFOHEADER with its colour table (grey and one-bit records without
// a table get the standard one) and a copy of the pixels; 1 on success, 0
// when the record is malformed or memory runs out (message 61654).
int32_t BrgConvertBitmap(const BrgBitmapRecord* record);
// Takes the header (allocated with malloc, now the bridge's) and copies the
// header's image size of pixels; 0 when that cannot be had.
int32_t BrgKeepPicture(BITMAPINFOHEADER* header, const uint8_t* pixels);
// Hands the received picture over (the caller frees it with BrgFreePicture)
// and forgets it; 1 when there were pixels.
int32_t BrgTakePicture(BITMAPINFOHEADER** header, uint8_t** pixels, int32_t* third);
void BrgFreePicture(uint8_t* pixels, BITMAPINFOHEADER* header);
// Imports a picture file; 1 when pixels came back.
int32_t BrgImportPicture(const char* path, BITMAPINFOHEADER** header, uint8_t** pixels, int32_t* third);

// Picture reads.  BrgLoadPicture reads a source and reports its length, the
// frame duration x the frame count the filter reports (0 on failure), and in
// `frames` the frame count; non-zero when the source was read.
int32_t BrgLoadPicture(const char* path, int32_t* length, int32_t* frames);
// Reads the frame of a source shown at time t (the filter's frame duration
// units): frame t / d + 1 for a duration d above 0 (frame 1 when that does
// not fit in 31 bits), else the first picture read.  1 when a picture came
// back into the outputs (the caller frees them with BrgFreePicture).
int32_t BrgLoadBackdropPicture(double t, const char* path, BITMAPINFOHEADER** header, uint8_t** pixels);
// The picture the backdrop library marks as current, else the sky
// library's (the location itself is not read); 0 when it was read, 1
// otherwise.
int32_t BrgLoadPictureSpec(int32_t ignored, const FileSpec* location, int32_t* length, int32_t* frames);

// The backdrop and sky libraries' current pictures.  Unset, or null from an
// entry: no picture is current.
struct BrgLibraryHooks {
  const char* (*currentBackdropPicture)();
  const char* (*currentSkyPicture)();
};
extern BrgLibraryHooks gBrgLibraryHooks;

// Frame exports.  BrgExportFrame begins an export with the first frame (its
// answer: 1 written, 0 failed or no filter manager); BrgExportNextFrame
// writes frame n; BrgEndExport ends it.
int32_t BrgExportFrame(const char* path, const BITMAPINFOHEADER* header, const void* pixels, int32_t count,
                       double delay);
int32_t BrgExportNextFrame(const void* pixels, int32_t frame);
int32_t BrgEndExport();
// The name of the first frame's file of a sequence: 0001 put before the
// extension of the name in `path` ("clip.png" → "clip0001.png"), unless its
// name already ends in 0001; unchanged when the result would not fit in
// `size` bytes.
void NumberFirstFrame(char* path, size_t size);

// Whether an export format takes a bit depth (4, 8, 16, 24 or 32), from its
// description; by file extension for BrgFileTakesDepth.
int32_t BrgFormatTakesDepth(int32_t format, int32_t depth);
int32_t BrgFileTakesDepth(const char* path, int32_t depth);
// The export format of the path's extension (upper case); 0: none.
int32_t BrgFileFormat(const char* path);

// The standard colour tables (blue, green, red; the fourth byte is left
// alone): 1 bit black and white; 4 bits the 16-colour table; 8 bits the
// raster engine's 236-colour palette in entries 0-235 (236-255 left as
// they are).  0 for another depth.
int32_t BrgStandardPalette(RGBQUAD* table, int32_t depth);

// Glyphs.  The font of the request is selected with an em of 1000 units
// (the glyph block's coordinates are 16 bits; the request's own height
// would leave a handful of units).  BrgGetGlyphOutline fills a glyph point
// block (engine/bevel.h) made by `alloc`; 1 on success, 0 when the font,
// the outline or the block cannot be had or the glyph does not fit in 16
// bits.  A glyph without contours gives a block of 0 points.
typedef Ptr (*BrgGlyphAlloc)(int16_t pointCount);
int32_t BrgGetGlyphOutline(Ptr* block, const LOGFONTA* request, uint32_t code, BrgGlyphAlloc alloc);
// The advance of one character in the same units; 0 when the font manager
// cannot start.  The font manager's answer.
int32_t BrgGetCharAdvance(const LOGFONTA* request, uint32_t code, int32_t* advance);
enum : int32_t { kBrgGlyphEm = 1000 };

// One contour (floats in points) as a path in design units: each point
// rounded down and scaled by 253900 / 72, cut toward zero; a move-to with the
// endpoint bit, line-tos, the last with the endpoint bit; bounds of the
// points (empty for none).  The points and type bytes are the caller's
// arrays of at least pointCount entries.  The count converted.
int32_t BrgOutlineToPath(const Contour* outline, POINT* points, uint8_t* types, RECT* bounds);
// Draws one contour (points) on a device as a filled path: a page and a
// layer around one path record in design units, bounded by the points.
int32_t BrgDrawOutlinePath(BridgeDevice* device, const Contour* outline);
