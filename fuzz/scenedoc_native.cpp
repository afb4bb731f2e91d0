// Reads any bytes as the native data of a scene file (the "SCNE" chunk's
// payload): tag count, tag, version, file word, counted movie name and item
// count.  A read either answers 0 with a header that lies inside the input,
// or refuses; a header that was read, written again the way a save writes
// it, reads back to the same header.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/scenedoc.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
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
