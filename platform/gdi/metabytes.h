// The byte-backed kind of metafile handles, for the recording functions of
// metafile.cpp and metadc.cpp: each asks here when a handle is not one of
// their recordings.
#pragma once

#include "platform/gdi/wingdi.h"

namespace gdi {

// Non-zero when the handle holds the bytes of an enhanced metafile image
// (or of a Windows metafile image).
bool IsEnhMetaBytes(const void* handle);
bool IsMetaBytes(const void* handle);
// A new handle over the same bytes; null for another kind.
HENHMETAFILE CopyEnhMetaBytes(HENHMETAFILE handle);
// The number of records of the image, header and end record included.
UINT EnhMetaBytesRecordCount(HENHMETAFILE handle);
UINT MetaBytesRecordCount(HMETAFILE handle);
// The header's rclFrame.
BOOL EnhMetaBytesFrame(HENHMETAFILE handle, RECT* frame);

}  // namespace gdi
