// Colour records as one line of text.
#include "color/clrtext.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "suite/runtime/rtstring.h"

namespace {

// The ids are consecutive and the word of type t is 14453 + (t - 1), so type 11 gives 14463.
constexpr UINT kTxtPaletteKindFirst = 14453;  // palette types 1-11: 14453-14463
constexpr UINT kTxtModelSpot = 14464;         // models 1-9: 14464-14472
constexpr UINT kTxtModelYiq = 14473;
constexpr UINT kTxtModelProfile = 14474;
// Longer words are cut to nine characters when written and also when compared, so a long resource
// word still matches its own text.
constexpr int kWordChars = 9;

struct Word {
  char text[kWordChars + 1];
};

// @text 14453-14474
Word LoadWord(UINT id) {
  Word w;
  std::snprintf(w.text, sizeof w.text, "%s", RtLoadString(id));
  return w;
}

// The result 0 stands for a model without a word, and the writer turns it into an empty text.
UINT ModelWordText(int model) {
  if (model >= 1 && model <= 9) return kTxtModelSpot + (model - 1);
  if (model == CLR_MODEL_YIQ) return kTxtModelYiq;
  if (model == CLR_MODEL_PROFILE) return kTxtModelProfile;
  return 0;
}

// The fields each model writes after its word.
int ComponentCount(int model) {
  switch (model) {
    case CLR_MODEL_SPOT: return 2;
    case CLR_MODEL_CMYK: case CLR_MODEL_CMYK255: return 4;
    case CLR_MODEL_CMY: case CLR_MODEL_RGB: case CLR_MODEL_HSB: case CLR_MODEL_HLS:
    case CLR_MODEL_YIQ: case CLR_MODEL_PROFILE: return 3;
    case CLR_MODEL_BW: case CLR_MODEL_GREY: return 1;
    default: return 0;
  }
}

void GetComponents(const ColourRecord* c, long v[4]) {
  switch (c->model) {
    case CLR_MODEL_SPOT: v[0] = ClrGetShort(c, 0); v[1] = (uint16_t)ClrGetShort(c, 2); break;
    // RGB records store blue first, while the text lists red, green and blue, so the order is
    // turned round here and back in SetComponents.
    case CLR_MODEL_RGB: v[0] = c->c[2]; v[1] = c->c[1]; v[2] = c->c[0]; break;
    // The hue is a short in bytes 0 and 1, which is why the other two components sit at bytes 2
    // and 3.
    case CLR_MODEL_HSB: case CLR_MODEL_HLS: v[0] = ClrGetShort(c, 0); v[1] = c->c[2]; v[2] = c->c[3]; break;
    case CLR_MODEL_BW: v[0] = ClrGetLong(c); break;
    // The last two components are signed bytes: a stored 246 is written as -10.
    case CLR_MODEL_PROFILE: v[0] = c->c[0]; v[1] = (int8_t)c->c[1]; v[2] = (int8_t)c->c[2]; break;
    default: for (int i = 0; i < 4; ++i) v[i] = c->c[i]; break;
  }
}

long Clamp(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Stores the numbers read, each limited to what its field can hold.
void SetComponents(ColourRecord* c, const long v[4]) {
  switch (c->model) {
    case CLR_MODEL_SPOT:
      ClrSetShort(c, 0, (int)Clamp(v[0], 0, 32767));
      // The range matches the unsigned reading in GetComponents, so 40000 survives being written
      // and read back.
      ClrSetShort(c, 2, (int)Clamp(v[1], 0, 65535));
      break;
    case CLR_MODEL_RGB:
      c->c[2] = (uint8_t)Clamp(v[0], 0, 255);
      c->c[1] = (uint8_t)Clamp(v[1], 0, 255);
      c->c[0] = (uint8_t)Clamp(v[2], 0, 255);
      break;
    case CLR_MODEL_HSB:
    case CLR_MODEL_HLS:
      ClrSetShort(c, 0, (int)Clamp(v[0], 0, 32767));
      c->c[2] = (uint8_t)Clamp(v[1], 0, 255);
      c->c[3] = (uint8_t)Clamp(v[2], 0, 255);
      break;
    case CLR_MODEL_BW:
      ClrSetLong(c, (int32_t)Clamp(v[0], 0, 0x7FFFFFFF));
      break;
    case CLR_MODEL_PROFILE:
      c->c[0] = (uint8_t)Clamp(v[0], 0, 255);
      c->c[1] = (uint8_t)(int8_t)Clamp(v[1], -128, 127);
      c->c[2] = (uint8_t)(int8_t)Clamp(v[2], -128, 127);
      break;
    default:
      for (int i = 0; i < ComponentCount(c->model); ++i) c->c[i] = (uint8_t)Clamp(v[i], 0, 255);
      break;
  }
}

// The number of a field, read from its first digit; 0 without a digit.  A
// minus sign right before the digits counts only where negative values are
// stored (the profile colour's chroma), as the writer puts them there.
long FieldNumber(const std::string& field, bool signedField) {
  // Characters before the first digit are skipped and reading stops after the last one: "x12"
  // gives 12 and "3.7" gives 3. "-10" gives -10 in a signed field and 10 in another.
  size_t i = 0;
  while (i < field.size() && !std::isdigit((unsigned char)field[i])) ++i;
  if (i == field.size()) return 0;
  bool negative = signedField && i > 0 && field[i - 1] == '-';
  long long v = 0;
  for (; i < field.size() && std::isdigit((unsigned char)field[i]); ++i) {
    v = v * 10 + (field[i] - '0');
    // The cap keeps a long run of digits from overflowing. SetComponents then narrows the number
    // to its field.
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  }
  return (long)(negative ? -v : v);
}

}  // namespace

void ClrRecordToText(ColourRecord* colour, LPSTR text, int size) {
  if (size <= 0) return;
  text[0] = 0;
  if (colour->model == CLR_MODEL_NONE) colour->model = CLR_MODEL_CMYK;
  UINT wordText = ModelWordText(colour->model);
  if (wordText == 0) return;
  int kindType = PAL_TYPE_CUSTOM;
  if (colour->model == CLR_MODEL_SPOT) {
    kindType = PAL_TYPE_SPOT;
  } else if (colour->model == CLR_MODEL_CMYK || colour->model == CLR_MODEL_RGB) {
    // Only CMYK and RGB records show their own palette type, and a type outside 1-11 is written as
    // custom, so the word id stays within its range.
    if (colour->paletteType >= 1 && colour->paletteType <= 11) kindType = colour->paletteType;
  }
  Word model = LoadWord(wordText), kind = LoadWord(kTxtPaletteKindFirst + (kindType - 1));
  long v[4] = {0, 0, 0, 0};
  GetComponents(colour, v);
  switch (ComponentCount(colour->model)) {
    case 1: std::snprintf(text, size, "%s,%ld,%s", model.text, v[0], kind.text); break;
    case 2: std::snprintf(text, size, "%s,%ld,%ld,%s", model.text, v[0], v[1], kind.text); break;
    case 3: std::snprintf(text, size, "%s,%ld,%ld,%ld,%s", model.text, v[0], v[1], v[2], kind.text); break;
    default:
      std::snprintf(text, size, "%s,%ld,%ld,%ld,%ld,%s", model.text, v[0], v[1], v[2], v[3], kind.text);
      break;
  }
}

void ClrRecordFromText(ColourRecord* colour, LPCSTR text) {
  std::string fields[6];
  int count = 0;
  if (text && *text) {
    const char* p = text;
    // Six fields are enough for the model, four components and the palette word. The sixth takes
    // the rest of the text, further commas included.
    while (count < 6) {
      const char* comma = count < 5 ? std::strchr(p, ',') : nullptr;
      fields[count++] = comma ? std::string(p, comma) : std::string(p);
      if (!comma) break;
      p = comma + 1;
    }
  }
  const std::string& first = fields[0];
  int model = -1;
  bool words = false;
  if (count > 0 && std::isupper((unsigned char)first[0])) {
    // A capital letter marks the word form. A word that matches no model, for example one from
    // another language, is read as CMYK.
    model = CLR_MODEL_CMYK;
    for (int m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12})
      if (first == LoadWord(ModelWordText(m)).text) {
        model = m;
        break;
      }
    words = true;
  } else if (count > 0) {
    size_t x = first.find('x');
    if (x != std::string::npos) {
      const char* after = first.c_str() + x + 1;
      // In the older form the digits after the x are the model number, so "x4" means model 4. An x
      // without a digit means CMYK.
      model = std::isdigit((unsigned char)*after) ? (int)FieldNumber(after, false) : CLR_MODEL_CMYK;
    }
  }
  // No model read, or one that is no colour model: the record stays as it
  // is when it is a valid colour, else it becomes white.
  if (model < 0 || !ClrIsColourModel(model) || ComponentCount(model) == 0) {
    if (!ClrNormalise(colour) || !ClrIsColourModel(colour->model)) ClrInitRgbWhite(colour);
    return;
  }
  // The model has to be set before SetComponents runs, which chooses the storage layout by it.
  colour->model = (int16_t)model;
  int n = ComponentCount(model);
  long v[4] = {0, 0, 0, 0};
  // Components missing from the text stay 0. Only the second and third component of a profile
  // colour may be negative.
  for (int i = 0; i < n; ++i)
    if (1 + i < count) v[i] = FieldNumber(fields[1 + i], model == CLR_MODEL_PROFILE && i > 0);
  SetComponents(colour, v);
  int type = PAL_TYPE_CUSTOM;
  // The palette word follows the last component, so for RGB with three components it is field 4.
  // The older form has none and ends as custom, as does an unknown word.
  if (words && 1 + n < count) {
    for (int t = 1; t <= 11; ++t)
      if (fields[1 + n] == LoadWord(kTxtPaletteKindFirst + (t - 1)).text) {
        type = t;
        break;
      }
  }
  colour->paletteType = (int16_t)type;
}
