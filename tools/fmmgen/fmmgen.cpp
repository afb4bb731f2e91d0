// fmmgen: writes the font-matching library's authored data:
//   <source root>/resources/data/fontman-match.txt  the built-in face
//       classification table (type 27917, number 27916) and the default
//       settings, substitutions and aliases of a new substitution file
//       (RCDATA 27904, 27905, 27906)
//   <source root>/fontman/fmmpenalty.inc  the matcher's penalty database
// Everything is computed from the lists below, so each run writes the same
// bytes.  Usage: fmmgen <output root>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes* b, unsigned v) {
  b->push_back(uint8_t(v & 0xFF));
  b->push_back(uint8_t(v >> 8));
}
void Set16(Bytes* b, size_t at, unsigned v) {
  (*b)[at] = uint8_t(v & 0xFF);
  (*b)[at + 1] = uint8_t(v >> 8);
}

// ---- Penalty database ------------------------------------------------------

struct Desc {
  int highest;
  int kind;
  int size;  // table size; 0 for kind 1
};
struct PairSpec {
  int a, b;
  std::vector<int> weights;
  std::vector<std::pair<int, int>> map;
  std::vector<Desc> descs;
};

// The penalty between two values of a triangle: the serif-style digit of
// family 2 starts with a hand-made set; every other triangle grows with the
// distance, a little faster for wide gaps.
int TrianglePenalty(int highest, int low, int high, bool serif) {
  if (serif) {
    static const int start[5][5] = {{1}, {3, 4}, {4, 3, 1}, {6, 6, 2, 3}, {5, 5, 3, 3, 2}};
    if (high <= 7) return start[high - 3][low - 2];
  }
  int d = high - low;
  int p = d + d / 3;
  (void)highest;
  return std::min(p, 10);
}

Bytes Triangle(int highest, bool serif) {
  Bytes t;
  for (int high = 3; high <= highest; ++high)
    for (int low = 2; low < high; ++low) t.push_back(uint8_t(TrianglePenalty(highest, low, high, serif)));
  return t;
}

// A full table of rows 2..hiA and columns 2..hiB; the penalty grows with the
// distance of the two values scaled to a common range.
Bytes Full(int hiA, int hiB) {
  Bytes t = {uint8_t(hiA), uint8_t(hiB), 0};
  for (int a = 2; a <= hiA; ++a)
    for (int b = 2; b <= hiB; ++b) {
      double x = (a - 2) / double(std::max(hiA - 2, 1)), y = (b - 2) / double(std::max(hiB - 2, 1));
      int p = int((x > y ? x - y : y - x) * 10 + 0.5);
      t.push_back(uint8_t(std::min(p, 10)));
    }
  return t;
}

// The table of a descriptor of the given kind and size.  Full tables get
// their row and column ranges from the size: the first family's highest
// value is the descriptor's, unless the size says otherwise.
Bytes TableFor(const Desc& d, int pairFirst, int pairSecond, int digit, int hiA, int hiB) {
  switch (d.kind) {
    case 0:
      return Full(hiA, hiB);
    case 2:
      return Triangle(d.highest, pairFirst == 2 && pairSecond == 2 && digit == 1);
    case 3: {
      Bytes t = {10};
      Bytes tri = Triangle(d.highest, false);
      t.insert(t.end(), tri.begin(), tri.end());
      return t;
    }
    case 4:
      return {2, 1};
  }
  return {};
}

