// What a file dropped on a scene view is: the scene view acts on the kind
// (imports a DXF, opens a scene, takes a picture or movie as the backdrop,
// inserts a library item).
#pragma once

#include <cstdint>

enum : int32_t {
  kDropDxf = 0,         // extension ".DXF"
  kDropPicture = 2,     // a picture for the backdrop: the extension is an import filter's pattern
  kDropMovie = 3,       // an AVI movie for the backdrop (extension ".AVI")
  kDropUnknown = 4,     // not recognised (no extension, or nothing found in the file)
  kDropScene = 5,       // a scene: extension ".K3D" or a "SCNE" chunk
  kDropCamera = 6,      // a camera library item: a "CAMR" chunk
  kDropProp = 7,        // a prop library item: a "PROP" chunk
  kDropLight = 8,       // a light library item: a "LGHT" chunk
};

// The kind of the file at `path` (zero-terminated).  The extension runs from
// the last '.' on, upper-cased.  A picture or a movie writes its folder (the
// path cut at its last '/' or '\') to the profile as [BackDrop] "DefDir".
// Other extensions are probed for the library chunks directly inside the
// movie's RIFF form; a file that cannot be opened has none of them.
int32_t AppClassifyDroppedFile(const char* path);
