#pragma once
// A palette of button colours that no two roles share, so that a pixel tells
// which colour painted it, and a font drawn without smoothing, for the button
// tests.

#include <QColor>
#include <QFont>
#include <QPalette>

inline const QRgb Face = qRgb(200, 200, 200);  // clBtnFace
inline const QRgb Light = qRgb(250, 250, 250); // clBtnHighlight
inline const QRgb Dark = qRgb(100, 100, 100);  // clBtnShadow
inline const QRgb Frame = qRgb(0, 0, 0);       // clWindowFrame, and the caption
inline const QRgb Fuchsia = qRgb(255, 0, 255); // the glyphs' see-through colour

inline QPalette ButtonPalette() {
  QPalette palette;
  palette.setColor(QPalette::Button, QColor(Face));
  palette.setColor(QPalette::Light, QColor(Light));
  palette.setColor(QPalette::Dark, QColor(Dark));
  palette.setColor(QPalette::WindowText, QColor(Frame));
  palette.setColor(QPalette::ButtonText, QColor(Frame));
  return palette;
}

inline QFont ButtonFont() {
  QFont font("DejaVu Sans", 9);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}
