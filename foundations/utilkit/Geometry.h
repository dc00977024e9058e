// Rect, Point, Size: build the system's rectangle, point and size records
// (32-bit fields) in one expression.
#pragma once

#include "Platform.h"

inline tagRECT Rect(int left, int top, int right, int bottom) {
  tagRECT rect;
  rect.left = static_cast<LONG>(left);
  rect.top = static_cast<LONG>(top);
  rect.right = static_cast<LONG>(right);
  rect.bottom = static_cast<LONG>(bottom);
  return rect;
}

inline tagPOINT Point(int x, int y) {
  tagPOINT point;
  point.x = static_cast<LONG>(x);
  point.y = static_cast<LONG>(y);
  return point;
}

inline tagSIZE Size(int cx, int cy) {
  tagSIZE size;
  size.cx = static_cast<LONG>(cx);
  size.cy = static_cast<LONG>(cy);
  return size;
}
