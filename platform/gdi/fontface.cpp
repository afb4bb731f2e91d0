// Finding faces for logical fonts (added font files first, then the font
// configuration) and realizing them with FreeType.
#include "platform/gdi/fontface.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include "platform/base/codepage.h"
#include "platform/base/winbase.h"

namespace gdi {
namespace {

bool& Smoothing() {
  static bool on = true;
  return on;
}

std::vector<FaceInfo>& Private() {
  static std::vector<FaceInfo>* list = new std::vector<FaceInfo>;
  return *list;
}

int WeightOfFace(FT_Face face) {
  if (TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
    if (os2->usWeightClass >= 100 && os2->usWeightClass <= 1000) return os2->usWeightClass;
  if (face->style_name) {
    // Type 1 faces carry their weight in the style name only.
    static const struct {
      const char* word;
      int weight;
    } kWords[] = {{"thin", 100}, {"extralight", 200}, {"ultralight", 200}, {"light", 300},  {"book", 400},
                  {"medium", 500}, {"demi", 600},     {"semibold", 600},   {"extrabold", 800}, {"bold", 700},
                  {"black", 900},  {"heavy", 900}};
    std::string style = face->style_name;
    for (char& ch : style) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const auto& w : kWords)
      if (style.find(w.word) != std::string::npos) return w.weight;
  }
  return (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
}

// A name of the face's name table, as ANSI text: the Windows English record
// first, then any Windows record, then the Macintosh Roman one.
std::string SfntName(FT_Face face, FT_UShort id) {
  std::string best;
  int bestRank = 0;
  FT_UInt n = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt k = 0; k < n; ++k) {
    FT_SfntName s;
    if (FT_Get_Sfnt_Name(face, k, &s) || s.name_id != id) continue;
    int rank = 0;
    std::string text;
    if (s.platform_id == TT_PLATFORM_MICROSOFT && (s.encoding_id == TT_MS_ID_UNICODE_CS || s.encoding_id == TT_MS_ID_SYMBOL_CS)) {
      rank = s.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 3 : 2;
      // The name in the program's code page; a record the page cannot hold
      // whole is passed over rather than given with characters changed.
      std::string utf8;
      for (FT_UInt j = 0; j + 1 < s.string_len; j += 2)
        AppendUtf8(&utf8, (static_cast<unsigned>(s.string[j]) << 8) | s.string[j + 1]);
      if (!CodePageFromUtf8(utf8.data(), utf8.size(), &text)) text.clear();
    } else if (s.platform_id == TT_PLATFORM_MACINTOSH && s.encoding_id == TT_MAC_ID_ROMAN) {
      rank = 1;
      text.assign(reinterpret_cast<const char*>(s.string), s.string_len);
    }
    if (rank > bestRank && !text.empty()) {
      bestRank = rank;
      best = text;
    }
  }
  return best;
}

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

}  // namespace

std::string FaceKey(const std::string& path, int index) {
  struct stat st {};
  std::string key = path + "|" + std::to_string(index);
  if (stat(path.c_str(), &st) == 0)
    key += "|" + std::to_string(static_cast<long long>(st.st_size)) + "|" +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(st.st_mtim.tv_nsec));
  return key;
}

// Opens a face file; a Type 1 file takes the metrics file beside it (its
// kerning pairs).
bool OpenFace(const std::string& path, int index, FT_Face* face) {
  if (FT_New_Face(FreeTypeLibrary(), path.c_str(), index, face)) return false;
  if (EndsWith(path, ".t1") || EndsWith(path, ".pfb") || EndsWith(path, ".pfa")) {
    std::string afm = path.substr(0, path.rfind('.')) + ".afm";
    FT_Attach_File(*face, afm.c_str());  // absent: no pairs
  }
  return true;
}

