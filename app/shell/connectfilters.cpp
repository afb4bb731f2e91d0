// The import bridge's filter manager and the movie's export hooks: the
// adapter between the bridge's own request records and the filter
// manager's FltRequest.  Each bridge request that reaches the manager gets
// one manager request (kept until its end call), and a drawing device of
// the callback kind over the bridge's receiving device, so that pictures a
// filter places arrive at the bridge device's image slot.
#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/shell/connectfilters.h"
#include "app/shell/scenedoc.h"
#include "app/shell/vexaapp.h"
#include "filters/fltmanager.h"
#include "filters/ui/fltdlg.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/sysinfo.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbpalette.h"
#include "scene/bridge.h"
#include "scene/moviehooks.h"
#include "suite/runtime/config.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxhandle.h"

namespace {

const char kListSection[] = "Filters";

struct Adapter {
  FltRequest request = {};
  UdxCallbackTable table = {};
  UdxDeviceHandle* device = nullptr;
  const BrgDeviceTable* bridgeTable = nullptr;
  std::vector<uint8_t> rows;     // an export frame, top row first
  std::vector<uint8_t> palette;  // red, green, blue
  BrgImportArea area = {};       // the part or size an import's picture takes
};

std::map<const BrgFilterRequest*, Adapter*>& Adapters() {
  static std::map<const BrgFilterRequest*, Adapter*> adapters;
  return adapters;
}

// The depth of the frame being exported (the packed bitmap's).
int32_t gFrameBits = 0;

std::string ListFilePath() {
  char folder[1024];
  int n = CfgGetConfigDir2(folder, sizeof folder);
  return std::string(folder, n > 0 ? (size_t)n : 0) + "HALVOFLT.INI";
}

// The settings file of the filter dialogs' remembered choices (folders,
// types, options), beside the list file.
std::string DialogSettingsPath() {
  char folder[1024];
  int n = CfgGetConfigDir2(folder, sizeof folder);
  return std::string(folder, n > 0 ? (size_t)n : 0) + "FILTDLG.INI";
}

// The imported picture cut to the chosen part, or scaled to the chosen
// size (nearest pixels) with the chosen resolutions; the picture itself
// when the whole of it was chosen or the choice does not fit it.  A new
// bitmap is the caller's to free.
RasterBitmap* ChosenArea(RasterBitmap* b, const BrgImportArea& area) {
  if (!b || area.kind == kBrgAreaWhole) return b;
  const int64_t w = (int64_t)area.rect[2] - area.rect[0] + 1, h = (int64_t)area.rect[3] - area.rect[1] + 1;
  if (w < 1 || h < 1 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return b;
  int sx = 0, sy = 0, sw = b->width, sh = b->height;
  if (area.kind == kBrgAreaPart) {
    // The part's rows count from the top; the bitmap's from the bottom.
    if (area.rect[0] < 0 || area.rect[1] < 0 || area.rect[2] >= b->width || area.rect[3] >= b->height) return b;
    sx = area.rect[0];
    sy = b->height - 1 - area.rect[3];
    sw = (int)w;
    sh = (int)h;
  }
  RasterBitmap* out = RasterCreateLikeBitmap(b, (int)w, (int)h);
  if (!out) return b;
  if (!RasterBlit(nullptr, out, 0, 0, (int)w, (int)h, b, sx, sy, sw, sh, RASTER_OP_COPY)) {
    RasterFreeBitmap(out);
    return b;
  }
  if (area.kind == kBrgAreaResized && area.xResolution > 0 && area.yResolution > 0) {
    out->xResolution = (uint32_t)area.xResolution;
    out->yResolution = (uint32_t)area.yResolution;
  }
  return out;
}

// A picture the filter manager draws: its main image (the part or size of
// it the import dialog chose) as the bridge's bitmap record, handed to the
// bridge device's image slot.
int32_t DrawBitmap(UdxUserData user, const UdxStyle*, ImageObject* image, int32_t, const RECT* place,
                   const XfMatrix*, const RECT*, int32_t, int32_t) {
  Adapter* a = (Adapter*)user;
  RasterImage* main = image ? ImgGetImage(image) : nullptr;
  RasterBitmap* whole = main ? RasterImageGetBitmap(main) : nullptr;  // a header of its own, freed below
  RasterBitmap* b = a ? ChosenArea(whole, a->area) : whole;
  // A cut or scaled copy may share the picture's palette: both go at the end.
  auto release = [&]() {
    if (b != whole) RasterFreeBitmap(b);
    RasterFreeBitmap(whole);
  };
  if (!a || !a->bridgeTable || !a->bridgeTable->call || !b) {
    release();
    return 0;
  }
  std::vector<uint8_t> colours;
  if (b->palette) {
    int n = RasterGetPaletteCount(b->palette) & 0xFFFF;
    for (int i = 0; i < n && i < 256; ++i) {
      int red = 0, green = 0, blue = 0;
      RasterGetPaletteEntry(b->palette, &red, &green, &blue, (unsigned)i);
      colours.push_back((uint8_t)blue);
      colours.push_back((uint8_t)green);
      colours.push_back((uint8_t)red);
    }
  }
  BrgBitmapRecord record = {b->type, b->width, b->height, 1, (int16_t)b->bitsPerPixel, (int32_t)b->imageSize,
                            (int32_t)b->xResolution, (int32_t)b->yResolution, (int32_t)colours.size() / 3,
                            colours.empty() ? nullptr : colours.data(), b->bits};
  BrgPictureRecord picture;
  picture.bitmap = &record;
  if (place) picture.place = *place;
  picture.drawMode = 5;
  a->bridgeTable->call(a->bridgeTable->device, 30, &picture, 0, 0);
  release();
  return 1;
}

// A path the filter manager draws (a vector import): the nodes as they are,
// in design units, to the bridge device's path slot.  The node kinds of
// both sides share the top two bits of each type byte.  The answer is the
// device layer's (0, success): what the bridge keeps of a path is its own
// business.
int32_t DrawPath(UdxUserData user, const UdxStyle*, int32_t count, const POINT* points, const BYTE* types,
                 const RECT* bounds, RECT*) {
  Adapter* a = (Adapter*)user;
  if (!a || !a->bridgeTable || !a->bridgeTable->call || count <= 0 || !points || !types) return 0;
  BrgPathRecord path = {count, points, types, bounds ? *bounds : RECT{0, 0, 0, 0}};
  a->bridgeTable->call(a->bridgeTable->device, 33, &path, 0, 0);
  return 0;
}

// The players hand the device their procedure block before they draw; the
// paths they produce arrive through DrawPath, so the block is taken and
// nothing more is needed of it.
int32_t TakePlayer(UdxUserData, const UdxProcedurePlayer*, UdxProcedurePlayer*) { return 1; }

Adapter* AdapterOf(BrgFilterRequest* r, bool make) {
  auto& all = Adapters();
  auto it = all.find(r);
  if (it != all.end()) return it->second;
  if (!make) return nullptr;
  Adapter* a = new Adapter;
  a->request.size = sizeof(FltRequest);
  all[r] = a;
  return a;
}

void Forget(BrgFilterRequest* r) {
  auto& all = Adapters();
  auto it = all.find(r);
  if (it == all.end()) return;
  Adapter* a = it->second;
  if (a->device) UdxDestroyDevice(a->device);
  std::free(a->request.errorText);
  std::free(a->request.dataFileName);
  if (a->request.image) ImgRelease((ImageObject*)a->request.image);
  delete a;
  all.erase(it);
}

void CopyError(BrgFilterRequest* r, const FltRequest& q) {
  std::snprintf(r->errorText, sizeof r->errorText, "%s", q.errorText ? q.errorText : "");
}

// The folder of the plug-ins shipped with the program: filters/ beside it
// (in the installed layout, the program's own folder under lib/), with a
// trailing separator; empty when there is none.  The plug-ins are loaded
// from there: they are not copied into the user's filters folder, so a
// newer program's plug-ins reach the user and an uninstall leaves none
// behind.  The user's folder holds the user's own plug-ins.
std::string ShippedFiltersFolder() {
  char self[1024];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n == 0 || n >= sizeof self) return std::string();
  std::string shipped(self, n);
  size_t slash = shipped.rfind('/');
  if (slash == std::string::npos) return std::string();
  shipped = shipped.substr(0, slash + 1) + "filters/";
  const DWORD a = GetFileAttributesA(shipped.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? shipped : std::string();
}

// What the plug-ins of a folder are: each one's name, size and time, in
// name order.  A package update that replaces a plug-in changes it even
// when the new file's time is older than the list file (a package keeps
// its files' build times), and so do a plug-in the user added or removed.
std::string FolderSignature(const std::string& folder) {
  if (folder.empty()) return std::string();
  std::string dir = folder;
  if (dir.back() != '/') dir += '/';
  std::vector<std::string> items;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((dir + "*.flt").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return std::string();
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    char item[400];
    std::snprintf(item, sizeof item, "%s:%lu:%lu:%lu", found.cFileName, (unsigned long)found.nFileSizeLow,
                  (unsigned long)found.ftLastWriteTime.dwHighDateTime,
                  (unsigned long)found.ftLastWriteTime.dwLowDateTime);
    items.push_back(item);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::sort(items.begin(), items.end());
  std::string all;
  for (const std::string& i : items) all += i + ";";
  return all;
}

// The list file keeps the signature of the folders it was written from.
const char kSignatureSection[] = "Plug-in folders";
const char kSignatureKey[] = "Signature";

std::string SignatureOf(const std::string& shipped, const std::string& user) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "%016llx",
                (unsigned long long)std::hash<std::string>{}(shipped + "|" + FolderSignature(shipped) + "|" + user +
                                                             "|" + FolderSignature(user)));
  return hex;
}

int32_t Startup(const BrgServiceRecord* service) {
  // The program's own plug-ins are loaded from where they are installed,
  // the user's own from the user's filters folder.  The list file is
  // written again on the first start and whenever the plug-ins of either
  // folder are not the ones it was written from.
  std::string list = ListFilePath();
  const std::string shipped = ShippedFiltersFolder();
  FltSetShippedFolder(shipped.c_str());
  char folder[1024];
  const int n = CfgGetFiltersDir(folder, sizeof folder);
  const std::string user = n > 0 ? std::string(folder, (size_t)n) : std::string();
  const std::string signature = SignatureOf(shipped, user);
  char stored[64] = "";
  GetPrivateProfileStringA(kSignatureSection, kSignatureKey, "", stored, sizeof stored, list.c_str());
  const bool listed = GetFileAttributesA(list.c_str()) != INVALID_FILE_ATTRIBUTES;
  if ((n > 0 || !shipped.empty()) && (!listed || signature != stored)) {
    // The old entries go: a plug-in no longer there is not listed again.
    WritePrivateProfileStringA(kListSection, nullptr, nullptr, list.c_str());
    int32_t count = shipped.empty() ? 0 : FltRebuildList(shipped.c_str(), kListSection, 1);
    if (n > 0) FltRebuildList(folder, kListSection, count + 1);
    WritePrivateProfileStringA(kSignatureSection, kSignatureKey, signature.c_str(), list.c_str());
    FltShutdown();
  }
  FltStartupRecord s = {};
  s.size = sizeof s;
  s.flags = service ? (uint32_t)service->code : 0x40E;
  s.listSection = kListSection;
  std::string settings = DialogSettingsPath();
  s.settingsFile = settings.c_str();
  s.readDialogInfo = 1;
  // The program's own palette context when the bridge names none: the
  // manager takes the screen's display record from it for every request.
  s.paletteContext = service && service->colourContext ? service->colourContext : AppPaletteContext;
  if (!FltStartup(&s)) return 0;
  // Without a single filter the bridge has nothing to offer: it reports
  // that no filter exists, as without a filter manager.
  if (FltRecordCount(0) + FltRecordCount(1) == 0) {
    FltShutdown();
    return 0;
  }
  return 1;
}

void Shutdown() {
  while (!Adapters().empty()) Forget(const_cast<BrgFilterRequest*>(Adapters().begin()->first));
  FltShutdown();
}

// Codes 1026, 1028, 1032: select the bitmap, vector or frame-sequence
// filters (the code is the start-up flag word).
int32_t Request(int32_t code) {
  FltStartupRecord s = {};
  s.size = sizeof s;
  s.flags = (uint32_t)code;
  s.listSection = kListSection;
  return FltStartup(&s);
}

// The path an export proposes: the active scene's name without its
// extension ("Untitled" for a scene never saved), in the scene's folder
// when it has one (otherwise the dialog starts in the last export folder).
std::string ProposedExportPath() {
  CSceneDoc* doc = SceneDocActive();
  std::string name = doc ? std::string((LPCSTR)doc->GetTitle()) : std::string();
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  const std::string folder = SceneDocSavedFolder();
  return folder.empty() || name.empty() ? name : folder + "/" + name;
}

// The file dialogs of the filter manager: export for the export kinds,
// import (with its preview) for the others; the chosen path is copied out
// whole or not at all.
int32_t FileDialog(const BrgDialogRecord* d, char* path, size_t size) {
  if (!d || !path || !size) return 0;
  FltFileDialogParams p;
  std::memset(&p, 0, sizeof p);
  if (d->title) std::snprintf(p.title, sizeof p.title, "%s", d->title);
  p.flags = d->flags;
  p.dialogFlags = d->kind;
  p.optionMask = 0xFF;
  FltRequest q;
  std::memset(&q, 0, sizeof q);
  q.size = sizeof q;
  const bool save = (d->kind & FLT_EXPORT) != 0;
  // An export proposes the scene's own name beside the scene; the dialog
  // puts the chosen type's extension on it.
  if (save) std::snprintf(p.path, sizeof p.path, "%s", ProposedExportPath().c_str());
  // The bridge names no window: the dialog belongs to the main window, which
  // it disables while it is up and gives the activation back to when it
  // goes (not to a floating palette or the window last stacked).
  HWND owner = d->parent;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->GetSafeHwnd() : nullptr;
  }
  int32_t ok = save ? FltRunExportDialog(&q, owner, &p) : FltRunImportDialog(&q, owner, &p);
  int32_t answer = 0;
  if (ok && q.fileName && std::strlen(q.fileName) < size) {
    std::memcpy(path, q.fileName, std::strlen(q.fileName) + 1);
    answer = 1;
  }
  // The image-area dialog's part or the resample dialog's size and
  // resolutions go with the chosen file to its import.
  if (answer && !save && d->area) {
    BrgImportArea area = {};
    if (p.modeResult == 1 || p.modeResult == 2) {
      area.kind = p.modeResult == 1 ? kBrgAreaPart : kBrgAreaResized;
      std::memcpy(area.rect, q.rect, sizeof area.rect);
      if (p.modeResult == 2) {
        area.xResolution = q.xResolution;
        area.yResolution = q.yResolution;
      }
    }
    *d->area = area;
  }
  std::free((void*)q.fileName);
  std::free(q.errorText);
  std::free(q.optionText);
  std::free(q.pageText);
  return answer;
}

