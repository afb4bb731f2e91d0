/*
 * Connects the application to the filter manager, whose functions are reached through a table of
 * hooks, for importing artwork, reading picture frames and exporting frames. One ImportBridge,
 * made on first use, holds the registry key, the started state and the request records that are
 * filled in and passed to the hooks. Received pictures are kept in file-level pointers until a
 * caller takes them over. A read runs ReadPicture, any ReadFrame calls, then EndRead; an export
 * runs BrgExportFrame, BrgExportNextFrame for later frames, then BrgEndExport. The rest turns
 * glyphs and contours into points for the drawing side.
 */
#include "scene/bridge.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/bevel.h"
#include "fontman/fmmetrics.h"
#include "fontman/fmoutline.h"
#include "fontman/fontman.h"
#include "mac/alerts.h"
#include "mac/resources.h"
#include "mac/stdpalette.h"
#include "platform/registry/registry.h"
#include "scene/brgexport.h"
#include "scene/brgraster.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/surface.h"

// Each hook may be null and is tested before it is called; a missing import or export hook counts
// as a failed one.
BrgFilterHooks gBrgFilterHooks;

namespace {

BrgResult gLastResult = kBrgDone;
// ArtworkDevice receives the address of this object, so the entry functions fill it before Import
// and clear it afterwards. It serves one import at a time: a second one started from a callback
// would overwrite it.
BrgCallbacks gCallbacks;  // the callbacks of the running import

// The received picture.
BITMAPINFOHEADER* gPictureHeader = nullptr;
// Set together with the header by BrgKeepPicture; null means that no picture is held.
uint8_t* gPicturePixels = nullptr;

// The export image of a frame export: the caller's DIB, never taken over.
const BITMAPINFOHEADER* gExportHeader = nullptr;
// ExportFrames stores this pointer and one into the header's colour table in the frame request, so
// the caller's DIB has to stay alive while the export runs.
const void* gExportPixels = nullptr;

std::string TextOf(int32_t number) {
  Str255 s;
  TbGetString(number, s);
  // A Str255 carries its length in byte 0 and its text from byte 1, without relying on a closing
  // zero.
  return std::string((const char*)s + 1, s[0]);
}

std::string SuiteFolder() {
  char buffer[1024];
  int n = CfgGetConfigDir(buffer, sizeof buffer);
  return std::string(buffer, n > 0 ? n : 0);
}

// Wipes everything an earlier run left in the record, error text and frame values included, so it
// has to come before any field is set.
void ClearRequest(BrgFilterRequest* r, HKEY key) {
  std::memset(r, 0, sizeof *r);
  r->size = kFltRequestSize;
  r->key = key;
}

void FreeReceivedPicture() {
  std::free(gPictureHeader);
  std::free(gPicturePixels);
  gPictureHeader = nullptr;
  gPicturePixels = nullptr;
}

}  // namespace

// What LoadPatterns read from the filter manager: list has each single pattern once, types keeps
// the pattern strings whole.
struct ImportBridge::Patterns {
  std::vector<std::string> list;
  // The filter manager's picture types: description, then its patterns.
  std::vector<std::pair<std::string, std::string>> types;
};

BrgResult BrgLastResult() { return gLastResult; }
void BrgSetLastResult(BrgResult result) { gLastResult = result; }

// Made on first use and never destroyed: the registry and the font
// manager it calls into may be gone by the time static objects are torn
// down, so the application ends it with Shutdown() while they still live.
ImportBridge& BrgBridge() {
  static ImportBridge* bridge = new ImportBridge;
  return *bridge;
}

// The text lies inside the bridge's own request, so the pointer shows other contents once a later
// import or read clears that record. After any result but kBrgFilterFailed the answer is an empty
// string, never null.
const char* BrgLastImportError() {
  if (gLastResult != kBrgFilterFailed) return "";
  BrgFilterRequest& r = BrgBridge().request;
  r.errorText[sizeof r.errorText - 1] = 0;
  return r.errorText;
}

ImportBridge::~ImportBridge() { Shutdown(); }

// EndRead comes first because it calls the endImport hook only while found_ is still set. Each
// step resets what it released, so a second call, such as the destructor's, finds nothing left to
// do.
void ImportBridge::Shutdown() {
  EndRead();
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
  if (found_ && gBrgFilterHooks.shutdown) gBrgFilterHooks.shutdown();
  found_ = 0;
  delete patterns_;
  patterns_ = nullptr;
  FreeReceivedPicture();
}