namespace {

// The family is the name-table family (ID 1), so that a condensed or light
// cut is a family of its own; faces without a name table (Type 1) give their
// own family name.
bool ReadFace(const std::string& path, int index, FaceInfo* out) {
  FT_Face face;
  if (FT_New_Face(FreeTypeLibrary(), path.c_str(), index, &face)) return false;
  bool ok = FT_IS_SCALABLE(face) && face->family_name;
  if (ok) {
    std::string family = FT_IS_SFNT(face) ? SfntName(face, TT_NAME_ID_FONT_FAMILY) : std::string();
    std::string style = FT_IS_SFNT(face) ? SfntName(face, TT_NAME_ID_FONT_SUBFAMILY) : std::string();
    out->family = family.empty() ? face->family_name : family;
    out->style = !style.empty() ? style : face->style_name ? face->style_name : "Regular";
    out->path = path;
    out->index = index;
    out->weight = WeightOfFace(face);
    out->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    out->fixed = FT_IS_FIXED_WIDTH(face);
    out->type1 = !FT_IS_SFNT(face);
  }
  FT_Done_Face(face);
  return ok;
}

// The names of the platform's standard faces, mapped onto faces that exist here.
std::string Substitute(const char* name) {
  static const char* const kSans[] = {"", "System", "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma",
                                      "Microsoft Sans Serif", "Small Fonts", "Helv"};
  static const char* const kMono[] = {"Courier", "Courier New", "Fixedsys", "Terminal", "Lucida Console"};
  for (const char* s : kSans)
    if (strcasecmp(name, s) == 0) return "DejaVu Sans";
  for (const char* s : kMono)
    if (strcasecmp(name, s) == 0) return "DejaVu Sans Mono";
  return name;
}

// Bumped whenever the added font files change, so that looked-up faces
// are looked up again.
unsigned& PrivateGeneration() {
  static unsigned g = 0;
  return g;
}

// The best face of a family in the list: the nearest weight, the slant
// before the weight.
bool FindListed(const std::vector<FaceInfo>& faces, const std::string& family, int weight, bool italic,
                FaceInfo* out) {
  int best = -1;
  for (const FaceInfo& f : faces) {
    if (strcasecmp(f.family.c_str(), family.c_str()) != 0) continue;
    int score = std::abs(f.weight - weight) + (f.italic != italic ? 1000 : 0);
    if (best < 0 || score < best) {
      best = score;
      *out = f;
    }
  }
  return best >= 0;
}

// The font configuration, loaded once and released at exit.
bool ConfigReady() {
  static bool ready = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);
    return true;
  }();
  return ready;
}

std::mutex& ConfigLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// A face the font configuration offers for a name that no listed family
// carries (its own substitutions).
bool FindConfigured(const std::string& family, int weight, bool italic, FaceInfo* out) {
  std::lock_guard<std::mutex> guard(ConfigLock());
  if (!ConfigReady()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  bool ok = false;
  if (match) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      ok = ReadFace(reinterpret_cast<const char*>(file), index, out);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return ok;
}

// The outline faces of the font configuration, read once: each file's own
// family name needs the file opened.
const std::vector<FaceInfo>& ConfiguredFaces() {
  static std::vector<FaceInfo>* faces = [] {
    auto* list = new std::vector<FaceInfo>;
    std::lock_guard<std::mutex> guard(ConfigLock());
    if (!ConfigReady()) return list;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* set = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, set);
    if (found) {
      for (int i = 0; i < found->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(found->fonts[i], FC_INDEX, 0, &index);
        FaceInfo f;
        if (ReadFace(reinterpret_cast<const char*>(file), index, &f)) list->push_back(f);
      }
      FcFontSetDestroy(found);
    }
    FcObjectSetDestroy(set);
    FcPatternDestroy(pattern);
    // By family, weight and slant; of two files of one style the Type 1
    // file comes first (its metrics file carries the kerning pairs).
    std::sort(list->begin(), list->end(), [](const FaceInfo& a, const FaceInfo& b) {
      if (a.family != b.family) return a.family < b.family;
      if (a.weight != b.weight) return a.weight < b.weight;
      if (a.italic != b.italic) return a.italic < b.italic;
      if (a.type1 != b.type1) return a.type1;
      return a.path < b.path;
    });
    return list;
  }();
  return *faces;
}