int32_t DialogList(uint32_t flags, char* list, size_t size) {
  FltDialogInfo work = {};
  if (!list || size < 2 || !FltGetDialogInfo(nullptr, &work, flags, 0) || !work.pairs) return 0;
  size_t at = 0;
  const char* p = work.pairs;
  for (int32_t i = 0; i < 2 * work.pairCount; ++i) {
    size_t n = std::strlen(p) + 1;
    if (at + n + 1 > size) break;
    std::memcpy(list + at, p, n);
    at += n;
    p += n;
  }
  list[at] = 0;
  return 1;
}

int32_t Import(BrgFilterRequest* r) {
  if (!r) return 0;
  Adapter* a = AdapterOf(r, true);
  FltRequest& q = a->request;
  if (!a->device && r->deviceTable) {
    a->bridgeTable = r->deviceTable;
    a->table.drawBitmap = DrawBitmap;
    a->table.drawPath = DrawPath;
    a->table.setProcedurePlayer = TakePlayer;
    a->table.userData = (UdxUserData)a;
    a->device = UdxCreateDevice(12, &a->table);
  }
  q.flags = r->flags;
  q.fileName = r->path;
  a->area = r->area;
  if (!q.state) q.formatId = r->formatId;
  q.page = r->frameNumber > 0 ? r->frameNumber : 1;
  q.device = a->device;
  q.status |= FLT_STATUS_NO_OPTIONS;
  int32_t result = FltImport(&q);
  r->frameCount = q.pageCount;
  r->frameDelay = q.frameDuration;
  r->width = q.width;
  r->height = q.height;
  r->formatId = q.formatId;
  CopyError(r, q);
  return result;
}