std::string PenaltyInc() {
  // Row and column ranges of the full tables (first family's highest value,
  // second family's highest value), in the order the descriptors name them.
  const std::vector<PairSpec> pairs = {
      {2, 2, {7, 8, 9, 5, 2, 2, 6, 2, 1}, {},
       {{15, 2, 91}, {11, 2, 45}, {9, 2, 28}, {9, 1, 0}, {9, 2, 28}, {11, 2, 45}, {15, 2, 91}, {13, 2, 66}, {7, 2, 15}}},
      {6, 6, {9, 8, 5, 7, 5, 4, 4, 5, 4}, {},
       {{12, 2, 55}, {11, 1, 0}, {11, 3, 46}, {3, 2, 1}, {9, 1, 0}, {12, 2, 55}, {9, 3, 29}, {6, 4, 2}, {5, 4, 2}}},
      {6, 2, {9, 8, 6, 4, 4, 5, 4}, {{1, 1}, {2, 2}, {3, 3}, {3, 7}, {4, 3}, {5, 4}, {7, 7}},
       {{15, 0, 157}, {11, 1, 0}, {11, 0, 83}, {15, 0, 143}, {9, 0, 19}, {9, 1, 0}, {15, 0, 115}}},
      {3, 3, {5, 4, 6, 3, 4, 3, 2, 1, 1}, {},
       {{9, 2, 28}, {11, 1, 0}, {9, 0, 67}, {7, 2, 15}, {9, 4, 2}, {10, 2, 36}, {13, 2, 66}, {13, 2, 66}, {6, 4, 2}}},
      {4, 4, {5, 4, 4, 3, 4, 4, 2, 2, 1}, {},
       {{12, 2, 55}, {11, 1, 0}, {9, 2, 28}, {13, 2, 66}, {16, 2, 105}, {7, 2, 15}, {8, 2, 21}, {15, 2, 91}, {5, 2, 6}}},
      {5, 5, {5, 0, 4, 0, 4, 1, 1, 1, 1}, {},
       {{12, 2, 55}, {11, 1, 0}, {3, 2, 1}, {7, 2, 15}, {9, 0, 67}, {9, 0, 67}, {9, 0, 67}, {9, 0, 67}, {9, 0, 67}}},
  };
  // The full tables' (rows, columns): 6,2 pairs (1,1) (3,3) (3,7) (4,3) (7,7).
  const std::map<std::pair<int, int>, std::pair<int, int>> fullRange = {
      {{2, 1}, {12, 15}}, {{2, 3}, {11, 9}}, {{2, 4}, {11, 15}}, {{2, 5}, {3, 9}}, {{2, 7}, {9, 15}},
      {{3, 3}, {9, 9}},   {{5, 5}, {9, 9}},  {{5, 6}, {9, 9}},   {{5, 7}, {9, 9}}, {{5, 8}, {9, 9}},
      {{5, 9}, {9, 9}}};

  Bytes db(8 + 12 * pairs.size(), 0);
  Set16(&db, 0, 0x0111);
  Set16(&db, 2, 0x1234);
  Set16(&db, 4, unsigned(pairs.size()));
  std::map<Bytes, size_t> shared;  // equal tables are stored once
  for (size_t r = 0; r < pairs.size(); ++r) {
    const PairSpec& p = pairs[r];
    size_t rec = 8 + 12 * r;
    db[rec] = uint8_t(p.a);
    db[rec + 1] = uint8_t(p.b);
    db[rec + 2] = 0;   // any
    db[rec + 3] = 10;  // no fit
    db[rec + 4] = 0;   // equal
    Set16(&db, rec + 6, unsigned(db.size()));
    db.push_back(0);
    for (int w : p.weights) db.push_back(uint8_t(w));
    while ((db.size() - (db[rec + 6] | db[rec + 7] << 8)) < 10) db.push_back(0);
    if (!p.map.empty()) {
      Set16(&db, rec + 8, unsigned(db.size()));
      Put16(&db, unsigned(p.map.size()));
      for (auto [x, y] : p.map) {
        db.push_back(uint8_t(x));
        db.push_back(uint8_t(y));
      }
    }
    size_t descAt = db.size();
    Set16(&db, rec + 10, unsigned(descAt));
    db.resize(db.size() + 6 * p.descs.size(), 0);
    for (size_t k = 0; k < p.descs.size(); ++k) {
      const Desc& d = p.descs[k];
      size_t at = descAt + 6 * k;
      db[at] = uint8_t(d.highest);
      db[at + 1] = uint8_t(d.kind);
      if (d.kind == 1) continue;
      auto range = fullRange.find({int(r), int(k + 1)});
      int hiA = range != fullRange.end() ? range->second.first : d.highest;
      int hiB = range != fullRange.end() ? range->second.second : d.highest;
      Bytes t = TableFor(d, p.a, p.b, int(k + 1), hiA, hiB);
      if (int(t.size()) != d.size) {
        std::fprintf(stderr, "fmmgen: table of pair %zu digit %zu has %zu bytes, not %d\n", r, k + 1, t.size(), d.size);
        std::exit(1);
      }
      auto found = shared.find(t);
      size_t tableAt = found != shared.end() ? found->second : db.size();
      if (found == shared.end()) {
        shared[t] = tableAt;
        db.insert(db.end(), t.begin(), t.end());
      }
      Set16(&db, at + 2, unsigned(tableAt));
      Set16(&db, at + 4, unsigned(d.size));
    }
  }
  Set16(&db, 6, unsigned(db.size()));
  std::string out =
      "// The matcher's penalty database: written by tools/fmmgen; run it after\n"
      "// changing the tool instead of editing this file.\n"
      "constexpr BYTE kFmmPenaltyDatabase[] = {\n";
  for (size_t i = 0; i < db.size(); ++i) {
    if (i % 16 == 0) out += "   ";
    char n[8];
    std::snprintf(n, sizeof n, " %u,", db[i]);
    out += n;
    if (i % 16 == 15 || i + 1 == db.size()) out += "\n";
  }
  out += "};\n";
  return out;
}

