// A scene document filled with one of everything the stream stores, and
// helpers to write and read streams through real files.
#pragma once

#include <string>

#include "scene/document.h"
#include "tests/support/testsupport.h"

struct FileRec;

namespace streamtest {

// A document record with surfaces (constant, picture map, layered), two
// views (one a camera's), an outline, a tree of a sphere with keys, a mesh
// child with a five-sided face, a light, a camera and a text object with a
// text key, two bookmarks, environment references and time-line entries.
void BuildScene(SceneDocRecord* doc);
// A scene as a drawing import leaves it: `count` separate triangles, each a
// mesh object with one key, siblings under a hidden parent, two surfaces
// taken in turn.
void BuildFaceChain(SceneDocRecord* doc, int count);
// A cleared record with the environment defaults.
void ClearDoc(SceneDocRecord* doc);
// Frees what the record holds.
void FreeDoc(SceneDocRecord* doc);

// Writes the document's stream into the file and returns the bytes.
std::string WriteStream(SceneDocRecord* doc, const std::string& path, int32_t* status);
// Reads the bytes as a stream into a cleared record: the read's status.
int32_t ReadStream(const std::string& bytes, const std::string& path, SceneDocRecord* doc);
// Read, then link.
int32_t ReadAndLink(const std::string& bytes, const std::string& path, SceneDocRecord* doc);

// An open read-write file record over the bytes.
FileRec* OpenBytes(const std::string& bytes, const std::string& path);

}  // namespace streamtest
