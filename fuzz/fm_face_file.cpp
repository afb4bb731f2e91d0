// Face files handed to the platform's font layer: any bytes must be refused
// or give a face whose names, metrics, tables, kerning pairs and outlines
// (native and cubic) can all be read without harm.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace {

int CollectName(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM data) {
  reinterpret_cast<std::set<std::string>*>(data)->insert(lf->lfFaceName);
  return 1;
}

std::set<std::string> Families(HDC dc) {
  std::set<std::string> names;
  EnumFontsA(dc, nullptr, CollectName, reinterpret_cast<LPARAM>(&names));
  return names;
}

void Exercise(HDC dc, const std::string& family, int escapement) {
  HFONT font = CreateFontA(-37, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, family.c_str());
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  char face[LF_FACESIZE];
  GetTextFaceA(dc, sizeof face, face);
  DWORD pairs = GetKerningPairsA(dc, 0, nullptr);
  if (pairs && pairs < 100000) {
    std::vector<KERNINGPAIR> list(pairs);
    GetKerningPairsA(dc, pairs, list.data());
  }
  uint8_t head[64];
  GetFontData(dc, 0x64616568, 0, head, sizeof head);
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  for (UINT ch : {0x41u, 0x4Fu, 0x67u, 0x26u}) {
    for (UINT format : {static_cast<UINT>(GGO_NATIVE), static_cast<UINT>(GGO_BEZIER), static_cast<UINT>(GGO_BITMAP)}) {
      GLYPHMETRICS gm;
      DWORD size = GetGlyphOutlineA(dc, ch, format, &gm, 0, nullptr, &identity);
      if (size == GDI_ERROR || size == 0 || size > (1u << 24)) continue;
      std::vector<uint8_t> buf(size);
      GetGlyphOutlineA(dc, ch, format, &gm, size, buf.data(), &identity);
    }
  }
  TextOutA(dc, 5, 40, "AOg&", 4);
  SelectObject(dc, old);
  DeleteObject(font);
}

// The context and the installed families, made before the first input so
// that the font configuration's own caches are not taken for leaks of it.
struct Setup {
  Setup() {
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, CreateBitmap(64, 64, 1, 1, nullptr));
    installed = Families(dc);
    for (const std::string& family : {std::string("DejaVu Sans"), std::string("Nimbus Roman")}) Exercise(dc, family, 0);
  }
  HDC dc;
  std::set<std::string> installed;
};
Setup g_setup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HDC dc = g_setup.dc;
  const std::set<std::string>& installed = g_setup.installed;
  static int round = 0;
  char path[64];
  std::snprintf(path, sizeof path, "/tmp/fm_face_file.%d.%d", static_cast<int>(getpid()), round++);
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (AddFontResourceExA(path, FR_PRIVATE, nullptr) > 0) {
    for (const std::string& family : Families(dc))
      if (!installed.count(family)) {
        Exercise(dc, family, 0);
        Exercise(dc, family, 450);
      }
    RemoveFontResourceExA(path, FR_PRIVATE, nullptr);
  }
  std::remove(path);
  return 0;
}
