#include "host/matrix3.h"

Matrix3 operator*(const Matrix3& a, const Matrix3& b) {
  return Matrix3(VectorTransform(a.GetRow(0), b), VectorTransform(a.GetRow(1), b),
                 VectorTransform(a.GetRow(2), b), a.GetTrans() * b);
}

Matrix3 Inverse(const Matrix3& m) {
  const Point3& a = m.GetRow(0);
  const Point3& b = m.GetRow(1);
  const Point3& c = m.GetRow(2);
  // Rows of the adjugate, by cofactors of the 3x3 part.
  const Point3 bc(b.y * c.z - b.z * c.y, b.z * c.x - b.x * c.z, b.x * c.y - b.y * c.x);
  const Point3 ca(c.y * a.z - c.z * a.y, c.z * a.x - c.x * a.z, c.x * a.y - c.y * a.x);
  const Point3 ab(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  const float det = a.x * bc.x + a.y * bc.y + a.z * bc.z;
  if (det == 0.0f) return Matrix3();
  const float inv = 1.0f / det;
  const Matrix3 linear(Point3(bc.x * inv, ca.x * inv, ab.x * inv),
                       Point3(bc.y * inv, ca.y * inv, ab.y * inv),
                       Point3(bc.z * inv, ca.z * inv, ab.z * inv), Point3(0, 0, 0));
  Matrix3 result = linear;
  result.SetTrans(-VectorTransform(m.GetTrans(), linear));
  return result;
}
