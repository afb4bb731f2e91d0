// Fills the raster engine's hook entries for the device layer
// (UdxDrawBitmap, UdxDevice::InheritState) and the masked-bitmap strips'
// row counter (ImgCountSetRows); UdxStartup calls it.
#pragma once

void UdxConnectRaster();
