// Pictures written as PNG files: 8-bit RGB, no interlace, the image data
// in stored (uncompressed) deflate blocks, so no compressor is needed and
// any PNG reader opens them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"

// The PNG bytes of a picture whose rows hold 0x00RRGGBB pixels, `stride`
// pixels apart.  Empty for a size below 1 or above 32767 either way.
std::vector<uint8_t> AppEncodePng(int width, int height, const uint32_t* pixels, int stride);
// The same into a file (replaced through a temporary file beside it).
// FALSE when the picture is refused or the file cannot be written.
BOOL AppWritePng(const char* path, int width, int height, const uint32_t* pixels, int stride);
// The pixels of a top-level window (frame and client, as its backing
// surface holds them) into a PNG file.  FALSE for a bad window or when the
// file cannot be written.
BOOL AppWriteWindowPng(HWND hwnd, const char* path);

// The CRC-32 of PNG chunks (polynomial 0xEDB88320) and the Adler-32 of the
// zlib stream, over n bytes.
uint32_t AppPngCrc32(const uint8_t* data, size_t n, uint32_t crc = 0);
uint32_t AppAdler32(const uint8_t* data, size_t n);
