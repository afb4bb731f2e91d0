// The picture files behind picture maps: where a map's file is, its picture
// opened as a recorded picture (a still picture through the import bridge,
// a movie's frame through the movie reader), and what a new picture surface
// needs to know of its file.  The application's picture services (the
// compatibility layer's map pictures, the picture surfaces' movie and
// picture information) are connected to these at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "engine/surface.h"
#include "mac/mactypes.h"
#include "mac/ports.h"

// Where the picture file of a path is: the path itself when a file is
// there; else a file of the same name in the folder of the remembered
// backdrop picture, of the remembered environment picture, of the current
// document, or in the configuration's textures folder (the first found), so
// that a picture moved beside its scene or into the textures folder is
// found again.  The path unchanged when none is found.
std::string PicFindPictureFile(const char* path);

// The path of a picture map's file (a SurfaceChannel): its stored name,
// found as PicFindPictureFile finds it, zero-terminated and cut to `size`.
void PicMapPath(void* map, char* out, int32_t size);

// The file of a picture surface's map while it is being made or loaded:
// the remembered backdrop (environment) picture while one is inserted,
// else PicMapPath's answer.
std::string PicSurfacePath(Surface surface);

// The picture of a picture map (a SurfaceChannel) from the file at `path`
// (found again as PicFindPictureFile says; an empty path takes the map's
// own): kind 1 a still picture imported through the import bridge, kind 3
// the movie's frame at the map's movie time.  The picture is recorded in a
// frame of the bitmap's size (0, 0, width, height) holding one bitmap
// operation; the map's two depth fields become 16 for a bitmap of at most
// 16 bits per pixel, else 32, and its state byte 0.
// Null (the map unchanged) when nothing could be read, or for another kind.
Picture PicOpenMapPicture(void* map, const char* path);

// The frame of the movie at `path` shown at `ms` milliseconds (frames past
// the end show the last one), as a 24-bit bottom-up bitmap: a header and
// pixel rows made with BrgAllocPictureBlock (the caller frees them with
// BrgFreePicture, or hands them to a recorded picture).  0, -43 when the
// file cannot be opened, or 0x40000 when it holds no video we can decode.
OSErr PicReadMovieFrame(const char* path, int32_t ms, void** header, void** pixels);

// The movie of a new movie surface opened to see that its frames can be
// read (nothing is kept open: each frame is read when it is shown).  0, or
// PicReadMovieFrame's failure for its first frame.
int32_t PicLoadMovie(Surface surface);

// The depth and resource flag of the picture behind a picture surface: the
// file's header (PicInfoAtPath), and for a still picture whose header that
// reader does not know, the picture imported through the import bridge.
int32_t PicSurfacePictureInfo(Surface surface, int16_t* depth, int32_t* resourceFlag);