int32_t EndImport(BrgFilterRequest* r) {
  Adapter* a = AdapterOf(r, false);
  if (!a) return 0;
  int32_t result = FltEndImport(&a->request);
  Forget(r);
  return result;
}

// The bits per pixel of the bridge's frame: the packed bitmap's when the
// movie hook gave it, else what the row size says.
int32_t FrameBits(const BrgFilterRequest* r) {
  if (gFrameBits) return gFrameBits;
  int32_t h = r->height < 0 ? -r->height : r->height;
  if (r->width <= 0 || h <= 0 || r->imageSize <= 0) return 24;
  int32_t stride = r->imageSize / h;
  for (int32_t b : {32, 24, 16, 8, 4, 1})
    if ((((int64_t)b * r->width + 31) / 32) * 4 == stride) return b;
  return 24;
}

// The frame into the manager's request: rows top first, palette in RGB.
// The request's rows come as a DIB (bottom row first for a positive
// height) except in a picture export's own step, where the bridge has
// already turned them top row first (`turned`).
void FillFrame(BrgFilterRequest* r, Adapter* a, bool turned = false) {
  FltRequest& q = a->request;
  q.fileName = r->path;
  q.formatId = r->formatId;
  q.pageCount = r->frameCount > 0 ? r->frameCount : 1;
  q.page = r->frameNumber > 0 ? r->frameNumber : 1;
  q.frameDuration = r->frameDelay;
  q.width = r->width;
  q.height = r->height < 0 ? -r->height : r->height;
  q.bitsPerPixel = FrameBits(r);
  q.targetBitsPerPixel = q.bitsPerPixel;
  q.xResolution = r->xResolution;
  q.yResolution = r->yResolution;
  a->palette.clear();
  for (int32_t i = 0; r->colourTable && i < r->colourCount && i < 256; ++i) {
    a->palette.push_back(r->colourTable[i].rgbRed);
    a->palette.push_back(r->colourTable[i].rgbGreen);
    a->palette.push_back(r->colourTable[i].rgbBlue);
  }
  q.paletteCount = (int32_t)a->palette.size() / 3;
  q.palette = a->palette.empty() ? nullptr : a->palette.data();
  uint32_t stride = (uint32_t)((((int64_t)q.bitsPerPixel * q.width + 31) / 32) * 4);
  a->rows.assign((size_t)stride * (size_t)q.height, 0);
  const uint8_t* from = (const uint8_t*)r->pixels;
  if (from && q.width > 0) {
    const bool bottomUp = r->height > 0 && !turned;
    for (int32_t y = 0; y < q.height; ++y)
      std::memcpy(&a->rows[(size_t)y * stride], from + (size_t)(bottomUp ? q.height - 1 - y : y) * stride, stride);
  }
  q.bits = a->rows.data();
}

