// The resource compiler's block sources (dialogs, menus, accelerator tables,
// data): any text is read as each kind.  A fault must be a message naming
// the source and a line of it; a source without faults must compile, and
// every dialog and menu it gives must walk cleanly to its last byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/resource/resformat.h"
#include "tools/rescomp/compiler.h"

namespace {

struct Walk {
  const uint8_t* p;
  size_t size, at = 0;
  void Need(size_t n) {
    if (at + n > size) std::abort();
  }
  uint32_t Word() {
    Need(2);
    uint32_t v = p[at] | p[at + 1] << 8;
    at += 2;
    return v;
  }
  void Wide() {
    while (Word() != 0) {
    }
  }
  void Name() {
    Need(2);
    if (p[at] == 0xFF && p[at + 1] == 0xFF) {
      at += 4;
      Need(0);
    } else {
      Wide();
    }
  }
};

void WalkDialog(const uint8_t* p, size_t size) {
  Walk w{p, size};
  uint32_t style = w.Word() | w.Word() << 16;
  w.Word();
  w.Word();
  uint32_t count = w.Word();
  for (int k = 0; k < 4; ++k) w.Word();
  w.Name();
  w.Name();
  w.Wide();
  if (style & 0x40) {
    w.Word();
    w.Wide();
  }
  for (uint32_t i = 0; i < count; ++i) {
    while (w.at % 4) {
      w.Need(1);
      if (p[w.at++] != 0) std::abort();
    }
    for (int k = 0; k < 9; ++k) w.Word();  // styles, rectangle, id
    w.Name();
    w.Name();
    // The creation data's size counts its own word.
    uint32_t extra = w.Word();
    if (extra == 1) std::abort();
    if (extra >= 2) {
      w.Need(extra - 2);
      w.at += extra - 2;
    }
  }
  if (w.at != size) std::abort();
}

void WalkMenuItems(Walk* w, int depth) {
  if (depth > 1000) std::abort();
  while (true) {
    uint32_t flags = w->Word();
    if (!(flags & 0x10)) w->Word();
    w->Wide();
    if (flags & 0x10) WalkMenuItems(w, depth + 1);
    if (flags & 0x80) return;
  }
}

void WalkMenu(const uint8_t* p, size_t size) {
  Walk w{p, size};
  if (w.Word() != 0 || w.Word() != 0) std::abort();
  WalkMenuItems(&w, 0);
  if (w.at != size) std::abort();
}

void CheckMessages(const rescomp::Compiler& c, int lines) {
  for (const std::string& e : c.Errors()) {
    if (e.rfind("src.txt:", 0) != 0) std::abort();
    int line = std::atoi(e.c_str() + 8);
    if (line < 1 || line > lines) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::string text((const char*)data, size);
  int lines = 1;
  for (char ch : text) lines += ch == '\n';
  for (rescomp::BlockKind kind : {rescomp::BlockKind::Dialogs, rescomp::BlockKind::Menus,
                                  rescomp::BlockKind::Accelerators, rescomp::BlockKind::Data}) {
    rescomp::Compiler c;
    c.AddBlocks(kind, "src.txt", text);
    CheckMessages(c, lines);
    if (c.Failed()) continue;
    std::vector<uint8_t> image;
    if (!c.Build(&image)) std::abort();
    std::vector<resfile::Entry> entries;
    if (!resfile::Parse(image.data(), image.size(), &entries, nullptr)) std::abort();
    for (const resfile::Entry& e : entries) {
      if (e.type == 5) WalkDialog(image.data() + e.offset, e.size);
      if (e.type == 4) WalkMenu(image.data() + e.offset, e.size);
      if (e.type == 9 && (e.size % 8 || !(image[e.offset + e.size - 8] & 0x80))) std::abort();
    }
  }
  return 0;
}
