// The records of text streams that the device interface passes through
// (TextFrame, BeginParagraph, CharInfo; Characters takes plain arrays):
// the columns of a text frame, a paragraph's style block, and the changes
// of font, size, angle, style and position that characters refer to by
// number.  Coordinates are design units, angles millionths of a degree,
// as everywhere in the device layer.  The records hold no memory of their
// own: the fill and outline pointers belong to the caller.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

struct FillRecord;
struct OutlineRecord;

constexpr int32_t kUdxFrameColumns = 8;
constexpr int32_t kUdxParagraphTabs = 64;
constexpr int32_t kUdxCharSpacings = 12;

// A font of a text record: font-manager face indexes and style words and
// the size.  With flags non-zero the record names three faces (the main
// one and two more); with flags 0 only the first face and style count.
struct UdxTextFont {
  uint32_t flags;
  int32_t face[3];
  uint32_t styleWord[3];
  int32_t size;
};

// The columns of a text frame: columnCount points (at most 8).
struct UdxTextFrameRecord {
  int32_t columnCount;
  POINT columns[kUdxFrameColumns];
};

struct UdxParagraphTab {
  int32_t position;   // design units
  int32_t alignment;  // 0 to 3
};

struct UdxCharSpacing {
  int32_t flag;
  int32_t x;
  int32_t y;
};

// A paragraph: its fill and outline, then the style block that the
// characters of the paragraph fall back on.
struct UdxParagraph {
  const FillRecord* fill;
  const OutlineRecord* outline;
  UdxTextFont font;
  POINT indent;         // the two indents
  int32_t indentAngle;
  int32_t alignment;    // 0 to 4
  // Line and paragraph spacing: with kind 1 lengths in design units,
  // otherwise proportions in millionths (1,000,000 is 100 %).
  int32_t spacing[9];
  int32_t spacingKind;  // 0 to 2
  UdxCharSpacing charSpacing[kUdxCharSpacings];
  int32_t tabCount;     // 0 to 64
  UdxParagraphTab tabs[kUdxParagraphTabs];
  // The bullet: its font, character code, offset and angle, fill and
  // outline.
  int32_t hasBullet;
  UdxTextFont bulletFont;
  int32_t bulletCode;
  POINT bulletOffset;
  int32_t bulletAngle;
  const FillRecord* bulletFill;
  const OutlineRecord* bulletOutline;
  RECT frame;
  // The drop cap: a kind, three values (lines, and two distances in
  // characters) and an indent.
  int32_t hasDropCap;
  int32_t dropCapKind;
  int32_t dropCapValues[3];
  int32_t dropCapIndent;
  // A further text record: font, offset, angle and a value.
  int32_t hasExtra;
  UdxTextFont extraFont;
  POINT extraOffset;
  int32_t extraAngle;
  int32_t extraValue;
};

// The fields of a character-information record that apply.
enum UDX_CHARINFO : uint32_t {
  UDX_CHARINFO_FACE = 0x01,     // face of the record (else the paragraph's)
  UDX_CHARINFO_STYLE = 0x02,    // style word of the record (else the paragraph's)
  UDX_CHARINFO_SIZE = 0x04,
  UDX_CHARINFO_ANGLE = 0x08,
  UDX_CHARINFO_FILL = 0x10,
  UDX_CHARINFO_OUTLINE = 0x20,
  UDX_CHARINFO_SHIFT = 0x40,    // baseline shift
  UDX_CHARINFO_SPACING = 0x80,  // extra spacing after the character
};

struct UdxCharInfoRecord {
  uint32_t flags;  // UDX_CHARINFO bits
  int32_t face;
  uint32_t styleWord;
  int32_t size;
  int32_t angle;
  const FillRecord* fill;
  const OutlineRecord* outline;
  int32_t shift;
  int32_t spacing;
};
