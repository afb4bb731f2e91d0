// palgen: writes the colour library's shipped data files into a folder:
//   inks.txt       the ink table, one ink for each number of the swatch book
//   process.cpl, uniform.cpl, pastel.cpl, earth.cpl, grey.cpl, metal.cpl,
//   screen.cpl     the predefined palettes (older 0xCCCC form, whole 44-byte
//                  entries whose names carry the palette's name prefix)
//   palmeros.cpl   the default custom palette (current 0xDCCC form)
// Every colour is computed here from plain rules, so the output is the same
// on every run and machine.  Usage: palgen <output folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "color/inkbook.h"

namespace {

struct Entry {
  int16_t model;
  uint8_t c[4];
  std::string name;
};

// Models as the colour record numbers them.
constexpr int16_t kCmykPercent = 2, kRgb = 5, kGrey = 9;  // the spot model (1) is not generated
constexpr int kNameField = 32;

void Put16(std::string* out, unsigned v) {
  out->push_back((char)(v & 0xFF));
  out->push_back((char)((v >> 8) & 0xFF));
}

// The 12-byte colour record: model, palette type 5, reserved 0, components.
void PutRecord(std::string* out, const Entry& e) {
  Put16(out, (uint16_t)e.model);
  Put16(out, 5);
  Put16(out, 0);
  Put16(out, 0);
  out->append((const char*)e.c, 4);
}

Entry Rgb(int r, int g, int b, const std::string& name) { return Entry{kRgb, {(uint8_t)b, (uint8_t)g, (uint8_t)r, 0}, name}; }
Entry Cmyk(int c, int m, int y, int k, const std::string& name) {
  return Entry{kCmykPercent, {(uint8_t)c, (uint8_t)m, (uint8_t)y, (uint8_t)k}, name};
}

// Hue in degrees, saturation and lightness 0-1, to RGB 0-255.
void Hsl(double h, double s, double l, int rgb[3]) {
  h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
  double c = (1 - std::fabs(2 * l - 1)) * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1)), m = l - c / 2;
  double r = 0, g = 0, b = 0;
  switch ((int)(h / 60.0)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  const double v[3] = {r + m, g + m, b + m};
  for (int i = 0; i < 3; ++i) rgb[i] = (int)std::lround(std::fmin(std::fmax(v[i], 0.0), 1.0) * 255.0);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The older form: each name is stored behind the prefix, cut to 31
// characters and padded with zeros to the 32-byte field.
std::string OlderPalette(const std::vector<Entry>& entries, const std::string& prefix) {
  std::string out;
  Put16(&out, 0xCCCC);
  Put16(&out, (unsigned)entries.size());
  for (const Entry& e : entries) {
    PutRecord(&out, e);
    std::string name = (prefix + e.name).substr(0, kNameField - 1);
    name.resize(kNameField, '\0');
    out += name;
  }
  return out;
}

std::string CurrentPalette(const std::vector<Entry>& entries) {
  std::string out;
  Put16(&out, 0xDCCC);
  Put16(&out, (unsigned)entries.size());
  for (const Entry& e : entries) {
    PutRecord(&out, e);
    std::string name = e.name.substr(0, kNameField - 1);
    out.push_back((char)name.size());
    out += name;
  }
  return out;
}

// ---------------------------------------------------------------------------
// The ink table

struct NamedInk {
  int number;
  bool process;
  int v[4];
  const char* name;
};

// The inks of the first row of the book, with names of their own.
const NamedInk kFirstRow[] = {
    {11, false, {255, 214, 0}, "Sun Yellow"},   {123, false, {255, 186, 40}, "Amber"},
    {186, false, {206, 17, 38}, "Signal Red"},  {200, false, {190, 10, 60}, "Berry"},
    {228, false, {200, 40, 140}, "Orchid"},     {312, false, {110, 40, 150}, "Plum"},
    {354, false, {0, 150, 70}, "Leaf Green"},   {410, true, {100, 10, 0, 10}, "Process Blue"},
    {497, false, {20, 40, 140}, "Deep Blue"},   {271, false, {35, 31, 32}, "Coal"},
};

std::string InkTable() {
  int16_t book[inkbook::kSize];
  inkbook::Fill(book);
  std::string out =
      "; The ink table of the colour library: one ink for each number of the\n"
      "; swatch book.  Lines: number red green blue [\"name\"], or\n"
      "; P number cyan magenta yellow black [\"name\"] for a process ink.\n"
      "; Made by tools/palgen; edit the tool, not this file.\n";
  char line[128];
  for (int pos = 0; pos < inkbook::kSize; ++pos) {
    int n = book[pos];
    if (n == inkbook::kEmpty || n == 0) continue;
    const NamedInk* named = nullptr;
    for (const NamedInk& k : kFirstRow)
      if (k.number == n) named = &k;
    if (named && named->process) {
      std::snprintf(line, sizeof line, "P %d %d %d %d %d \"%s\"\n", n, named->v[0], named->v[1], named->v[2],
                    named->v[3], named->name);
    } else if (named) {
      std::snprintf(line, sizeof line, "%d %d %d %d \"%s\"\n", n, named->v[0], named->v[1], named->v[2], named->name);
    } else {
      int rgb[3];
      if (pos >= 20 && pos < 42) {
        // The cool row: blue-greys from dark to light.
        Hsl(205 + (pos - 20) * 2, 0.25, 0.2 + 0.03 * (pos - 20), rgb);
      } else if (pos >= 788) {
        // The last row: bright colours around the circle.
        Hsl((pos - 788) * 40.0, 1.0, 0.55, rgb);
      } else {
        // Pages of seven tints of one hue, then seven of it muted.
        int page = (pos - 42) / 15, at = (pos - 42) % 15;
        bool muted = at > 7;
        int tint = muted ? at - 8 : at;
        Hsl(page * 7.2, muted ? 0.35 : 0.85, 0.85 - tint * 0.1, rgb);
      }
      std::snprintf(line, sizeof line, "%d %d %d %d\n", n, rgb[0], rgb[1], rgb[2]);
    }
    out += line;
  }
  return out;
}

// ---------------------------------------------------------------------------
// The predefined palettes

std::vector<Entry> ProcessColours() {
  std::vector<Entry> v;
  char name[64];
  for (int c = 0; c <= 100; c += 25)
    for (int m = 0; m <= 100; m += 25)
      for (int y = 0; y <= 100; y += 25) {
        std::snprintf(name, sizeof name, "C%d M%d Y%d", c, m, y);
        v.push_back(Cmyk(c, m, y, 0, name));
      }
  for (int k = 10; k <= 100; k += 10) {
    std::snprintf(name, sizeof name, "K%d", k);
    v.push_back(Cmyk(0, 0, 0, k, name));
  }
  return v;
}

std::vector<Entry> UniformColours() {
  std::vector<Entry> v;
  char name[64];
  for (int r = 0; r <= 255; r += 51)
    for (int g = 0; g <= 255; g += 51)
      for (int b = 0; b <= 255; b += 51) {
        std::snprintf(name, sizeof name, "R%d G%d B%d", r, g, b);
        v.push_back(Rgb(r, g, b, name));
      }
  return v;
}

std::vector<Entry> PastelColours() {
  std::vector<Entry> v;
  char name[64];
  for (int h = 0; h < 360; h += 15)
    for (int pale = 0; pale < 2; ++pale) {
      int rgb[3];
      Hsl(h, 0.7, pale ? 0.88 : 0.78, rgb);
      std::snprintf(name, sizeof name, "Hue %d %s", h, pale ? "Pale" : "Soft");
      v.push_back(Rgb(rgb[0], rgb[1], rgb[2], name));
    }
  return v;
}

std::vector<Entry> EarthColours() {
  struct Base {
    const char* name;
    int r, g, b;
  };
  const Base bases[] = {{"Clay", 178, 102, 68},  {"Ochre", 204, 142, 40},  {"Umber", 99, 71, 45},
                        {"Sienna", 160, 82, 45}, {"Sand", 214, 190, 140},  {"Moss", 110, 120, 60},
                        {"Slate", 90, 100, 110}, {"Rust", 170, 65, 30},    {"Peat", 70, 55, 40},
                        {"Loam", 130, 100, 70},  {"Chalk", 235, 230, 215}, {"Flint", 120, 115, 105}};
  std::vector<Entry> v;
  for (const Base& b : bases) {
    v.push_back(Rgb(b.r, b.g, b.b, b.name));
    v.push_back(Rgb(b.r * 3 / 4, b.g * 3 / 4, b.b * 3 / 4, std::string("Dark ") + b.name));
    v.push_back(Rgb(b.r + (255 - b.r) / 3, b.g + (255 - b.g) / 3, b.b + (255 - b.b) / 3, std::string("Light ") + b.name));
  }
  return v;
}

std::vector<Entry> GreyShades() {
  std::vector<Entry> v;
  char name[64];
  for (int p = 0; p <= 100; p += 5) {
    std::snprintf(name, sizeof name, "%d%%", p);
    v.push_back(Entry{kGrey, {(uint8_t)std::lround(255 - p * 2.55), 0, 0, 0}, name});
  }
  return v;
}

std::vector<Entry> MetalColours() {
  struct Base {
    const char* name;
    int r, g, b;
  };
  const Base bases[] = {{"Gold", 212, 175, 55},   {"Silver", 192, 192, 196}, {"Bronze", 176, 120, 60},
                        {"Copper", 184, 100, 50}, {"Steel", 120, 130, 140},  {"Brass", 190, 160, 70}};
  std::vector<Entry> v;
  for (const Base& b : bases)
    for (int tone = 0; tone < 4; ++tone) {
      static const char* const tones[] = {"Bright", "", "Dull", "Dark"};
      const int scale[] = {115, 100, 80, 60};
      auto f = [&](int c) { return c * scale[tone] / 100 > 255 ? 255 : c * scale[tone] / 100; };
      std::string name = tone == 1 ? b.name : std::string(tones[tone]) + " " + b.name;
      v.push_back(Rgb(f(b.r), f(b.g), f(b.b), name));
    }
  return v;
}

std::vector<Entry> ScreenColours() {
  return {Rgb(0, 0, 0, "Black"),          Rgb(128, 0, 0, "Dark Red"),      Rgb(0, 128, 0, "Dark Green"),
          Rgb(128, 128, 0, "Olive"),      Rgb(0, 0, 128, "Navy"),          Rgb(128, 0, 128, "Dark Magenta"),
          Rgb(0, 128, 128, "Teal"),       Rgb(192, 192, 192, "Light Grey"), Rgb(128, 128, 128, "Grey"),
          Rgb(255, 0, 0, "Red"),          Rgb(0, 255, 0, "Green"),         Rgb(255, 255, 0, "Yellow"),
          Rgb(0, 0, 255, "Blue"),         Rgb(255, 0, 255, "Magenta"),     Rgb(0, 255, 255, "Cyan"),
          Rgb(255, 255, 255, "White")};
}

// The default custom palette: process primaries and mixes, greys, and a
// ring of hues.
std::vector<Entry> DefaultCustom() {
  std::vector<Entry> v = {
      Cmyk(0, 0, 0, 100, "Black"),   Cmyk(0, 0, 0, 0, "White"),     Cmyk(100, 0, 0, 0, "Cyan"),
      Cmyk(0, 100, 0, 0, "Magenta"), Cmyk(0, 0, 100, 0, "Yellow"),  Cmyk(0, 100, 100, 0, "Red"),
      Cmyk(100, 0, 100, 0, "Green"), Cmyk(100, 100, 0, 0, "Blue"),  Cmyk(0, 60, 100, 0, "Orange"),
      Cmyk(20, 80, 0, 20, "Purple"), Cmyk(0, 40, 60, 20, "Brown"),  Cmyk(60, 0, 40, 40, "Pine"),
  };
  char name[64];
  for (int k = 10; k <= 90; k += 10) {
    std::snprintf(name, sizeof name, "%d%% Black", k);
    v.push_back(Cmyk(0, 0, 0, k, name));
  }
  for (int h = 0; h < 360; h += 30) {
    int rgb[3];
    Hsl(h, 0.9, 0.5, rgb);
    std::snprintf(name, sizeof name, "Hue %d", h);
    v.push_back(Rgb(rgb[0], rgb[1], rgb[2], name));
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: palgen <output folder>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  struct Output {
    const char* name;
    std::string bytes;
  };
  // The file names and name prefixes are the resource texts 14345-14352 and
  // 14475-14481 of the colour library.
  const Output outputs[] = {
      {"inks.txt", InkTable()},
      {"process.cpl", OlderPalette(ProcessColours(), "PROCESS ")},
      {"uniform.cpl", OlderPalette(UniformColours(), "UNIFORM ")},
      {"pastel.cpl", OlderPalette(PastelColours(), "PASTEL ")},
      {"earth.cpl", OlderPalette(EarthColours(), "EARTH ")},
      {"grey.cpl", OlderPalette(GreyShades(), "GREY ")},
      {"metal.cpl", OlderPalette(MetalColours(), "METAL ")},
      {"screen.cpl", OlderPalette(ScreenColours(), "SCREEN ")},
      {"palmeros.cpl", CurrentPalette(DefaultCustom())},
  };
  for (const Output& o : outputs) {
    if (!WriteFile(dir + o.name, o.bytes)) {
      std::fprintf(stderr, "palgen: cannot write %s%s\n", dir.c_str(), o.name);
      return 1;
    }
  }
  return 0;
}