// A successful start is remembered in found_ and not repeated. A failed one is tried again on the
// next call, with the registry key kept if it could be opened.
int32_t ImportBridge::Init() {
  if (!found_) {
    // Nothing in the bridge writes through the suite's key: read access is
    // all that the filter manager is given.
    if (!key_ && RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, 0, KEY_READ, &key_) != ERROR_SUCCESS)
      key_ = nullptr;
    std::string name = TextOf(kTxtBrgAppName);
    std::string folder = SuiteFolder();
    if (key_ && gBrgFilterHooks.startup) {
      BrgServiceRecord service = {kFltServiceSize, kFltServiceStartup, key_, name.c_str(), folder.c_str(), nullptr};
      found_ = gBrgFilterHooks.startup(&service) ? 1 : 0;
    }
  }
  if (found_) LoadPatterns();
  return found_;
}

int32_t ImportBridge::EnsureStarted() {
  if (!Init()) return 0;
  return gBrgFilterHooks.request ? gBrgFilterHooks.request(kFltRequestStart) : 0;
}

// Does its work once: later calls return early as soon as the list has an entry. An empty result
// is asked for again at the next Init.
void ImportBridge::LoadPatterns() {
  if (patterns_ && !patterns_->list.empty()) return;
  if (!patterns_) patterns_ = new Patterns;
  patterns_->types.clear();
  if (gBrgFilterHooks.request) gBrgFilterHooks.request(kFltRequestPictures);
  if (!gBrgFilterHooks.dialogList) return;
  std::vector<char> buffer(4096, 0);
  // The buffer is passed as one byte shorter than it is, which keeps the last byte for the closing
  // zero.
  if (!gBrgFilterHooks.dialogList(0x5000, buffer.data(), buffer.size() - 1)) return;
  buffer.back() = 0;  // whatever the filter manager wrote, the list ends
  // Strings in a row, ended by an empty one; the first two are the "all
  // files" pair, then description / pattern pairs.
  std::vector<std::string> strings;
  for (size_t at = 0; at < buffer.size() && buffer[at];) {
    strings.emplace_back(&buffer[at]);
    at += strings.back().size() + 1;
  }
  // Index 3 is the pattern of the first pair after "all files". With "All", "*.*", "Bitmap",
  // "*.bmp;*.dib" there is one type, "Bitmap", and the list gets "*.bmp" and "*.dib".
  for (size_t i = 3; i < strings.size(); i += 2) {
    const std::string& pattern = strings[i];
    patterns_->types.emplace_back(strings[i - 1], pattern);
    size_t start = 0;
    // With no further semicolon, end is the string's length and start then passes it, which ends
    // the loop. Empty pieces and patterns already held from another type are not added.
    while (start <= pattern.size()) {
      size_t end = pattern.find(';', start);
      if (end == std::string::npos) end = pattern.size();
      std::string piece = pattern.substr(start, end - start);
      bool held = false;
      for (const std::string& p : patterns_->list) held = held || p == piece;
      if (!piece.empty() && !held) patterns_->list.push_back(piece);
      start = end + 1;
    }
  }
}

int32_t ImportBridge::PatternCount() const { return patterns_ ? (int32_t)patterns_->list.size() : 0; }

// The pointer is into the stored list and is good until Shutdown deletes it. An index out of range
// gives null, as in the two text functions below.
const char* ImportBridge::Pattern(int32_t index) const {
  if (!patterns_ || index < 0 || index >= PatternCount()) return nullptr;
  return patterns_->list[index].c_str();
}

int32_t ImportBridge::TypeCount() const { return patterns_ ? (int32_t)patterns_->types.size() : 0; }

const char* ImportBridge::TypeText(int32_t index) const {
  if (!patterns_ || index < 0 || index >= TypeCount()) return nullptr;
  return patterns_->types[index].first.c_str();
}

const char* ImportBridge::TypePatterns(int32_t index) const {
  if (!patterns_ || index < 0 || index >= TypeCount()) return nullptr;
  return patterns_->types[index].second.c_str();
}

// Needs a buffer of at least one byte, since the first and last are written. Success takes both a
// non-zero answer and a non-empty path.
int32_t ImportBridge::RunFileDialog(uint32_t kind, char* path, size_t size, BrgImportArea* area) {
  // The title names what is imported: drawings for the vector kind alone
  // (0x8000 without the bitmap kind 0x4000), pictures for the others.
  const bool drawings = (kind & 0x8000) && !(kind & 0x4000);
  // Kind 0x9000 has 0x8000 without 0x4000 and gets the drawing title; 0x5000 and 0xFD000 both
  // contain 0x4000 and get the picture title.
  std::string title = TextOf(drawings ? kTxtBrgDrawingTitle : kTxtBrgPictureTitle);
  BrgDialogRecord dialog = {kFltDialogSize, 0x40000, kind, title.c_str(), nullptr, area};
  if (area) *area = BrgImportArea{};
  path[0] = 0;
  dialogResult_ = gBrgFilterHooks.fileDialog ? gBrgFilterHooks.fileDialog(&dialog, path, size) : 0;
  path[size - 1] = 0;
  return dialogResult_ && path[0];
}