// The family of the faces that hold the double-byte page's letters: the
// ones the desktop's font packages give by name first (Noto CJK, IPA,
// WenQuanYi), else the first listed face that holds them; "" for none.
std::string FarEastFamily() {
  static std::map<int, std::string>* found = new std::map<int, std::string>;
  const int page = CodePageCurrent();
  auto it = found->find(page);
  if (it != found->end()) return it->second;
  static const char* const kJapanese[] = {"Noto Sans CJK JP", "IPAGothic", "IPAPGothic", "WenQuanYi Micro Hei",
                                          "WenQuanYi Zen Hei"};
  static const char* const kSimplified[] = {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei"};
  static const char* const kTraditional[] = {"Noto Sans CJK TC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei"};
  static const char* const kKorean[] = {"Noto Sans CJK KR", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei"};
  const char* const* names = page == 932 ? kJapanese : page == 936 ? kSimplified : page == 950 ? kTraditional : kKorean;
  const size_t count = page == 932 ? 5 : 3;
  std::vector<FaceInfo> faces = ListFaces();
  std::string family;
  for (size_t i = 0; i < count && family.empty(); ++i)
    for (const FaceInfo& f : faces)
      if (strcasecmp(f.family.c_str(), names[i]) == 0 && FaceCharset(f) != ANSI_CHARSET) {
        family = f.family;
        break;
      }
  for (size_t i = 0; i < faces.size() && family.empty(); ++i)
    if (FaceCharset(faces[i]) != ANSI_CHARSET) family = faces[i].family;
  (*found)[page] = family;
  return family;
}

// Looks faces up once per request.
bool FindFace(const LOGFONTA& lf, FaceInfo* out) {
  static std::map<std::string, FaceInfo>* cache = new std::map<std::string, FaceInfo>;
  static unsigned cached = 0;
  if (cached != PrivateGeneration()) {
    cache->clear();
    cached = PrivateGeneration();
  }
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
  std::string family = Substitute(name);
  if (family.empty() || strcasecmp(family.c_str(), "DejaVu Sans") == 0) {
    if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH && !name[0]) family = "DejaVu Sans Mono";
    else if (!name[0] && (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) family = "DejaVu Serif";
  }
  // Weights run from 1 to 1000; a stored font (a metafile's record) may carry any number, which
  // would overflow the nearest-weight search.
  int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : static_cast<int>(std::clamp<LONG>(lf.lfWeight, 1, 1000));
  bool italic = lf.lfItalic != 0;
  // Under a double-byte code page the default face is one that holds the
  // page's letters (the platform's own default faces there are such faces),
  // so that the program's texts show and make their glyphs.
  const bool farEast = CodePageCurrent() < 1000 && strcasecmp(family.c_str(), "DejaVu Sans") == 0;
  if (farEast) {
    std::string cjk = FarEastFamily();
    if (!cjk.empty()) family = cjk;
  }
  std::string key = family + "|" + std::to_string(weight) + "|" + (italic ? "i" : "r");
  auto it = cache->find(key);
  if (it != cache->end()) {
    *out = it->second;
    return true;
  }
  std::vector<FaceInfo> faces = ListFaces();
  if (!FindListed(faces, family, weight, italic, out) && !FindConfigured(family, weight, italic, out) &&
      !FindListed(faces, "DejaVu Sans", weight, italic, out))
    return false;
  (*cache)[key] = *out;
  return true;
}

int RoundI(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Em sizes in whole pixels, from 1 to kMaxEmPixels: heights past any page
// (a LOGFONT may ask for 2^31 units, a mapping may enlarge it further) are
// realised at the largest size, so that the metrics derived from the em
// stay within int.
constexpr double kMaxEmPixels = 1 << 20;
int EmPixels(double em) {
  if (!(em < kMaxEmPixels)) return static_cast<int>(kMaxEmPixels);  // also NaN
  return em < 1 ? 1 : std::max(1, RoundI(em));
}

// A Type 1 face whose built-in encoding places other glyphs at the
// printable codes than its names give those characters (a dingbat or a
// Greek symbol face) is a symbol face: its characters are read by code
// through that encoding, which is left selected.  A text face whose
// encoding merely lists its Latin glyphs keeps the Unicode map.
bool IsType1SymbolFace(FT_Face face) {
  if (FT_IS_SFNT(face)) return false;
  FT_CharMap builtIn = nullptr, unicode = nullptr;
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_ADOBE_CUSTOM) builtIn = face->charmaps[i];
    if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE) unicode = face->charmaps[i];
  }
  if (!builtIn) return false;
  int encoded = 0, elsewhere = 0;
  for (FT_ULong code = 0x21; code < 0x7F; ++code) {
    FT_Set_Charmap(face, builtIn);
    FT_UInt byCode = FT_Get_Char_Index(face, code);
    if (!byCode) continue;
    ++encoded;
    FT_UInt byName = 0;
    if (unicode && !FT_Set_Charmap(face, unicode)) byName = FT_Get_Char_Index(face, code);
    elsewhere += byName != byCode;
  }
  FT_Set_Charmap(face, builtIn);
  return encoded > 0 && 2 * elsewhere > encoded;
}

}  // namespace