// ---- Classification table and default file contents ------------------------

struct Face {
  std::string name;
  int italic;
  int weight;
  std::vector<int> panose;
};

// The installed faces: the DejaVu faces with the numbers of their own OS/2
// tables, and the URW faces (whose tables the probe refuses) with numbers
// given here from the digits' definitions.
const std::vector<Face>& Faces() {
  static const std::vector<Face> faces = {
      {"DejaVu Sans", 0, 5, {2, 11, 6, 3, 3, 8, 4, 2, 2, 4}},
      {"DejaVu Sans Bold", 0, 8, {2, 11, 8, 3, 3, 6, 4, 2, 2, 4}},
      {"DejaVu Sans Oblique", 1, 5, {2, 11, 6, 3, 3, 3, 4, 11, 2, 4}},
      {"DejaVu Sans Bold Oblique", 1, 8, {2, 11, 8, 3, 3, 3, 4, 11, 2, 4}},
      {"DejaVu Sans Light", 0, 2, {2, 11, 2, 3, 3, 8, 4, 2, 2, 4}},
      {"DejaVu Sans Condensed", 0, 5, {2, 11, 6, 6, 3, 8, 4, 2, 2, 4}},
      {"DejaVu Sans Condensed Bold", 0, 8, {2, 11, 8, 6, 3, 6, 4, 2, 2, 4}},
      {"DejaVu Sans Mono", 0, 5, {2, 11, 6, 9, 3, 8, 4, 2, 2, 4}},
      {"DejaVu Sans Mono Bold", 0, 8, {2, 11, 7, 9, 3, 6, 4, 2, 2, 4}},
      {"DejaVu Serif", 0, 5, {2, 6, 6, 3, 5, 6, 5, 2, 2, 4}},
      {"DejaVu Serif Bold", 0, 8, {2, 6, 8, 3, 5, 6, 5, 2, 2, 4}},
      {"DejaVu Serif Italic", 1, 5, {2, 6, 6, 3, 5, 3, 5, 11, 2, 4}},
      {"DejaVu Serif Bold Italic", 1, 8, {2, 6, 8, 3, 5, 3, 5, 11, 2, 4}},
      {"DejaVu Serif Condensed", 0, 5, {2, 6, 6, 6, 5, 6, 5, 2, 2, 4}},
      {"DejaVu Serif Condensed Bold", 0, 8, {2, 6, 8, 6, 5, 6, 5, 2, 2, 4}},
      {"DejaVu Math TeX Gyre", 0, 5, {2, 0, 5, 3, 0, 0, 0, 0, 0, 0}},
      {"C059", 0, 5, {2, 4, 6, 3, 5, 4, 5, 2, 3, 4}},
      {"D050000L", 0, 5, {5, 2, 3, 2, 2, 2, 2, 2, 2, 2}},
      {"Nimbus Mono PS", 0, 5, {2, 7, 4, 9, 2, 2, 5, 2, 4, 4}},
      {"Nimbus Roman", 0, 5, {2, 2, 6, 3, 5, 4, 5, 2, 3, 4}},
      {"Nimbus Sans", 0, 5, {2, 11, 6, 4, 2, 2, 2, 2, 2, 4}},
      {"Nimbus Sans Narrow", 0, 5, {2, 11, 6, 6, 2, 2, 2, 3, 2, 4}},
      {"P052", 0, 5, {2, 4, 5, 2, 5, 5, 5, 3, 3, 4}},
      {"Standard Symbols PS", 0, 5, {5, 5, 1, 2, 1, 7, 6, 2, 5, 7}},
      {"URW Bookman", 0, 5, {2, 4, 4, 3, 5, 5, 5, 2, 3, 4}},
      {"URW Gothic", 0, 5, {2, 11, 4, 2, 2, 2, 3, 2, 2, 4}},
      {"Z003", 0, 5, {3, 3, 4, 2, 2, 6, 7, 2, 8, 5}},
  };
  return faces;
}

