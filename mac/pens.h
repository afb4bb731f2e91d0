// Pen state and lines, foreground and background colours, and patterns of
// the current port.
//
// GDI pens and brushes are made lazily: a call that changes the pen or a
// colour only marks the port, and the next drawing call makes the object.
// Calls that change the pen or a colour, and MoveTo and LineTo, are also
// recorded into a picture being recorded (mac/pictures.h); MoveTo and LineTo
// add points to a polygon being recorded (mac/shapes.h).
#pragma once

#include <cstdint>

#include "mac/ports.h"

struct PenState {
  POINT pnLoc;
  int32_t pnWidth;
  int32_t pnHeight;
  int16_t pnMode;
  Pattern pnPat;
};

// Classic colour constants of ForeColor and BackColor; any other value is
// black.
enum : int32_t {
  whiteColor = 30,
  blackColor = 33,
  yellowColor = 69,
  magentaColor = 137,
  redColor = 205,
  cyanColor = 273,
  greenColor = 341,
  blueColor = 409,
};

// --- Pen and lines -------------------------------------------------------------
void HidePen();
void ShowPen();
// Reads the device context's current position into the port's pen location
// (and into the point when one is given).
void GetPen(POINT* out);
void GetPenState(PenState* out);
// Sets size, mode and pattern (not the location).
void SetPenState(const PenState* state);
// Width and height are narrowed to 16 bits; only the width reaches the GDI
// pen.
void PenSize(int32_t width, int32_t height);
// A raster-operation code of the platform (13 copy, 7 exclusive or).
void PenMode(int16_t mode);
void PenPat(const Pattern* pattern);
// Size 1 x 1, mode 13, pattern black.
void PenNormal();
// The pen location and the device context's position become (h, v), each
// narrowed to 16 bits.
void MoveTo(int32_t h, int32_t v);
void TbMovePenBy(int32_t dh, int32_t dv);
// Draws from the device context's position while the pen is visible; with
// the pen hidden neither the position nor the pen location moves.
void LineTo(int32_t h, int32_t v);
void Line(int32_t dh, int32_t dv);

// --- Colours and patterns -------------------------------------------------------
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* out);
void GetBackColor(RGBColor* out);
// A classic colour constant: each channel 0 or 65535.
void TbColorConstToRGB(int32_t constant, RGBColor* out);
void ForeColor(int32_t constant);
void BackColor(int32_t constant);
void BackPat(const Pattern* pattern);
// Sets one pixel to the high bytes of the channels.
void SetCPixel(int32_t h, int32_t v, const RGBColor* color);
// Reads one pixel; each channel is the byte x 256.
void GetCPixel(int32_t h, int32_t v, RGBColor* out);
// The background share of a pattern's mix: black 100, dark grey 25, grey 50,
// light grey 75, any other 0.
int16_t TbPatternPercent(Pattern pattern);
// The effective colour of the pen pattern as red, green and blue bytes:
// the background for white, the foreground for black, otherwise
// foreground x (100 - p) / 100 + background x p / 100 per channel.
void TbPatternColor(uint8_t rgb[3]);
// channel = channel x a / b in 32-bit integer arithmetic, truncated, kept
// as 16 bits; nothing for b = 0.
void TbScaleChannel(uint16_t* channel, int32_t a, int32_t b);

// Make the GDI pen (inside frame, pen width, effective colour) or the solid
// brush (effective colour) when it is dirty, and set the context's raster
// operation to the pen mode.
void TbRealizePen();
void TbRealizeBrush();
// Select the null brush or pen, keeping what to select back (the stock black
// one while the port has none of its own).
void TbSelectHollowBrush(HBRUSH* saved);
void TbRestoreBrush(HBRUSH saved);
void TbSelectNullPen(HPEN* saved);
void TbRestorePen(HPEN saved);

// --- Flag helpers on words held by the caller ------------------------------------
// 1 when any of the bits is set.
int16_t TbTestBits16(int16_t value, int16_t bits);
int16_t TbTestBits32(int32_t value, int32_t bits);
// Sets the bits when flag is 1, clears them otherwise.
void TbSetBits16(int16_t* word, int16_t bits, int16_t flag);
void TbSetBits32(int32_t* word, int32_t bits, int16_t flag);
void TbOrBits16(int16_t* word, int16_t bits);
void TbOrBits32(int32_t* word, int32_t bits);
void TbClearBits16(int16_t* word, int16_t bits);
void TbClearBits32(int32_t* word, int32_t bits);
int16_t TbAndBits16(int16_t a, int16_t b);
