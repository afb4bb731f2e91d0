// Greeked text (runs of characters drawn as bars) and text drawn in the
// case mode of its character style (small capitals, all capitals).
#pragma once

#include <cstdint>

#include "suite/runtime/xform.h"
#include "udxutils/udxbase.h"

// The character style the two routines read: face, size (logical units)
// and style word (bits 29-30: 0 as written, 1 small capitals, 2 all
// capitals).
struct UdxTextStyle {
  int32_t face;
  int32_t size;
  uint32_t styleWord;
};

// 1 for a lower-case letter below 128.
int32_t UdxIsLowerLetter(uint32_t code);

// Draws the characters as greeked bars on the device: each stretch of
// characters on one baseline whose gaps are at most the size becomes one
// bar from a third to two thirds of the size above the baseline, through
// the transform (may be null), filled with FillPolygons in the fill's
// colour (a uniform fill's, black for other fills) or, without a fill,
// outlined with StrokePolyline in the outline's colour.  advances holds
// each character's advance.  1.
int32_t UdxGreekRuns(UdxDevice* device, const UdxTextStyle* style, const POINT* positions, const int32_t* advances,
                     int32_t count, const XfMatrix* transform, const UdxStyle* paint);
// The same with the advances measured in the font: 0 when they cannot be.
int32_t UdxGreekText(UdxDevice* device, int32_t font, const UdxTextStyle* style, const uint16_t* codes,
                     int32_t count, const POINT* positions, const XfMatrix* transform, const UdxStyle* paint);

// Draws the characters through DrawChars in the style's case mode: small
// capitals draw every other character first, then the lower-case letters
// upper-cased at the smaller size (SetCharStyle around them); all capitals
// upper-case every letter; each such character is drawn on its own.  Other
// modes draw all characters in one call.  Codes of 128 and above are never
// changed.  The device's answers are not used; 1.
int32_t UdxDrawCharsCased(UdxDevice* device, const UdxTextStyle* style, const uint16_t* codes, int32_t count,
                          const POINT* positions, int32_t angle, const UdxStyle* paint);

// The text state of a filter that draws text itself (as glyph outlines,
// or as greeked bars when tiny): the group's style, transform and bounds,
// the character settings and the font selected for them.
class UdxEmulatedText {
 public:
  UdxEmulatedText();
  ~UdxEmulatedText() { ReleaseFont(); }
  UdxEmulatedText(const UdxEmulatedText&) = delete;
  UdxEmulatedText& operator=(const UdxEmulatedText&) = delete;

  void BeginGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds);
  // Stores the settings without selecting a font.
  void SetSettings(int32_t face, uint32_t styleWord, int32_t size, int32_t angle);
  // Tiny when at most 10 device units of the measuring device; selects
  // the font for the settings.
  void SelectFont(UdxDevice* measure);
  void ReleaseFont();
  // Nothing without fill and outline (0); greeked bars on `bars` when
  // tiny (0); else each glyph's outline drawn as a path on `outlines`
  // (0, or 100 when that fails).
  int32_t Draw(UdxDevice* outlines, UdxDevice* bars, int32_t count, const uint16_t* codes, const POINT* positions);

  const UdxStyle& Style() const { return style_; }
  const XfMatrix& Transform() const { return transform_; }
  const UdxCharSettings& Settings() const { return settings_; }
  UdxTextStyle CaseStyle() const { return UdxTextStyle{settings_.face, settings_.size, settings_.styleWord}; }
  int32_t Tiny() const { return tiny_; }
  int32_t Font() const { return font_; }

 private:
  UdxStyle style_{};
  XfMatrix transform_;
  RECT bounds_{};
  UdxCharSettings settings_{};
  int32_t font_ = 0;
  int32_t tiny_ = 0;
};

// Wide text broken into the device's own calls: BeginTextObject (its
// result returned when not 0), BeginTextGroup, SetCharStyle and DrawChars
// while each gives 0 (a negative count counts the codes up to the first
// zero), then always EndTextGroup and EndTextObject; the first non-zero
// result of the three.
int32_t UdxDrawWideTextAsCalls(UdxDevice* device, const UdxStyle* style, int32_t face, uint32_t styleWord,
                               int32_t size, int32_t angle, const XfMatrix* transform, const POINT* positions,
                               const uint16_t* codes, int32_t count, const RECT* bounds);
