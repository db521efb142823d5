/*
 * Converts a TColor to a QColor. System colours map to a palette group and role, and plain RGB
 * values are unpacked from their red-low byte order. The markers clNone and clDefault give an
 * invalid QColor.
 */
#include "framework/gui/Colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <optional>

namespace {

struct TRole {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

std::optional<TRole> RoleOf(TColor Color) {
  switch (Color) {
  case clWindow:
    return TRole{QPalette::Active, QPalette::Base};
  case clWindowFrame:
  case clWindowText:
    return TRole{QPalette::Active, QPalette::WindowText};
  case clHighlight:
    return TRole{QPalette::Active, QPalette::Highlight};
  case clHighlightText:
    return TRole{QPalette::Active, QPalette::HighlightedText};
  case clBtnFace:
    return TRole{QPalette::Active, QPalette::Button};
  case clBtnShadow:
    return TRole{QPalette::Active, QPalette::Dark};
  case clGrayText:
    // Grey text is the palette's Text role in the Disabled group.
    return TRole{QPalette::Disabled, QPalette::Text};
  case clBtnText:
    return TRole{QPalette::Active, QPalette::ButtonText};
  case clBtnHighlight:
    return TRole{QPalette::Active, QPalette::Light};
  default:
    return std::nullopt;
  }
}

} // namespace

QColor ColorToRGB(TColor Color, const QPalette& Palette) {
  if (IsSystemColor(Color)) {
    const std::optional<TRole> role = RoleOf(Color);
    // A system colour with no entry in RoleOf paints black.
    return role ? Palette.color(role->Group, role->Role) : QColor(Qt::black);
  }
  const TColor high = Color >> 24;
  // Only high byte 0x00 or 0x02 holds a colour; clNone (0x1F) and clDefault (0x20) fall through to
  // an invalid QColor.
  if (high != 0x00 && high != 0x02) return QColor();
  // Red is the low byte, so 0x0000FF gives QColor(255, 0, 0).
  return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

QColor ColorToRGB(TColor Color) {
  return ColorToRGB(Color, QGuiApplication::palette());
}
