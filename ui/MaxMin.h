#pragma once
// Small integer and rectangle helpers of the UI library.

#include <QRect>

constexpr int Max(int A, int B) {
  return A > B ? A : B;
}
constexpr int Min(int A, int B) {
  return A < B ? A : B;
}

// QRect's right and bottom are its last pixels, so the size is what the
// platform's right − left and bottom − top give.
inline int WidthOf(const QRect& R) {
  return R.width();
}
inline int HeightOf(const QRect& R) {
  return R.height();
}
