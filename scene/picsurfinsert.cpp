// Inserting library items into the current scene: item files for props,
// lights and cameras, picture surfaces for backdrops and environments.
#include <cstring>
#include <string>

#include "mac/errors.h"
#include "mac/files.h"
#include "scene/document.h"
#include "scene/libitem.h"
#include "scene/picsurf.h"
#include "scene/stream.h"

LibPictureHooks gLibPictureHooks = {};

namespace {

constexpr int32_t kNoDocument = 0x30000;
constexpr int32_t kStopped = 0x60000;
constexpr int32_t kPathSize = 260;

const char* gNameHint = nullptr;
bool gBackdrop = false;
bool gEnvironment = false;

// The remembered picture path of the item being inserted, or null.
const char* KeptPath() {
  if (gEnvironment) return ScnGetEnvironmentPath();
  if (gBackdrop) return ScnGetBackdropPath();
  return nullptr;
}

void Report(int32_t context, int32_t status) {
  if (status != 0 && status != kStopped && status != kLibCancelled) EngReportError(context, status);
}

// Sets the flag for the duration of one insertion.
struct FlagScope {
  bool& flag;
  explicit FlagScope(bool& f) : flag(f) { flag = true; }
  ~FlagScope() { flag = false; }
};

int32_t InsertPicture(bool backdrop) {
  int32_t e = LibCheckFolder(backdrop ? kLibBackdrop : kLibEnvironment);
  if (e) return e;
  // "No file": the picture the document has now is taken out.
  if (gNameHint == kLibNoPictureName) return LibRemovePictureSurface(DocGetCurrent(), backdrop ? 1 : 0);
  Surface s = nullptr;
  e = LibChoosePictureSurface(&s);
  if (e == kLibCancelled) return 0;
  if (e) return e;
  if (!s) return 0;  // nothing chosen
  SceneDoc doc = DocGetCurrent();
  e = backdrop ? LibSetBackdropSurface(doc, s) : LibSetEnvironmentSurface(doc, s);
  if (e) EngDisposeSurface(s);
  return e;
}

}  // namespace

void LibSetPictureNameHint(const char* hint) { gNameHint = hint; }
const char* LibGetPictureNameHint() { return gNameHint; }
int32_t LibInsertingBackdrop() { return gBackdrop ? 1 : 0; }
int32_t LibInsertingEnvironment() { return gEnvironment ? 1 : 0; }

int32_t LibChoosePictureSurface(Surface* out) {
  if (!out) return kPicErrNoPicture;
  *out = nullptr;
  if (gNameHint == kLibNoPictureName) return 0;
  std::string path;
  if (gNameHint) {
    // A dropped file: its path was remembered before the insertion.
    const char* kept = KeptPath();
    path = kept && *kept ? kept : gNameHint;
  } else {
    char chosen[kPathSize] = {0};
    const int32_t kind = gEnvironment ? kLibInsertEnvironment : kLibInsertBackdrop;
    if (!gLibPictureHooks.selectedPicture || !gLibPictureHooks.selectedPicture(kind, chosen, kPathSize))
      return 0;
    chosen[kPathSize - 1] = 0;
    path = chosen;
    // The picture opener finds the file through the remembered path.
    const char* was = KeptPath();
    const std::string before = was ? was : "";
    const bool had = was != nullptr;
    if (gEnvironment) ScnSetEnvironmentPath(chosen);
    else if (gBackdrop) ScnSetBackdropPath(chosen);
    if (path.empty()) return 0;
    FileSpec location = {};
    TbFileSpecSetPath(&location, path.c_str());
    const int32_t made = LibMakePictureSurface(&location, path.c_str(), out);
    // A picture refused leaves the remembered one as it was.
    if (made != 0 && (gEnvironment || gBackdrop)) {
      if (gEnvironment) ScnSetEnvironmentPath(had ? before.c_str() : nullptr);
      else ScnSetBackdropPath(had ? before.c_str() : nullptr);
    }
    return made;
  }
  if (path.empty()) return 0;
  FileSpec location = {};
  TbFileSpecSetPath(&location, path.c_str());
  return LibMakePictureSurface(&location, path.c_str(), out);
}

int32_t LibInsertItem(int32_t kind) {
  switch (kind) {
    case kLibInsertProp:
    case kLibInsertLight:
    case kLibInsertCamera: {
      const OSType type = kind == kLibInsertProp ? kLibProp : kind == kLibInsertLight ? kLibLight : kLibCamera;
      const int32_t context = kind == kLibInsertProp ? kLibCtxProp
                              : kind == kLibInsertLight ? kLibCtxLight
                                                        : kLibCtxCamera;
      const int32_t e = LibOpenItemFile(DocGetCurrent(), type);
      Report(context, e);
      return e;
    }
    case kLibInsertBackdrop:
    case kLibInsertEnvironment: {
      // Without a document the state calls below would clear the engine.
      if (!DocGetCurrent()) return kNoDocument;
      const bool backdrop = kind == kLibInsertBackdrop;
      DocSaveState();
      int32_t e;
      {
        FlagScope scope(backdrop ? gBackdrop : gEnvironment);
        e = InsertPicture(backdrop);
      }
      if (e == 0) {
        // The insertion changed the engine's live lists and environment:
        // the record takes them before the state is applied again.
        DocSaveState();
        DocApplyState();
      } else {
        Report(backdrop ? kLibCtxBackdrop : kLibCtxEnvironment, e);
      }
      return e;
    }
    default:
      return 0;
  }
}
