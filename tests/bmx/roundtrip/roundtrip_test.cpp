// Round trips through the interchange format: a table of drawings, each
// drawn straight into a recording device and recorded through a type-9
// device in all four variants (16/32-bit, RIFF/RIFX); the file played back
// must make the same calls, and played into a second type-9 device with
// the same options it must give the same bytes.
#include "tests/bmx/roundtrip.h"

namespace {

// Each row pairs a name with a function that makes a fixed run of calls on whatever device it is
// given. The same function is run more than once and on different devices, so it must make
// identical calls every time: it may depend on nothing but its own constants and on handles it
// creates once. Fills, outlines and styles are locals that the device sees by pointer, so they
// have to stay in scope until the drawing has finished with them. Squares within a row sit at
// different offsets, which lets a mismatch be traced to one call.
const Drawing kDrawings[] = {
    {"page with paths",
     [](UdxDevice* d) {
       FillRecord red = Uniform(255, 0, 0);
       OutlineRecord blue = Outline(false);
       UdxStyle s{&red, &blue, nullptr, 0, 0};
       d->BeginPage();
       Square(d, &s, 0);
       // A style with no fill, outline or lens still has to come back as a path call, even though
       // nothing would be painted.
       UdxStyle none{};
       Square(d, &none, 1000 * U);
       d->EndPage();
     }},
    {"shapes, fountain and dashes",
     [](UdxDevice* d) {
       FillRecord f = Fountain();
       OutlineRecord dash = Outline(true);
       UdxStyle s{&f, &dash, nullptr, 0, 0};
       d->BeginPage();
       RECT b{-50 * U, 40 * U, 50 * U, -40 * U};
       d->DrawRectangle(&s, 0, 0, 100 * U, 80 * U, 5 * U, 4500000, &b, nullptr);
       d->DrawEllipse(&s, 10 * U, -10 * U, 60 * U, 30 * U, 0, 9000000, 1, 3000000, &b, nullptr);
       d->EndPage();
     }},
    {"layers and groups",
     [](UdxDevice* d) {
       FillRecord green = Uniform(0, 255, 0);
       UdxStyle s{&green, nullptr, nullptr, 0, 0};
       d->BeginPage();
       // The two names have 3 and 12 characters, one odd and one even length. Nesting is strict:
       // the groups close inside the layer that opened them, and the layer closes before its page
       // does.
       UdxLayerRecord layer{0, 0, "Ink"};
       d->BeginLayer(&layer);
       d->BeginGroup();
       Square(d, &s, 10 * U);
       d->BeginGroup();
       Square(d, &s, 20 * U);
       d->EndGroup();
       d->EndGroup();
       d->EndLayer();
       UdxLayerRecord second{0, 0, "Second layer"};
       d->BeginLayer(&second);
       Square(d, &s, 30 * U);
       d->EndLayer();
       d->EndPage();
       // The second page draws without opening a layer, so nothing of the first page's layers may
       // carry over to it.
       d->BeginPage();
       Square(d, &s, 40 * U);
       d->EndPage();
     }},
    {"clips, tints, transforms and mapping modes",
     [](UdxDevice* d) {
       FillRecord red = Uniform(255, 0, 0);
       UdxStyle s{&red, nullptr, nullptr, 0, 0};
       d->BeginPage();
       // Four clip regions of different kinds are stacked before a single square is drawn. The
       // first is added with 0 as its second argument and the others with 1. The four removals
       // further down must match the four additions one for one, otherwise the later squares would
       // still be clipped.
       UdxClipRegion x{};
       x.kind = UDX_CLIP_XRANGE;
       x.low = -10 * U;
       x.high = 10 * U;
       d->AddClipRegion(&x, 0, 0);
       UdxClipRegion y{};
       y.kind = UDX_CLIP_YRANGE;
       y.low = -20 * U;
       y.high = 20 * U;
       d->AddClipRegion(&y, 1, 0);
       UdxClipRegion r{};
       r.kind = UDX_CLIP_RECT;
       r.left = -30 * U;
       r.top = 30 * U;
       r.right = 30 * U;
       r.bottom = -30 * U;
       d->AddClipRegion(&r, 1, 0);
       // The fourth point repeats the first, so the path is a closed triangle. The points and
       // types arrays run in parallel, and count must equal the length of both.
       POINT pts[4] = {{0, 0}, {50 * U, 0}, {50 * U, 50 * U}, {0, 0}};
       BYTE types[4] = {0x00, 0x40, 0x40, 0x48};
       UdxClipRegion path{};
       path.kind = UDX_CLIP_PATH;
       path.count = 4;
       path.points = pts;
       path.types = types;
       d->AddClipRegion(&path, 1, 0);
       Square(d, &s, 0);
       d->RemoveLastClipRegion();
       d->RemoveLastClipRegion();
       d->RemoveLastClipRegion();
       d->RemoveLastClipRegion();
       // From here each kind of state is undone before the next one is set, so the squares at 5, 6
       // and 7 U are each drawn under just one of tint, transform and mapping mode.
       ColourEffect tint{};
       tint.kind = 2;
       tint.colour1[0] = 10;
       tint.colour1[1] = 20;
       tint.colour1[2] = 30;
       tint.strength = 500;
       d->PushTint(&tint);
       Square(d, &s, 5 * U);
       d->PopTint();
       // The six values form two rows of three, with the shift in the last column of each row: the
       // origin goes to (100 U, -50 U), with no scaling or turning.
       XfMatrix m{{1, 0, 100 * U, 0, 1, -50 * U}};
       d->AddGlobalTransform(&m);
       Square(d, &s, 6 * U);
       d->RestoreLastGlobalTransform();
       // The window's top left corner (0, 100 U) pairs with (0, 200 U) and its bottom right (100
       // U, 0) with (200 U, 0), so the mapping doubles both directions. The different sizes keep
       // it from being a mapping that changes nothing.
       RECT window{0, 100 * U, 100 * U, 0};
       POINT corners[2] = {{0, 200 * U}, {200 * U, 0}};
       d->PushMappingMode(&window, corners);
       Square(d, &s, 7 * U);
       d->PopMappingMode();
       d->EndPage();
     }},
    {"comments, characters and text",
     [](UdxDevice* d) {
       FillRecord black = Uniform(0, 0, 0);
       UdxStyle s{&black, nullptr, nullptr, 0, 0};
       d->BeginPage();
       // The length counts the four letters without the terminating zero.
       d->Comment("note", 4);
       // 0x20AC, the euro sign, does not fit in one byte, so a path that narrowed the codes to 8
       // bits would show up here.
       uint16_t codes[3] = {'a', 'b', 0x20AC};
       POINT at[3] = {{0, 0}, {10 * U, 0}, {20 * U, 0}};
       d->DrawChars(3, codes, at);
       int32_t object = 7;
       // Stream, object and group are nested and closed in reverse order. The group is left empty,
       // so its begin and end must survive with nothing between them.
       d->BeginTextStream(2);
       d->BeginTextObject(&object);
       XfMatrix id;
       XfSetIdentity(&id);
       RECT b{0, 12 * U, 30 * U, 0};
       d->BeginTextGroup(&s, &id, &b);
       d->EndTextGroup();
       d->EndTextObject();
       d->EndTextStream();
       d->EndPage();
     }},
    {"fonts and wide text",
     [](UdxDevice* d) {
       FillRecord black = Uniform(0, 0, 0);
       UdxStyle s{&black, nullptr, nullptr, 0, 0};
       FaceInfo face{};
       face.faceIndex = FmFindFaceExact("DejaVu Sans");
       d->BeginPage();
       d->SetCharStyle(&s, face.faceIndex, FM_STYLE_REGULAR, 12 * U, 0);
       uint16_t codes[2] = {'O', 'k'};
       POINT at[2] = {{0, 0}, {8 * U, 0}};
       XfMatrix id;
       XfSetIdentity(&id);
       RECT b{0, 12 * U, 16 * U, 0};
       // The same two characters are drawn twice with the same points and box; only the style, the
       // size and the argument after the size change. A value wrongly carried over from the first
       // call would show in the second.
       d->DrawWideText(&s, face.faceIndex, FM_STYLE_REGULAR, 12 * U, 900000, &id, at, codes, 2, &b);
       d->DrawWideText(&s, face.faceIndex, FM_STYLE_BOLD, 24 * U, 0, &id, at, codes, 2, &b);
       d->EndPage();
     }},
    {"arrowheads",
     [](UdxDevice* d) {
       // The static sits inside the drawing function, so the arrowhead is built on the first run
       // and every later run passes the same handle. Building it anew each time could give the
       // runs different handles for the same arrow.
       static uint32_t head = [] {
         HmHandle h = BmxPathBufferCreate(4);
         uint8_t* p = static_cast<uint8_t*>(HmLock(h, 0));
         int32_t extra = 3 * U;
         memcpy(p, &extra, 4);
         const BYTE types[4] = {0x00, 0x40, 0x40, 0x48};
         const int32_t pts[8] = {0, 0, -4 * U, 2 * U, -4 * U, -2 * U, 0, 0};
         // The type bytes start at offset 10 and the coordinates two bytes after the last type: 10
         // + 4 + 2 = 16 for these four points, and 10 + 2 + 2 = 14 for the two points of the tail.
         // Changing the number of points therefore moves the coordinates too. Because 14 is not a
         // multiple of four, memcpy is used rather than a store through an int32_t pointer.
         memcpy(p + 10, types, 4);
         memcpy(p + 16, pts, sizeof pts);
         return h;
       }();
       static uint32_t tail = [] {
         HmHandle h = BmxPathBufferCreate(2);
         uint8_t* p = static_cast<uint8_t*>(HmLock(h, 0));
         const BYTE types[2] = {0x00, 0x40};
         const int32_t pts[4] = {-U, 0, U, 0};
         memcpy(p + 10, types, 2);
         memcpy(p + 14, pts, sizeof pts);
         return h;
       }();
       // One outline has arrows at both ends and the other at its start only, so an end left
       // without an arrow is covered too. The third square goes back to the first style after a
       // different one has come between.
       OutlineRecord both = Outline(false), start = Outline(true);
       both.startArrow = head;
       both.endArrow = tail;
       start.startArrow = head;
       UdxStyle a{nullptr, &both, nullptr, 0, 0}, b{nullptr, &start, nullptr, 0, 0};
       d->BeginPage();
       Square(d, &a, 0);
       Square(d, &b, 10 * U);
       Square(d, &a, 20 * U);
       d->EndPage();
     }},
    {"pattern fills",
     [](UdxDevice* d) {
       static uint32_t pattern = BmxTestPatternBitmap();
       FillRecord f;
       FillRecordCopy(&f, nullptr);
       // The clearing has to come after FillRecordCopy and before the FillSet calls, whose values
       // it would otherwise wipe out.
       memset(f.bytes, 0, sizeof f.bytes);
       FillSetI16(&f, FILL_OFF_TYPE, FILL_MONOBITMAP1);
       FillSetI32(&f, FILL_OFF_CONTENTS, int32_t(pattern));
       // The two tile sizes are adjacent 32-bit values, hence the + 4 for the second. Sizes and
       // offsets are unequal in each pair (10 U and 20 U, 25 and 50), so swapping the two
       // directions would be noticed.
       FillSetI32(&f, FILL_OFF_TILE_CELL, 10 * U);
       FillSetI32(&f, FILL_OFF_TILE_CELL + 4, 20 * U);
       FillSetI16(&f, FILL_OFF_TILE_XOFFSET, 25);
       FillSetI16(&f, FILL_OFF_TILE_YOFFSET, 50);
       // The foreground and background use different colour models, so each colour must keep its
       // own model as well as its components.
       ColourRecord fg{CLR_MODEL_RGB, 5, 0, {10, 20, 30, 0}}, bg{CLR_MODEL_GREY, 5, 0, {200, 0, 0, 0}};
       ClrRecordStore(&fg, f.bytes + FILL_OFF_MONO_FOREGROUND);
       ClrRecordStore(&bg, f.bytes + FILL_OFF_MONO_BACKGROUND);
       // The copy is taken once all the fields are set, so the two fills differ in their type and
       // in nothing else.
       FillRecord g = f;
       FillSetI16(&g, FILL_OFF_TYPE, FILL_MONOBITMAP2);
       UdxStyle a{&f, nullptr, nullptr, 0, 0}, b{&g, nullptr, nullptr, 0, 0};
       d->BeginPage();
       Square(d, &a, 0);
       Square(d, &b, 10 * U);
       d->EndPage();
     }},
    {"thumbnail",
     [](UdxDevice* d) {
       // A packed bitmap: a 40-byte header, two palette entries of 4 bytes, then two rows. Three
       // pixels at one bit each need 3 bits, padded to a 4-byte row, which gives 40 + 8 + 2 * 4 =
       // 56 bytes. The header fields are little-endian, so setting the low byte is enough for
       // these small values.
       uint8_t dib[40 + 8 + 8] = {40};
       dib[4] = 3;   // width
       dib[8] = 2;   // height
       dib[12] = 1;  // planes
       dib[14] = 1;  // bits
       // Palette entry 1 becomes white while entry 0 stays black from the zero fill. The rows then
       // begin at offsets 48 and 52, with the leftmost pixel in the highest bit: 0xA0 gives white,
       // black, white and 0x40 gives black, white, black.
       dib[44] = dib[45] = dib[46] = 255;
       dib[48] = 0xA0;
       dib[52] = 0x40;
       d->SetThumbnail(dib, sizeof dib);
       FillRecord red = Uniform(255, 0, 0);
       UdxStyle s{&red, nullptr, nullptr, 0, 0};
       d->BeginPage();
       Square(d, &s, 0);
       d->EndPage();
     }},
    {"procedures",
     [](UdxDevice* d) {
       // A vector pattern and container contents, drawn by the procedure
       // player when the file is written, and by the file's procedures
       // when it is written again.
       FillRecord pattern;
       FillRecordCopy(&pattern, nullptr);
       memset(pattern.bytes, 0, sizeof pattern.bytes);
       FillSetI16(&pattern, FILL_OFF_TYPE, FILL_VECTOR);
       // The fill's contents number is 77 and the container's, in the last field of the second
       // style, is 78, so the two kinds of contents cannot be mistaken for one another. The
       // pattern is used again after the container square.
       FillSetI32(&pattern, FILL_OFF_CONTENTS, 77);
       FillSetI32(&pattern, FILL_OFF_TILE_CELL, 10 * U);
       FillSetI32(&pattern, FILL_OFF_TILE_CELL + 4, 10 * U);
       UdxStyle a{&pattern, nullptr, nullptr, 0, 0};
       FillRecord red = Uniform(255, 0, 0);
       UdxStyle b{&red, nullptr, nullptr, 0, 78};
       d->BeginPage();
       Square(d, &a, 0);
       Square(d, &b, 10 * U);
       Square(d, &a, 20 * U);
       d->EndPage();
     },
     true, "proc", 2},
    {"sources",
     [](UdxDevice* d) {
       FillRecord red = Uniform(255, 0, 0);
       UdxStyle s{&red, nullptr, nullptr, 0, 0};
       // BeginSource takes the address of each variable and EndSource takes its value, so every
       // source needs a variable of its own while it is open. The inner source ends first, and the
       // last square is drawn outside both.
       int32_t index = 0, inner = 0;
       d->BeginPage();
       d->BeginSource(501, &index);
       Square(d, &s, 0);
       d->BeginSource(502, &inner);
       Square(d, &s, 10 * U);
       d->EndSource(inner);
       d->EndSource(index);
       Square(d, &s, 20 * U);
       d->EndPage();
     },
     false},
    {"lenses",
     [](UdxDevice* d) {
       FillRecord red = Uniform(255, 0, 0);
       UdxLens magnify{};
       magnify.kind = UDX_LENS_MAGNIFY;
       // 16-bit files keep no identifier or viewpoint: left 0 here.
       magnify.factor = 20;
       UdxLens tint{};
       tint.kind = UDX_LENS_COLOUR;
       tint.effectKind = 2;
       tint.strength = 300;
       tint.firstColour = ColourRecord{CLR_MODEL_RGB, 5, 0, {1, 2, 3, 0}};
       tint.secondColour = tint.firstColour;
       UdxStyle under{&red, nullptr, nullptr, 0, 0};
       // One lens style has no fill of its own and the other combines a lens with a fill, so the
       // lens must be kept in both cases. The first square has no lens at all.
       UdxStyle glass{nullptr, nullptr, &magnify, 0, 0};
       UdxStyle tinted{&red, nullptr, &tint, 0, 0};
       d->BeginPage();
       Square(d, &under, 0);
       Square(d, &glass, 10 * U);
       Square(d, &tinted, 20 * U);
       d->EndPage();
     }},
};


TEST_F(RoundTrip, PlaysBackTheDrawnCallsAndRewritesTheSameBytes) {
  // The whole table is copied, so a new row in kDrawings is tested without any change here.
  CheckRoundTrips(std::vector<Drawing>(std::begin(kDrawings), std::end(kDrawings)), "rt_");
}


// Text streams with frames, paragraphs and character records.  The
// paragraph of every variant keeps to what 16-bit files hold (one font
// reference, proportions in hundredths of a per cent, the default
// character spacings and drop-cap values); the second drawing uses the
// fields only 32-bit files carry.
UdxTextFont TextFont(const char* name, uint32_t style, int32_t size, bool three = false) {
  UdxTextFont f{};
  int32_t face = FmFindFaceExact(name);
  for (int i = 0; i < 3; ++i) {
    f.face[i] = face;
    f.styleWord[i] = style;
  }
  if (three) {
    f.flags = 1;
    f.face[1] = FmFindFaceExact("DejaVu Serif");
    f.face[2] = FmFindFaceExact("DejaVu Sans Mono");
    f.styleWord[2] = FM_STYLE_BOLD;
  }
  f.size = size;
  return f;
}

// The paragraph holds the fill and outline by pointer, and the fill a second time for the bullet.
// The caller's records must therefore outlive the returned value and every device call that uses
// it. Callers may pass a null outline.
UdxParagraph Paragraph16(const FillRecord* fill, const OutlineRecord* outline) {
  UdxParagraph p{};
  p.fill = fill;
  p.outline = outline;
  p.font = TextFont("DejaVu Sans", FM_STYLE_REGULAR, 12 * U);
  p.indent = POINT{5 * U, -3 * U};
  p.indentAngle = 4500000;
  p.alignment = 2;
  // All nine values are multiples of 10000, coarse enough for the steps of 16-bit files. Finer
  // values belong in kTextStreams32.
  const int32_t spacing[9] = {1000000, 0, 1200000, -50000, 30000, 0, 2000000, 600000, 3000000};
  memcpy(p.spacing, spacing, sizeof spacing);
  const UdxCharSpacing chars[12] = {{0, -90909, 45455}, {0, -90909, 90909}, {0, -90909, 45455}, {0, -181819, 45455},
                                    {0, 845455, 45455}, {0, 868182, 90909}, {0, 800000, 45455}, {0, 890910, 45455},
                                    {0, 333333, 45455}, {0, 356060, 90909}, {0, 378788, 45455}, {0, 287878, 45455}};
  memcpy(p.charSpacing, chars, sizeof chars);
  p.tabCount = 3;
  p.tabs[0] = {10 * U, 0};
  p.tabs[1] = {20 * U, 1};
  p.tabs[2] = {35 * U, 3};
  p.hasBullet = 1;
  p.bulletFont = TextFont("DejaVu Sans", FM_STYLE_BOLD, 10 * U);
  p.bulletCode = 0x2022;
  p.bulletOffset = POINT{-4 * U, 0};
  p.bulletAngle = 0;
  p.bulletFill = fill;
  p.frame = RECT{0, 100 * U, 200 * U, 0};
  p.hasDropCap = 1;
  p.dropCapValues[0] = 6;
  p.dropCapValues[1] = 3;
  p.dropCapValues[2] = 2;
  p.dropCapIndent = 2 * U;
  return p;
}

// Makes one complete text stream: two frames, then a paragraph with three character records and
// its characters. It opens no page, so the caller must call it between BeginPage and EndPage.
void TextStreamBody(UdxDevice* d, const UdxParagraph& paragraph, const FillRecord* fill, const OutlineRecord* outline) {
  d->BeginTextStream(1);
  UdxTextFrameRecord frame{};
  frame.columnCount = 2;
  frame.columns[0] = POINT{0, 100 * U};
  frame.columns[1] = POINT{100 * U, 100 * U};
  XfMatrix m;
  XfSetIdentity(&m);
  // Elements 2 and 5 are the shift of the matrix, so the frame moves by (10 U, -20 U) and is
  // otherwise unchanged.
  m.m[2] = 10 * U;
  m.m[5] = -20 * U;
  d->TextFrame(&frame, 3 * U, 4 * U, &m);
  // A frame with no columns and an identity matrix covers the case where there is nothing to store
  // beyond the frame itself.
  UdxTextFrameRecord empty{};
  XfMatrix id;
  XfSetIdentity(&id);
  d->TextFrame(&empty, 0, 0, &id);
  d->BeginParagraph(&paragraph);
  UdxCharInfoRecord bold{};
  // The flags tell which fields of a character record count. The three records set different
  // groups of fields, and each starts zeroed so that unflagged fields hold known values.
  bold.flags = UDX_CHARINFO_FACE | UDX_CHARINFO_STYLE | UDX_CHARINFO_SIZE | UDX_CHARINFO_ANGLE;
  bold.face = FmFindFaceExact("DejaVu Serif");
  bold.styleWord = FM_STYLE_BOLD;
  bold.size = 14 * U;
  bold.angle = -900000;
  d->CharInfo(&bold);
  // The face alone: the style word is the paragraph's.
  UdxCharInfoRecord face{};
  face.flags = UDX_CHARINFO_FACE | UDX_CHARINFO_SHIFT | UDX_CHARINFO_SPACING;
  face.face = FmFindFaceExact("DejaVu Sans Mono");
  face.styleWord = paragraph.font.styleWord[0];
  face.shift = -2 * U;
  face.spacing = U;
  d->CharInfo(&face);
  UdxCharInfoRecord paint{};
  paint.flags = UDX_CHARINFO_FILL | UDX_CHARINFO_OUTLINE;
  paint.fill = fill;
  paint.outline = outline;
  d->CharInfo(&paint);
  uint16_t info[4] = {0, 1, 2, 3};
  uint32_t codes[4] = {'H', 'i', 0x20AC, '!'};
  d->Characters(4, info, codes);
  d->EndParagraph();
  d->EndTextStream();
}

const Drawing kTextStreams[] = {
    {"text frames, paragraphs and character records",
     [](UdxDevice* d) {
       FillRecord black = Uniform(0, 0, 0);
       OutlineRecord line = Outline(false);
       UdxParagraph p = Paragraph16(&black, &line);
       d->BeginPage();
       TextStreamBody(d, p, &black, &line);
       d->EndPage();
     }},
    {"long characters, lengths as spacings and a full tab list",
     [](UdxDevice* d) {
       // A paragraph without bullet or drop cap, lengths as spacings, and
       // many characters (the long instruction form).
       FillRecord black = Uniform(0, 0, 0);
       d->BeginPage();
       UdxParagraph plain = Paragraph16(&black, nullptr);
       // The bullet and drop cap are switched off by their flags. Their other values, such as the
       // bullet code, stay in the structure from Paragraph16, apart from the bullet's fill
       // pointer, which is cleared.
       plain.hasBullet = 0;
       plain.bulletFill = nullptr;
       plain.hasDropCap = 0;
       plain.spacingKind = 1;
       // Only the first six entries become lengths; the last three are the same proportions as in
       // Paragraph16.
       const int32_t lengths[9] = {12 * U, 0, 2 * U, -U, 0, 30 * U, 2000000, 600000, 3000000};
       memcpy(plain.spacing, lengths, sizeof lengths);
       plain.tabCount = 64;
       // The tabs stand at 0 to 63 U and run through the kinds 0 to 3 sixteen times.
       for (int i = 0; i < 64; ++i) plain.tabs[i] = {i * U, i % 4};
       d->BeginTextStream(2);
       d->BeginParagraph(&plain);
       std::vector<uint16_t> numbers(9000);
       std::vector<uint32_t> letters(9000);
       // The numbers repeat every 3 and the letters every 26, so a pair recurs only after 78
       // characters. Losing or shifting a stretch of any other length would change the data; the
       // last pair, at index 8999, is 2 and 'd'.
       for (size_t i = 0; i < numbers.size(); ++i) {
         numbers[i] = uint16_t(i % 3);
         letters[i] = uint32_t('a' + i % 26);
       }
       d->Characters(int32_t(numbers.size()), numbers.data(), letters.data());
       d->EndParagraph();
       d->EndTextStream();
       d->EndPage();
     }},
};

const Drawing kTextStreams32[] = {
    {"paragraph fields of 32-bit files",
     [](UdxDevice* d) {
       FillRecord black = Uniform(0, 0, 0);
       UdxParagraph p = Paragraph16(&black, nullptr);
       // One more than a whole multiple of U, so rounding the size to a coarser step would be
       // noticed.
       p.font = TextFont("DejaVu Sans", FM_STYLE_REGULAR, 12 * U + 1, true);
       p.bulletFont = TextFont("DejaVu Serif", FM_STYLE_BOLD, 9 * U, true);
       // These values are not multiples of 100, unlike those they replace, so they test that
       // proportions keep their full precision.
       p.spacing[1] = 123;
       p.spacing[6] = 77;
       p.spacing[3] = 1234567;
       // Each entry gets values of its own: entry 3 is {1, 3003, -21}. The first member alternates
       // between 0 and 1, where Paragraph16 has 0 throughout.
       for (int i = 0; i < 12; ++i) p.charSpacing[i] = {i & 1, i * 1001, -i * 7};
       p.dropCapKind = 2;
       p.dropCapValues[0] = 4;
       p.dropCapValues[1] = 1;
       p.dropCapValues[2] = 9;
       p.hasExtra = 1;
       p.extraFont = TextFont("DejaVu Sans Mono", FM_STYLE_REGULAR, 8 * U, true);
       p.extraOffset = POINT{7, -9};
       p.extraAngle = 123456;
       p.extraValue = -42;
       d->BeginPage();
       TextStreamBody(d, p, &black, nullptr);
       // The further record with a single font.
       p.extraFont = TextFont("DejaVu Serif", FM_STYLE_BOLD, 8 * U);
       p.font = TextFont("DejaVu Serif", FM_STYLE_REGULAR, 11 * U);
       d->BeginTextStream(0);
       d->BeginParagraph(&p);
       d->EndParagraph();
       d->EndTextStream();
       d->EndPage();
     }},
};

TEST_F(RoundTrip, TextStreamsKeepFramesParagraphsAndCharacters) {
  CheckRoundTrips(std::vector<Drawing>(std::begin(kTextStreams), std::end(kTextStreams)), "ts_");
}

TEST_F(RoundTrip, ThirtyTwoBitFilesKeepEveryParagraphField) {
  // The further argument, 2, is given only here; the other two tests leave it at its default.
  CheckRoundTrips(std::vector<Drawing>(std::begin(kTextStreams32), std::end(kTextStreams32)), "tw_", 2);
}

// A device that keeps the text group's style and the last character style
// by pointer and looks at them when the characters come, as text filters
// do: the styles must stay alive until the group ends.
class StyleKeeper : public Recorder {
 public:
  const UdxStyle* group = nullptr;
  const UdxStyle* chars = nullptr;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix*, const RECT*) override {
    group = style;
    return 0;
  }
  int32_t SetCharStyle(const UdxStyle* style, int32_t, uint32_t, int32_t, int32_t) override {
    chars = style;
    return 0;
  }
  int32_t DrawChars(int32_t count, const uint16_t*, const POINT*) override {
    Log(std::to_string(count) + " " + Style(group) + " / " + Style(chars));
    return 0;
  }
  int32_t EndTextGroup() override {
    // The group's style is read once more at the very end, before the pointer is dropped, which
    // stretches the required lifetime to include this call.
    Log("end " + Style(group));
    group = nullptr;
    return 0;
  }
};

