// Reading the parts of a PPD the printer settings use, and the status bits
// and driver names of queues.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/winspool/wspcups.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The text between the first pair of quotes, else the trimmed value.
std::string Unquote(const std::string& value) {
  // An opening quote without a closing one gives everything after it, since a quoted value may run
  // on over further lines that the parser does not join.
  std::string v = Trim(value);
  if (!v.empty() && v[0] == '"') {
    size_t end = v.find('"', 1);
    return v.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return v;
}

// A main keyword line: "*Key Option/Text: value".
struct Line {
  std::string key, option, text, value;
};

// Splits at the first colon, then the head at its first blank and the option at its first slash.
// "*PageSize A4/A4 sheet: x" gives key "PageSize", option "A4" and text "A4 sheet"; the value
// keeps its leading blank. Comments ("*%"), queries ("*?") and lines without a leading asterisk,
// such as the rest of a multi-line value, are refused.
bool SplitLine(const std::string& raw, Line* line) {
  if (raw.size() < 2 || raw[0] != '*' || raw[1] == '%' || raw[1] == '?') return false;
  size_t colon = raw.find(':');
  if (colon == std::string::npos) return false;
  std::string head = raw.substr(1, colon - 1);
  line->value = raw.substr(colon + 1);
  size_t space = head.find_first_of(" \t");
  line->key = head.substr(0, space);
  // The caller reuses one Line for the whole file, so an option or text from an earlier keyword
  // must not linger.
  line->option.clear();
  line->text.clear();
  if (space != std::string::npos) {
    std::string rest = Trim(head.substr(space));
    size_t slash = rest.find('/');
    line->option = rest.substr(0, slash);
    if (slash != std::string::npos) line->text = rest.substr(slash + 1);
  }
  return true;
}

// "300dpi" or "300x600dpi"; false for anything else or values out of range.
bool Resolution(const std::string& s, int* x, int* y) {
  // For "300x600dpi" the first strtol stops at the x and the second reads 600; for "300dpi" b
  // keeps the value of a. The outputs are written only on success, so a bad default leaves the
  // caller's fields alone. Text after "dpi" is ignored.
  char* end = nullptr;
  long a = std::strtol(s.c_str(), &end, 10);
  long b = a;
  if (end == s.c_str()) return false;
  if (*end == 'x') {
    const char* from = end + 1;
    b = std::strtol(from, &end, 10);
    if (end == from) return false;
  }
  if (std::strncmp(end, "dpi", 3) != 0) return false;
  if (a < 1 || a > 9600 || b < 1 || b > 9600) return false;
  *x = static_cast<int>(a);
  *y = static_cast<int>(b);
  return true;
}

// Page measures in points. The comparison is also false for a NaN, which sscanf can produce.
bool Points(double v) { return v >= 1 && v <= 20000; }

// Finds the entry for a page size or adds it, so the PageSize, PaperDimension and ImageableArea
// lines of one size may come in any order. Returns null for an empty name or when 1000 entries
// exist. A later addition can move the vector's storage, so the pointer must be used before the
// next call.
WspPpd::Media* MediaOf(WspPpd* ppd, const std::string& name) {
  for (WspPpd::Media& m : ppd->media)
    if (m.name == name) return &m;
  if (ppd->media.size() >= 1000 || name.empty()) return nullptr;
  ppd->media.push_back(WspPpd::Media{});
  ppd->media.back().name = name;
  return &ppd->media.back();
}

}  // namespace