int32_t ExportOptions(BrgFilterRequest* r) {
  if (!r) return 0;
  Adapter* a = AdapterOf(r, true);
  FillFrame(r, a);
  a->request.status |= FLT_STATUS_NO_OPTIONS;
  a->request.flags |= FLT_REQ_NO_DIALOG;
  int32_t result = FltExportOptions(&a->request);
  CopyError(r, a->request);
  return result;
}

int32_t DoExport(BrgFilterRequest* r) {
  if (!r) return 0;
  Adapter* a = AdapterOf(r, true);
  // A picture export (not a frame of a movie) hands its export step the
  // rows turned top first.
  FillFrame(r, a, r->frameExport == 0);
  int32_t result = FltExport(&a->request);
  r->formatId = a->request.formatId;
  CopyError(r, a->request);
  return result;
}

int32_t EndExport(BrgFilterRequest* r) {
  Adapter* a = AdapterOf(r, false);
  if (!a) return 0;
  int32_t result = FltEndExport(&a->request);
  Forget(r);
  return result;
}

// The record's words as the bridge reads them: little-endian 32-bit words
// at their places (the pointers are left out).
int32_t FormatDescription(int32_t format, uint8_t out[kFltFormatSize]) {
  FltFilterRecord record;
  if (!FltGetFormatInfo(format, &record)) return 0;
  std::memset(out, 0, kFltFormatSize);
  uint32_t words[8] = {(uint32_t)record.entry, (uint32_t)record.formatId, (uint32_t)record.enabled,
                       (uint32_t)record.kind,  record.flags,              record.further,
                       (uint32_t)record.optionCount, 0};
  for (int w = 0; w < 8; ++w)
    for (int i = 0; i < 4; ++i) out[32 + 4 * w + i] = (uint8_t)(words[w] >> (8 * i));
  return 1;
}