// Runs a whole import in one call, from the optional file dialog to endImport. A null path opens
// the dialog, and mode, set by the caller beforehand, chooses between vector and picture import.
int32_t ImportBridge::Import(const char* path) {
  std::string name = TextOf(kTxtBrgAppName);
  std::string folder = SuiteFolder();
  if (!found_) Init();
  if (!found_) {
    gLastResult = kBrgNoFilter;
    return 0;
  }
  // Has to precede the dialog, which writes the chosen area into this request; clearing later
  // would lose it.
  ClearRequest(&request, key_);
  request.appName = name.c_str();
  request.folder = folder.c_str();
  request.formatId = 0;

  bool vector = mode == kBrgModeVector;
  char chosen[1024];
  if (!path) {
    if (gBrgFilterHooks.request) gBrgFilterHooks.request(vector ? kFltRequestVectors : kFltRequestPictures);
    // The part or size of the picture chosen with the file goes with it.
    if (!RunFileDialog(vector ? 0x9000 : 0x5000, chosen, sizeof chosen, &request.area)) {
      gLastResult = kBrgNoFile;
      return 0;
    }
    path = chosen;
  }
  // Lives on the stack until after endImport, so the filter can use it through both calls.
  ArtworkDevice device(mode, &gCallbacks);
  if (gBrgFilterHooks.request) gBrgFilterHooks.request(vector ? kFltRequestVectors : kFltRequestPictures);
  request.flags = vector ? kFltImportVectorFlags : kFltImportPictureFlags;
  request.path = path;
  request.deviceTable = device.EntryTable();
  request.device = &device;
  int32_t result = gBrgFilterHooks.import ? gBrgFilterHooks.import(&request) : 0;
  if (gBrgFilterHooks.endImport) gBrgFilterHooks.endImport(&request);
  // The device and the path end here: the request keeps neither.
  request.device = nullptr;
  request.deviceTable = nullptr;
  request.path = nullptr;
  request.appName = request.folder = nullptr;
  // The answer is that of the import hook alone; what endImport returns is not looked at.
  gLastResult = result ? kBrgDone : kBrgFilterFailed;
  return result ? 1 : 0;
}

// --- Imports ------------------------------------------------------------------------

int32_t BrgImportArtwork(const BrgCallbacks* callbacks, const char* path) {
  gCallbacks = callbacks ? *callbacks : BrgCallbacks{};
  ImportBridge& b = BrgBridge();
  b.mode = kBrgModeVector;
  int32_t r = b.Import(path);
  gCallbacks = BrgCallbacks{};
  return r;
}

int32_t BrgImportWithCallbacks(const BrgCallbacks* callbacks) {
  gCallbacks = callbacks ? *callbacks : BrgCallbacks{};
  ImportBridge& b = BrgBridge();
  b.mode = kBrgModePicture;
  int32_t r = b.Import(nullptr);
  gCallbacks = BrgCallbacks{};
  return r;
}

namespace {

// The sense is reversed between the two functions: this one answers 0 when the picture was kept
// and 1 when it was not.
int32_t PictureCallback(const BrgBitmapRecord* bitmap, int32_t) { return BrgConvertBitmap(bitmap) ? 0 : 1; }

}  // namespace

// Import's own answer is dropped: what counts is whether a picture arrived. The old picture is
// freed first, so a failed import cannot hand out the one before.
int32_t BrgImportPicture(const char* path, BITMAPINFOHEADER** header, uint8_t** pixels, int32_t* third) {
  BrgCallbacks callbacks = {nullptr, nullptr, nullptr, PictureCallback};
  FreeReceivedPicture();
  gCallbacks = callbacks;
  ImportBridge& b = BrgBridge();
  b.mode = kBrgModePicture;
  b.Import(path);
  gCallbacks = BrgCallbacks{};
  return BrgTakePicture(header, pixels, third);
}

// Ownership passes to the caller, who frees both parts with BrgFreePicture. A part whose argument
// is null is freed here instead of being handed over, and either way nothing stays held
// afterwards.
int32_t BrgTakePicture(BITMAPINFOHEADER** header, uint8_t** pixels, int32_t* third) {
  int32_t ok = gPicturePixels != nullptr;
  if (header) *header = gPictureHeader;
  else std::free(gPictureHeader);
  if (pixels) *pixels = gPicturePixels;
  else std::free(gPicturePixels);
  if (third) *third = 0;
  gPictureHeader = nullptr;
  gPicturePixels = nullptr;
  return ok;
}

