#include "tools/sample/sample.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/shell/scenedoc.h"
#include "app/shell/startup.h"
#include "engine/bevel.h"
#include "engine/keys.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "mac/names.h"
#include "mac/resources.h"
#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/memfile.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "platform/vfw/vfw.h"
#include "render/view.h"
#include "scene/chunkstore.h"
#include "scene/document.h"
#include "scene/dochooks.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/objedit.h"
#include "scene/objedithooks.h"
#include "scene/playback.h"
#include "scene/rendercmd.h"
#include "scene/renderout.h"
#include "scene/rendersetup.h"
#include "scene/stream.h"

namespace {

// The file name of the resource library, in the program's own table.
constexpr UINT kOwnTxtResourceLibrary = 5010;
// The name a new document gets.
constexpr int32_t kTxtSceneName = 101;

constexpr const char* kSampleText = "KINRA";
constexpr const char* kWindowClass = "KinraSampleView";
constexpr FOURCC kSceneChunk = mmioFOURCC('S', 'C', 'N', 'E');

// A chamfer on both sides, as a user picks it in the bevel command.
constexpr BevelParams kSampleBevel = {kBevelChamfer, 1, 0.05f, 0.2f};

// The key step of Key-and-advance: the step menu's 1 s item.
constexpr int32_t kStepItemOneSecond = 3;

// Where the camera is keyed: at 0 s to the left and further away, at 1 s
// to the right and nearer, looking along +y at the text standing in the
// x-z plane.
struct CameraPlace {
  Vec3 position;
  Vec3 rotation;
};
constexpr float kQuarterTurn = 1.5707964f;
constexpr CameraPlace kCameraAt0 = {{0.1f, -7.5f, 0.0f}, {kQuarterTurn, 0.0f, 0.0f}};
constexpr CameraPlace kCameraAt1 = {{0.9f, -5.5f, -0.1f}, {kQuarterTurn, 0.0f, 0.0f}};
// The second light, to the viewer's left and below the document's own.
constexpr Vec3 kSecondLight = {-8.0f, -10.0f, 2.0f};

SampleScene* gActive = nullptr;  // the scene the scripted dialogs answer for

// The text dialog as a user fills it: the sample's text, the rest as the
// dialog offers it (its first face, the remembered depth, no bevel yet).
int32_t AnswerTextDialog(TextDialogRecord* record) {
  std::snprintf(record->text, sizeof record->text, "%s", kSampleText);
  return 1;
}

// The movie file dialog as a user answers it: the sample movie's path with
// the AVI entry.
int32_t AnswerMovieDialog(const char*, const char*, const char*, const char*, char* outPath, size_t outSize,
                          int32_t* outEntry) {
  if (!gActive || gActive->moviePath.size() + 1 > outSize) return 0;
  std::memcpy(outPath, gActive->moviePath.c_str(), gActive->moviePath.size() + 1);
  if (outEntry) *outEntry = 1;
  return 1;
}

// The pane's content choice: every frame of the range.
int32_t WholeRange() { return 2; }

int32_t Fail(SampleScene* scene, SampleStep step, int32_t status) {
  scene->failedStep = step;
  scene->status = status ? status : -1;
  return scene->status;
}

// The headless window the camera view draws in, at the output size, so the
// render command's size change leaves its offscreen as it is.
HWND MakeViewWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);  // already registered by an earlier run: fine
  return CreateWindowExA(0, kWindowClass, "Camera", WS_POPUP, 0, 0, kSampleWidth, kSampleHeight, nullptr, nullptr,
                         nullptr, nullptr);
}

// The scene frame's stand-in for a new document's views: one camera view
// on the sample's window (the only pane), with its camera object, which
// the document puts first in its scene.  Being first matters: each frame's
// preparation marks the screen areas of the camera's view from the camera
// object on along its following objects, and the shaded drawing renders
// only inside those areas.  The view draws 24 bits deep like the movie's
// frames and holds a view slot of its own.
int16_t gViewSlots[kViewSlotCount];

int32_t MakeSampleViews(View3D** views, SceneObject** camera) {
  *views = nullptr;
  *camera = nullptr;
  SampleScene* scene = gActive;
  if (!scene || !scene->window) return kDocErrMemory;
  SceneObject* o = EngNewObject(kObjCamera);
  if (!o) return kDocErrMemory;
  int32_t built = gEngSceneHooks.rebuildMesh ? gEngSceneHooks.rebuildMesh(o) : 0;
  View3D* view = (View3D*)EngGetAttachment(o, kAttachCamera);
  if (!(built & 0xFFFF) || !view) {
    EngDeleteObjectChain(o);
    return kDocErrMemory;
  }
  Str255 name;
  name[0] = 0;
  TbDefaultObjectName(kObjCamera, name);
  const int n = name[0] > 31 ? 31 : name[0];
  o->name[0] = (unsigned char)n;
  std::memcpy(o->name + 1, name + 1, (size_t)n);
  EngSetViewNameField(view->name, o->name);
  view->flags = (view->flags & ~kViewDepthMask) | (24u << kViewDepthShift);
  // A camera view, as the frame's camera views are: it shows the backdrop
  // picture.
  view->flags |= kViewShadedBit15;
  EngClearViewSlots(gViewSlots);
  view->slot = EngAllocViewSlot(gViewSlots);
  if (!EngOpenViewPort(view, nullptr, scene->window)) {
    EngDeleteObjectChain(o);
    return kDocErrMemory;
  }
  view->shown = 1;
  MacRect r{0, 0, (int16_t)kSampleHeight, (int16_t)kSampleWidth};
  EngSetViewRect(view, &r);
  EngSetViewDrawMode(view, kSampleDrawMode);
  o->transform.position = kCameraAt0.position;
  o->transform.rotation = kCameraAt0.rotation;
  EngUpdateWorldMatrices(o);
  EngCameraFromObject(o, view);
  scene->camera = o;
  scene->view = view;
  *views = view;
  *camera = o;
  return 0;
}

