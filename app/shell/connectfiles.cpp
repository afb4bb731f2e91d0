// The file shim's block writer: HCreate writes its header through the scene
// stream, so that its bytes count towards the save progress.
#include "app/shell/connect.h"
#include "mac/files.h"
#include "scene/stream.h"

namespace {

OSErr WriteHeaderBlock(FileRec* file, const void* data, int32_t count) { return ScnWriteBlock(file, count, data); }

}  // namespace

void AppConnectFileHooks() { g_tbFileHooks.writeBlock = WriteHeaderBlock; }
