// The colour dialog's number fields: which fields each model shows, the
// colour spread into them and typed values written back into the colour.
#include <cstring>

#include "color/clrhooks.h"
#include "color/ui/clrdlgint.h"
#include "color/ui/clrui.h"
#include "color/ui/paintarea.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/slider.h"
#include "suite/runtime/rtstring.h"

namespace {

// Moves a colour between the dialog's working record and its number fields. A layout pass decides
// from the model which fields, labels and helper controls are shown and with what ranges; a second
// pass converts the working colour and spreads it into s->values and the fields. On the way back a
// changed field goes into s->values, the working colour is rebuilt from there, and the swatch,
// colour control and paint area are brought up to date. Place 4 of s->values is the tint, and
// s->typed keeps a number being typed from being overwritten.
constexpr int kFields[] = {CDG_F1, CDG_F2, CDG_F3, CDG_F4};

int Mixer(const ColourDialogState* s) { return int(SendMessageA(s->colourControl, CCM_GETMIXMODEL, 0, 0)); }

void Show(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }

// Four fields of the same range and consecutive labels (a label 0 hides the
// field); disabled ones are shown greyed.
void Four(ColourDialogState* s, const int (&texts)[4], const int (&maxima)[4], const int (&minima)[4], bool enabled) {
  for (int i = 0; i < 4; ++i) {
    if (!texts[i]) {
      CDGHideNumbox(s, kFields[i]);
      continue;
    }
    // The 0 is only a start value; CDGSetNumboxes fills in the real one.
    CDGSetupNumbox(s, kFields[i], texts[i], minima[i], maxima[i], 0);
    // CDGSetupNumbox enables the field and its label, so greying has to come after it.
    if (!enabled) {
      NbxEnable(s->dialog, kFields[i], FALSE);
      EnableWindow(GetDlgItem(s->dialog, kFields[i] + 1), FALSE);
    }
  }
}

// Fields for the two mixing models, chosen by the control's mix model. An unlisted one leaves the
// fields as they are. The profile ranges here are the raw byte values, while model 3 shows them
// scaled to 100 and 60.
void ForMixer(ColourDialogState* s, int mixer) {
  switch (mixer) {
    case CLR_MODEL_CMYK:
      Four(s, {14377, 14378, 14379, 14380}, {100, 100, 100, 100}, {0, 0, 0, 0}, true);
      break;
    case CLR_MODEL_RGB:
      Four(s, {14381, 14382, 14383, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}, true);
      break;
    case CLR_MODEL_HSB:
      Four(s, {14384, 14385, 14386, 0}, {360, 100, 100, 0}, {0, 0, 0, 0}, true);
      break;
    case CLR_MODEL_GREY:
      Four(s, {0, 0, 0, 14375}, {0, 0, 0, 255}, {0, 0, 0, 0}, true);
      break;
    case CLR_MODEL_PROFILE:
      Four(s, {14387, 14388, 14389, 0}, {255, 127, 127, 0}, {0, -128, -128, 0}, true);
      break;
    default:
      break;
  }
}

// Multiplies first and cuts toward zero, so a round trip can lose one: 50 percent becomes 50 * 255
// / 100 = 127, and 127 * 100 / 255 gives 49.
int Scale(int value, int by, int over) { return value * by / over; }

}  // namespace