// The second light: a new light as the light command makes it, moved and
// keyed where it stands, and put into the scene.
int32_t NewLight() {
  SceneObject* o = nullptr;
  if (!ObjNewDefaultLight(&o) || !o) return kDocErrNoRecord;
  o->transform.position = kSecondLight;
  if (!EngSetKeyNow(o)) {
    EngDeleteObjectChain(o);
    return kDocErrNoRecord;
  }
  int32_t status = gObjEditHooks.insertObject ? gObjEditHooks.insertObject(o, nullptr, 0, 0) : 0x30000;
  if (status != 0) EngDeleteObjectChain(o);
  return status;
}

// The render settings as a user sets them in the render setup and the
// movie settings: the output size and mode, 15 frames per second over the
// custom range 0 to 1 s, written as a movie of uncompressed frames.
void SetRenderSettings() {
  ViewRenderBlock block;
  RsGetCurrentBlock(&block);
  block.rect[0] = 0;
  block.rect[1] = 0;
  block.rect[2] = (int16_t)kSampleHeight;
  block.rect[3] = (int16_t)kSampleWidth;
  block.outputMode = kSampleDrawMode;
  block.antialiasMode = 0;
  block.depth = 24;
  RsSetCurrentBlock(&block);
  EngSetFrameRate((int16_t)kSampleFramesPerSecond);
  MovSetRangeMode(4);
  MovSetCustomStart(0.0f);
  MovSetCustomEnd(1.0f);
  MovSetOutputKind(kOutputMovie);
  AviCompressOptions()->fccHandler = kVfwHandlerDIB;
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

}  // namespace

const char* SampleStepName(SampleStep step) {
  switch (step) {
    case kSampleStepNone: return "nothing";
    case kSampleStepStart: return "start-up";
    case kSampleStepFolder: return "output folder";
    case kSampleStepDocument: return "new document";
    case kSampleStepText: return "New Text";
    case kSampleStepBevel: return "bevel";
    case kSampleStepLight: return "second light";
    case kSampleStepCamera: return "camera";
    case kSampleStepKeys: return "camera keys";
    case kSampleStepRender: return "render";
    case kSampleStepStream: return "scene stream";
    case kSampleStepChunk: return "SCNE chunk";
  }
  return "?";
}

int32_t SampleStart(SampleScene* scene) {
  char name[MAX_PATH];
  name[0] = 0;
  LoadStringA(GetModuleHandleA(nullptr), kOwnTxtResourceLibrary, name, sizeof name);
  scene->resources = LoadLibraryA(name[0] ? name : "K3DIntl.dll");
  if (!scene->resources) return Fail(scene, kSampleStepStart, (int32_t)GetLastError());
  TbSetResourceModule(scene->resources);
  // The notification hub, the hooks, the time listener, the clipboard and
  // the preview scene, as the program starts them.
  const int32_t status = AppStartServices();
  if (status != 0) return Fail(scene, kSampleStepStart, status);
  return 0;
}

