/*
 * Checks the row-vector matrix arithmetic: a point stands to the left of a matrix, so a product
 * applies its left factor first. Small builders make moves, turns and scalings, and one composite
 * of all three serves as the general case. Quarter turns and whole-number moves are compared
 * exactly, results that round within a tolerance. The last test covers vector length and
 * normalizing, the zero vector included.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/matrix3.h"
#include "host/point3.h"
#include "tests/fixtures/point_checks.h"

namespace {

constexpr float kTolerance = 1e-5f;

// Row 3 is the translation, so it is compared along with the three axis rows; a
// default-constructed matrix is the identity.
void ExpectIdentity(const Matrix3& m, const char* what) {
  const Matrix3 identity;
  for (int row = 0; row < 4; ++row)
    ExpectNear(m.GetRow(row), identity.GetRow(row), what, kTolerance);
}

Matrix3 Translation(const Point3& t) {
  Matrix3 m;
  m.SetTrans(t);
  return m;
}

// Turns x toward y by angle radians; rows are the images of the axes.
Matrix3 RotationZ(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Matrix3(Point3(c, s, 0), Point3(-s, c, 0), Point3(0, 0, 1), Point3(0, 0, 0));
}

Matrix3 Scale(const Point3& s) {
  return Matrix3(Point3(s.x, 0, 0), Point3(0, s.y, 0), Point3(0, 0, s.z), Point3(0, 0, 0));
}

// Scales, then turns about an oblique axis, then moves: every row and the translation are full.
Matrix3 ScaleRotateTranslate() {
  // A turn about x by the 3-4-5 triangle, cosine 0.6 and sine 0.8: y goes to (0, 0.6, 0.8), and
  // the rows keep unit length.
  const Matrix3 tiltX(Point3(1, 0, 0), Point3(0, 0.6f, 0.8f), Point3(0, -0.8f, 0.6f),
                      Point3(0, 0, 0));
  return Scale(Point3(2, 0.5f, 3)) * RotationZ(0.7f) * tiltX * Translation(Point3(4, -5, 6));
}

// A quarter turn about z, exact in single precision.
const Matrix3 kQuarterTurnZ(Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1), Point3(0, 0, 0));

}  // namespace

TEST(Matrix3Test, PointTimesMatrixAppliesTheLeftFactorFirst) {
  const Matrix3 moveX = Translation(Point3(5, 0, 0));
  const Point3 p(1, 0, 0);

  EXPECT_EQ(p * kQuarterTurnZ, Point3(0, 1, 0));
  EXPECT_EQ(p * moveX, Point3(6, 0, 0));
  // Turn, then move.
  EXPECT_EQ(p * (kQuarterTurnZ * moveX), Point3(5, 1, 0));
  // Move, then turn.
  EXPECT_EQ(p * (moveX * kQuarterTurnZ), Point3(0, 6, 0));

  const Matrix3 a = ScaleRotateTranslate();
  const Matrix3 b = RotationZ(-1.3f) * Translation(Point3(-2, 1, 0.5f));
  const Point3 q(0.3f, -1.7f, 2.2f);
  ExpectNear(q * (a * b), (q * a) * b, "q * (A * B) against (q * A) * B", kTolerance);
}

TEST(Matrix3Test, InverseUndoesScaleRotationAndTranslation) {
  const Matrix3 m = ScaleRotateTranslate();
  const Matrix3 inverse = Inverse(m);

  ExpectIdentity(m * inverse, "M * Inverse(M)");
  ExpectIdentity(inverse * m, "Inverse(M) * M");
  for (const Point3& p : {Point3(0, 0, 0), Point3(1, 2, 3), Point3(-7.5f, 0.25f, 10)}) {
    ExpectNear((p * m) * inverse, p, "a point there and back", kTolerance);
  }
  ExpectIdentity(Inverse(Matrix3()), "inverse of the identity");
  // The origin picks out the translation row alone, so the expected point is the move negated.
  ExpectNear(Point3(0, 0, 0) * Inverse(Translation(Point3(1, -2, 3))), Point3(-1, 2, -3),
             "inverse of a translation", kTolerance);
}

TEST(Matrix3Test, InverseOfASingularMatrixIsTheIdentity) {
  // The third row is zero here, and below the second is twice the first, so both determinants are
  // zero and no inverse exists. The identity comes back whole: the translation (1, 2, 3) is
  // dropped as well.
  const Matrix3 flattenZ(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 0), Point3(1, 2, 3));
  const Matrix3 repeatedRow(Point3(1, 2, 3), Point3(2, 4, 6), Point3(0, 0, 1), Point3(0, 0, 0));
  EXPECT_EQ(Inverse(flattenZ), Matrix3());
  EXPECT_EQ(Inverse(repeatedRow), Matrix3());
}

TEST(Matrix3Test, VectorTransformIgnoresTranslation) {
  const Matrix3 m = ScaleRotateTranslate();
  const Point3 v(1, -2, 0.5f);
  // Subtracting the image of the origin takes the translation out of the point transform and
  // leaves the linear part, which is what a direction gets.
  ExpectNear(VectorTransform(v, m), v * m - Point3(0, 0, 0) * m, "direction against point",
             kTolerance);
  EXPECT_EQ(VectorTransform(Point3(1, 0, 0), kQuarterTurnZ * Translation(Point3(9, 9, 9))),
            Point3(0, 1, 0));
}

TEST(Point3Test, LengthAndNormalize) {
  EXPECT_FLOAT_EQ(Length(Point3(1, 2, 2)), 3.0f);
  EXPECT_FLOAT_EQ(Length(Point3(-3, 0, -4)), 5.0f);
  EXPECT_EQ(Length(Point3(0, 0, 0)), 0.0f);

  ExpectNear(Normalize(Point3(3, 0, -4)), Point3(0.6f, 0, -0.8f), "normalized (3, 0, -4)",
             kTolerance);
  EXPECT_FLOAT_EQ(Length(Normalize(Point3(0.001f, 200, -3))), 1.0f);
  // A zero vector has no direction and comes back as it is, without NaNs.
  EXPECT_EQ(Normalize(Point3(0, 0, 0)), Point3(0, 0, 0));
}
