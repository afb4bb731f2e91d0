// Reads any bytes as the native data of a scene file (the "SCNE" chunk's
// payload): tag count, tag, version, file word, counted movie name and item
// count.  A read either answers 0 with a header that lies inside the input,
// or refuses; a header that was read, written again the way a save writes
// it, reads back to the same header.
//
// The same bytes are also read as the server item's own part (the 32-bit
// count and the movie name after the document's data): the raw reader and
// the item's archive load agree, a count above 1024 or past the data is
// refused with the archive exception and changes nothing, and a name that
// was read, written again, reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/scenedoc.h"
#include "app/shell/srvritem.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/memfile.h"

namespace {

void ItemPart(const uint8_t* data, size_t size) {
  std::string name;
  size_t used = 0;
  const int32_t parsed = SrvrItemParseName(data, size, &name, &used);
  if (parsed == 0) {
    if (used > size || used < 4 || name.size() >= kSrvrItemMaxNameCount || name.find('\0') != std::string::npos)
      std::abort();
  }

  // The item's load over the same bytes (an item that is not the document's
  // embedded one reads only its own part).
  CSceneDoc doc;
  doc.SetMovieName("fallback.avi");
  CVexaSrvrItem item(&doc);
  item.SetMovieName("before");
  bool loaded = true;
  try {
    CMemFile memory(const_cast<BYTE*>(data), (UINT)size);
    CArchive ar(&memory, CArchive::load);
    item.Serialize(ar);
    ar.Close();
  } catch (CArchiveException* e) {
    e->Delete();
    loaded = false;
  }
  if (loaded != (parsed == 0)) std::abort();
  const std::string expected = !loaded ? "before" : name.empty() ? "fallback.avi" : name;
  if (std::string((LPCSTR)item.GetMovieName()) != expected) std::abort();
  if (!loaded || name.empty()) return;

  // Written again, it reads back the same.
  CMemFile memory(64);
  try {
    CArchive ar(&memory, CArchive::store);
    item.Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    std::abort();
  }
  std::string bytes(memory.GetLength(), '\0');
  memory.SeekToBegin();
  memory.Read(bytes.data(), (UINT)bytes.size());
  std::string again;
  size_t usedAgain = 0;
  if (SrvrItemParseName((const uint8_t*)bytes.data(), bytes.size(), &again, &usedAgain) != 0 || again != name ||
      usedAgain != bytes.size())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ItemPart(data, size);
  SceneNativeHeader header;
  if (SceneParseNative(data, size, &header) != 0) return 0;
  if (header.headerBytes > size || header.movieName.size() + 22 > header.headerBytes || header.itemCount != 0)
    std::abort();

  // The same header as a save writes it.
  CMemFile memory(1024);
  try {
    CArchive ar(&memory, CArchive::store, 512);
    ar << (BYTE)4;
    ar.Write("SCNE", 4);
    ar << 1.0;
    ar << (DWORD)header.fileWord;
    ar << CString(header.movieName.c_str(), (int)header.movieName.size());
    ar << (DWORD)0;
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    std::abort();
  }
  std::string bytes(memory.GetLength(), '\0');
  memory.SeekToBegin();
  memory.Read(bytes.data(), (UINT)bytes.size());
  SceneNativeHeader again;
  if (SceneParseNative((const uint8_t*)bytes.data(), bytes.size(), &again) != 0) std::abort();
  if (again.fileWord != header.fileWord || again.movieName != header.movieName || again.headerBytes != bytes.size())
    std::abort();
  return 0;
}
