// The texts' faces chunk of a scene file: any bytes read against a scene of
// three text heads (named as the chunk's names may be) must give faces
// that the chunk written from them reads back to, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/object.h"
#include "engine/tree.h"
#include "scene/textface.h"

namespace {

SceneObject* Heads() {
  static SceneObject* first = [] {
    SceneObject* head = nullptr;
    const char* names[] = {"'Title'", "'KINRA'", "'3D'"};
    for (const char* name : names) {
      SceneObject* o = EngNewObject(kObjText);
      if (!o) std::abort();
      o->flagsB |= kObjChainHead;
      o->name[0] = (unsigned char)std::strlen(name);
      std::memcpy(o->name + 1, name, o->name[0]);
      if (!head) {
        EngSetSceneRoot(o);
        head = o;
      } else {
        EngAppendTopLevel(o);
      }
    }
    return head;
  }();
  return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SceneObject* root = Heads();
  TextFaceReadChunk(root, data, size);
  const std::string chunk = TextFaceChunk(root);
  TextFaceReadChunk(root, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
  if (TextFaceChunk(root) != chunk) std::abort();
  return 0;
}