bool WspParsePpd(const std::string& text, WspPpd* out) {
  if (!out || text.compare(0, 10, "*PPD-Adobe") != 0) return false;
  *out = WspPpd{};
  size_t at = 0;
  Line line;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(at, end - at);
    // A CR LF pair yields an empty line in between, which SplitLine refuses.
    at = end + 1;
    if (!SplitLine(raw, &line)) continue;
    const std::string& k = line.key;
    if (k == "LanguageLevel") {
      long level = std::strtol(Unquote(line.value).c_str(), nullptr, 10);
      out->languageLevel = static_cast<int>(std::clamp(level, 0L, 99L));
    } else if (k == "cupsFilter" || k == "cupsFilter2") {
      std::string v = Trim(Unquote(line.value));
      // The first word is the type the filter takes in: "application/vnd.cups-raster 0 tool" gives
      // "application/vnd.cups-raster".
      std::string source = v.substr(0, v.find_first_of(" \t"));
      if (!source.empty() && out->filterSources.size() < 100) out->filterSources.push_back(source);
    } else if (k == "DefaultPageSize") {
      out->defaultPageSize = Trim(line.value);
    } else if (k == "PageSize" && !line.option.empty()) {
      if (WspPpd::Media* m = MediaOf(out, line.option)) m->text = line.text.empty() ? line.option : line.text;
    } else if (k == "PaperDimension" && !line.option.empty()) {
      double w = 0, h = 0;
      std::string v = Unquote(line.value);
      if (std::sscanf(v.c_str(), "%lf %lf", &w, &h) == 2 && Points(w) && Points(h))
        if (WspPpd::Media* m = MediaOf(out, line.option)) {
          m->width = w;
          m->height = h;
        }
    } else if (k == "ImageableArea" && !line.option.empty()) {
      // Only the rectangle itself is checked here, because the matching PaperDimension may not
      // have been read yet; WspApplyPpd compares it with the page size.
      double a = 0, b = 0, c = 0, d = 0;
      std::string v = Unquote(line.value);
      if (std::sscanf(v.c_str(), "%lf %lf %lf %lf", &a, &b, &c, &d) == 4 && a >= 0 && b >= 0 && c > a && d > b &&
          Points(c) && Points(d))
        if (WspPpd::Media* m = MediaOf(out, line.option)) {
          m->hasArea = true;
          m->left = a;
          m->bottom = b;
          m->right = c;
          m->top = d;
        }
    } else if (k == "DefaultResolution") {
      Resolution(Trim(line.value), &out->defaultResolutionX, &out->defaultResolutionY);
    } else if (k == "Resolution" && !line.option.empty()) {
      int x = 0, y = 0;
      if (Resolution(line.option, &x, &y) && out->resolutions.size() < 100 &&
          std::find(out->resolutions.begin(), out->resolutions.end(), std::make_pair(x, y)) == out->resolutions.end())
        out->resolutions.emplace_back(x, y);
    } else if (k == "ColorDevice") {
      out->color = Trim(line.value) == "True";
    }
  }
  return true;
}

// Needs a language level, and each listed filter must take PostScript or raw data; one other
// source type decides against it. A PPD that lists no filters passes on its language level alone.
bool WspPpdIsPostScript(const WspPpd& ppd) {
  if (ppd.languageLevel <= 0) return false;
  for (const std::string& source : ppd.filterSources)
    if (source != "application/vnd.cups-postscript" && source != "application/postscript" &&
        source != "application/vnd.cups-raw" && source != "application/octet-stream")
      return false;
  return true;
}

