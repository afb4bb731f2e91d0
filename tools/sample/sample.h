// The sample scene: 3D text "KINRA" with a bevel, two lights and a camera
// that moves over one second, made with the commands a user's actions call
// and rendered the way the render command does into a movie, then written
// as a scene document (the same movie carrying the scene stream as its
// "SCNE" chunk).
//
// The steps are separate so that a test can look at the scene between them
// (render a frame itself, read the document back); SampleMake runs them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"

struct View3D;
struct SceneObject;

// The sample's fixed settings.
enum : int32_t {
  kSampleWidth = 320,
  kSampleHeight = 240,
  kSampleFramesPerSecond = 15,
  kSampleDrawMode = 4,  // smooth shaded
};

// The step that failed (for the message), or kSampleStepNone.
enum SampleStep : int32_t {
  kSampleStepNone = 0,
  kSampleStepStart,
  kSampleStepFolder,
  kSampleStepDocument,
  kSampleStepText,
  kSampleStepBevel,
  kSampleStepLight,
  kSampleStepCamera,
  kSampleStepKeys,
  kSampleStepRender,
  kSampleStepStream,
  kSampleStepChunk,
};

// What the sample made and where.
struct SampleScene {
  HMODULE resources = nullptr;
  HWND window = nullptr;          // the camera view's window
  View3D* view = nullptr;         // the camera view, the one the render draws
  SceneObject* camera = nullptr;
  SceneObject* text = nullptr;    // the head of the text group
  std::string moviePath;          // absolute
  std::string documentPath;       // absolute
  std::vector<uint8_t> native;    // the native data stored as "SCNE": header, then the stream
  std::vector<uint8_t> stream;    // the scene stream in it
  SampleStep failedStep = kSampleStepNone;
  int32_t status = 0;             // the failing step's status
};

// The step's name for messages.
const char* SampleStepName(SampleStep step);

// Starts what the sample needs as start-up does: the resource library
// (found as the program finds it), the scene hooks, the clipboard, the
// running flag and the dialogs' preview scene.  0, or a status (the step in
// *scene).
int32_t SampleStart(SampleScene* scene);
// Makes the document and its scene: New Text "KINRA" with bevel kind 1,
// a second light beside the document's own, a camera keyed at 0 s and 1 s
// through Key-and-advance, and the render settings (320 x 240, mode 4,
// 15 frames per second, 0 to 1 s, uncompressed frames).  0, or a status.
int32_t SampleBuildScene(SampleScene* scene);
// Renders the movie to `moviePath` through the render command, the movie
// file dialog answered with the path.  0, or a status.
int32_t SampleRenderMovie(SampleScene* scene, const std::string& moviePath);
// Writes the document's native data as the scene document writes it (the
// header, then the scene stream) into scene->native and the stream alone
// into scene->stream, copies the movie to `documentPath` and stores the
// native data there as its "SCNE" chunk.  0, or a status.
int32_t SampleWriteDocument(SampleScene* scene, const std::string& documentPath);
// Closes the document and its window.
void SampleCloseScene(SampleScene* scene);
// Undoes SampleStart.
void SampleStop(SampleScene* scene);

// All of it into the folder (created when missing): sample.avi and
// sample.k3d.  0, or the failing step's status (the step in *scene).
int32_t SampleMake(const std::string& folder, SampleScene* scene);
