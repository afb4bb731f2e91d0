// The outline workshop's rulers: bands 15 pixels wide along the top and the
// left of an editing window, with ticks and labels in the current unit and
// the inverting marks that follow the mouse.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

// Draws both rulers of the current port (its port rectangle).
void ShopDrawRulers();
// Ticks then labels of one ruler (left when vertical) over the world range.
void ShopDrawRulerTicks(const RECT* portRect, bool vertical, float start, float end);
// Moves the ruler marks to the world point's screen position (with rulers
// shown and a current editing window); erases the old marks first.
void ShopTrackRulerMarks(float x, float y);
// Draws the last marks again to take them away; they become (-1, -1).
void ShopEraseRulerMarks();
// The last marks (-1, -1 after an erase) and whether marks are on screen.
POINT ShopGetRulerMarks();
bool ShopRulerMarksShown();
// The face and shadow colours of the ruler bands; until the time line
// provides them, the button face and shadow system colours.
typedef void (*ShopFaceColoursProc)(COLORREF* face, COLORREF* shadow);
void ShopSetFaceColoursProc(ShopFaceColoursProc proc);
