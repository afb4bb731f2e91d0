// Reads back what the program saves, for the tests that check a saved
// scene: the file's "SCNE" chunk as a scene record of its own, and the walk
// of a record's object tree.  Header-only: the tests that include it link
// the scene document and the engine already.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "engine/object.h"
#include "mac/files.h"
#include "platform/mfc/memfile.h"
#include "scene/chunkstore.h"
#include "scene/document.h"
#include "scene/stream.h"

namespace testsupport {

// A Pascal string's characters.
inline std::string PName(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

// The first object of the tree (siblings, children) that passes the test.
template <typename Test>
SceneObject* FindObject(SceneObject* o, Test test) {
  for (; o; o = o->next) {
    if (test(o)) return o;
    if (SceneObject* c = FindObject(o->firstChild, test)) return c;
  }
  return nullptr;
}

// The file's "SCNE" chunk (the scene document's header, then the scene
// stream) read and linked into a new record called `name` (a Pascal
// string); the caller disposes of it (DocDispose).  Null, with the step
// that failed in *error, when the chunk cannot be read.
inline SceneDoc ReadSceneChunk(const std::string& path, const unsigned char* name, std::string* error) {
  auto fail = [error](SceneDoc doc, const std::string& why) -> SceneDoc {
    if (doc) DocDispose(doc);
    *error = why;
    return nullptr;
  };
  CMemFile chunk;
  if (AviReadChunk(&chunk, path.c_str(), kSceneChunkTag) != 1) return fail(nullptr, "no SCNE chunk");
  std::vector<uint8_t> bytes(chunk.GetLength());
  if (chunk.Read(bytes.data(), (UINT)bytes.size()) != bytes.size()) return fail(nullptr, "short chunk");
  SceneNativeHeader header;
  if (SceneParseNative(bytes.data(), bytes.size(), &header) != 0) return fail(nullptr, "the chunk's header is refused");
  chunk.Seek((LONG)header.headerBytes, CFile::begin);
  SceneDoc doc = DocNewRecord(name);
  if (!doc) return fail(nullptr, "no record");
  FileRec* file = nullptr;
  if (TbFileRecWrap(&chunk, &file) != 0) return fail(doc, "no file record");
  (*doc)->file.volume = (intptr_t)file;
  const EngStatus read = ScnReadScene(*doc);
  TbFileRecDispose(file);
  (*doc)->file.volume = 0;
  if (read != 0) return fail(doc, "ScnReadScene " + std::to_string(read));
  const EngStatus linked = ScnLinkDocument(*doc);
  if (linked != 0) return fail(doc, "ScnLinkDocument " + std::to_string(linked));
  return doc;
}

}  // namespace testsupport
