/*
 * Turns three constant tables of camera moves, lights and props into library item files. For each
 * entry SampleMakeStarters builds a fresh sample scene, applies that entry's single change, has
 * WriteItem render the scene into an item file, and closes the scene, so no item carries another's
 * change. SampleStart and SampleStop bracket the whole run. The first status other than 0 makes
 * the remaining entries no-ops and becomes the result, with the step recorded in the SampleScene.
 */
#include "tools/sample/starters.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/dialogs/libadd.h"
#include "app/dialogs/libpages.h"
#include "engine/keys.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "scene/document.h"
#include "scene/libitem.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/objedit.h"
#include "scene/objedithooks.h"
#include "platform/vfw/vfw.h"
#include "render/view.h"
#include "scene/movsettings.h"
#include "scene/playback.h"
#include "scene/rendersetup.h"

namespace {

// Pi / 2: the rotations in these tables are in radians.
constexpr float kQuarterTurn = 1.5707964f;

struct Place {
  Vec3 position;
  Vec3 rotation;
};

// A camera move: where the camera is keyed at 0 s and at 1 s.  The text
// stands in the x-z plane at the origin; the camera looks along +y with a
// quarter turn about x.
struct CameraMove {
  const char* name;
  Place at0, at1;
};
constexpr CameraMove kCameraMoves[] = {
    {"Push In", {{0.1f, -10.0f, 0.0f}, {kQuarterTurn, 0.0f, 0.0f}}, {{0.1f, -5.0f, 0.0f}, {kQuarterTurn, 0.0f, 0.0f}}},
    {"Orbit", {{-4.0f, -6.5f, 0.0f}, {kQuarterTurn, 0.0f, -0.55f}}, {{4.0f, -6.5f, 0.0f}, {kQuarterTurn, 0.0f, 0.55f}}},
    {"Rise", {{0.1f, -7.0f, -2.5f}, {kQuarterTurn + 0.33f, 0.0f, 0.0f}}, {{0.1f, -7.0f, 2.5f}, {kQuarterTurn - 0.33f, 0.0f, 0.0f}}},
};

// A light set-up: one light of a colour and an intensity where it stands.
struct LightSetup {
  const char* name;
  Vec3 position;
  FloatColor colour;
  float intensity;
};
constexpr LightSetup kLightSetups[] = {
    {"Warm Key", {-6.0f, -8.0f, 5.0f}, {1.0f, 0.78f, 0.52f}, 1.0f},
    {"Cool Rim", {5.0f, 7.0f, 4.0f}, {0.55f, 0.72f, 1.0f}, 1.0f},
    {"Soft Fill", {7.0f, -8.0f, -1.5f}, {0.85f, 0.85f, 0.9f}, 0.45f},
};

// A prop: an object of a tool's type, scaled and placed.
struct Prop {
  const char* name;
  int16_t type;
  Vec3 scale;
  Vec3 rotation;
  Vec3 position;
};
constexpr Prop kProps[] = {
    {"Floor", kObjCube, {9.0f, 9.0f, 0.1f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, -1.4f}},
    {"Pedestal", kObjCylinder, {1.2f, 1.2f, 0.5f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.9f}},
    // The floor's slab stood up behind the text.
    {"Backdrop Card", kObjCube, {12.0f, 7.0f, 0.1f}, {kQuarterTurn, 0.0f, 0.0f}, {0.0f, 1.5f, 0.0f}},
};

const char* const kWhatCamera = "a camera move";
const char* const kWhatLight = "a light";
const char* const kWhatProp = "a prop";

// Answers the movie content choice with the whole range, where a user would be asked.
int32_t WholeRange() { return 2; }

// A preview as the library pages show it: small, few frames, Motion JPEG.
constexpr int16_t kPreviewWidth = 160, kPreviewHeight = 120, kPreviewFramesPerSecond = 8;

// Changes just the size, frame rate and codec. The draw mode, depth and 0 to 1 s range stay as
// SampleBuildScene set them, so this has to run after it: that call puts back 320 x 240, 15 frames
// per second and uncompressed frames for each new scene.
void SetPreviewSettings() {
  ViewRenderBlock block;
  RsGetCurrentBlock(&block);
  block.rect[0] = 0;
  block.rect[1] = 0;
  block.rect[2] = kPreviewHeight;
  block.rect[3] = kPreviewWidth;
  RsSetCurrentBlock(&block);
  EngSetFrameRate(kPreviewFramesPerSecond);
  AviCompressOptions()->fccHandler = kVfwHandlerMJPG;
}

// Stores a length byte and then the characters, without a terminator: "Orbit" becomes 5 followed
// by its five letters. Longer names are cut to 31 bytes.
void SetName(SceneObject* o, const char* name) {
  const size_t n = std::min<size_t>(std::strlen(name), 31);
  o->name[0] = (unsigned char)n;
  std::memcpy(o->name + 1, name, n);
}

// Keys are set at the current time, so the scene's time moves first and is left at `time`.
int32_t KeyAt(SceneObject* o, float time) {
  EngSetCurrentTime(time);
  return EngSetKeyNow(o) ? 0 : kDocErrNoRecord;
}

int32_t MoveCamera(SampleScene* scene, const CameraMove& move) {
  SceneObject* camera = scene->camera;
  for (int k = 0; k < 2; ++k) {
    const Place& p = k == 0 ? move.at0 : move.at1;
    camera->transform.position = p.position;
    camera->transform.rotation = p.rotation;
    EngUpdateWorldMatrices(camera);
    // k is also the time in seconds: at0 is keyed at 0 s, at1 at 1 s.
    if (const int32_t status = KeyAt(camera, float(k))) return status;
  }
  return 0;
}

// A new object put into the scene as the tools put one, keyed where it
// stands.
int32_t Insert(SceneObject* o) {
  // Insert takes over the object: on failure it is deleted here, so callers must not use it
  // afterwards.
  if (const int32_t status = KeyAt(o, 0.0f)) {
    EngDeleteObjectChain(o);
    return status;
  }
  const int32_t status = gObjEditHooks.insertObject ? gObjEditHooks.insertObject(o, nullptr, 0, 0) : 0x30000;
  if (status != 0) EngDeleteObjectChain(o);
  return status;
}

int32_t AddLight(const LightSetup& setup) {
  SceneObject* o = nullptr;
  if (!ObjNewDefaultLight(&o) || !o) return kDocErrNoRecord;
  SetName(o, setup.name);
  o->transform.position = setup.position;
  // Without a light block the light keeps its default colour and intensity.
  if (auto* block = static_cast<LightBlock*>(EngGetAttachment(o, kAttachLight))) {
    block->colour = setup.colour;
    block->intensity = setup.intensity;
  }
  return Insert(o);
}

int32_t AddProp(const Prop& prop) {
  SceneObject* o = ObjNewFromTool(prop.type);
  if (!o) return kDocErrMemory;
  SetName(o, prop.name);
  o->transform.scale = prop.scale;
  o->transform.rotation = prop.rotation;
  o->transform.position = prop.position;
  EngUpdateWorldMatrices(o);
  return Insert(o);
}

int32_t Fail(SampleScene* scene, SampleStep step, int32_t status) {
  scene->failedStep = step;
  // A status of 0 becomes -1, so a failure can't be taken for success.
  scene->status = status ? status : -1;
  return scene->status;
}

// The item written as Add to Library writes it: the scene's movie rendered
// into the item file, the item inside it.
int32_t WriteItem(SampleScene* scene, const LibPageKind& kind, const std::string& folder, const char* name,
                  std::vector<std::string>* written) {
  SetPreviewSettings();
  // MoveCamera leaves the time at 1 s; go back to the start and prepare the scene there before
  // rendering.
  EngSetCurrentTime(0.0f);
  PlayDoCommand(kPlayPrepare, 0);
  const MovieHooks saved = gMovieHooks;
  gMovieHooks.movieContentChoice = WholeRange;
  CLibPage page(kind, nullptr);
  const int32_t ok = LibWriteItemFile(nullptr, &page, folder.c_str(), name, kind.defaultExt,
                                      kind.kind == kLibCamera ? nullptr : name);
  // Put back before the result is looked at, so a failed write restores the hooks too.
  gMovieHooks = saved;
  if (!ok) return Fail(scene, kSampleStepRender, kMovStatusFailed);
  written->push_back(folder + "/" + name + kind.defaultExt);
  return 0;
}

}  // namespace

