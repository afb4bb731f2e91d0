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

#include <cstddef>

#include "engine/surface.h"
#include "mac/mactypes.h"

struct SceneDocRecord;
typedef SceneDocRecord** SceneDoc;

// --- Picture information -----------------------------------------------------------

enum : OSErr {
  kPicErrNoPicture = 0x30000,  // no map, no path, or no picture resource
  kPicErrFormat = 0x40000,     // not a picture or movie this reader knows
};

// Formats PicReadInfo tells apart.
enum : OSType {
  kPicFormatPng = 0x504E4766,    // 'PNGf'
  kPicFormatJpeg = 0x4A504547,   // 'JPEG'
  kPicFormatBmp = 0x424D5066,    // 'BMPf'
  kPicFormatMovie = 0x4D6F6F56,  // 'MooV'
};

// What a picture file's header says.
struct PicFileInfo {
  int32_t width;
  int32_t height;
  int16_t bitsPerPixel;  // as stored: channels x bits per channel
  OSType format;
};

// The header of a PNG, JPEG or BMP picture held in memory.  0, or
// kPicErrFormat for anything else or a header out of range.
OSErr PicReadInfo(const uint8_t* data, size_t size, PicFileInfo* out);
// The same for a file; a movie (an AVI file) gives its first video stream's
// frame format.  -43 when the file cannot be opened.
OSErr PicReadFileInfo(const char* path, PicFileInfo* out);
// The depth a picture map takes for a picture: 16 up to 16 bits per pixel,
// else 32 (what the picture opener gives the map when it loads it).
int16_t PicMapDepthFor(int16_t bitsPerPixel);
// The depth and the resource flag of the picture of a picture map kind at
// the path: kinds 1 (still picture) and 3 (movie) read the file (flag 0);
// every other kind stands for a picture resource (flag 1), which this
// platform never holds (kPicErrNoPicture).
OSErr PicInfoAtPath(const char* path, int16_t kind, int16_t* depth, int32_t* resourceFlag);
// The same for a picture map: the file is the remembered backdrop or
// environment picture while the picture source mode names one, else the
// map's file (the application services' map path, else its name).
OSErr PicGetInfo(SurfaceChannel* map, int16_t* depth, int32_t* resourceFlag);
// 1 when the remembered backdrop and environment picture files both exist
// or are not set.
int32_t DocPicturesExist();

// --- Picture surfaces ----------------------------------------------------------------

// Calls to the movie and picture readers, filled at start-up.
struct PicSurfHooks {
  // Opens the movie of a new movie surface.  Status; unset: 0x30000 (no
  // movie can be read, so no movie surface is made).
  int32_t (*loadMovie)(Surface surface);
  // The depth and resource flag of the picture behind a picture surface.
  // Status; unset: PicInfoAtPath on the surface's file.
  int32_t (*pictureInfo)(Surface surface, int16_t* depth, int32_t* resourceFlag);
};
extern PicSurfHooks gPicSurfHooks;

// A new picture-map surface for the picture file at `path` (its location in
// `location`, which may be null): named by the file name made unique among
// the scene's surfaces, a still picture (picture kind 1) or, when the path
// names a movie, a movie (kind 3) opened through gPicSurfHooks with its
// rate word 1000 and its time word the scene time in milliseconds.  Both
// depth fields take the picture's depth (PicInfoAtPath, under busy cursor
// 2010 when none runs); an unreadable picture keeps the default.  The
// surface is in no list.  0, 0x30000 for no path, 0x50000 when no surface
// can be made, or the movie's failure (no surface is left).
int32_t LibMakePictureSurface(const FileSpec* location, const char* path, Surface* out);

// Appends the surface to the document's surface list and makes it the
// backdrop (placement 1, centred) or the reflection map of the document's
// environment.  An earlier backdrop (reflection map) leaves the list and is
// disposed, so the document keeps one; one that an object or key of the
// document still uses stays in the list as a plain surface.  When the document is current its
// environment is applied.  0, or 0x30000 without a document or surface.
int32_t LibSetBackdropSurface(SceneDoc doc, Surface surface);
int32_t LibSetEnvironmentSurface(SceneDoc doc, Surface surface);
// Takes the document's backdrop (backdrop 1) or reflection map (0) out
// as a replaced one is taken out: detached and retired unless the tree or
// the other place still uses it.  0 also when there was none.
int32_t LibRemovePictureSurface(SceneDoc doc, int32_t backdrop);

// --- Library-item insertion ----------------------------------------------------------

// Insertion kinds.
enum : int32_t {
  kLibInsertBackdrop = 1,
  kLibInsertProp = 2,
  kLibInsertLight = 3,
  kLibInsertCamera = 4,
  kLibInsertEnvironment = 5,
};

// Contexts of the error reports of an insertion.
enum : int32_t {
  kLibCtxBackdrop = 7,
  kLibCtxCamera = 9,
  kLibCtxProp = 10,
  kLibCtxLight = 11,
  kLibCtxEnvironment = 8,
};

// The library pages, filled by the layer that shows them.
struct LibPictureHooks {
  // The picture file selected on the library page of the kind (1 backdrop,
  // 5 environment): 1 with its path copied into `path` (at most `size`
  // bytes with the zero), 0 when nothing is selected.  Unset: 0.
  int32_t (*selectedPicture)(int32_t kind, char* path, int32_t size);
};
extern LibPictureHooks gLibPictureHooks;

// The picture chooser's name hint: null asks the library page, the value
// kLibNoPictureName means no file, any other text is used without asking
// (the remembered picture path of the item when one is set, else the text
// itself as the file's path).
#define kLibNoPictureName ((const char*)(intptr_t)-1)
void LibSetPictureNameHint(const char* hint);
const char* LibGetPictureNameHint();
// 1 while a backdrop (environment picture) is being inserted.
int32_t LibInsertingBackdrop();
int32_t LibInsertingEnvironment();

// The picture of the item being inserted made a picture surface
// (LibMakePictureSurface).  A selection from the library page becomes the
// remembered picture path of the item.  0 with no surface when nothing is
// selected or the hint says no file; the making's failure otherwise.
int32_t LibChoosePictureSurface(Surface* out);
// Inserts a library item into the current document: 2 a prop, 3 a light,
// 4 a camera (asked for and read as an item file), 1 a backdrop picture,
// 5 an environment picture (a picture surface set into the document).
// Failures are reported as engine errors with the kind's context (0x60000
// is not).  Another kind does nothing.  The status (0 also when the user
// cancelled); 0x30000 without a current document for kinds 1 and 5.
int32_t LibInsertItem(int32_t kind);