int32_t SampleBuildScene(SampleScene* scene) {
  gActive = scene;
  // New: a document with its default surfaces, the camera view and the
  // default light, made the current document.  A new record holds nothing
  // read from a file, so the read's linking pass (DocInstall) is not run:
  // it would look the camera's view up by a stored number it never had.
  scene->window = MakeViewWindow();
  if (!scene->window) return Fail(scene, kSampleStepDocument, kDocErrNoRecord);
  Str255 docName;
  TbGetString(kTxtSceneName, docName);
  SceneDoc doc = DocNewRecord(docName);
  if (!doc) return Fail(scene, kSampleStepDocument, kDocErrNoRecord);
  DocHooks savedDocHooks = gDocHooks;
  gDocHooks.makeDefaultViews = MakeSampleViews;
  int32_t status = DocInitNewRecord(doc);
  gDocHooks = savedDocHooks;
  if (status != 0) {
    DocDispose(doc);
    return Fail(scene, kSampleStepDocument, status);
  }
  DocListAdd(doc);
  DocMakeCurrent(doc);
  EngSetCurrentTime(0.0f);

  // New Text, then the bevel command on the whole text.
  gObjEditHooks.textDlgRun = AnswerTextDialog;
  SceneObject* head = nullptr;
  status = EditCreateTextObject(&head, 1);
  gObjEditHooks.textDlgRun = nullptr;
  if (status != 0 || !head) return Fail(scene, kSampleStepText, status);
  scene->text = head;
  status = ObjApplyBevel(head, &kSampleBevel);
  if (status != 0) return Fail(scene, kSampleStepBevel, status);

  status = NewLight();
  if (status != 0) return Fail(scene, kSampleStepLight, status);

  // The camera keyed where it stands, then Key-and-advance with the 1 s
  // step (which carries every object that did not change on to the next
  // time); at 1 s the moved camera is keyed and the others carried on
  // again, so that every object has keys at 0 s and 1 s.
  PlaySpeedFromMenu(kStepItemOneSecond);
  status = EngSetKeyNow(scene->camera) ? PlayDoCommand(kPlayKeyAdvance, 0) : kDocErrNoRecord;
  if (status == 0) {
    scene->camera->transform.position = kCameraAt1.position;
    scene->camera->transform.rotation = kCameraAt1.rotation;
    status = EngSetKeyNow(scene->camera) ? PlayDoCommand(kPlayKeyAdvance, 0) : kDocErrNoRecord;
  }
  if (status != 0) return Fail(scene, kSampleStepKeys, status);
  EngSetCurrentTime(0.0f);
  PlayDoCommand(kPlayPrepare, 0);

  SetRenderSettings();
  return 0;
}

int32_t SampleRenderMovie(SampleScene* scene, const std::string& moviePath) {
  gActive = scene;
  scene->moviePath = Absolute(moviePath);
  DeleteFileA(scene->moviePath.c_str());
  MovieHooks saved = gMovieHooks;
  gMovieHooks.runMovieFileDialog = AnswerMovieDialog;
  gMovieHooks.movieContentChoice = WholeRange;
  int32_t status = MovRender(nullptr, nullptr, 0);
  gMovieHooks = saved;
  if (status == 0 && MovErrorClass != kMovErrNone) status = kMovStatusFailed;
  if (status == 0 && GetFileAttributesA(scene->moviePath.c_str()) == 0xFFFFFFFFu) status = kMovStatusFailed;
  if (status != 0) return Fail(scene, kSampleStepRender, status);
  return 0;
}

int32_t SampleWriteDocument(SampleScene* scene, const std::string& documentPath) {
  scene->documentPath = Absolute(documentPath);
  // The document's native data (its header, then the scene stream),
  // written into memory by the scene document itself, so the program
  // opens the file as one of its own.
  CMemFile memory;
  try {
    CSceneDoc doc;
    CArchive ar(&memory, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    return Fail(scene, kSampleStepStream, kDocErrNoRecord);
  }
  std::vector<uint8_t> native;
  try {
    native.resize(memory.GetLength());
    memory.SeekToBegin();
    if (!native.empty() && memory.Read(native.data(), (UINT)native.size()) != native.size())
      return Fail(scene, kSampleStepStream, kScnEndOfStream);
  } catch (CException* e) {
    e->Delete();
    return Fail(scene, kSampleStepStream, kDocErrMemory);
  }
  SceneNativeHeader header;
  if (SceneParseNative(native.data(), native.size(), &header) != 0 || header.headerBytes > native.size())
    return Fail(scene, kSampleStepStream, kScnEndOfStream);
  scene->native = native;
  scene->stream.assign(native.begin() + (long)header.headerBytes, native.end());
  // The document is the movie with the native data as its chunk.
  if (!CopyFileA(scene->moviePath.c_str(), scene->documentPath.c_str(), FALSE))
    return Fail(scene, kSampleStepChunk, (int32_t)GetLastError());
  if (!AviWriteChunk(&memory, scene->documentPath.c_str(), kSceneChunk, nullptr, 0))
    return Fail(scene, kSampleStepChunk, kMovStatusFailed);
  return 0;
}

void SampleCloseScene(SampleScene* scene) {
  while (DocGetCurrent()) DocCloseCurrent();
  scene->view = nullptr;
  scene->camera = nullptr;
  scene->text = nullptr;
  if (scene->window) DestroyWindow(scene->window);
  scene->window = nullptr;
  if (gActive == scene) gActive = nullptr;
}

void SampleStop(SampleScene* scene) {
  AppStopServices();
  TbSetResourceModule(nullptr);
  if (scene->resources) FreeLibrary(scene->resources);
  scene->resources = nullptr;
}

int32_t SampleMake(const std::string& folder, SampleScene* scene) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return Fail(scene, kSampleStepFolder, ec ? ec.value() : -1);
  int32_t status = SampleStart(scene);
  if (status == 0) status = SampleBuildScene(scene);
  if (status == 0) status = SampleRenderMovie(scene, folder + "/sample.avi");
  if (status == 0) status = SampleWriteDocument(scene, folder + "/sample.k3d");
  SampleCloseScene(scene);
  SampleStop(scene);
  return status;
}