int32_t FormatOfExtension(const char* extension) {
  if (!extension || !*extension) return 0;
  std::string name = std::string("x.") + extension;
  return FltFindFormatByPattern(name.c_str());
}

// --- The movie's export hooks ---------------------------------------------------------

const BITMAPINFOHEADER* LockDib(HGLOBAL dib, const void** pixels) {
  const BITMAPINFOHEADER* h = dib ? (const BITMAPINFOHEADER*)GlobalLock(dib) : nullptr;
  if (!h) return nullptr;
  uint32_t colours = h->biBitCount <= 8 ? (h->biClrUsed ? h->biClrUsed : 1u << h->biBitCount) : 0;
  *pixels = (const uint8_t*)h + h->biSize + 4 * colours;
  return h;
}

int32_t ExportFrame(const char* path, HGLOBAL dib, int32_t count, double delay) {
  const void* pixels = nullptr;
  const BITMAPINFOHEADER* h = LockDib(dib, &pixels);
  if (!h) return 0;
  gFrameBits = h->biBitCount;
  int32_t r = BrgExportFrame(path, h, pixels, count, delay);
  GlobalUnlock(dib);
  return r;
}

int32_t ExportNextFrame(HGLOBAL dib, int32_t number) {
  const void* pixels = nullptr;
  const BITMAPINFOHEADER* h = LockDib(dib, &pixels);
  if (!h) return 0;
  gFrameBits = h->biBitCount;
  int32_t r = BrgExportNextFrame(pixels, number);
  GlobalUnlock(dib);
  return r;
}

