// Round trips through the interchange format: a table of drawings, each
// drawn straight into a recording device and recorded through a type-9
// device in all four variants (16/32-bit, RIFF/RIFX); the file played back
// must make the same calls, and played into a second type-9 device with
// the same options it must give the same bytes.
#include "tests/bmx/roundtrip.h"

namespace {

const Drawing kDrawings[] = {
    {"page with paths",
     [](UdxDevice* d) {
       FillRecord red = Uniform(255, 0, 0);
       OutlineRecord blue = Outline(false);
       UdxStyle s{&red, &blue, nullptr, 0, 0};
       d->BeginPage();
       Square(d, &s, 0);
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
       d->BeginPage();
       Square(d, &s, 40 * U);
       d->EndPage();
     }},
    {"clips, tints, transforms and mapping modes",
     [](UdxDevice* d) {
       FillRecord red = Uniform(255, 0, 0);
       UdxStyle s{&red, nullptr, nullptr, 0, 0};
       d->BeginPage();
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
       ColourEffect tint{};
       tint.kind = 2;
       tint.colour1[0] = 10;
       tint.colour1[1] = 20;
       tint.colour1[2] = 30;
       tint.strength = 500;
       d->PushTint(&tint);
       Square(d, &s, 5 * U);
       d->PopTint();
       XfMatrix m{{1, 0, 100 * U, 0, 1, -50 * U}};
       d->AddGlobalTransform(&m);
       Square(d, &s, 6 * U);
       d->RestoreLastGlobalTransform();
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
       d->Comment("note", 4);
       uint16_t codes[3] = {'a', 'b', 0x20AC};
       POINT at[3] = {{0, 0}, {10 * U, 0}, {20 * U, 0}};
       d->DrawChars(3, codes, at);
       int32_t object = 7;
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
       d->DrawWideText(&s, face.faceIndex, FM_STYLE_REGULAR, 12 * U, 900000, &id, at, codes, 2, &b);
       d->DrawWideText(&s, face.faceIndex, FM_STYLE_BOLD, 24 * U, 0, &id, at, codes, 2, &b);
       d->EndPage();
     }},
    {"arrowheads",
     [](UdxDevice* d) {
       static uint32_t head = [] {
         HmHandle h = BmxPathBufferCreate(4);
         uint8_t* p = static_cast<uint8_t*>(HmLock(h, 0));
         int32_t extra = 3 * U;
         memcpy(p, &extra, 4);
         const BYTE types[4] = {0x00, 0x40, 0x40, 0x48};
         const int32_t pts[8] = {0, 0, -4 * U, 2 * U, -4 * U, -2 * U, 0, 0};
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
       // A two-colour 8 x 8 packed bitmap: information header, two
       // colours, rows of 4 bytes.
       static uint32_t pattern = [] {
         HmHandle h = HmAlloc(1, 0, 40 + 8 + 32);
         uint8_t* p = static_cast<uint8_t*>(HmLock(h, 0));
         memset(p, 0, 80);
         GduPutI32(p, 40);
         GduPutI32(p + 4, 8);
         GduPutI32(p + 8, 8);
         p[12] = 1;
         p[14] = 1;
         GduPutI32(p + 20, 32);
         p[44] = p[45] = p[46] = 255;
         for (int y = 0; y < 8; ++y) p[48 + 4 * y] = uint8_t(0x81 << (y % 4));
         HmUnlock(h);
         return h;
       }();
       FillRecord f;
       FillRecordCopy(&f, nullptr);
       memset(f.bytes, 0, sizeof f.bytes);
       FillSetI16(&f, FILL_OFF_TYPE, FILL_MONOBITMAP1);
       FillSetI32(&f, FILL_OFF_CONTENTS, int32_t(pattern));
       FillSetI32(&f, FILL_OFF_TILE_CELL, 10 * U);
       FillSetI32(&f, FILL_OFF_TILE_CELL + 4, 20 * U);
       FillSetI16(&f, FILL_OFF_TILE_XOFFSET, 25);
       FillSetI16(&f, FILL_OFF_TILE_YOFFSET, 50);
       ColourRecord fg{CLR_MODEL_RGB, 5, 0, {10, 20, 30, 0}}, bg{CLR_MODEL_GREY, 5, 0, {200, 0, 0, 0}};
       ClrRecordStore(&fg, f.bytes + FILL_OFF_MONO_FOREGROUND);
       ClrRecordStore(&bg, f.bytes + FILL_OFF_MONO_BACKGROUND);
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
       uint8_t dib[40 + 8 + 8] = {40};
       dib[4] = 3;   // width
       dib[8] = 2;   // height
       dib[12] = 1;  // planes
       dib[14] = 1;  // bits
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
  CheckRoundTrips(std::vector<Drawing>(std::begin(kDrawings), std::end(kDrawings)), "rt_");
}

}  // namespace
