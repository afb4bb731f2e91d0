// Fonts and text of the graphics device interface: logical fonts matched to
// outline faces, text output and measurement, glyph outlines and metrics.
#pragma once

#include <vector>

#include "platform/gdi/gdidef.h"

#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define CLIP_DEFAULT_PRECIS 0

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)

// tmPitchAndFamily bits; TMPF_FIXED_PITCH is set for variable-pitch faces.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

#define NTM_REGULAR 0x00000040L
#define NTM_BOLD 0x00000020L
#define NTM_ITALIC 0x00000001L

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010

#define FR_PRIVATE 0x10
#define FR_NOT_ENUM 0x20

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA* LPLOGFONTA;
typedef LOGFONTA LOGFONT;

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICA* LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;

struct NEWTEXTMETRICA {
  TEXTMETRICA tm;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};

struct NEWTEXTMETRICEXA {
  NEWTEXTMETRICA ntmTm;
  FONTSIGNATURE ntmFontSig;
};

struct ENUMLOGFONTA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
};

struct ENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
};

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};

// The outline metrics; the four name fields hold byte offsets from the
// start of the record to strings stored after it.
struct OUTLINETEXTMETRICA {
  UINT otmSize;
  TEXTMETRICA otmTextMetrics;
  BYTE otmFiller;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection;
  UINT otmfsType;
  INT otmsCharSlopeRise;
  INT otmsCharSlopeRun;
  INT otmItalicAngle;
  UINT otmEMSquare;
  INT otmAscent;
  INT otmDescent;
  UINT otmLineGap;
  UINT otmsCapEmHeight;
  UINT otmsXHeight;
  RECT otmrcFontBox;
  INT otmMacAscent;
  INT otmMacDescent;
  UINT otmMacLineGap;
  UINT otmusMinimumPPEM;
  POINT otmptSubscriptSize;
  POINT otmptSubscriptOffset;
  POINT otmptSuperscriptSize;
  POINT otmptSuperscriptOffset;
  UINT otmsStrikeoutSize;
  INT otmsStrikeoutPosition;
  INT otmsUnderscoreSize;
  INT otmsUnderscorePosition;
  char* otmpFamilyName;
  char* otmpFaceName;
  char* otmpStyleName;
  char* otmpFullName;
};
typedef OUTLINETEXTMETRICA* LPOUTLINETEXTMETRICA;

struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};
typedef ABC* LPABC;

struct KERNINGPAIR {
  WORD wFirst;
  WORD wSecond;
  int iKernAmount;
};
typedef KERNINGPAIR* LPKERNINGPAIR;

// Glyph outlines.  FIXED is a 16.16 value; outlines are in device pixels
// with y growing upwards from the baseline.
struct FIXED {
  WORD fract;
  SHORT value;
};

struct MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
};

struct POINTFX {
  FIXED x;
  FIXED y;
};

struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;
  SHORT gmCellIncX;
  SHORT gmCellIncY;
};
typedef GLYPHMETRICS* LPGLYPHMETRICS;

#define TT_POLYGON_TYPE 24
#define TT_PRIM_LINE 1
#define TT_PRIM_QSPLINE 2
#define TT_PRIM_CSPLINE 3

struct TTPOLYGONHEADER {
  DWORD cb;  // bytes of this contour, header included
  DWORD dwType;
  POINTFX pfxStart;
};

struct TTPOLYCURVE {
  WORD wType;
  WORD cpfx;
  POINTFX apfx[1];
};

#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_NATIVE 2
#define GGO_BEZIER 3
#define GGO_GRAY2_BITMAP 4
#define GGO_GRAY4_BITMAP 5
#define GGO_GRAY8_BITMAP 6
#define GGO_GLYPH_INDEX 0x0080
#define GGO_UNHINTED 0x0100

typedef int (*FONTENUMPROCA)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM data);

