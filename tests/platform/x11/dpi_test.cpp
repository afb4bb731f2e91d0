// The desktop's DPI as the presenter reads it: the Xft/DPI setting of an
// XSETTINGS block (either byte order, among settings of every kind), Xft.dpi
// of the X resources, and the scale the program is shown at for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/x11/dpi.h"

namespace {

// An XSETTINGS block as a settings manager writes it.
struct Block {
  bool big = false;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> settings;
  uint32_t count = 0;
  void Card32(std::vector<uint8_t>& to, uint32_t v) const {
    for (int i = 0; i < 4; ++i) to.push_back(uint8_t(big ? v >> (24 - 8 * i) : v >> (8 * i)));
  }
  void Name(uint8_t type, const std::string& name) {
    settings.push_back(type);
    settings.push_back(0);
    const uint16_t n = uint16_t(name.size());
    settings.push_back(uint8_t(big ? n >> 8 : n));
    settings.push_back(uint8_t(big ? n : n >> 8));
    settings.insert(settings.end(), name.begin(), name.end());
    while (settings.size() % 4) settings.push_back(0);
    Card32(settings, 7);  // last change
    ++count;
  }
  void Int(const std::string& name, int32_t v) {
    Name(0, name);
    Card32(settings, uint32_t(v));
  }
  void String(const std::string& name, const std::string& v) {
    Name(1, name);
    Card32(settings, uint32_t(v.size()));
    settings.insert(settings.end(), v.begin(), v.end());
    while (settings.size() % 4) settings.push_back(0);
  }
  void Colour(const std::string& name) {
    Name(2, name);
    for (int i = 0; i < 8; ++i) settings.push_back(0xFF);
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out = {uint8_t(big ? 1 : 0), 0, 0, 0};
    Card32(out, 3);  // serial
    Card32(out, count);
    out.insert(out.end(), settings.begin(), settings.end());
    return out;
  }
};

TEST(DesktopDpi, XSettingsGiveXftDpiInEitherByteOrder) {
  for (bool big : {false, true}) {
    Block b;
    b.big = big;
    b.String("Net/ThemeName", "Adwaita-dark");
    b.Colour("Gtk/Colour");
    b.Int("Xft/Antialias", 1);
    b.Int("Xft/DPI", 192 * 1024);
    const std::vector<uint8_t> bytes = b.Bytes();
    EXPECT_EQ(X11DpiFromXSettings(bytes.data(), bytes.size()), 192) << big;
    // Cut anywhere before the value: nothing is read past the end.
    for (size_t cut = 0; cut + 4 <= bytes.size(); ++cut)
      EXPECT_EQ(X11DpiFromXSettings(bytes.data(), cut), 0) << big << " " << cut;
  }
  Block none;
  none.Int("Xft/Hinting", 1);
  const std::vector<uint8_t> bytes = none.Bytes();
  EXPECT_EQ(X11DpiFromXSettings(bytes.data(), bytes.size()), 0);
  const uint8_t bad[12] = {7};
  EXPECT_EQ(X11DpiFromXSettings(bad, sizeof bad), 0);
}

TEST(DesktopDpi, TheResourcesGiveXftDpi) {
  const struct {
    const char* text;
    int dpi;
  } kCases[] = {
      {"Xft.dpi:\t192\n", 192},
      {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:  144\nXft.hinting: 1\n", 144},
      {"Xft.dpi:\t96.0\n", 96},
      {"Xft.dpi:\t143.6", 144},
      {"*dpi: 120\nXft.dpi: 192\n", 192},
      {"Xft.dpi:\n", 0},
      {"Xft.dpix: 192\n", 0},
      {"", 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(X11DpiFromResources(c.text, std::string(c.text).size()), c.dpi) << c.text;
}

TEST(DesktopDpi, TheScaleIsTheWholeHalvesOfTheDpiOver96) {
  const struct {
    int dpi, halves;
  } kCases[] = {{0, 2}, {72, 2}, {96, 2}, {120, 2}, {144, 3}, {168, 3}, {192, 4}, {288, 6}, {1000, 8}};
  for (const auto& c : kCases) EXPECT_EQ(X11ScaleHalvesForDpi(c.dpi), c.halves) << c.dpi;
}

}  // namespace
