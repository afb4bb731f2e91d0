// Logical fonts realized as FreeType faces at a device size, with their
// metrics and rendered glyphs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/gdi/dc.h"

namespace gdi {

struct Glyph {
  int left = 0;     // from the pen position to the first column
  int top = 0;      // from the baseline up to the first row
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> coverage;  // width x rows, 0..255
  int advance = 0;  // whole device pixels
};

struct FontCache {
  ~FontCache();
  FT_Face face = nullptr;
  double scale = 0;     // the device scale it was made for
  int emX = 0;          // pixels per em
  int emY = 0;
  bool antialias = true;
  bool boldSynth = false;
  bool italicSynth = false;
  bool symbol = false;
  int charset = 0;  // SYMBOL_CHARSET, the double-byte page's set (FaceCharset), else ANSI_CHARSET
  // The escapement, counter-clockwise in radians: glyphs are turned by it
  // and text runs along it.
  double angle = 0;
  double cosA = 1, sinA = 0;
  // Text metrics in device pixels.
  int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
  int avgWidth = 0, maxWidth = 0, weight = FW_NORMAL;
  bool fixedPitch = false;
  std::string family, style;
  std::string path;  // the face file and the face's index in it
  int faceIndex = 0;
  std::map<uint32_t, Glyph> glyphs;
  std::map<uint32_t, int> advances;  // of glyphs measured but not rendered
};

// The font of the context realized at the context's scale.
FontCache* RealizeFont(DC* dc);
// The glyph index of an ANSI character code.
FT_UInt GlyphIndex(FontCache* font, unsigned char ch);
// The rendered glyph of a 16-bit code of the code page (CodeGlyphIndex).
const Glyph& GlyphOf(FontCache* font, unsigned int ch);
// The advance of a character in whole device pixels, without rendering it.
int AdvanceOf(FontCache* font, unsigned int ch);
// The same for a 16-bit code of the code page (CodeGlyphIndex).
int AdvanceOfCode(FontCache* font, unsigned int code);
// Loads the outline of a glyph index into the face's slot (hinted or not),
// turned by the escapement.
bool LoadOutline(FontCache* font, FT_UInt index, bool hinted);
// The Unicode value of a single-byte character of the program's code page.
uint32_t AnsiToUnicode(unsigned char ch);
// The glyph of a 16-bit code of the program's code page (a single byte, or a
// lead byte * 256 + trail byte); a code above 0xFF that is no two-byte
// character of the page is taken as a Unicode value.
FT_UInt CodeGlyphIndex(FontCache* font, unsigned int code);
// The script name of a character set ("Western", "Japanese" ...).
const char* CharsetScript(int charset);
FT_Library FreeTypeLibrary();
// A key naming a face of a file as it is now (path, index, size and time
// of change), for what is measured once per face.
std::string FaceKey(const std::string& path, int index);
// Opens a face of a file; a Type 1 file takes the metrics file beside it.
bool OpenFace(const std::string& path, int index, FT_Face* face);

// A face found for enumeration.
struct FaceInfo {
  std::string family, style, path;
  int index = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool fixed = false;
  bool type1 = false;  // a face file without a name table
};
// The outline faces the process can use: fonts added with
// AddFontResourceExA first, then those of the font configuration.
std::vector<FaceInfo> ListFaces();
// The character set a face is listed with: under a double-byte code page
// the page's set (SHIFTJIS, GB2312, HANGUL, CHINESEBIG5) when the face
// holds the page's letters, else ANSI_CHARSET.
int FaceCharset(const FaceInfo& face);

}  // namespace gdi
