// The DXF import command, the host table and the import run.
#include "scene/dxfimport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "engine/keys.h"
#include "engine/naming.h"
#include "engine/primmesh.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/cursors.h"
#include "mac/progress.h"
#include "mac/resources.h"
#include "mac/streams.h"
#include "platform/kernel/profile.h"
#include "render/view.h"
#include "scene/dxfbuild.h"
#include "scene/dxfgeom.h"
#include "scene/dxfhooks.h"
#include "scene/dxfread.h"
#include "scene/document.h"
#include "scene/srflib.h"
#include "scene/undo.h"
#include "suite/runtime/sysutil.h"

// Runs an import from the menu command to finished objects in the scene. DxfImportCommand builds a
// host table, finds the path and calls DxfImportFile, which asks for the options, lets
// ReadAndBuild read the sections and make the objects, and cleans up after it; the command then
// links the result into the scene. The current table, the progress record and the debug flags are
// shared by the whole program, so only one import can run at a time. The table must stay current
// while reading, because progress and cancel checks go through it.
DxfHooks gDxfHooks;
DxfDebugFlags gDxfDebugFlags;

namespace {

const int32_t kTxtOpenTitle = 61600;   // @text 61600
const int32_t kTxtOpenFilters = 61611; // @text 61611
const int16_t kBusyCursorSet = 2010;
const int32_t kOpenCancelled = 0x60000;

DxfHostTable* gCurrent = nullptr;

// The progress display of the running import.
struct Progress {
  // -1 means the total is not yet known.
  int32_t total = -1;
  int32_t position = 0;
  bool begun = false;
  Str255 caption = {0};
};
Progress gProgress;

double ArcTangent2(double y, double x) { return std::atan2(y, x); }

// Needs both the caption and the total. They arrive in separate calls, in either order, and the
// later one starts the display.
void StartProgress() { TbProgressBegin(gProgress.caption, (float)gProgress.total); }

int32_t CancelRequested(int32_t check) {
  // A close request counts only while the debug dialog is marked open, and only if the caller
  // asked for the check.
  return check != 0 && gDxfDebugFlags.open != 0 && gDxfDebugFlags.closeRequest != 0 ? 1 : 0;
}

// The reader's progress callback: (groups / 100, phase).
int32_t ReaderProgress(int32_t step, int32_t) {
  DxfHostTable* h = gCurrent;
  if (h == nullptr || h->progressPosition == nullptr) return 0;
  // A nonzero answer carries the cancel request back to the reader.
  return h->progressPosition(step, 1) & 0xFFFF;
}

int32_t OpenStatus(OSErr err) {
  // -108 is the Mac memory-full error, memFullErr.
  if (err == -108) return kDxfNoMemory;
  if ((int32_t)err == kOpenCancelled) return kDxfCancelled;
  return kDxfFormatError;
}

// The stream and reader go back through pointers, so after an early return DxfImportFile can still
// close whatever was opened.
int32_t ReadAndBuild(DxfHostTable* table, DxfImportState* state, FileStream** stream, DxfReader** reader) {
  Str255 caption;
  GetIndString(caption, 1000, 1);
  table->beginProgress(caption);
  // The whole path is opened; the stream layer takes paths of up to 255
  // characters.
  const char* path = table->request.fullPath;
  Str255 name;
  size_t n = path ? std::strlen(path) : 0;
  if (n == 0 || n > 255) return kDxfFormatError;
  name[0] = (unsigned char)n;
  std::memcpy(name + 1, path, n);
  OSErr err = TbStreamOpen(name, "r", nullptr, stream);
  if (err != noErr) return OpenStatus(err);
  int32_t length = 0;
  if (TbStreamLength(*stream, &length) != noErr) return kDxfFormatError;
  // The total is in thousands of bytes and the reader reports hundreds of groups, so the two match
  // at ten bytes a group: 250,000 bytes give 250, reached after 25,000 groups.
  table->progressTotal(length / 1000);
  *reader = DxfOpenReader(*stream, "r", ReaderProgress);
  if (*reader == nullptr) return kDxfNoMemory;
  int32_t status;
  if (DxfReadGroup(*reader, 1, &status) == nullptr) return status;
  for (;;) {
    char section[256];
    status = DxfFindSection(*reader, section);
    if (status != kDxfOk) return status;
    bool entities = false;
    if (std::strcmp(section, "TABLES") == 0) {
      status = DxfReadTables(*reader, state);
    } else if (std::strcmp(section, "BLOCKS") == 0) {
      status = DxfReadBlockSection(*reader, state);
    } else if (std::strcmp(section, "ENTITIES") == 0) {
      status = DxfReadEntitySection(*reader, state);
      entities = true;
    }
    if (status != kDxfOk) return status;
    // Nothing after ENTITIES is read. Tables and blocks therefore count only if they come before
    // it in the file.
    if (entities) break;
    bool closed = false;
    status = DxfSkipSection(*reader, &closed);
    // The end of the file after a section's ENDSEC: build what was read.  A
    // file cut off inside a section cannot be read.
    if (status == kDxfFormatError && closed && TbStreamAtEnd(*stream)) break;
    if (status != kDxfOk) return status;
  }
  // The reader works on the stream and is closed first. Both pointers are then set to null so that
  // DxfImportFile does not close them a second time.
  DxfCloseReader(*reader);
  *reader = nullptr;
  OSErr closed = TbStreamClose(*stream);
  *stream = nullptr;
  table->endProgress();
  if (closed != noErr) return kDxfFormatError;
  // Exceptions from building become a status here, so that the cleanup in DxfImportFile still
  // runs.
  try {
    return DxfBuildObjects(state, &table->result);
  } catch (const std::bad_alloc&) {
    return kDxfTooManyFaces;
  } catch (const std::exception&) {
    return kDxfTooManyFaces;
  }
}

}  // namespace

