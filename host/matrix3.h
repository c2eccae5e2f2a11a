// The host's affine transform: four rows of three floats in the row-vector convention. A point is
// transformed as point times matrix; A * B applies A first.
#pragma once

#include "host/host_api.h"
#include "host/point3.h"

class Matrix3 {
 public:
  // The identity.
  constexpr Matrix3() : rows{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}} {}
  constexpr Matrix3(const Point3& row0, const Point3& row1, const Point3& row2,
                    const Point3& translation)
      : rows{row0, row1, row2, translation} {}

  const Point3& GetRow(int i) const { return rows[i]; }
  void SetRow(int i, const Point3& row) { rows[i] = row; }
  const Point3& GetTrans() const { return rows[3]; }
  void SetTrans(const Point3& t) { rows[3] = t; }

  bool operator==(const Matrix3&) const = default;

 private:
  Point3 rows[4];
};

// v transformed by the linear part of m only: a direction, without translation.
inline Point3 VectorTransform(const Point3& v, const Matrix3& m) {
  const Point3& r0 = m.GetRow(0);
  const Point3& r1 = m.GetRow(1);
  const Point3& r2 = m.GetRow(2);
  return {v.x * r0.x + v.y * r1.x + v.z * r2.x, v.x * r0.y + v.y * r1.y + v.z * r2.y,
          v.x * r0.z + v.y * r1.z + v.z * r2.z};
}

// p transformed by m, translation included.
inline Point3 operator*(const Point3& p, const Matrix3& m) {
  return VectorTransform(p, m) + m.GetTrans();
}

// The transform that applies a, then b.
HOST_API Matrix3 operator*(const Matrix3& a, const Matrix3& b);

// The inverse of an affine transform. A singular matrix comes back as the identity.
HOST_API Matrix3 Inverse(const Matrix3& m);