FT_Library FreeTypeLibrary() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return library;
}

FontCache::~FontCache() {
  if (face) FT_Done_Face(face);
}

void DestroyFontCache(FontCache* cache) { delete cache; }

uint32_t AnsiToUnicode(unsigned char ch) { return CodePageToUnicode(ch); }

FontCache* RealizeFont(DC* dc) {
  Font* font = As<Font>(dc->st.font, OBJ_FONT);
  if (!font) font = static_cast<Font*>(Stock(SYSTEM_FONT));
  double scale = std::fabs(ScaleY(dc));
  if (scale == 0) scale = 1;
  if (font->cache && font->cache->scale == scale) return font->cache;
  DestroyFontCache(font->cache);
  font->cache = nullptr;
  const LOGFONTA& lf = font->log;
  FaceInfo info;
  if (!FindFace(lf, &info)) return nullptr;
  FT_Face face;
  if (!OpenFace(info.path, info.index, &face)) return nullptr;
  FontCache* c = new FontCache;
  c->face = face;
  c->scale = scale;
  c->family = info.family;
  c->path = info.path;
  c->faceIndex = info.index;
  c->style = info.style;
  c->fixedPitch = info.fixed;
  // Symbol faces are reached through their symbol character map, Type 1
  // symbol faces through their built-in encoding.
  for (int i = 0; i < face->num_charmaps; ++i)
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
      FT_Set_Charmap(face, face->charmaps[i]);
      c->symbol = true;
    }
  if (!c->symbol && IsType1SymbolFace(face)) c->symbol = true;
  if (!c->symbol) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  c->charset = c->symbol ? SYMBOL_CHARSET : FaceCharset(info);
  int upem = face->units_per_EM ? face->units_per_EM : 2048;
  TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  double winAscent = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
  double winDescent = os2 && os2->usWinAscent ? os2->usWinDescent : -face->descender;
  // A positive height asks for the cell (ascent + descent), a negative one
  // for the em; 0 takes a cell of 16 pixels.
  double height = lf.lfHeight * scale;
  double em = lf.lfHeight < 0 ? -height : (lf.lfHeight == 0 ? 16 : height) * upem / (winAscent + winDescent);
  c->emY = EmPixels(em);
  double avgUnits = os2 && os2->xAvgCharWidth ? os2->xAvgCharWidth : upem / 2.0;
  c->emX = c->emY;
  if (lf.lfWidth > 0) c->emX = EmPixels(lf.lfWidth * std::fabs(ScaleX(dc)) * upem / avgUnits);
  FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(c->emX) * 64, static_cast<FT_F26Dot6>(c->emY) * 64, 72, 72);
  c->ascent = RoundI(winAscent * c->emY / upem);
  c->descent = RoundI(winDescent * c->emY / upem);
  c->internalLeading = std::max(0, c->ascent + c->descent - c->emY);
  if (hhea) {
    double line = hhea->Ascender - hhea->Descender + hhea->Line_Gap - (winAscent + winDescent);
    c->externalLeading = std::max(0, RoundI(line * c->emY / upem));
  }
  c->avgWidth = RoundI(avgUnits * c->emX / upem);
  c->maxWidth = RoundI(static_cast<double>(face->bbox.xMax - face->bbox.xMin) * c->emX / upem);
  int wanted = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : static_cast<int>(lf.lfWeight);
  c->weight = wanted;
  c->boldSynth = wanted >= FW_SEMIBOLD && info.weight < FW_SEMIBOLD;
  c->italicSynth = lf.lfItalic && !info.italic;
  c->antialias = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY ||
                 ((lf.lfQuality == DEFAULT_QUALITY || lf.lfQuality == PROOF_QUALITY) && Smoothing());
  // Escapement in tenths of a degree; a whole turn is no turn.
  int tenths = static_cast<int>(lf.lfEscapement % 3600);
  if (tenths) {
    c->angle = tenths * 3.14159265358979323846 / 1800.0;
    c->cosA = std::cos(c->angle);
    c->sinA = std::sin(c->angle);
  }
  font->cache = c;
  return c;
}

