// The umbrella header on its own, and the geometry builders.
#include <gtest/gtest.h>

#include "Utilkit.h"

namespace {

// The size checks run at compile time and catch a field that became a 64-bit long. Distinct values
// expose swapped fields, and the negative ones a field that lost its sign.
TEST(Geometry, BuildsSystemRecordsFieldByField) {
  static_assert(sizeof(Rect(0, 0, 0, 0).left) == 4, "32-bit fields");
  static_assert(sizeof(Point(0, 0).x) == 4, "32-bit fields");
  static_assert(sizeof(Size(0, 0).cx) == 4, "32-bit fields");
  tagRECT r = Rect(1, 2, 3, 4);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 4);
  tagPOINT p = Point(-5, 6);
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 6);
  tagSIZE s = Size(7, -8);
  EXPECT_EQ(s.cx, 7);
  EXPECT_EQ(s.cy, -8);
}

}  // namespace