void WspApplyPpd(const WspPpd& ppd, GdiPrinter* p) {
  if (!p) return;
  // The default resolution wins, then the first one listed, then 300. The vertical value follows
  // the same source as the horizontal one.
  int dpiX = ppd.defaultResolutionX, dpiY = ppd.defaultResolutionY;
  if (dpiX <= 0 && !ppd.resolutions.empty()) {
    dpiX = ppd.resolutions.front().first;
    dpiY = ppd.resolutions.front().second;
  }
  if (dpiX <= 0) dpiX = dpiY = 300;
  p->dpiX = dpiX;
  p->dpiY = dpiY;
  const WspPpd::Media* media = nullptr;
  // A default size known only from its PageSize line has no dimensions and is passed over. The
  // page is then US Letter, 612 x 792 points.
  for (const WspPpd::Media& m : ppd.media)
    if (m.name == ppd.defaultPageSize && m.width > 0) media = &m;
  double width = media ? media->width : 612, height = media ? media->height : 792;
  // Margins of a quarter inch hold unless the PPD gives an area that fits on the page.
  double left = 18, bottom = 18, right = width - 18, top = height - 18;
  if (media && media->hasArea && media->right <= width && media->top <= height) {
    left = media->left;
    bottom = media->bottom;
    right = media->right;
    top = media->top;
  }
  // Points to device pixels, rounded to nearest: 612 points at 300 dpi is 2550 pixels, and an
  // 18-point margin is 75.
  auto px = [](double points, int dpi) { return static_cast<int>(points * dpi / 72.0 + 0.5); };
  p->physicalWidth = px(width, dpiX);
  p->physicalHeight = px(height, dpiY);
  p->offsetX = px(left, dpiX);
  // PPD coordinates rise from the bottom edge while the offset counts down from the top, hence the
  // page height minus the area's top.
  p->offsetY = px(height - top, dpiY);
  p->horzRes = px(right - left, dpiX);
  p->vertRes = px(top - bottom, dpiY);
  p->colors = ppd.color ? 256 : 2;
  p->resolutions.clear();
  for (const auto& r : ppd.resolutions) p->resolutions.emplace_back(r.first, r.second);
  p->printQuality = dpiX;
  p->yResolution = dpiY;
}

// Takes the IPP printer state, where 4 is processing and 5 is stopped, and the comma-separated
// state reasons, and joins the bits of both. Words not in the table, "none" among them, add
// nothing.
DWORD WspStatusBits(int state, const std::string& reasons) {
  DWORD bits = 0;
  if (state == 4) bits |= PRINTER_STATUS_PRINTING;
  if (state == 5) bits |= PRINTER_STATUS_PAUSED;
  static const struct {
    const char* reason;
    DWORD bit;
  } kReasons[] = {
      {"paused", PRINTER_STATUS_PAUSED},         {"offline-report", PRINTER_STATUS_OFFLINE},
      {"media-empty", PRINTER_STATUS_PAPER_OUT}, {"media-needed", PRINTER_STATUS_PAPER_OUT},
      {"media-jam", PRINTER_STATUS_PAPER_JAM},   {"toner-low", PRINTER_STATUS_TONER_LOW},
      {"toner-empty", PRINTER_STATUS_NO_TONER},  {"door-open", PRINTER_STATUS_DOOR_OPEN},
      {"cover-open", PRINTER_STATUS_DOOR_OPEN},  {"other", PRINTER_STATUS_ERROR},
  };
  size_t at = 0;
  while (at <= reasons.size()) {
    size_t end = reasons.find(',', at);
    if (end == std::string::npos) end = reasons.size();
    std::string word = Trim(reasons.substr(at, end - at));
    // The severity suffixes ("-report", "-warning", "-error") name the same
    // condition, except that "offline-report" is the condition itself.
    for (const char* suffix : {"-error", "-warning"}) {
      // The size test keeps the subtraction from wrapping and a bare suffix from becoming an empty
      // word. "toner-low-warning" is cut to "toner-low" and then matches the table.
      size_t n = std::strlen(suffix);
      if (word.size() > n && word.compare(word.size() - n, n, suffix) == 0) word.resize(word.size() - n);
    }
    if (word != "offline-report" && word.size() > 7 && word.compare(word.size() - 7, 7, "-report") == 0)
      word.resize(word.size() - 7);
    for (const auto& r : kReasons)
      if (word == r.reason) bits |= r.bit;
    at = end + 1;
  }
  return bits;
}

// Joins the runs of ASCII letters and digits with single underscores: "Acme Laser-Jet (v2)"
// becomes "Acme_Laser_Jet_v2". An underscore is written only when another character follows, so
// none leads or trails.
std::string WspDriverName(const std::string& makeAndModel) {
  std::string name;
  bool gap = false;
  for (char c : makeAndModel) {
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
      if (gap && !name.empty()) name += '_';
      gap = false;
      name += c;
    } else {
      gap = true;
    }
  }
  return name.empty() ? "Raw" : name;
}
