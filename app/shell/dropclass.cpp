// The kind of a file dropped on a scene view.
#include "app/shell/dropclass.h"

#include <cctype>
#include <cstring>
#include <string>

#include "app/shell/shellprofile.h"
#include "platform/mmio/mmio.h"
#include "scene/bridge.h"
#include "scene/chunkstore.h"

namespace {

// The folder of a path: the text before its last '/' or '\' ("/" for a file
// at the root, empty for a bare name).
std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return std::string();
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

bool AmongPicturePatterns(const std::string& pattern) {
  const ImportBridge& bridge = BrgBridge();
  for (int32_t i = 0; i < bridge.PatternCount(); ++i) {
    const char* p = bridge.Pattern(i);
    if (p && pattern == p) return true;
  }
  return false;
}

void RememberBackdropFolder(const std::string& path) {
  AppProfileWrite("BackDrop", "DefDir", FolderOf(path).c_str());
}

}  // namespace

int32_t AppClassifyDroppedFile(const char* path) {
  if (!path) return kDropUnknown;
  const std::string copy = path;
  const size_t dot = copy.rfind('.');
  if (dot == std::string::npos) return kDropUnknown;
  std::string ext = copy.substr(dot);
  for (char& c : ext) c = (char)std::toupper((unsigned char)c);
  if (ext == ".DXF") return kDropDxf;
  if (ext == ".K3D") return kDropScene;
  // The picture patterns come before the movie test, so an import filter
  // that names "*.AVI" takes movies as pictures.
  if (AmongPicturePatterns("*" + ext)) {
    RememberBackdropFolder(copy);
    return kDropPicture;
  }
  if (ext == ".AVI") {
    RememberBackdropFolder(copy);
    return kDropMovie;
  }
  static const struct {
    FOURCC tag;
    int32_t kind;
  } kChunks[] = {
      {mmioFOURCC('S', 'C', 'N', 'E'), kDropScene},
      {mmioFOURCC('C', 'A', 'M', 'R'), kDropCamera},
      {mmioFOURCC('P', 'R', 'O', 'P'), kDropProp},
      {mmioFOURCC('L', 'G', 'H', 'T'), kDropLight},
  };
  for (const auto& c : kChunks)
    if (AviHasChunk(copy.c_str(), c.tag)) return c.kind;
  return kDropUnknown;
}