void BrgFreePicture(uint8_t* pixels, BITMAPINFOHEADER* header) {
  std::free(pixels);
  std::free(header);
}

// Takes the header over in every case: it is stored on success and freed on failure, so callers
// must not free it themselves. The pixels are copied, biSizeImage bytes of them, and a size of 0
// fails. The picture held before is released only after the copy exists, so a failure leaves it in
// place.
int32_t BrgKeepPicture(BITMAPINFOHEADER* header, const uint8_t* pixels) {
  if (!header) return 0;
  uint8_t* copy = header->biSizeImage ? (uint8_t*)std::malloc(header->biSizeImage) : nullptr;
  if (!copy || !pixels) {
    std::free(copy);
    std::free(header);
    return 0;
  }
  std::memcpy(copy, pixels, header->biSizeImage);
  FreeReceivedPicture();
  gPictureHeader = header;
  gPicturePixels = copy;
  return 1;
}

// Shows a message only for memory failures; a malformed record is refused without one.
int32_t BrgConvertBitmap(const BrgBitmapRecord* r) {
  int32_t noMemory = 0;
  BITMAPINFOHEADER* h = BrgHeaderForRecord(r, &noMemory);
  if (!h) {
    if (noMemory) TbErrorBox(kTxtBrgNoMemory);
    return 0;
  }
  if (!BrgKeepPicture(h, r->pixels)) {
    TbErrorBox(kTxtBrgNoMemory);
    return 0;
  }
  return 1;
}

// --- Picture reads -----------------------------------------------------------------

BrgLibraryHooks gBrgLibraryHooks;

// Unlike Import, this leaves the import open: the device and the request stay set so that
// ReadFrame can ask for more frames. EndRead has to follow, even when the read fails. The last
// argument is the number of the frame to read.
int32_t ImportBridge::ReadPicture(const char* path, char* name, size_t nameSize, int32_t value) {
  EndRead();  // a new read ends the one before
  std::string appName = TextOf(kTxtBrgAppName);
  std::string folder = SuiteFolder();
  if (!found_) Init();
  if (!found_) {
    gLastResult = kBrgNoFilter;
    return 0;
  }
  if (gBrgFilterHooks.request) gBrgFilterHooks.request(kFltRequestStart);
  ClearRequest(&request, key_);
  // The request goes on being used after this function returns, so name and folder are copied into
  // members; pointers into the local strings would dangle at the next ReadFrame.
  std::snprintf(readName_, sizeof readName_, "%s", appName.c_str());
  std::snprintf(readFolder_, sizeof readFolder_, "%s", folder.c_str());
  request.appName = readName_;
  request.folder = readFolder_;
  request.formatId = 0;
  if (!path) {
    if (gBrgFilterHooks.request) gBrgFilterHooks.request(kFltRequestPictures);
    if (!RunFileDialog(0xFD000, readPath_, sizeof readPath_)) {
      gLastResult = kBrgNoFile;
      return 0;
    }
    // Hands the chosen path back to the caller, cut to fit if need be. With a given path, name is
    // not written.
    if (name && nameSize) std::snprintf(name, nameSize, "%s", readPath_);
  } else {
    std::snprintf(readPath_, sizeof readPath_, "%s", path);
  }
  // Owned by the bridge until EndRead. A non-null picture_ is also the sign that a read is open.
  picture_ = new PictureDevice(mode);
  if (gBrgFilterHooks.request) gBrgFilterHooks.request(kFltRequestPictures);
  request.flags = kFltImportVectorFlags;
  request.path = readPath_;
  request.deviceTable = picture_->EntryTable();
  request.device = picture_;
  request.frameNumber = value;
  int32_t result = gBrgFilterHooks.import ? gBrgFilterHooks.import(&request) : 0;
  gLastResult = result ? kBrgDone : kBrgFilterFailed;
  return result ? 1 : 0;
}

// Works on the request that ReadPicture filled in and changes only the frame number. With no read
// open it fails, and the last result tells a missing file from a missing filter manager.
int32_t ImportBridge::ReadFrame(int32_t frame) {
  if (!picture_ || !found_) {
    gLastResult = found_ ? kBrgNoFile : kBrgNoFilter;
    return 0;
  }
  request.frameNumber = frame;
  int32_t result = gBrgFilterHooks.import ? gBrgFilterHooks.import(&request) : 0;
  gLastResult = result ? kBrgDone : kBrgFilterFailed;
  return result ? 1 : 0;
}