std::string Key(const std::string& name) {
  std::string k;
  for (char c : name) {
    if (c == ' ' || c == '-') continue;
    k += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  return k;
}

void Line(std::string* out, const char* what, const Bytes& b, size_t from, size_t to) {
  *out += "  ";
  *out += what;
  for (size_t i = from; i < to; ++i) *out += " " + std::to_string(b[i]);
  *out += "\n";
}

std::string MatchTxt() {
  std::vector<Face> faces = Faces();
  std::sort(faces.begin(), faces.end(), [](const Face& x, const Face& y) { return Key(x.name) < Key(y.name); });
  Bytes pool;
  Bytes table(24 + 16 * faces.size(), 0);
  Set16(&table, 6, unsigned(faces.size()));
  unsigned lastName = 0;
  for (size_t i = 0; i < faces.size(); ++i) {
    size_t e = 24 + 16 * i;
    lastName = unsigned(pool.size());
    Set16(&table, e, lastName);
    Set16(&table, e + 2, unsigned(faces[i].italic));
    Set16(&table, e + 4, unsigned(faces[i].weight));
    for (int d = 0; d < 10; ++d) table[e + 6 + d] = uint8_t(faces[i].panose[d]);
    pool.insert(pool.end(), faces[i].name.begin(), faces[i].name.end());
    pool.push_back(0);
  }
  Set16(&table, 20, lastName);
  Set16(&table, 22, unsigned(table.size()));
  table.insert(table.end(), pool.begin(), pool.end());

  std::string out =
      "# Font-matching data: written by tools/fmmgen; run it after changing the\n"
      "# tool instead of editing this file.\n\n"
      "# The built-in face classification: a 24-byte header (count at 6, last name\n"
      "# offset at 20, name pool at 22), 16-byte entries sorted by the names'\n"
      "# normalised keys (name offset, italic, weight class, ten PANOSE digits),\n"
      "# then the names.\n"
      "resource 27917 27916\n";
  for (size_t i = 0; i < table.size(); i += 16) Line(&out, "bytes", table, i, std::min(table.size(), i + 16));
  out += "end\n\n";

  // Settings: enabled, report flag, threshold, and 26 bytes of the default
  // face's full name (the face and the class-5 upright style text).
  const std::string defaultFace = "DejaVu Sans Regular";
  out +=
      "# Settings of a new substitution file: matching on, no report, threshold\n"
      "# 30, then 26 bytes of the default face's full name.\n"
      "rcdata 27904\n  dwords 1 0\n  words 30\n  text \"" +
      defaultFace + "\"\n  bytes";
  for (size_t i = defaultFace.size(); i < 26; ++i) out += " 0";
  out += "\nend\n\n";

  auto pairsOf = [&](int id, const char* what, const std::vector<std::pair<std::string, std::string>>& list) {
    out += std::string("# ") + what + ": pairs of names, ended by an empty name.\nrcdata " + std::to_string(id) + "\n";
    for (auto& [x, y] : list) out += "  text \"" + x + "\"\n  bytes 0\n  text \"" + y + "\"\n  bytes 0\n";
    out += "  bytes 0\nend\n\n";
  };
  pairsOf(27905, "Default substitutions (source, target)",
          {{"Helvetica", "Nimbus Sans Regular"},
           {"Times", "Nimbus Roman Regular"},
           {"Courier", "Nimbus Mono PS Regular"},
           {"Bitstream Vera Sans", "DejaVu Sans Regular"},
           {"Bitstream Vera Serif", "DejaVu Serif Regular"}});
  pairsOf(27906, "Default aliases (first name, second name)",
          {{"Times Roman", "Times"}, {"Helvetica Neue", "Helvetica"}, {"Courier 10 Pitch", "Courier"}});
  out.pop_back();
  return out;
}

bool Write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fmmgen <output root>\n");
    return 2;
  }
  std::string root = argv[1];
  if (!Write(root + "/resources/data/fontman-match.txt", MatchTxt()) ||
      !Write(root + "/fontman/fmmpenalty.inc", PenaltyInc())) {
    std::fprintf(stderr, "fmmgen: cannot write under %s\n", root.c_str());
    return 1;
  }
  return 0;
}
