// The movie settings record and its accessors.
#include "scene/movsettings.h"

#include <cstring>

#include "mac/resources.h"
#include "mac/strings.h"
#include "mac/mactypes.h"
#include "platform/base/byteorder.h"

namespace {

// The one record the accessors below share. It is all zero until the first use fills it, so reads
// go through Settings(); only a replacement of the whole record may write it directly.
MovieSettings gSettings = {};
bool gStarted = false;

MovieSettings& Settings() {
  // The defaults read texts, which exist only once start-up loaded them;
  // the first use takes them.
  if (!gStarted) {
    // MovSettingsDefaults must not call an accessor of this record: gStarted is still false here,
    // so that would come back into this branch without end.
    MovSettingsDefaults(&gSettings);
    gStarted = true;
  }
  return gSettings;
}

// Reads a length-prefixed text, digits from s[1] on. An empty text, a sign, a blank or any other
// non-digit gives the fallback for the whole text, not the digits read so far.
int32_t TextNumber(int32_t number, int32_t fallback) {
  Str255 s;
  TbGetString(number, s);
  if (s[0] == 0) return fallback;
  int32_t v = 0;
  for (int i = 1; i <= s[0]; ++i) {
    if (s[i] < '0' || s[i] > '9') return fallback;
    v = v * 10 + (s[i] - '0');
    // Tested after each digit, so v reaches at most 32767 * 10 + 9 = 327679 before the return and
    // cannot overflow; a result taken from the text fits an int16_t.
    if (v > 32767) return fallback;
  }
  return v;
}

uint32_t GetField(int shift, uint32_t mask) { return (Settings().options >> shift) & mask; }
// Replaces one field and keeps the other bits. A value too wide is cut, not refused: 9 in a
// three-bit field is stored as 1.
void SetField(int shift, uint32_t mask, uint32_t value) {
  uint32_t& o = Settings().options;
  o = (o & ~(mask << shift)) | ((value & mask) << shift);
}

}  // namespace

// The default frame rate and flag B are numbers held as texts.
// @text 61446 @text 61450
void MovSettingsDefaults(MovieSettings* m) {
  if (!m) return;
  std::memset(m, 0, sizeof *m);
  // Just the lowest bit counts: a text of "2" leaves the flag off, "3" sets it.
  const int32_t flagB = TextNumber(61450, 0) & 1;
  // Comes to 0x041C0003 with flag B clear and 0x049C0003 with it set.
  m->options = 3u | (4u << kMovQualityShift) | (3u << kMovRangeShift) | (flagB ? (uint32_t)kMovFlagB : 0u) |
               (4u << kMovOutputShift);
  m->codecType = FourCC("rle ");
  m->spatialQuality = 768;
  m->depth = 24;
  m->frameRate = (int16_t)TextNumber(61446, 30);
  m->keyStep = 0.5f;
}

void MovGetSettings(MovieSettings* out) {
  if (out) *out = Settings();
}

void MovPutSettings(const MovieSettings* in) {
  if (!in) return;
  gSettings = *in;
  // Without this the next accessor would take the record for unused and overwrite it with the
  // defaults.
  gStarted = true;
}

// Fields are stored one by one at fixed little-endian offsets, so neither padding nor the
// machine's byte order reaches the stream. MovReadSettings mirrors these offsets; change both
// together.
void MovWriteSettings(const MovieSettings* m, uint8_t out[kMovieSettingsStoredSize]) {
  if (!m || !out) return;
  StoreLEFloat(out, m->currentTime);
  StoreLE32(out + 4, m->options);
  StoreLE32(out + 8, m->reserved8);
  StoreLE32(out + 12, m->reserved12);
  StoreLEFloat(out + 16, m->startTime);
  StoreLEFloat(out + 20, m->endTime);
  StoreLE32(out + 24, m->codecType);
  StoreLE32(out + 28, m->codecWord);
  StoreLE32(out + 32, m->spatialQuality);
  StoreLE16(out + 36, (uint16_t)m->depth);
  StoreLE16(out + 38, (uint16_t)m->reserved38);
  StoreLE16(out + 40, (uint16_t)m->reserved40);
  StoreLE16(out + 42, (uint16_t)m->frameRate);
  StoreLEFloat(out + 44, m->keyStep);
  StoreLEFloat(out + 48, m->customStart);
  StoreLEFloat(out + 52, m->customEnd);
}