void ImportBridge::EndRead() {
  if (!picture_) return;
  // The hook gets a request that still points at the device, so it must run before the device is
  // deleted.
  if (found_ && gBrgFilterHooks.endImport) gBrgFilterHooks.endImport(&request);
  delete picture_;
  picture_ = nullptr;
  request.device = nullptr;
  request.deviceTable = nullptr;
  request.path = nullptr;
  request.appName = request.folder = nullptr;
}

// Reads frame 1 only to learn the timing; the picture itself is thrown away.
int32_t BrgLoadPicture(const char* path, int32_t* length, int32_t* frames) {
  if (length) *length = 0;
  if (frames) *frames = 0;
  ImportBridge& b = BrgBridge();
  b.mode = kBrgModePicture;
  FreeReceivedPicture();
  int32_t r = b.ReadPicture(path, nullptr, 0, 1);
  if (r) {
    FreeReceivedPicture();
    // Multiplied in 64 bits and then held between 0 and INT32_MAX. A delay of 40 with 25 frames
    // gives 1000; 100000 with 30000 would be 3000000000 and is cut to 2147483647.
    int64_t whole = (int64_t)b.request.frameDelay * b.request.frameCount;
    if (length) *length = whole > INT32_MAX ? INT32_MAX : whole < 0 ? 0 : (int32_t)whole;
    if (frames) *frames = b.request.frameCount;
  }
  b.EndRead();
  return r;
}

// Reads frame 1 first, because the delay needed to pick the frame for t is known only after a
// read. Without a positive delay that first frame is the result.
int32_t BrgLoadBackdropPicture(double t, const char* path, BITMAPINFOHEADER** header, uint8_t** pixels) {
  if (header) *header = nullptr;
  if (pixels) *pixels = nullptr;
  ImportBridge& b = BrgBridge();
  b.mode = kBrgModePicture;
  FreeReceivedPicture();
  int32_t r = b.ReadPicture(path, nullptr, 0, 1);
  if (r) {
    int32_t d = b.request.frameDelay;
    if (d > 0) {
      double q = std::floor(t / d);
      // Frames count from 1: t = 250 with a delay of 100 gives q = 2 and frame 3. A negative, huge
      // or NaN quotient fails the test and gives frame 1, since converting it to int32_t would be
      // undefined. Times past the last frame are not wrapped here.
      int32_t frame = (q >= 0 && q < 2147483647.0) ? (int32_t)q + 1 : 1;
      r = b.ReadFrame(frame);
    }
  }
  // The received picture is held in the file-level pointers, not in the device, so the read can be
  // closed before the picture is taken.
  b.EndRead();
  if (!r) {
    FreeReceivedPicture();
    return 0;
  }
  return BrgTakePicture(header, pixels, nullptr);
}

// Answers 0 for success and 1 for failure, the reverse of BrgLoadPicture. The file specification
// is not looked at: the path comes from the library hooks, the backdrop picture before the sky
// picture.
int32_t BrgLoadPictureSpec(int32_t, const FileSpec*, int32_t* length, int32_t* frames) {
  if (length) *length = 0;
  if (frames) *frames = 0;
  const char* path = gBrgLibraryHooks.currentBackdropPicture ? gBrgLibraryHooks.currentBackdropPicture() : nullptr;
  if (!path && gBrgLibraryHooks.currentSkyPicture) path = gBrgLibraryHooks.currentSkyPicture();
  if (!path) return 1;
  return BrgLoadPicture(path, length, frames) ? 0 : 1;
}

// --- Frame exports --------------------------------------------------------------------

void NumberFirstFrame(char* path, size_t size) {
  std::string p = path;
  const size_t slash = p.find_last_of("/\\");
  size_t dot = p.rfind('.');
  // A dot before the last slash belongs to a folder: "v1.2/pic" has no extension and becomes
  // "v1.2/pic0001", while "out/pic.tif" becomes "out/pic0001.tif".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = p.size();
  const size_t stem = slash == std::string::npos ? 0 : slash + 1;
  // A name already ending in 0001 is kept, so numbering the same path twice changes nothing.
  if (dot - stem >= 4 && p.compare(dot - 4, 4, "0001") == 0) return;
  p.insert(dot, "0001");
  // If the longer name does not fit the buffer with its closing zero, the path stays unnumbered.
  if (p.size() + 1 > size) return;
  std::memcpy(path, p.c_str(), p.size() + 1);
}