FT_UInt GlyphIndex(FontCache* c, unsigned char ch) {
  if (c->symbol) {
    FT_UInt g = FT_Get_Char_Index(c->face, 0xF000 + ch);
    return g ? g : FT_Get_Char_Index(c->face, ch);
  }
  return FT_Get_Char_Index(c->face, AnsiToUnicode(ch));
}

FT_UInt CodeGlyphIndex(FontCache* c, unsigned int code) {
  if (code <= 0xFF) return GlyphIndex(c, static_cast<unsigned char>(code));
  const uint32_t ch = CodePageIsLeadByte(static_cast<uint8_t>(code >> 8)) && code <= 0xFFFF
                          ? CodePageCharOfCode(static_cast<uint16_t>(code))
                          : code;
  return FT_Get_Char_Index(c->face, ch);
}

int FaceCharset(const FaceInfo& info) {
  struct Set {
    int page, charset;
    uint32_t letters[3];
  };
  // Letters each double-byte page's faces must hold: kana and kanji, the
  // simplified and the traditional forms, Hangul.
  static const Set kSets[] = {{932, SHIFTJIS_CHARSET, {0x3042, 0x30A2, 0x65E5}},
                              {936, GB2312_CHARSET, {0x4E2D, 0x8FD9, 0x6C49}},
                              {949, HANGUL_CHARSET, {0xD55C, 0xAE00, 0xC5B4}},
                              {950, CHINESEBIG5_CHARSET, {0x4E2D, 0x9AD4, 0x6F22}}};
  const int page = CodePageCurrent();
  const Set* set = nullptr;
  for (const Set& s : kSets)
    if (s.page == page) set = &s;
  if (!set) return ANSI_CHARSET;
  static std::mutex lock;
  static auto* known = new std::map<std::string, bool>;
  const std::string key = FaceKey(info.path, info.index) + "|" + std::to_string(page);
  std::lock_guard<std::mutex> hold(lock);
  auto it = known->find(key);
  if (it == known->end()) {
    bool holds = false;
    FT_Face face;
    if (!FT_New_Face(FreeTypeLibrary(), info.path.c_str(), info.index, &face)) {
      holds = true;
      for (uint32_t ch : set->letters) holds = holds && FT_Get_Char_Index(face, ch) != 0;
      FT_Done_Face(face);
    }
    it = known->emplace(key, holds).first;
  }
  return it->second ? set->charset : ANSI_CHARSET;
}

const char* CharsetScript(int charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET: return "Japanese";
    case GB2312_CHARSET: return "CHINESE_GB2312";
    case HANGUL_CHARSET: return "Hangul";
    case CHINESEBIG5_CHARSET: return "CHINESE_BIG5";
    default: return "Western";
  }
}

