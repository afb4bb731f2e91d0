// Picture surfaces made from library pictures (backdrops and environment
// maps): the choice between a still picture and a movie.
#pragma once

#include <cstdint>

// The movie extension, dot included (".AVI").
enum : int32_t { kTxtMovieExtension = 61652 };

// 1 when the path names a movie: its extension (from the last '.' after the
// last '/' or '\') equals text 61652 without regard to case.  A folder name
// holding those letters does not make a movie.
int32_t LibPathIsMovie(const char* path);

#include "engine/surface.h"
#include "mac/mactypes.h"

struct SceneDocRecord;
typedef SceneDocRecord** SceneDoc;

// Calls to the movie and picture readers, filled at start-up.
struct PicSurfHooks {
  // Opens the movie of a new movie surface.  Status; unset: 0x30000 (no
  // movie can be read, so no movie surface is made).
  int32_t (*loadMovie)(Surface surface);
  // The depth and resource flag of the picture behind a picture surface.
  // Status; unset: 0x30000 (the map keeps its default depth).
  int32_t (*pictureInfo)(Surface surface, int16_t* depth, int32_t* resourceFlag);
};
extern PicSurfHooks gPicSurfHooks;

// A new picture-map surface for the picture file at `path` (its location in
// `location`, which may be null): named by the file name made unique among
// the scene's surfaces, a still picture (picture kind 1) or, when the path
// names a movie, a movie (kind 3) opened through gPicSurfHooks with its
// rate word 1000 and its time word the scene time in milliseconds.  The
// surface is in no list.  0, 0x30000 for no path, 0x50000 when no surface
// can be made, or the movie's failure (no surface is left).
int32_t LibMakePictureSurface(const FileSpec* location, const char* path, Surface* out);

// Appends the surface to the document's surface list and makes it the
// backdrop (placement 1, centred) or the reflection map of the document's
// environment.  An earlier backdrop (reflection map) leaves the list and is
// disposed, so the document keeps one.  When the document is current its
// environment is applied.  0, or 0x30000 without a document or surface.
int32_t LibSetBackdropSurface(SceneDoc doc, Surface surface);
int32_t LibSetEnvironmentSurface(SceneDoc doc, Surface surface);