// Sets up the frame request and writes the first frame. The request is a member that
// BrgExportNextFrame and BrgEndExport go on using, so whatever it points to must outlive this
// call.
int32_t ImportBridge::ExportFrames(const char* path, int32_t count, double delay) {
  if (!found_) {
    Init();
    if (gBrgFilterHooks.request) gBrgFilterHooks.request(kFltRequestStart);
  }
  // Without a filter manager nothing is written: the export route must hear
  // of the failure, so this answers 0.
  if (!found_) {
    gLastResult = kBrgNoFilter;
    return 0;
  }
  ClearRequest(&frameRequest, key_);
  if (gExportHeader) {
    const BITMAPINFOHEADER* h = gExportHeader;
    frameRequest.width = h->biWidth;
    frameRequest.height = h->biHeight;
    frameRequest.xResolution = BrgScreenDotsPerMetre(LOGPIXELSX);
    frameRequest.yResolution = BrgScreenDotsPerMetre(LOGPIXELSY);
    frameRequest.pixels = gExportPixels;
    frameRequest.imageSize = frameRequest.imageSize2 = (int32_t)h->biSizeImage;
    // Above 8 bits there is no table; below, a biClrUsed of 0 stands for the full one, so an 8-bit
    // header with 0 counts 256 colours.
    int32_t colours = h->biBitCount <= 8 ? (h->biClrUsed ? (int32_t)h->biClrUsed : 1 << h->biBitCount) : 0;
    frameRequest.colourCount = colours;
    frameRequest.colourTable = colours ? (const RGBQUAD*)(h + 1) : nullptr;
    frameRequest.frameNumber = 1;
  }
  if (path) {
    std::strncpy(framePath_, path, sizeof framePath_ - 1);
    framePath_[sizeof framePath_ - 1] = 0;
  } else {
    std::string title = TextOf(kTxtBrgFramesTitle);
    BrgDialogRecord dialog = {kFltDialogSize, 0x40000, 0x6000, title.c_str(), nullptr, nullptr};
    framePath_[0] = 0;
    if (!gBrgFilterHooks.fileDialog || !gBrgFilterHooks.fileDialog(&dialog, framePath_, sizeof framePath_)) {
      // When no file is chosen the answer is 1, as non-zero as that of a written frame. The last
      // result, kBrgNoFile, is what tells the two apart.
      gLastResult = kBrgNoFile;
      return 1;
    }
    framePath_[sizeof framePath_ - 1] = 0;
  }
  // A sequence of frames is a file per frame, each numbered: the first
  // frame's file is the name with 0001 before its extension (the filters
  // number the later ones after it: 0002, 0003 ...).
  if (count > 1) NumberFirstFrame(framePath_, sizeof framePath_);
  const char* dot = std::strrchr(framePath_, '.');
  std::string extension = dot ? dot + 1 : "";
  // The cast matters because toupper is undefined for negative values, which a plain char can
  // have.
  for (char& c : extension) c = (char)std::toupper((unsigned char)c);
  // Static because the request keeps its address after this function returns.
  static const int32_t kAnswerYes = 1;
  frameRequest.formatId = gBrgFilterHooks.formatOfExtension ? gBrgFilterHooks.formatOfExtension(extension.c_str()) : 0;
  frameRequest.path = framePath_;
  frameRequest.flags = 0;
  frameRequest.callbacks = &kAnswerYes;
  frameRequest.callbackCount = 0;
  frameRequest.frameExport = 1;
  // A count below 1 is passed as one frame; the delay beneath loses its fraction, so 33.9 becomes
  // 33.
  frameRequest.frameCount = count < 1 ? 1 : count;
  frameRequest.frameDelay = (int32_t)delay;
  if (gBrgFilterHooks.exportOptions) gBrgFilterHooks.exportOptions(&frameRequest);
  int32_t r = gBrgFilterHooks.doExport ? gBrgFilterHooks.doExport(&frameRequest) : 0;
  gLastResult = r ? kBrgDone : kBrgFilterFailed;
  if (!r) {
    frameRequest.errorText[sizeof frameRequest.errorText - 1] = 0;
    TbErrorTextBox(frameRequest.errorText);
    return 0;
  }
  return r;
}

int32_t BrgExportFrame(const char* path, const BITMAPINFOHEADER* header, const void* pixels, int32_t count,
                       double delay) {
  ImportBridge& b = BrgBridge();
  gExportHeader = header;
  gExportPixels = pixels;
  return b.ExportFrames(path, count, delay);
}

// Only the frame number and the pixels change. Size, colour table and image size stay those of the
// first frame, so each later frame must have the same layout.
int32_t BrgExportNextFrame(const void* pixels, int32_t frame) {
  ImportBridge& b = BrgBridge();
  if (!b.found()) return 0;
  b.frameRequest.frameNumber = frame;
  b.frameRequest.pixels = pixels;
  int32_t r = gBrgFilterHooks.doExport ? gBrgFilterHooks.doExport(&b.frameRequest) : 0;
  if (!r) {
    b.frameRequest.errorText[sizeof b.frameRequest.errorText - 1] = 0;
    TbErrorTextBox(b.frameRequest.errorText);
  }
  return r ? 1 : 0;
}