DxfHostTable* DxfCurrentHostTable() { return gCurrent; }
void DxfSetCurrentHostTable(DxfHostTable* table) { gCurrent = table; }

void DxfHostBeginProgress(ConstStr255Param caption) {
  gProgress.begun = true;
  if (caption) {
    // The first byte of the string is its length, so length + 1 bytes are copied, at most 256.
    std::memcpy(gProgress.caption, caption, (size_t)caption[0] + 1);
  } else {
    gProgress.caption[0] = 0;
  }
  if (gProgress.total != -1) StartProgress();
}

void DxfHostProgressTotal(int32_t total) {
  gProgress.total = total;
  if (gProgress.begun) StartProgress();
}

int32_t DxfHostProgressStep(int32_t delta, int32_t check) {
  gProgress.position += delta;
  TbProgressStep((float)gProgress.position);
  return CancelRequested(check);
}

int32_t DxfHostProgressPosition(int32_t value, int32_t check) {
  // The position is held at the total because the reader's estimate can run past it in a file of
  // short groups.
  gProgress.position = value < gProgress.total ? value : gProgress.total;
  TbProgressStep((float)gProgress.position);
  return CancelRequested(check);
}

// A successful import calls this from ReadAndBuild and again from DxfImportFile, so it has to work
// with no display up. Resetting the total to -1 keeps the next import from starting its display
// with an old one.
void DxfHostEndProgress() {
  TbProgressEnd();
  gProgress.total = -1;
  gProgress.begun = false;
  gProgress.position = 0;
}

DxfHostTable* DxfBuildHostTable() {
  // Cleared memory matters: fullPath starts as null and can be freed at once, and an entry not set
  // below stays null.
  DxfHostTable* t = static_cast<DxfHostTable*>(std::calloc(1, sizeof(DxfHostTable)));
  if (t == nullptr) return nullptr;
  t->newObject = EngNewObject;
  t->axisRotation = Mat4AxisRotation;
  t->multiply = Mat4Multiply;
  t->matrixToAngles = EngMatrixToAngles;
  t->arcTangent2 = ArcTangent2;
  t->buildBoxMesh = EngBuildBoxMesh;
  t->disposeMesh = EngDisposeMesh;
  t->newObjectSurface = EngNewObjectSurface;
  t->copySurface = EngCopySurface;
  t->objectMeshBox = EngObjectMeshBox;
  t->reinitObject = EngReinitObject;
  t->beginProgress = DxfHostBeginProgress;
  t->progressStep = DxfHostProgressStep;
  t->progressPosition = DxfHostProgressPosition;
  t->progressTotal = DxfHostProgressTotal;
  t->endProgress = DxfHostEndProgress;
  t->setKeyNow = EngSetKeyNow;
  t->setKeyAtCurrentTime = EngSetKeyAtCurrentTime;
  t->getCurrentTime = EngGetCurrentTime;
  t->setCurrentTime = EngSetCurrentTime;
  t->newSurface = EngNewSurface;
  t->initSurface = EngInitSurface;
  t->setSurfaceColor = EngSetSurfaceColor;
  t->setSurfaceName = EngSetSurfaceName;
  t->uniqueSurfaceName = TbUniqueSurfaceName;
  t->addSurface = EngAddSurface;
  t->rgb16ToColor = EngRGB16ToColor;
  t->setAttachment = EngSetAttachment;
  return t;
}

