// The pictures of picture maps, backdrops and reflection maps: the
// renderer's picture opener and source mode through the compatibility
// layer's application services, whose map pictures and map paths come from
// the scene layer's picture files (still pictures through the import
// bridge, movie frames through the movie reader); the picture surfaces'
// movie and picture information; and the picture the backdrop and sky
// pages have selected for the Backdrop and Environment commands.
#include "app/dialogs/backdroppage.h"
#include "app/shell/connect.h"
#include "mac/appserv.h"
#include "render/picmap.h"
#include "scene/picopen.h"
#include "scene/picsurf.h"

namespace {

Picture OpenPictureRelocating(SurfaceChannel* map, int32_t relocate) { return TbOpenPictureRelocating(map, relocate); }
void SetPictureSourceMode(int16_t mode) { TbSetPictureSourceMode(mode); }

}  // namespace

void AppConnectPictureHooks() {
  TbAppServHooks services = TbGetAppServHooks();
  services.openMapPicture = PicOpenMapPicture;
  services.mapPath = PicMapPath;
  TbSetAppServHooks(&services);
  gRndPictureHooks.openPictureRelocating = OpenPictureRelocating;
  gRndPictureHooks.setPictureSourceMode = SetPictureSourceMode;
  gPicSurfHooks.loadMovie = PicLoadMovie;
  gPicSurfHooks.pictureInfo = PicSurfacePictureInfo;
  gLibPictureHooks.selectedPicture = LibPageSelectedPicture;
}
