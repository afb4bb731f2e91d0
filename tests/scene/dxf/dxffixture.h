// A small DXF writer for the import tests: layer tables, blocks and entities,
// optionally with the extra groups of later releases (handles, subclass
// markers, owner references), so that fixtures are made by the tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace dxffx {

struct P {
  double x, y, z;
};

class DxfText {
 public:
  explicit DxfText(bool later = false) : later_(later) {}

  DxfText& G(int code, const std::string& value) {
    text_ += std::to_string(code) + "\n" + value + "\n";
    return *this;
  }
  DxfText& G(int code, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return G(code, std::string(buf));
  }
  DxfText& I(int code, int value) { return G(code, std::to_string(value)); }

  // Starts an entity; later releases add a handle, an owner and subclass
  // markers, which the reader must skip.
  DxfText& Entity(const char* kind, const std::string& layer) {
    G(0, kind);
    if (later_) {
      G(5, std::to_string(++handle_));
      G(330, "1F");
      G(100, "AcDbEntity");
    }
    G(8, layer);
    if (later_) G(100, "AcDbSomething");
    return *this;
  }

  DxfText& Section(const char* name) { return G(0, "SECTION").G(2, name); }
  DxfText& EndSection() { return G(0, "ENDSEC"); }
  DxfText& Eof() { return G(0, "EOF"); }

  // A LAYER table with (name, colour index) entries.
  DxfText& Layers(const std::vector<std::pair<std::string, int>>& layers) {
    Section("TABLES").G(0, "TABLE").G(2, "LAYER").I(70, (int)layers.size());
    for (const auto& l : layers) {
      G(0, "LAYER");
      if (later_) G(5, std::to_string(++handle_)).G(100, "AcDbSymbolTableRecord").G(100, "AcDbLayerTableRecord");
      G(2, l.first).I(70, 0).I(62, l.second).G(6, "CONTINUOUS");
    }
    return G(0, "ENDTAB").EndSection();
  }

  DxfText& Face(const std::string& layer, P a, P b, P c, P d, int colour = -1) {
    Entity("3DFACE", layer);
    if (colour >= 0) I(62, colour);
    const P pts[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
      G(10 + i, pts[i].x).G(20 + i, pts[i].y).G(30 + i, pts[i].z);
    }
    return *this;
  }
  DxfText& Triangle(const std::string& layer, P a, P b, P c) { return Face(layer, a, b, c, c); }

  // A POLYLINE with flags and vertices; group 66 only when asked.
  DxfText& Polyline(const std::string& layer, int flags, const std::vector<P>& vertices, int m = 0, int n = 0,
                    bool with66 = true, int vertexFlags = 0) {
    Entity("POLYLINE", layer);
    if (with66) I(66, 1);
    G(10, 0.0).G(20, 0.0).G(30, 0.0).I(70, flags);
    if (m) I(71, m);
    if (n) I(72, n);
    for (const P& v : vertices) {
      Entity("VERTEX", layer);
      G(10, v.x).G(20, v.y).G(30, v.z);
      if (vertexFlags) I(70, vertexFlags);
    }
    return Entity("SEQEND", layer);
  }

  DxfText& Insert(const std::string& layer, const std::string& block, P at, P scale, double rotation) {
    Entity("INSERT", layer);
    G(2, block).G(10, at.x).G(20, at.y).G(30, at.z);
    G(41, scale.x).G(42, scale.y).G(43, scale.z).G(50, rotation);
    return *this;
  }

  DxfText& Block(const std::string& name, P base) {
    Entity("BLOCK", "0");
    return G(2, name).I(70, 0).G(10, base.x).G(20, base.y).G(30, base.z);
  }
  DxfText& EndBlock() { return Entity("ENDBLK", "0"); }

  const std::string& str() const { return text_; }

 private:
  bool later_;
  int handle_ = 0x20;
  std::string text_;
};

}  // namespace dxffx