void DxfFreeHostTable(DxfHostTable* table) {
  if (table == nullptr) return;
  // Keeps DxfCurrentHostTable from handing out a freed table. The result chain is not freed here;
  // it belongs to the scene or has been deleted by then.
  if (gCurrent == table) gCurrent = nullptr;
  std::free(table->request.fullPath);
  std::free(table);
}

int32_t DxfSetRequestPath(DxfHostTable* table, const char* path) {
  if (table == nullptr) return kDxfNoMemory;
  size_t n = path ? std::strlen(path) : 0;
  // The copy is made before the old path is freed, so a failure leaves the request as it was, and
  // path may even point into the old text.
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy == nullptr) return kDxfNoMemory;
  if (n) std::memcpy(copy, path, n);
  copy[n] = 0;
  std::free(table->request.fullPath);
  DxfRequest& r = table->request;
  std::memset(&r, 0, sizeof r);
  r.kind = 1;
  r.word0 = 0;
  r.folderRef = 0;
  r.word1 = 1;
  // The short form holds at most 65 characters: a path of 100 is cut there, while fullPath keeps
  // all of it for opening the file.
  size_t shown = n > 65 ? 65 : n;
  r.path[0] = (unsigned char)shown;
  std::memcpy(r.path + 1, path ? path : "", shown);
  r.fullPath = copy;
  return kDxfOk;
}

int32_t DxfOptionsDialog(DxfOptions* options) {
  if (gDxfHooks.optionsDialog == nullptr || options == nullptr) return 0;
  // The dialog works on a copy, so cancelling leaves the caller's options untouched even if the
  // dialog has changed some.
  DxfOptions copy = *options;
  int32_t answer = gDxfHooks.optionsDialog(&copy);
  if (answer != 0) return 1;
  *options = copy;
  return 0;
}

// Gives the item of string list 920 that describes the status; 0 means there is no text, and
// DxfReportError beeps instead.
int16_t DxfErrorItem(int32_t status) {
  switch (status) {
    case kDxfNoMemory: return 1;
    case kDxfNothing: return 2;
    case kDxfFormatError: return 3;
    case 5: return 4;
    case 6: return 5;
    case kDxfTableFull: return 6;
    case kDxfTooManyFaces: return 7;
    case kDxfNameOverflow: return 8;
    default: return 0;
  }
}

void DxfReportError(int32_t status) {
  if (status == kDxfOk || status == kDxfCancelled) return;
  int16_t item = DxfErrorItem(status);
  if (item == 0) {
    SysBeep(1);
    return;
  }
  Str255 text;
  GetIndString(text, 920, item);
  if (gDxfHooks.messageBox) gDxfHooks.messageBox(text);
}