// Ends the sequence and lets go of the caller's header and pixels. Without a started filter
// manager the answer is 0, but the pointers are still cleared.
int32_t BrgEndExport() {
  ImportBridge& b = BrgBridge();
  int32_t r = 0;
  if (b.found() && gBrgFilterHooks.endExport) r = gBrgFilterHooks.endExport(&b.frameRequest);
  gExportHeader = nullptr;
  gExportPixels = nullptr;
  b.frameRequest.path = nullptr;
  b.frameRequest.pixels = nullptr;
  return r;
}

// Reads the answer from single bits of the filter's format description. Depths 24 and 32 share one
// bit; a depth not listed, 1 among them, answers 0, as does a format without a description.
int32_t BrgFormatTakesDepth(int32_t format, int32_t depth) {
  uint8_t d[kFltFormatSize] = {};
  if (!gBrgFilterHooks.formatDescription || !gBrgFilterHooks.formatDescription(format, d)) return 0;
  switch (depth) {
    case 4: return (d[48] & 0x02) ? 1 : 0;
    case 8: return (d[48] & 0x04) ? 1 : 0;
    case 16: return (d[51] & 0x80) ? 1 : 0;
    case 24: case 32: return (d[48] & 0x10) ? 1 : 0;
    default: return 0;
  }
}

// The extension is passed in capitals without its dot, "tif" as "TIF". A path with no dot is asked
// about with an empty extension.
int32_t BrgFileFormat(const char* path) {
  if (!path || !gBrgFilterHooks.formatOfExtension) return 0;
  const char* dot = std::strrchr(path, '.');
  std::string extension = dot ? dot + 1 : "";
  for (char& c : extension) c = (char)std::toupper((unsigned char)c);
  return gBrgFilterHooks.formatOfExtension(extension.c_str());
}

int32_t BrgFileTakesDepth(const char* path, int32_t depth) {
  if (!path || !gBrgFilterHooks.formatOfExtension) return 0;
  return BrgFormatTakesDepth(BrgFileFormat(path), depth);
}

int32_t BrgStandardPalette(RGBQUAD* t, int32_t depth) {
  if (!t || (depth != 1 && depth != 4 && depth != 8)) return 0;
  // The tables offscreen ports of these depths take.
  BrgStandardPalette(t, (int16_t)depth);
  return 1;
}

// --- Glyphs ---------------------------------------------------------------------------

namespace {

// A font manager session with the request's face selected at an em of
// kBrgGlyphEm units.
struct GlyphFont {
  DrawSurface* surface = nullptr;
  FontHandle font = 0;
  bool started = false;
  // Each step needs the one before, and the constructor stops at the first failure. A null request
  // starts nothing. Users check font, or started where that is enough.
  explicit GlyphFont(const LOGFONTA* request) {
    if (!request) return;
    started = FmStartup();
    if (!started) return;
    surface = SurfCreateCompatible(nullptr);
    if (!surface) return;
    LOGFONTA copy = *request;
    // A negative lfHeight asks for the em height rather than the cell height, so outlines and
    // advances come out in units of the em.
    copy.lfHeight = -kBrgGlyphEm;
    copy.lfFaceName[sizeof copy.lfFaceName - 1] = 0;
    font = FmSelectFont(surface, &copy, FALSE);
  }
  // Releases in the reverse order of the constructor, and only what was obtained.
  ~GlyphFont() {
    if (font) FmReleaseFont(font);
    if (surface) SurfDelete(surface);
    if (started) FmShutdown();
  }
};

}  // namespace