TEST_F(RoundTrip, TextGroupStylesLastUntilTheGroupEnds) {
  auto draw = [](UdxDevice* d) {
    FillRecord red = Uniform(255, 0, 0), blue = Uniform(0, 0, 255), green = Uniform(0, 255, 0);
    UdxStyle sRed{&red, nullptr, nullptr, 0, 0}, sBlue{&blue, nullptr, nullptr, 0, 0},
        sGreen{&green, nullptr, nullptr, 0, 0};
    int32_t face = FmFindFaceExact("DejaVu Sans");
    XfMatrix id;
    XfSetIdentity(&id);
    RECT b{0, 12 * U, 30 * U, 0};
    uint16_t codes[2] = {'a', 'b'};
    POINT at[2] = {{0, 0}, {10 * U, 0}};
    d->BeginPage();
    d->BeginTextGroup(&sRed, &id, &b);
    d->SetCharStyle(&sBlue, face, FM_STYLE_REGULAR, 12 * U, 0);
    d->DrawChars(1, codes, at);
    // Replaces the character style while the group is open. The group's red must survive this, and
    // the next characters must see green and not the earlier blue.
    d->SetCharStyle(&sGreen, face, FM_STYLE_REGULAR, 12 * U, 0);
    d->DrawChars(2, codes, at);
    d->EndTextGroup();
    d->EndPage();
  };
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    // Starts at -1 so that the check for 0 passes only if Record has really stored a result.
    int32_t finished = -1;
    auto bytes = Record(v, draw, &finished);
    // A failed ASSERT leaves the test, so the remaining variants are not run; the EXPECT below
    // lets them go on.
    ASSERT_EQ(finished, 0);
    StyleKeeper keeper;
    ASSERT_EQ(Play(bytes, &keeper), 0);
    // RGB components are stored as blue, green, red: Uniform(255, 0, 0) becomes {0, 0, 255, 0}.
    // The expected text is built with the same Colour helper, so only the values are compared, not
    // a fixed spelling.
    std::string red = "F1:" + Colour(ColourRecord{CLR_MODEL_RGB, 5, 0, {0, 0, 255, 0}});
    std::string blue = "F1:" + Colour(ColourRecord{CLR_MODEL_RGB, 5, 0, {255, 0, 0, 0}});
    std::string green = "F1:" + Colour(ColourRecord{CLR_MODEL_RGB, 5, 0, {0, 255, 0, 0}});
    // The leading counts 1 and 2 tell the two DrawChars calls apart. Red stands first in both and
    // again at the end of the group, which shows that the group's style lasted throughout.
    EXPECT_EQ(keeper.calls, (std::vector<std::string>{"BeginPage", "1 " + red + " / " + blue,
                                                      "2 " + red + " / " + green, "end " + red, "EndPage"}));
  }
}

}  // namespace
