// The default surface list and the surfaces library's changed mark.
#include "scene/srflib.h"

#include "engine/surface.h"
#include "mac/resources.h"
#include "scene/surfsection.h"

namespace {

// Turns the kDefaults table into a linked list of engine surfaces, and keeps a separate changed
// flag for the library. The builder makes, names, colours and appends one surface for each table
// row, and gives up the whole list if one cannot be made. SrfMakeDefaultSurfaces installs a
// finished list and leaves the engine's own list alone after a failure. Building a list does not
// touch the flag.
int32_t gChanged = 0;

struct DefaultSurface {
  int32_t nameText;
  float red, green, blue;
  float diffuse, highlight, reflection, exponent, refraction, metal;
};

// @text 10057 @text 10058 @text 10059 @text 10060 @text 10061 @text 10062
// @text 10063 @text 131 @text 127
const DefaultSurface kDefaults[] = {
    {10057, 0.0f, 1.0f, 0.0f, 1.0f, 0.4f, 0.0f, 80.0f, 1.0f, 0.0f},
    {10059, 0.0f, 0.0f, 1.0f, 1.0f, 0.4f, 0.0f, 80.0f, 1.0f, 0.0f},
    {10058, 1.0f, 1.0f, 0.0f, 1.0f, 0.4f, 0.0f, 80.0f, 1.0f, 0.0f},
    {10060, 1.0f, 0.0f, 0.0f, 1.0f, 0.4f, 0.0f, 80.0f, 1.0f, 0.0f},
    {131, 0.7248f, 0.5341f, 0.7630f, 1.0f, 0.4f, 0.0f, 80.0f, 1.0f, 0.0f},
    {10061, 1.0f, 0.8392f, 0.0f, 1.0f, 1.0f, 0.7f, 90.0f, 1.0f, 1.0f},
    {10062, 0.4344f, 0.4344f, 0.4344f, 1.0f, 1.0f, 0.8f, 130.0f, 1.0f, 1.0f},
    {10063, 0.6104f, 0.1297f, 0.0458f, 1.0f, 0.85f, 0.45f, 70.0f, 1.0f, 1.0f},
    {127, 0.2747f, 0.4578f, 0.6485f, 1.0f, 0.9f, 0.5f, 90.0f, 1.0f, 1.0f},
};

}  // namespace

Surface SrfBuildDefaultLibrary() {
  Surface head = nullptr;
  Surface third = nullptr;
  int index = 0;
  for (const DefaultSurface& d : kDefaults) {
    Surface s = EngNewSurface();
    if (!s || EngInitSurface(s, kSurfaceSingle) == 0) {
      // Not yet appended, so disposing of the list would miss this surface.
      if (s) EngDisposeSurface(s);
      SrfDisposeList(head);
      return nullptr;
    }
    Str255 name;
    TbGetString(d.nameText, name);
    EngSetSurfaceName(s, name);
    EngSetSurfaceColor(s, d.red, d.green, d.blue);
    SurfaceParams& p = (*s)->params;
    p.diffuse = d.diffuse;
    p.highlight = d.highlight;
    p.reflection = d.reflection;
    p.transparency = 0.0f;
    p.glow = 0.0f;
    p.highlightExponent = d.exponent;
    p.refraction = d.refraction;
    p.metal = d.metal;
    p.seeThrough = 0.0f;
    EngAppendSurface(&head, s);
    // The count starts at 1, so this is the 10058 row. It is handed on only after the loop, so a
    // failure cannot leave the engine holding a freed surface.
    if (++index == 3) third = s;
  }
  EngSetSpareSurface(third);
  return head;
}

void SrfMakeDefaultSurfaces() {
  Surface list = SrfBuildDefaultLibrary();
  if (list) EngSetSurfaceList(list);
}

int32_t SrfLibIsChanged() { return gChanged; }
void SrfLibSetChanged() { gChanged = 1; }
void SrfLibClearChanged() { gChanged = 0; }