// Relies on the label having the id right after its field. It also undoes the greying or hiding
// left by an earlier model.
void CDGSetupNumbox(ColourDialogState* s, int id, int text, int minimum, int maximum, int value) {
  HWND dialog = s->dialog;
  char label[80];
  CDGText(text, label, sizeof label);
  SetDlgItemTextA(dialog, id + 1, label);
  NbxSetup(dialog, id, minimum, maximum, value, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
  bool profile = CDGModel(s) == 3;
  NbxSetDecimals(dialog, id, profile ? 1 : 0);
  // Five characters hold "-60.0" with its one decimal; three are enough for "360".
  NbxLimitText(dialog, id, profile ? 5 : 3);
  NbxEnable(dialog, id, TRUE);
  EnableWindow(GetDlgItem(dialog, id + 1), TRUE);
  NbxShow(dialog, id, SW_SHOW);
  Show(dialog, id + 1, true);
}

void CDGHideNumbox(ColourDialogState* s, int id) {
  NbxShow(s->dialog, id, SW_HIDE);
  Show(s->dialog, id + 1, false);
}

// Hides the optional controls first, so that each case needs to show only its own and nothing
// stays behind from the previous model.
void CDGLayoutNumboxes(ColourDialogState* s) {
  HWND dialog = s->dialog;
  for (int id : {CDG_TINTUNIT, CDG_BRUSHLABEL, CDG_PAINT, CDG_BRUSH, CDG_PICK, CDG_BRUSHBOX, CDG_AUTOMIX, CDG_CORNER1,
                 CDG_CORNER1 + 1, CDG_CORNER1 + 2, CDG_CORNER1 + 3, CDG_REG1, CDG_REG2})
    Show(dialog, id, false);
  CDGHideNumbox(s, CDG_TINT);
  Show(dialog, CDG_SLIDER, false);
  const int zero[4] = {0, 0, 0, 0};
  const int percent[4] = {100, 100, 100, 100};
  const int full[4] = {255, 255, 255, 255};
  int model = CDGModel(s);
  switch (model) {
    case 0: Four(s, {14377, 14378, 14379, 14380}, percent, zero, true); break;
    case 1: Four(s, {14381, 14382, 14383, 0}, full, zero, true); break;
    case 2: Four(s, {14384, 14385, 14386, 0}, {360, 100, 100, 0}, zero, true); break;
    case 3: Four(s, {14387, 14388, 14389, 0}, {100, 60, 60, 0}, {0, -60, -60, 0}, true); break;
    case 4: Four(s, {0, 0, 0, 14375}, full, zero, true); break;
    case 5: Four(s, {14377, 14378, 14379, 14380}, full, zero, true); break;
    case 6: Four(s, {14390, 14391, 14392, 0}, full, zero, true); break;
    case 7: Four(s, {14394, 14393, 14395, 0}, {360, 100, 100, 0}, zero, true); break;
    case 8: Four(s, {14377, 14378, 14379, 0}, full, zero, true); break;
    case 10:
      Four(s, {14381, 14382, 14383, 0}, full, zero, false);
      // The fourth field is shown greyed.
      CDGSetupNumbox(s, CDG_F4, 14380, 0, 255, 0);
      NbxEnable(dialog, CDG_F4, FALSE);
      EnableWindow(GetDlgItem(dialog, CDG_F4 + 1), FALSE);
      break;
    case 11: case 12: case 13: case 14: case 15: case 16: case 17:
      Four(s, {14377, 14378, 14379, 14380}, percent, zero, false);
      if (model == 11) {
        // The four component fields are greyed just above, which leaves the tint as the one field
        // that can be edited.
        CDGSetupNumbox(s, CDG_TINT, 14376, 0, 100, 100);
        Show(dialog, CDG_TINTUNIT, true);
      }
      break;
    case 19:
      // The ranges follow the control's mix model, so this layout has to be run again after that
      // changes.
      ForMixer(s, Mixer(s));
      for (int id : {CDG_SLIDER, CDG_BRUSHLABEL, CDG_BRUSHBOX, CDG_PAINT, CDG_BRUSH, CDG_PICK}) Show(dialog, id, true);
      Show(dialog, CDG_TINTUNIT, false);
      break;
    case 20:
      ForMixer(s, Mixer(s));
      for (int id : {CDG_AUTOMIX, CDG_CORNER1, CDG_CORNER1 + 1, CDG_CORNER1 + 2, CDG_CORNER1 + 3}) Show(dialog, id, true);
      break;
    case 21:
      Four(s, {14377, 14378, 14379, 14380}, percent, zero, false);
      Show(dialog, CDG_REG1, true);
      Show(dialog, CDG_REG2, true);
      break;
    default:
      for (int id : kFields) CDGHideNumbox(s, id);
      break;
  }
}

// Converts a copy, so the working colour keeps its own model. Places of s->values that the model
// does not use keep their old numbers.
void CDGSetNumboxes(ColourDialogState* s) {
  int32_t* v = s->values;
  ColourRecord c{};
  int model = CDGModel(s);
  auto convert = [&](int to) { ClrCtlConvert(s->context, &c, to, s->working); };
  switch (model) {
    case 0:
    case 5:
      convert(model == 0 ? CLR_MODEL_CMYK : CLR_MODEL_CMYK255);
      for (int i = 0; i < 4; ++i) v[i] = c.c[i];
      break;
    case 1:
    case 10:
      convert(CLR_MODEL_RGB);
      // The record holds the RGB bytes in the opposite order to the fields; CDGNumboxChanged turns
      // them round again.
      v[0] = c.c[2], v[1] = c.c[1], v[2] = c.c[0];
      break;
    case 2:
    case 7:
      convert(model == 2 ? CLR_MODEL_HSB : CLR_MODEL_HLS);
      // The hue runs to 360 and does not fit a byte, so it takes the first two bytes as a short.
      // The other two parts are bytes shown as percent.
      v[0] = ClrGetShort(&c, 0);
      v[1] = Scale(c.c[2], 100, 255);
      v[2] = Scale(c.c[3], 100, 255);
      break;
    case 3:
      convert(CLR_MODEL_PROFILE);
      v[0] = Scale(c.c[0], 100, 255);
      // The byte is signed: 193 stands for -63 and is shown as -63 * 60 / 127 = -29. Without the
      // cast it would come out as 91.
      v[1] = Scale(int8_t(c.c[1]), 60, 127);
      v[2] = Scale(int8_t(c.c[2]), 60, 127);
      break;
    case 4:
      convert(CLR_MODEL_GREY);
      v[3] = c.c[0];
      break;
    case 6:
    case 8:
      convert(model == 6 ? CLR_MODEL_YIQ : CLR_MODEL_CMY);
      v[0] = c.c[0], v[1] = c.c[1], v[2] = c.c[2];
      break;
    case 11:
    case 12: case 13: case 14: case 15: case 16: case 17: case 18:
      // The tint is read from the working record, as the conversion to CMYK below has no place for
      // it. A colour that is not an ink counts as 100.
      if (model == 11) v[4] = s->working->model == CLR_MODEL_SPOT ? ClrGetShort(s->working, 2) : 100;
      convert(CLR_MODEL_CMYK);
      for (int i = 0; i < 4; ++i) v[i] = c.c[i];
      // The CMYK fields only show the result here, so they are refreshed even when the tint was
      // just typed.
      s->typed = 0;
      break;
    case 19:
    case 20: {
      int mixer = Mixer(s);
      convert(mixer);
      switch (mixer) {
        case CLR_MODEL_CMYK:
          for (int i = 0; i < 4; ++i) v[i] = c.c[i];
          break;
        case CLR_MODEL_RGB:
          v[0] = c.c[2], v[1] = c.c[1], v[2] = c.c[0];
          break;
        case CLR_MODEL_HSB:
          v[0] = ClrGetShort(&c, 0);
          v[1] = Scale(c.c[2], 100, 255);
          v[2] = Scale(c.c[3], 100, 255);
          break;
        case CLR_MODEL_GREY:
          v[3] = c.c[0];
          break;
        case CLR_MODEL_PROFILE:
          v[0] = c.c[0], v[1] = int8_t(c.c[1]), v[2] = int8_t(c.c[2]);
          break;
        default:
          MessageBoxA(s->dialog, "Unknown color type, CLRDLGS, CDGSetNumboxes", "Debug", MB_OK);
          break;
      }
      break;
    }
    case 21:
      for (int i = 0; i < 4; ++i) v[i] = 100;
      break;
    default:
      break;
  }
  // After typing, the fields are left alone, or rounding could change the number under the user's
  // hands.
  if (!s->typed) {
    const int ids[5] = {CDG_F1, CDG_F2, CDG_F3, CDG_F4, CDG_TINT};
    for (int i = 0; i < 5; ++i) NbxSetValue(s->dialog, ids[i], v[i], UNIT_INTEGER);
    if (model == 19) SliderSetRange(s->dialog, CDG_SLIDER, 0, 100, 1, s->slider);
  }
  // The mark holds for one pass only, so the next change from elsewhere shows up in the fields
  // again.
  s->typed = 0;
}

namespace {

int Field(const ColourDialogState* s, int id) { return int(NbxGetValue(s->dialog, id, UNIT_INTEGER)); }

// Marks the colour as a custom one, which drops its link to a palette. Negative parts wrap into
// the byte, so -63 is stored as 193.
void Set(ColourRecord* c, int model, int b0, int b1, int b2, int b3) {
  c->model = int16_t(model);
  c->paletteType = PAL_TYPE_CUSTOM;
  c->reserved = 0;
  c->c[0] = uint8_t(b0), c->c[1] = uint8_t(b1), c->c[2] = uint8_t(b2), c->c[3] = uint8_t(b3);
}

void SetHue(ColourRecord* c, int model, int hue, int second, int third) {
  Set(c, model, 0, 0, second, third);
  // Comes after Set, which clears the two bytes that the hue takes up.
  ClrSetShort(c, 0, hue);
}

}  // namespace

// Called with the id of the control that changed. Unless that is the strip, most models rebuild
// the working colour from s->values, so these must be current when the change did not come from a
// number field.
void CDGNumboxChanged(ColourDialogState* s, int id) {
  int32_t* v = s->values;
  bool fromField = false;
  switch (id) {
    case CDG_F1: case CDG_F2: case CDG_F3: case CDG_F4: case CDG_TINT:
      // Works because the field ids are two apart: 20, 22, 24, 26 and 28 give places 0 to 4.
      v[(id - CDG_F1) / 2] = Field(s, id);
      s->typed = 1;
      fromField = true;
      break;
    case CDG_SLIDER:
      s->slider = SliderGetValue(s->dialog, CDG_SLIDER);
      s->typed = 1;
      fromField = true;
      break;
    default:
      s->typed = 0;
      if (CDGModel(s) == 11 && id != CDG_STRIP) {
        v[4] = Field(s, CDG_TINT);
        s->typed = 1;
      }
      break;
  }
  ColourRecord* w = s->working;
  // After a pick in the strip the working colour is taken as it stands; rebuilding it would put
  // the old field values back.
  if (id != CDG_STRIP) {
    switch (CDGModel(s)) {
      case 0: Set(w, CLR_MODEL_CMYK, v[0], v[1], v[2], v[3]); break;
      case 5: Set(w, CLR_MODEL_CMYK255, v[0], v[1], v[2], v[3]); break;
      case 8: Set(w, CLR_MODEL_CMY, v[0], v[1], v[2], 0); break;
      case 1: Set(w, CLR_MODEL_RGB, v[2], v[1], v[0], 0); break;
      case 10:
        // The fields of the RGB palette are greyed: a colour taken from the
        // palette keeps its palette type (and with it its name).
        if (fromField) Set(w, CLR_MODEL_RGB, v[2], v[1], v[0], 0);
        break;
      case 6: Set(w, CLR_MODEL_YIQ, v[0], v[1], v[2], 0); break;
      case 4: Set(w, CLR_MODEL_GREY, v[3], 0, 0, 0); break;
      case 2:
      case 7:
        SetHue(w, CDGModel(s) == 2 ? CLR_MODEL_HSB : CLR_MODEL_HLS, v[0], Scale(v[1], 255, 100), Scale(v[2], 255, 100));
        break;
      case 3:
        Set(w, CLR_MODEL_PROFILE, Scale(v[0], 255, 100), Scale(v[1], 127, 60), Scale(v[2], 127, 60), 0);
        break;
      case 11:
        // Only the tint of an ink is written; its other parts stay, so it remains the same ink.
        if (ClrDlgGlobals().tintWriteBack && w->model == CLR_MODEL_SPOT) ClrSetShort(w, 2, v[4]);
        break;
      case 19:
      case 20:
        switch (Mixer(s)) {
          case CLR_MODEL_CMYK: Set(w, CLR_MODEL_CMYK, v[0], v[1], v[2], v[3]); break;
          case CLR_MODEL_RGB: Set(w, CLR_MODEL_RGB, v[2], v[1], v[0], 0); break;
          case CLR_MODEL_HSB: SetHue(w, CLR_MODEL_HSB, v[0], Scale(v[1], 255, 100), Scale(v[2], 255, 100)); break;
          case CLR_MODEL_GREY: Set(w, CLR_MODEL_GREY, v[3], 0, 0, 0); break;
          case CLR_MODEL_PROFILE: Set(w, CLR_MODEL_PROFILE, v[0], v[1], v[2], 0); break;
          default: Set(w, CLR_MODEL_RGB, 0, 0, 0, 0); break;
        }
        // The slider runs against the brush mix: a slider value of 30 sets a mix of 70.
        PaintAreaSetBrushMix(s->dialog, CDG_PAINT, 100 - s->slider);
        break;
      default:
        break;
    }
  }
  CDGDrawSwatch(s->dialog, s->context, s->context->displayRecord, w, CDG_NEW);
  // The control that reported the change is not sent its own colour again; the paint area below is
  // treated alike.
  if (id != CDG_AREA) ClrCtlSetColour(s->dialog, CDG_AREA, w, TRUE, fromField);
  if (id != CDG_PAINT) {
    ColourRecord shown{};
    // The paint area gets a converted copy, so the working colour keeps its model and ink.
    ClrConvertForTarget(s->context, &shown, 1006, w);
    PaintAreaSetColour(s->dialog, CDG_PAINT, &shown);
  }
}
