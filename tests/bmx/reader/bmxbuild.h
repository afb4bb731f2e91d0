// A small BMX file builder for the reader tests: chunks, the content
// header, instructions with their framing, tagged groups (32-bit files) or
// plain fields (16-bit files), and the index chunks, in either byte order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bmx/bmxformat.h"
#include "platform/kernel/globalmem.h"
#include "udxutils/udxstream.h"

class BmxBuild {
 public:
  BmxBuild(int coordSize, bool bigEndian) : coord_(coordSize), be_(bigEndian) {}

  std::vector<uint8_t> bytes;
  int Coord() const { return coord_; }
  bool Wide() const { return coord_ == 4; }
  int32_t Here() const { return static_cast<int32_t>(bytes.size()); }

  void U8(uint8_t v) { bytes.push_back(v); }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  void Num(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) {
      int shift = be_ ? (width - 1 - i) * 8 : i * 8;
      U8(static_cast<uint8_t>(v >> shift));
    }
  }
  void U16(uint32_t v) { Num(v, 2); }
  void U32(uint32_t v) { Num(v, 4); }
  void F64(double d) {
    uint64_t v;
    memcpy(&v, &d, 8);
    Num(v, 8);
  }
  void PutAt(int32_t at, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) {
      int shift = be_ ? (width - 1 - i) * 8 : i * 8;
      bytes[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> shift);
    }
  }
  // A coordinate in file units.
  void C(int32_t v) { Num(static_cast<uint32_t>(v), coord_); }
  void Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    C(l);
    C(t);
    C(r);
    C(b);
  }
  void Angle(int32_t fileValue) { U32(static_cast<uint32_t>(fileValue)); }
  void Text(const std::string& s) {
    U16(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }

  // Chunks: returns the chunk's offset.
  int32_t Begin(const char* tag, const char* type = nullptr) {
    int32_t at = Here();
    Raw(tag, 4);
    U32(0);
    if (type) Raw(type, 4);
    open_.push_back(at);
    return at;
  }
  void End() {
    int32_t at = open_.back();
    open_.pop_back();
    uint32_t size = static_cast<uint32_t>(Here() - at - 8);
    PutAt(at + 4, size, 4);
    if (size & 1) U8(0);
  }

  // Instructions: i16 size, i16 code (negated in 16-bit files), fields, pad.
  int32_t Ins(int32_t code) {
    int32_t at = Here();
    U16(0);
    U16(static_cast<uint16_t>(coord_ == 2 ? -code : code));
    ins_.push_back(at);
    return at;
  }
  void InsEnd() {
    int32_t at = ins_.back();
    ins_.pop_back();
    if ((Here() - at) & 1) U8(0);
    PutAt(at, static_cast<uint32_t>(Here() - at), 2);
  }
  // A tagged group in 32-bit files; nothing in 16-bit files.
  void Tag(uint8_t tag) {
    if (!Wide()) return;
    tagAt_.push_back(Here());
    U8(tag);
    U16(0);
  }
  void TagEnd() {
    if (!Wide()) return;
    int32_t at = tagAt_.back();
    tagAt_.pop_back();
    PutAt(at + 1, static_cast<uint32_t>(Here() - at), 2);
  }
  void ListEnd() {
    if (Wide()) U8(kBmxTagEnd);
  }

  // A style without paint, or with a uniform fill of colour entry n.
  void StyleNone() { U8(0); }
  void StyleUniform(uint16_t colour) {
    U8(BMX_STYLE_FILL);
    Tag(1);
    U16(1);
    U16(colour);
    U16(0);
    TagEnd();
    ListEnd();
  }

  // The form header and the content header; returns nothing (offsets fixed).
  void Header(const char* os = nullptr, int32_t objects = 0) {
    Begin(be_ ? "RIFX" : "RIFF", "BMX1");
    Begin("cont");
    uint8_t h[kBmxContentSize] = {};
    memcpy(h, kBmxIdText, strlen(kBmxIdText));
    const char* osText = os ? os : (be_ ? "Macintosh" : "Windows 3.1");
    memcpy(h + BMX_HDR_OS_TAG, osText, strlen(osText));
    h[BMX_HDR_BYTE_ORDER] = be_ ? '4' : '2';
    h[BMX_HDR_COORD_SIZE] = static_cast<uint8_t>('0' + coord_);
    h[BMX_HDR_MAJOR] = coord_ == 2 ? '1' : '2';
    h[BMX_HDR_MINOR] = '0';
    Raw(h, kBmxContentFirstPart);
    U16(coord_ == 2 ? BMX_UNIT_INCHES : BMX_UNIT_METRES);
    F64(coord_ == 2 ? kBmxFactor16 : kBmxFactor32);
    for (int i = 0; i < 6; ++i) U32(i == 4 || i == 5 ? 0xFFFFFFFFu : 0);
    for (int i = 0; i < 4; ++i) U32(0);
    U32(static_cast<uint32_t>(objects));
    for (int i = 0; i < 64; ++i) U8(0);
    End();
  }
  void SetHeaderBounds(int32_t l, int32_t t, int32_t r, int32_t b) {
    int32_t at = kBmxContentOffset + BMX_HDR_BOUNDS;
    PutAt(at, static_cast<uint32_t>(l), 4);
    PutAt(at + 4, static_cast<uint32_t>(t), 4);
    PutAt(at + 8, static_cast<uint32_t>(r), 4);
    PutAt(at + 12, static_cast<uint32_t>(b), 4);
  }

  // BeginPage with a bounding box, optional mapping mode.
  void BeginPage(int page, uint32_t flags, int32_t l, int32_t t, int32_t r, int32_t b) {
    Ins(BMX_BEGIN_PAGE);
    Tag(1);
    U16(static_cast<uint32_t>(page));
    U32(flags);
    Rect(l, t, r, b);
    U32(0xFFFFFFFFu);
    U16(0);
    U32(0);
    TagEnd();
    Tag(2);
    U16(BMX_XF_IDENTITY);
    TagEnd();
    Tag(3);
    U8(0);
    TagEnd();
    ListEnd();
    InsEnd();
  }
  void Simple(int32_t code) {
    Ins(code);
    InsEnd();
  }
  // A PolyCurve of the given file-unit points (all line nodes).
  void PolyCurve(const std::vector<std::pair<int32_t, int32_t>>& pts, uint16_t colour = 0) {
    Ins(BMX_POLY_CURVE);
    Tag(1);
    if (colour)
      StyleUniform(colour);
    else
      StyleNone();
    TagEnd();
    Tag(2);
    U16(static_cast<uint32_t>(pts.size()));
    for (auto& p : pts) {
      C(p.first);
      C(p.second);
    }
    for (size_t i = 0; i < pts.size(); ++i) U8(i == 0 ? 0x00 : 0x40);
    TagEnd();
    Tag(3);
    Rect(-100, 100, 100, -100);
    TagEnd();
    ListEnd();
    InsEnd();
  }

  // The end of the file: "rclr" with the colours given as RGB, the index
  // list (page index and master index), and the header patched.
  // Master-index slots the caller's own chunks fill, and the offset of an
  // "rlst" list of page 1.
  std::vector<std::pair<uint16_t, int32_t>> extraSlots;
  int32_t page1Link = -1;

  void Finish(const std::vector<int32_t>& pages, const std::vector<uint32_t>& rgbColours = {},
              const std::vector<std::pair<int32_t, std::string>>& layersOfPage1 = {}) {
    int32_t rclr = 0;
    if (!rgbColours.empty()) {
      rclr = Begin("rclr");
      U16(static_cast<uint32_t>(rgbColours.size()));
      for (uint32_t c : rgbColours) {
        Tag(1);
        U8(5);
        U8(5);
        TagEnd();
        Tag(2);
        U8(static_cast<uint8_t>(c >> 16));
        U8(static_cast<uint8_t>(c >> 8));
        U8(static_cast<uint8_t>(c));
        TagEnd();
        ListEnd();
      }
      End();
    }
    Begin("LIST", "indx");
    int32_t ixlr = -1;
    if (!layersOfPage1.empty()) {
      ixlr = Begin("ixlr");
      U16(static_cast<uint32_t>(layersOfPage1.size()));
      U16(1);
      for (auto& l : layersOfPage1) {
        if (Wide()) U16(BmxIxlrEntrySize(static_cast<int32_t>(l.second.size())));
        U32(static_cast<uint32_t>(l.first));
        Text(l.second);
        U32(0xFFFFFFFFu);
      }
      End();
    }
    int32_t ixpg = Begin("ixpg");
    U16(static_cast<uint32_t>(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i) {
      if (Wide()) U16(kBmxIxpgEntrySize);
      U32(static_cast<uint32_t>(pages[i]));
      U32(i == 0 ? static_cast<uint32_t>(ixlr) : 0xFFFFFFFFu);
      U32(0xFFFFFFFFu);
      U32(i == 0 ? static_cast<uint32_t>(page1Link) : 0xFFFFFFFFu);
    }
    End();
    int32_t ixmr = Begin("ixmr");
    U16(kBmxMasterKind);
    U16(kBmxMasterSlots);
    int n = (rclr ? 3 : 2) + static_cast<int>(extraSlots.size());
    U16(static_cast<uint32_t>(n));
    for (auto& slot : extraSlots) {
      U16(slot.first);
      U32(static_cast<uint32_t>(slot.second));
    }
    U16(BMX_SLOT_MASTER);
    U32(static_cast<uint32_t>(ixmr));
    U16(BMX_SLOT_PAGES);
    U32(static_cast<uint32_t>(ixpg));
    if (rclr) {
      U16(BMX_SLOT_COLOURS);
      U32(static_cast<uint32_t>(rclr));
    }
    End();
    End();  // indx
    End();  // form
    PutAt(kBmxContentOffset + BMX_HDR_MASTER_INDEX, static_cast<uint32_t>(ixmr), 4);
  }

 private:
  int coord_;
  bool be_;
  std::vector<int32_t> open_, ins_, tagAt_;
};

// A memory ByteStream holding a copy of the bytes; closes and frees itself.
class MemoryStream {
 public:
  explicit MemoryStream(const std::vector<uint8_t>& bytes) {
    block_ = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) memcpy(GlobalLock(block_), bytes.data(), bytes.size());
    GlobalUnlock(block_);
    open_ = ByteStreamOpen(block_, BYTESTREAM_MEMORY | BYTESTREAM_MMIO, 1, &stream_);
  }
  ~MemoryStream() {
    if (open_) ByteStreamClose(&stream_);
    GlobalFree(block_);
  }
  ByteStream* Get() { return open_ ? &stream_ : nullptr; }

 private:
  HGLOBAL block_ = nullptr;
  ByteStream stream_{};
  bool open_ = false;
};