// On success the caller owns the block; on failure *block stays null and any block allocated on
// the way is freed.
int32_t BrgGetGlyphOutline(Ptr* block, const LOGFONTA* request, uint32_t code, BrgGlyphAlloc alloc) {
  if (!block || !alloc) return 0;
  *block = nullptr;
  GlyphFont f(request);
  if (!f.font) return 0;
  POINT* points = nullptr;
  BYTE* flags = nullptr;
  int count = 0;
  if (!FmGetGlyphOutline(f.font, code, &points, &flags, &count)) return 0;
  int32_t ok = 0;
  // The count is passed to the allocator as int16_t, so a larger one is refused before it could be
  // cut. A glyph with no points still gets a block.
  if (count >= 0 && count <= 32767) {
    Ptr b = alloc((int16_t)count);
    if (b) {
      ok = 1;
      int ends = 0;  // contour-start and contour-end marks seen so far
      for (int i = 0; i < count && ok; ++i) {
        // Coordinates are stored in 16 bits. One outside that range ends the loop, and the block
        // with its truncated point is discarded below.
        if (points[i].x < -32768 || points[i].x > 32767 || points[i].y < -32768 || points[i].y > 32767) ok = 0;
        // Each contour has two marks, so half the marks seen gives its index. With two contours of
        // three points, ends is 0, 1, 1, 2, 3, 3 before each point, which gives contours 0, 0, 0,
        // 1, 1, 1 and a final count of 4 / 2 = 2.
        int contour = ends / 2;
        uint8_t on = (flags[i] & 0xC0) == 0xC0 ? 0 : 1;
        TextSetGlyphPoint(b, i, on, (int16_t)contour, (int16_t)points[i].x, (int16_t)points[i].y);
        if (flags[i] & FM_PT_CLOSED) ++ends;
      }
      TextSetGlyphContourCount(b, (int16_t)(ends / 2));
      if (ok) *block = b;
      else TextFreeGlyphBlock(b);
    }
  }
  std::free(points);
  std::free(flags);
  return ok;
}

// Answers 1 as soon as the font manager has started. The advance is still 0 if no font could be
// selected or measured, so the answer alone does not prove a measurement. The code is cut to 16
// bits.
int32_t BrgGetCharAdvance(const LOGFONTA* request, uint32_t code, int32_t* advance) {
  if (advance) *advance = 0;
  GlyphFont f(request);
  if (!f.started) return 0;
  if (f.font && advance) {
    WORD c = (WORD)code;
    LONG a = 0;
    if (FmGetTextAdvance(f.font, &c, 1, &a)) *advance = (int32_t)a;
  }
  return 1;
}

// --- Drawing into a device ------------------------------------------------------------------

int32_t BrgOutlineToPath(const Contour* outline, POINT* points, uint8_t* types, RECT* bounds) {
  if (bounds) *bounds = {0, 0, 0, 0};
  if (!outline || outline->pointCount <= 0 || !outline->first || !points || !types) return 0;
  int32_t n = 0;
  // The bounds start empty and take the first point, so drawings of any size
  // (and at any place) are bounded by their own points.
  RECT box = {0, 0, 0, 0};
  const ContourPoint* p = outline->first;
  for (; n < outline->pointCount && p; ++n, p = p->next) {
    // floor rounds downwards on both sides of zero, so -0.5 becomes -1. Scaling in long long and
    // multiplying before dividing keeps the product from overflowing 32 bits and the division from
    // losing precision early.
    long long x = (long long)std::floor(p->x) * kBrgDesignUnitsPerInch / kBrgPointsPerInch;
    long long y = (long long)std::floor(p->y) * kBrgDesignUnitsPerInch / kBrgPointsPerInch;
    points[n] = {(LONG)x, (LONG)y};
    if (n == 0) {
      box = {points[n].x, points[n].y, points[n].x, points[n].y};
    } else {
      if (points[n].x < box.left) box.left = points[n].x;
      if (points[n].y < box.top) box.top = points[n].y;
      if (points[n].x > box.right) box.right = points[n].x;
      if (points[n].y > box.bottom) box.bottom = points[n].y;
    }
  }
  for (int32_t i = 0; i < n; ++i) types[i] = (uint8_t)(kBrgNodeLine << 6);
  // The last point is marked before the first, so an outline of a single point ends up as a move
  // and not as a line.
  if (n > 0) types[n - 1] = (uint8_t)((kBrgNodeLine << 6) | kBrgNodeEndpoint);
  if (n > 0) types[0] = (uint8_t)((kBrgNodeMove << 6) | kBrgNodeEndpoint);
  if (bounds) *bounds = box;
  return n;
}

// Sends the outline as a page with one layer and one path, opened and closed in nested order. An
// empty outline or a null device draws nothing and still answers 1.
int32_t BrgDrawOutlinePath(BridgeDevice* device, const Contour* outline) {
  if (!device || !outline || outline->pointCount <= 0 || !outline->first) return 1;
  std::vector<POINT> points((size_t)outline->pointCount);
  std::vector<uint8_t> types((size_t)outline->pointCount);
  RECT bounds;
  int32_t n = BrgOutlineToPath(outline, points.data(), types.data(), &bounds);
  // Points into the two vectors, so the record is usable only until this function returns.
  BrgPathRecord path = {n, points.data(), types.data(), bounds};
  static const int32_t kPage[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  BrgLayerRecord layer = {1, 0};
  device->BeginPage(kPage);
  device->BeginLayer(&layer);
  device->DrawPath(&path);
  device->EndLayer();
  device->EndPage();
  return 1;
}