bool LoadOutline(FontCache* c, FT_UInt index, bool hinted) {
  FT_Int32 flags = FT_LOAD_NO_BITMAP | (hinted ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
  if (FT_Load_Glyph(c->face, index, flags)) return false;
  FT_GlyphSlot slot = c->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  if (c->italicSynth) FT_GlyphSlot_Oblique(slot);
  if (c->boldSynth) FT_GlyphSlot_Embolden(slot);
  if (c->angle != 0) {
    FT_Matrix turn{static_cast<FT_Fixed>(std::lround(c->cosA * 65536)), static_cast<FT_Fixed>(std::lround(-c->sinA * 65536)),
                   static_cast<FT_Fixed>(std::lround(c->sinA * 65536)), static_cast<FT_Fixed>(std::lround(c->cosA * 65536))};
    FT_Outline_Transform(&slot->outline, &turn);
  }
  return true;
}

const Glyph& GlyphOf(FontCache* c, unsigned int ch) {
  auto it = c->glyphs.find(ch);
  if (it != c->glyphs.end()) return it->second;
  Glyph g;
  FT_UInt index = CodeGlyphIndex(c, ch);
  if (LoadOutline(c, index, true)) {
    FT_GlyphSlot slot = c->face->glyph;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (!FT_Render_Glyph(slot, c->antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO)) {
      const FT_Bitmap& bm = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = static_cast<int>(bm.width);
      g.rows = static_cast<int>(bm.rows);
      g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
      for (int y = 0; y < g.rows; ++y) {
        const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
          uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0) : row[x];
          g.coverage[static_cast<size_t>(y) * g.width + x] = v;
        }
      }
    }
  }
  return c->glyphs.emplace(ch, std::move(g)).first->second;
}

int AdvanceOfCode(FontCache* c, unsigned int code) { return AdvanceOf(c, code); }

int AdvanceOf(FontCache* c, unsigned int ch) {
  auto g = c->glyphs.find(ch);
  if (g != c->glyphs.end()) return g->second.advance;
  auto a = c->advances.find(ch);
  if (a != c->advances.end()) return a->second;
  int advance = 0;
  if (LoadOutline(c, CodeGlyphIndex(c, ch), true)) advance = static_cast<int>((c->face->glyph->advance.x + 32) >> 6);
  c->advances.emplace(ch, advance);
  return advance;
}

std::vector<FaceInfo> ListFaces() {
  // DejaVu Sans first, so that it is the first face a caller enumerates;
  // then the added files, then the configured faces.
  const std::vector<FaceInfo>& configured = ConfiguredFaces();
  std::vector<FaceInfo> faces;
  auto isDefault = [](const FaceInfo& f) { return f.family == "DejaVu Sans"; };
  for (const FaceInfo& f : configured)
    if (isDefault(f)) faces.push_back(f);
  for (const FaceInfo& f : Private()) faces.push_back(f);
  for (const FaceInfo& f : configured)
    if (!isDefault(f)) faces.push_back(f);
  return faces;
}

}  // namespace gdi

using namespace gdi;

void GdiSetFontSmoothing(BOOL on) { Smoothing() = on != FALSE; }

int AddFontResourceExA(LPCSTR fileName, DWORD, void*) {
  if (!fileName) return 0;
  FT_Face face;
  if (FT_New_Face(FreeTypeLibrary(), fileName, -1, &face)) return 0;
  long count = face->num_faces;
  FT_Done_Face(face);
  int added = 0;
  for (long i = 0; i < count; ++i) {
    FaceInfo info;
    if (!ReadFace(fileName, static_cast<int>(i), &info)) continue;
    bool known = false;
    for (const FaceInfo& f : Private()) known = known || (f.path == info.path && f.index == info.index);
    if (!known) Private().push_back(info);
    ++added;
  }
  if (added) ++PrivateGeneration();
  return added;
}

int AddFontResourceA(LPCSTR fileName) { return AddFontResourceExA(fileName, 0, nullptr); }

BOOL RemoveFontResourceExA(LPCSTR fileName, DWORD, void*) {
  if (!fileName) return FALSE;
  std::vector<FaceInfo>& list = Private();
  size_t before = list.size();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const FaceInfo& f) { return f.path == fileName; }),
             list.end());
  if (list.size() != before) ++PrivateGeneration();
  return list.size() != before;
}

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Font* f = new Font;
  f->log = *lf;
  f->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Register(f));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}