int32_t EndFrames() {
  int32_t r = BrgEndExport();
  gFrameBits = 0;
  return r;
}

std::vector<char> gExportList;
std::vector<int32_t> gExportIds;

const char* ExportFilterList() {
  FltDialogInfo work = {};
  gExportIds.clear();
  if (!BrgBridge().Init() ||
      !FltGetDialogInfo(nullptr, &work, FLT_EXPORT | FLT_KIND_BITMAP | FLT_KIND_FRAMES, 0) || !work.pairs ||
      work.pairCount == 0)
    return nullptr;
  gExportList.clear();
  gExportIds.assign(work.ids, work.ids + work.pairCount);
  const char* p = work.pairs;
  for (int32_t i = 0; i < 2 * work.pairCount; ++i) {
    size_t n = std::strlen(p) + 1;
    gExportList.insert(gExportList.end(), p, p + n);
    p += n;
  }
  gExportList.push_back(0);
  return gExportList.data();
}

// Without export filters every depth is taken, as when the hook is unset.
int32_t FormatTakesDepth(int32_t entry, int16_t depth) {
  if (gExportIds.empty()) ExportFilterList();
  if (gExportIds.empty()) return 1;
  if (entry < 1 || entry > (int32_t)gExportIds.size()) return 0;
  return BrgFormatTakesDepth(gExportIds[(size_t)entry - 1], depth);
}

}  // namespace

void AppConnectFilterHooks() {
  gBrgFilterHooks.startup = Startup;
  gBrgFilterHooks.shutdown = Shutdown;
  gBrgFilterHooks.request = Request;
  gBrgFilterHooks.dialogList = DialogList;
  gBrgFilterHooks.fileDialog = FileDialog;
  FltConnectDialogs();
  gBrgFilterHooks.import = Import;
  gBrgFilterHooks.endImport = EndImport;
  gBrgFilterHooks.exportOptions = ExportOptions;
  gBrgFilterHooks.doExport = DoExport;
  gBrgFilterHooks.endExport = EndExport;
  gBrgFilterHooks.formatDescription = FormatDescription;
  gBrgFilterHooks.formatOfExtension = FormatOfExtension;
  gMovieHooks.exportFrame = ExportFrame;
  gMovieHooks.exportNextFrame = ExportNextFrame;
  gMovieHooks.endExport = EndFrames;
  gMovieHooks.exportFilterList = ExportFilterList;
  gMovieHooks.formatTakesDepth = FormatTakesDepth;
}
