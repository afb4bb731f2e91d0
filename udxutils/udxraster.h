// Fills the raster engine's hook entries for the device layer
// (UdxDrawBitmap, UdxDevice::InheritState); UdxStartup calls it.
#pragma once

void UdxConnectRaster();
