// A queue's settings choices from the print server's destination
// information: its media, default media, resolutions, copies and
// orientations.
#include <cups/cups.h>

#include <algorithm>
#include <cstring>

#include "platform/winspool/wspprops.h"

namespace {

// IPP resolution units: dots per inch or per centimetre.
int PerInch(int value, ipp_res_t units) {
  // Rounds to the nearest whole dot: 118 per centimetre gives (29972 + 50) / 100 = 300. The 254LL
  // makes the product 64-bit, so a large value cannot overflow an int.
  return units == IPP_RES_PER_CM ? static_cast<int>((value * 254LL + 50) / 100) : value;
}

// Keeps the sizes that have a name, a new one, and positive dimensions, up to 200 and in server
// order. Entries can be skipped, so defaultMedia is found afterwards by name and indexes
// out->media, not the server's list. A default that was not kept leaves defaultMedia as it came
// in.
void ReadMedia(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, WspChoices* out) {
  int count = cupsGetDestMediaCount(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < count && out->media.size() < 200; ++i) {
    cups_size_t size;
    if (!cupsGetDestMediaByIndex(http, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    std::string name(size.media, strnlen(size.media, sizeof size.media));
    if (name.empty()) continue;
    // The same media may be listed once per set of margins.
    bool seen = std::any_of(out->media.begin(), out->media.end(), [&](const WspMedia& m) { return m.name == name; });
    if (seen || size.width <= 0 || size.length <= 0) continue;
    WspMedia m;
    m.name = name;
    m.width = (size.width + 5) / 10;  // hundredths to tenths of a millimetre
    m.length = (size.length + 5) / 10;
    m.text = WspMediaText(name, m.width, m.length);
    out->media.push_back(m);
  }
  cups_size_t chosen;
  if (cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &chosen))
    for (size_t i = 0; i < out->media.size(); ++i)
      if (out->media[i].name == chosen.media) out->defaultMedia = static_cast<int>(i);
}

void ReadResolutions(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, WspChoices* out) {
  ipp_attribute_t* list = cupsFindDestSupported(http, dest, info, "printer-resolution");
  for (int i = 0, n = list ? ippGetCount(list) : 0; i < n && out->resolutions.size() < 32; ++i) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int x = ippGetResolution(list, i, &y, &units);
    x = PerInch(x, units);
    y = PerInch(y, units);
    // The upper bound also keeps both values within the 16-bit DEVMODE fields that Store writes.
    if (x < 1 || y < 1 || x > 4800 || y > 4800) continue;
    std::pair<int, int> r(x, y);
    if (std::find(out->resolutions.begin(), out->resolutions.end(), r) == out->resolutions.end())
      out->resolutions.push_back(r);
  }
  // The default resolution first, so that an untouched dialog keeps it.
  if (ipp_attribute_t* d = cupsFindDestDefault(http, dest, info, "printer-resolution")) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int x = PerInch(ippGetResolution(d, 0, &y, &units), units);
    auto at = std::find(out->resolutions.begin(), out->resolutions.end(), std::make_pair(x, PerInch(y, units)));
    // Moves one element to the front and keeps the order of the rest: 150, 300, 600 with a default
    // of 300 becomes 300, 150, 600.
    if (at != out->resolutions.end()) std::rotate(out->resolutions.begin(), at, at + 1);
  }
}

}  // namespace

// Succeeds once the destination information has been copied, even if the lists in it turn out
// empty. It fails when the server does not answer within 5000 ms or the queue is unknown.
bool WspReadServerChoices(const std::string& queue, WspChoices* out) {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) return false;
  bool ok = false;
  if (cups_dest_t* dest = cupsGetNamedDest(http, queue.c_str(), nullptr)) {
    if (cups_dinfo_t* info = cupsCopyDestInfo(http, dest)) {
      ok = true;
      ReadMedia(http, dest, info, out);
      ReadResolutions(http, dest, info, out);
      if (ipp_attribute_t* copies = cupsFindDestSupported(http, dest, info, "copies")) {
        int upper = 1;
        if (ippGetValueTag(copies) == IPP_TAG_RANGE) ippGetRange(copies, 0, &upper);
        else if (ippGetValueTag(copies) == IPP_TAG_INTEGER) upper = ippGetInteger(copies, 0);
        out->maxCopies = std::clamp(upper, 1, 9999);
      }
      ipp_attribute_t* turns = cupsFindDestSupported(http, dest, info, "orientation-requested");
      if (turns) {
        // Cleared only when the server lists orientations; without the attribute the caller's
        // value stands.
        out->landscape = false;
        for (int i = 0, n = ippGetCount(turns); i < n; ++i)
          if (ippGetInteger(turns, i) == IPP_ORIENT_LANDSCAPE) out->landscape = true;
      }
      // The attributes found above belong to info, so they must all be read before this call.
      cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
  }
  httpClose(http);
  return ok;
}
