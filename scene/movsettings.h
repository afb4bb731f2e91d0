// The scene's movie settings: one global 56-byte record, copied into and
// out of each document and stored whole in the scene stream.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t { kMovieSettingsStoredSize = 56 };

struct MovieSettings {
  float currentTime;     // written and read back by the document switch only
  uint32_t options;      // bits below
  uint32_t reserved8;
  uint32_t reserved12;
  float startTime;
  float endTime;
  uint32_t codecType;    // four-character code, first character high
  uint32_t codecWord;
  uint32_t spatialQuality;
  int16_t depth;
  int16_t reserved38;
  int16_t reserved40;
  int16_t frameRate;     // written and read back by the document switch only
  float keyStep;
  float customStart;
  float customEnd;
};

// Option word fields.
enum : uint32_t {
  kMovQualityShift = 16,  // bits 16-18
  kMovRangeShift = 19,    // bits 19-21
  kMovFlagA = 1u << 22,
  kMovFlagB = 1u << 23,
  kMovOutputShift = 24,   // bits 24-31
};

// Defaults: option word 3 | quality 4 | range 3 | flag B from text 61450 |
// output 4; codec "rle ", quality 768, depth 24, frame rate text 61446,
// key step 0.5; everything else 0.
void MovSettingsDefaults(MovieSettings* out);
void MovGetSettings(MovieSettings* out);
// Sets the global record from its 14 stored words, in stored order.
void MovSetSettings(const uint32_t words[14]);
// The whole record (the document switch).
void MovPutSettings(const MovieSettings* in);

void MovWriteSettings(const MovieSettings* in, uint8_t out[kMovieSettingsStoredSize]);
// 0x10000 when fewer than 56 bytes are given (the record then unchanged).
int32_t MovReadSettings(MovieSettings* out, const uint8_t* in, size_t size);

int32_t MovGetQualityCode();
void MovSetQualityCode(int32_t code);
int32_t MovGetRangeMode();
void MovSetRangeMode(int32_t mode);
int32_t MovGetFlagA();
void MovSetFlagA(int32_t on);
int32_t MovGetFlagB();
void MovSetFlagB(int32_t on);
int32_t MovGetOutputKind();
void MovSetOutputKind(int32_t kind);
float MovGetStartTime();
void MovSetStartTime(float t);
float MovGetEndTime();
void MovSetEndTime(float t);
float MovGetCustomStart();
void MovSetCustomStart(float t);
float MovGetCustomEnd();
void MovSetCustomEnd(float t);
uint32_t MovGetCodecType();
void MovSetCodecType(uint32_t type);
uint32_t MovGetCodecWord();
void MovSetCodecWord(uint32_t word);
uint32_t MovGetSpatialQuality();
void MovSetSpatialQuality(uint32_t q);
int16_t MovGetDepth();
void MovSetDepth(int16_t depth);
float MovGetKeyStep();
void MovSetKeyStep(float step);