// Built once, on the first call, in the order SampleMakeStarters makes the items. The entries
// point at the constant tables' strings and own nothing.
const std::vector<StarterItem>& StarterItems() {
  static const std::vector<StarterItem> items = [] {
    std::vector<StarterItem> out;
    for (const CameraMove& m : kCameraMoves) out.push_back({kLibCameraKind.subFolder, m.name, kWhatCamera});
    for (const LightSetup& l : kLightSetups) out.push_back({kLibLightKind.subFolder, l.name, kWhatLight});
    for (const Prop& p : kProps) out.push_back({kLibPropKind.subFolder, p.name, kWhatProp});
    return out;
  }();
  return items;
}

int32_t SampleMakeStarters(const std::string& folder, SampleScene* scene, std::vector<std::string>* written) {
  const LibPageKind* kinds[] = {&kLibCameraKind, &kLibLightKind, &kLibPropKind};
  // The folders come before SampleStart, so a failure here can return with nothing to stop.
  for (const LibPageKind* kind : kinds) {
    std::error_code ec;
    std::filesystem::create_directories(folder + "/" + kind->subFolder, ec);
    if (ec) return Fail(scene, kSampleStepFolder, ec.value());
  }
  int32_t status = SampleStart(scene);
  // Each item on a sample scene of its own, closed again after it.
  auto each = [&](const LibPageKind& kind, const char* name, auto&& change) {
    // Also skips everything when SampleStart itself failed.
    if (status != 0) return;
    status = SampleBuildScene(scene);
    if (status == 0) {
      status = change();
      // A failed change is reported as the camera keys step, even for a light or a prop.
      if (status != 0) Fail(scene, kSampleStepKeys, status);
    }
    if (status == 0) status = WriteItem(scene, kind, folder + "/" + kind.subFolder, name, written);
    // Reached after a failed build, change or write as well, so the window and document are
    // released on those paths too.
    SampleCloseScene(scene);
  };
  for (const CameraMove& m : kCameraMoves) each(kLibCameraKind, m.name, [&] { return MoveCamera(scene, m); });
  for (const LightSetup& l : kLightSetups) each(kLibLightKind, l.name, [&] { return AddLight(l); });
  for (const Prop& p : kProps) each(kLibPropKind, p.name, [&] { return AddProp(p); });
  SampleStop(scene);
  return status;
}
