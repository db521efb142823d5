/*
 * Tests ColorToRGB, which turns a TColor into a QColor using a given palette. Plain values keep
 * red in the low byte, system colours take the palette's role for that colour, and the clNone and
 * clDefault markers give an invalid colour.
 */
#include "framework/gui/Colors.h"

#include <QPalette>

#include <gtest/gtest.h>

TEST(Colors, RgbValuesKeepRedInTheLowByte) {
  // A default palette is enough here, because plain RGB values must not depend on it.
  const QPalette palette;
  const struct {
    TColor Color;
    QColor Expected;
  } cases[] = {
      {0x0000FF, QColor(255, 0, 0)},
      {0x00FF00, QColor(0, 255, 0)},
      {0xFF0000, QColor(0, 0, 255)},
      {0x123456, QColor(0x56, 0x34, 0x12)},
      // Marked palette-relative: still the same colour.
      {0x02123456, QColor(0x56, 0x34, 0x12)},
  };
  // For example, 0x123456 gives red 0x56, green 0x34 and blue 0x12, with the bytes read from the
  // low end.
  for (const auto& c : cases)
    EXPECT_EQ(ColorToRGB(c.Color, palette), c.Expected) << std::hex << c.Color;
}

TEST(Colors, SystemColoursFollowThePalette) {
  QPalette palette;
  // Each role gets a distinct grey, so the expected colour shows which role a system colour reads.
  palette.setColor(QPalette::Button, QColor(1, 1, 1));
  palette.setColor(QPalette::Light, QColor(2, 2, 2));
  palette.setColor(QPalette::Dark, QColor(3, 3, 3));
  // Only the disabled group's Text is set, and clGrayText must read from that group.
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(4, 4, 4));
  // WindowText serves both clWindowText and clWindowFrame.
  palette.setColor(QPalette::WindowText, QColor(5, 5, 5));
  palette.setColor(QPalette::Base, QColor(6, 6, 6));
  const struct {
    TColor Color;
    QColor Expected;
  } cases[] = {
      {clBtnFace, QColor(1, 1, 1)},
      {clBtnHighlight, QColor(2, 2, 2)},
      {clBtnShadow, QColor(3, 3, 3)},
      {clGrayText, QColor(4, 4, 4)},
      {clWindowText, QColor(5, 5, 5)},
      {clWindowFrame, QColor(5, 5, 5)},
      {clWindow, QColor(6, 6, 6)},
      // A system colour without a role here.
      {0x80000001, QColor(Qt::black)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ColorToRGB(c.Color, palette), c.Expected) << std::hex << c.Color;
}

TEST(Colors, MarkersAreNoColour) {
  // An invalid QColor marks that there is no colour.
  EXPECT_FALSE(ColorToRGB(clNone, QPalette()).isValid());
  EXPECT_FALSE(ColorToRGB(clDefault, QPalette()).isValid());
}