// Returns 1 with the new objects in table->result, or 0 with the result null, after a failure has
// been reported. Cancelling is silent.
int32_t DxfImportFile(DxfHostTable* table) {
  if (table == nullptr) return 0;
  gCurrent = table;
  table->result = nullptr;
  DxfImportState state;
  DxfInitImportState(&state, nullptr);
  int32_t status = DxfOptionsDialog(&state.options) == 0 ? kDxfOk : kDxfCancelled;
  FileStream* stream = nullptr;
  DxfReader* reader = nullptr;
  if (status == kDxfOk) {
    gDxfDebugFlags.open = 1;
    // The end of the previous import leaves this flag at 1; without the reset the first progress
    // check would cancel the new one.
    gDxfDebugFlags.closeRequest = 0;
    if (gDxfHooks.debugCommand) gDxfHooks.debugCommand(1);
    if (state.options.layerSurfaces) state.colourTable = DxfAciColours();
    status = ReadAndBuild(table, &state, &stream, &reader);
    gDxfDebugFlags.closeRequest = 1;
    if (gDxfHooks.debugCommand) gDxfHooks.debugCommand(2);
    gDxfDebugFlags.open = 0;
  }
  // After a successful read both pointers are already null; after an error they still hold what
  // was open. Here too the reader goes before its stream.
  DxfCloseReader(reader);
  if (stream != nullptr && TbStreamClose(stream) != noErr && status == kDxfOk) status = kDxfFormatError;
  DxfFreeImportState(&state);
  table->endProgress();
  if (status != kDxfOk) {
    if (table->result) EngDeleteObjectChain(table->result);
    table->result = nullptr;
    DxfReportError(status);
  }
  return status == kDxfOk ? 1 : 0;
}

// A path in the request skips the file dialog. Cancelling that dialog returns early, before the
// undo records or the document are touched.
void DxfImportCommand(const DxfCommandRequest* request) {
  DxfHostTable* table = DxfBuildHostTable();
  if (table == nullptr) return;
  char chosen[4096] = {0};
  const char* path = nullptr;
  if (request && request->hasPath && request->path) {
    path = request->path;
  } else {
    char folder[MAX_PATH] = {0};
    GetProfileStringA("DXFDir", "DefDir", ".", folder, sizeof folder);
    Str255 title, filters;
    TbGetString(kTxtOpenTitle, title);
    TbGetString(kTxtOpenFilters, filters);
    // Every '-' of the list separates two texts; the list ends in two zeros.
    char list[258] = {0};
    // At most 255 characters go into 258 cleared bytes, so the two closing zeros are there even
    // for a full string. The text a-b becomes a, zero, b, zero, zero.
    std::memcpy(list, filters + 1, filters[0]);
    for (int i = 0; i < filters[0]; ++i) {
      if (list[i] == '-') list[i] = 0;
    }
    int32_t ok = gDxfHooks.chooseFile ? gDxfHooks.chooseFile(title, list, folder, chosen, sizeof chosen) : 0;
    if (!ok || chosen[0] == 0) {
      DxfFreeHostTable(table);
      return;
    }
    chosen[sizeof chosen - 1] = 0;
    char dir[MAX_PATH] = {0};
    // The folder is remembered only if the path fits the MAX_PATH buffer it is split into; a
    // longer path is still imported.
    if (std::strlen(chosen) < MAX_PATH) {
      PathSplitDirName(chosen, dir, nullptr);
      WriteProfileStringA("DXFDir", "DefDir", dir);
    }
    path = chosen;
  }
  int32_t ok = 0;
  if (DxfSetRequestPath(table, path) == kDxfOk) {
    ok = DxfImportFile(table);
  } else {
    DxfReportError(kDxfNoMemory);
  }
  if (gDxfHooks.undoReset) gDxfHooks.undoReset(); else UndoReset();
  if (ok && table->result) {
    SceneObject* chain = table->result;
    TbBeginBusyCursor(kBusyCursorSet);
    // The chain's objects go to the top level in their order, each with its
    // back link in the scene.
    EngAppendTopLevelChain(chain);
    TbUniqueNamesInTree(chain);
    EngChainChanged(chain);
    if (gDxfHooks.clearSurfaceLibraryChanged) gDxfHooks.clearSurfaceLibraryChanged(); else SrfLibClearChanged();
    if (gDxfHooks.rebuildObjectMenus) gDxfHooks.rebuildObjectMenus();
    EngBroadcast(0, chain);
    TbEndBusyCursor();
  }
  // The objects now belong to the scene, so the table lets go of them before it is freed.
  table->result = nullptr;
  if (gDxfHooks.markModified) gDxfHooks.markModified(); else DocMarkModified();
  DxfFreeHostTable(table);
}