// Logical fonts.  A face is looked up among the font files added with
// AddFontResourceExA first, then through the system's font configuration;
// "System", "MS Sans Serif" and an empty name give the system face.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirectA(const LOGFONTA* font);
// Makes the faces of a font file available to this process by their family
// names; returns the number of faces added.
int AddFontResourceExA(LPCSTR fileName, DWORD flags, void* reserved);
int AddFontResourceA(LPCSTR fileName);
BOOL RemoveFontResourceExA(LPCSTR fileName, DWORD flags, void* reserved);
// Whether glyphs of DEFAULT_QUALITY fonts are antialiased (on at start).
// Antialiased glyphs are blended on 16-bit and deeper targets; on
// paletted targets coverage of one half or more takes the text colour.
void GdiSetFontSmoothing(BOOL on);

// Text.  The ANSI strings are read as the Western code page.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx);
// For tests: the character count of every text-output call (ExtTextOutA,
// and TextOutA through it) on a valid context since the last clear.
const std::vector<UINT>& GdiTextOutCalls();
void GdiClearTextOutCalls();
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
// Text whose tabs move on to tab stops (logical x counted from tabOrigin):
// none, eight average character widths apart; one, that far apart; more,
// at each, then eight character widths apart.  The text's width (low word)
// and height (high word), logical; 0 on failure.
LONG TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabStops, int tabOrigin);
DWORD GetTabbedTextExtentA(HDC dc, LPCSTR text, int count, int tabCount, const INT* tabStops);
// Extra logical space that the break characters (spaces) of each later
// text output and measurement share; a break count of 0 ends it.
BOOL SetTextJustification(HDC dc, int extra, int breakCount);
BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size);
// How many characters fit in maxExtent, and the extent after each of them.
BOOL GetTextExtentExPointA(HDC dc, LPCSTR text, int count, int maxExtent, INT* fit, INT* dx, LPSIZE size);
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
int GetTextFaceA(HDC dc, int count, LPSTR faceName);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, INT* widths);
BOOL GetCharWidthA(HDC dc, UINT first, UINT last, INT* widths);
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, LPABC widths);
// The pairs of the face's kerning table among the characters of the code
// page; with null `pairs` the number of pairs.
DWORD GetKerningPairsA(HDC dc, DWORD count, LPKERNINGPAIR pairs);
// The bytes of a table of the selected font's file (the table's four
// letters as a little-endian DWORD, 0 for the whole file) from offset; with
// no buffer the bytes there are.  GDI_ERROR for a face without tables (Type
// 1), a missing table or an offset beyond it.
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);

// Driver escapes.  The printer stand-in supports QUERYESCSUPPORT,
// GETSCALINGFACTOR (no scaling: 0, 0), GETEXTENDEDTEXTMETRICS (56 bytes,
// etmKernPairs at byte 48) and GETPAIRKERNTABLE (4-byte entries: first and
// second character, signed 16-bit amount in device units); the display
// supports only QUERYESCSUPPORT.  > 0 on success, 0 for an escape the
// device does not support, < 0 on failure.
#define QUERYESCSUPPORT 8
// A PostScript printer of the printer table (winspool.h) also takes
// PASSTHROUGH (a 16-bit count, then the bytes) and POSTSCRIPT_PASSTHROUGH
// and answers the number of bytes it took.
#define PASSTHROUGH 19
#define POSTSCRIPT_PASSTHROUGH 4115
#define GETSCALINGFACTOR 14
#define GETEXTENDEDTEXTMETRICS 256
#define GETPAIRKERNTABLE 258
int ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
UINT GetOutlineTextMetricsA(HDC dc, UINT size, LPOUTLINETEXTMETRICA metrics);
// The glyph of `ch` in the selected font transformed by `mat`: metrics
// only, a 1-bit bitmap (rows padded to 32 bits, top row first), or the
// outline as TTPOLYGONHEADER records (quadratic splines for GGO_NATIVE,
// cubic Beziers for GGO_BEZIER).  With a null buffer or size 0, the size
// needed.  GDI_ERROR on failure.
DWORD GetGlyphOutlineA(HDC dc, UINT ch, UINT format, LPGLYPHMETRICS metrics, DWORD size, LPVOID buffer,
                       const MAT2* mat);
int EnumFontFamiliesExA(HDC dc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM data, DWORD flags);
int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data);
int EnumFontsA(HDC dc, LPCSTR face, FONTENUMPROCA proc, LPARAM data);

// The measuring and line-drawing core of the window manager's DrawText:
// the format flags are the DT_ values of the window manager.
int GdiDrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