int32_t MovReadSettings(MovieSettings* m, const uint8_t* in, size_t size) {
  // Null arguments answer the same code as short input. Bytes past the 56th are ignored.
  if (!m || !in || size < (size_t)kMovieSettingsStoredSize) return 0x10000;
  m->currentTime = LoadLEFloat(in);
  m->options = LoadLE32(in + 4);
  m->reserved8 = LoadLE32(in + 8);
  m->reserved12 = LoadLE32(in + 12);
  m->startTime = LoadLEFloat(in + 16);
  m->endTime = LoadLEFloat(in + 20);
  m->codecType = LoadLE32(in + 24);
  m->codecWord = LoadLE32(in + 28);
  m->spatialQuality = LoadLE32(in + 32);
  m->depth = (int16_t)LoadLE16(in + 36);
  m->reserved38 = (int16_t)LoadLE16(in + 38);
  m->reserved40 = (int16_t)LoadLE16(in + 40);
  m->frameRate = (int16_t)LoadLE16(in + 42);
  m->keyStep = LoadLEFloat(in + 44);
  m->customStart = LoadLEFloat(in + 48);
  m->customEnd = LoadLEFloat(in + 52);
  return 0;
}

void MovSetSettings(const uint32_t words[14]) {
  if (!words) return;
  uint8_t bytes[kMovieSettingsStoredSize];
  // Going through the stored bytes splits the words that hold two fields: word 9 lands at offset
  // 36, so 0x00000018 gives depth 24 and reserved38 0.
  for (int i = 0; i < 14; ++i) StoreLE32(bytes + 4 * i, words[i]);
  MovieSettings m;
  MovReadSettings(&m, bytes, sizeof bytes);
  MovPutSettings(&m);
}

int32_t MovGetQualityCode() { return (int32_t)GetField(kMovQualityShift, 7); }
void MovSetQualityCode(int32_t c) { SetField(kMovQualityShift, 7, (uint32_t)c); }
int32_t MovGetRangeMode() { return (int32_t)GetField(kMovRangeShift, 7); }
void MovSetRangeMode(int32_t m) { SetField(kMovRangeShift, 7, (uint32_t)m); }
int32_t MovGetFlagA() { return (int32_t)GetField(22, 1); }
// Any non-zero value becomes 1 first; the one-bit mask alone would turn 2 into 0.
void MovSetFlagA(int32_t on) { SetField(22, 1, on ? 1 : 0); }
int32_t MovGetFlagB() { return (int32_t)GetField(23, 1); }
void MovSetFlagB(int32_t on) { SetField(23, 1, on ? 1 : 0); }
// The field reads back unsigned: a kind of -1 is stored as 0xFF and returns as 255.
int32_t MovGetOutputKind() { return (int32_t)GetField(kMovOutputShift, 0xFF); }
void MovSetOutputKind(int32_t k) { SetField(kMovOutputShift, 0xFF, (uint32_t)k); }
float MovGetStartTime() { return Settings().startTime; }
// Stored as given: the start is not checked against the end time.
void MovSetStartTime(float t) { Settings().startTime = t; }
float MovGetEndTime() { return Settings().endTime; }
void MovSetEndTime(float t) { Settings().endTime = t; }
float MovGetCustomStart() { return Settings().customStart; }
void MovSetCustomStart(float t) { Settings().customStart = t; }
float MovGetCustomEnd() { return Settings().customEnd; }
void MovSetCustomEnd(float t) { Settings().customEnd = t; }
uint32_t MovGetCodecType() { return Settings().codecType; }
void MovSetCodecType(uint32_t t) { Settings().codecType = t; }
uint32_t MovGetCodecWord() { return Settings().codecWord; }
void MovSetCodecWord(uint32_t w) { Settings().codecWord = w; }
uint32_t MovGetSpatialQuality() { return Settings().spatialQuality; }
void MovSetSpatialQuality(uint32_t q) { Settings().spatialQuality = q; }
int16_t MovGetDepth() { return Settings().depth; }
void MovSetDepth(int16_t d) { Settings().depth = d; }
float MovGetKeyStep() { return Settings().keyStep; }
void MovSetKeyStep(float s) { Settings().keyStep = s; }
