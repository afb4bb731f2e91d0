// Fills the raster engine's hook entries for the path renderer
// (GduFillPath, GduClipPathFloat); GduStartup calls it.
#pragma once

void GduConnectRaster();
