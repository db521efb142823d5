#pragma once
// The pictures of the program's windows: JPEG files of resources/ embedded in
// the program (the splash's, the about window's and the main window's
// background), and the small glyphs of menus and tool buttons.

#include <QIcon>

#include <string>

class QColor;
class TPicture;

// Name is the file's name in resources/ ("splash.jpg"). A picture missing
// from the program is a fault of the build and raises EInvalidGraphic.
void LoadEmbeddedPicture(TPicture& Picture, const std::string& Name);

// A 16 by 16 glyph: a letter in white on a rounded square of the colour.
QIcon LetterGlyph(const QColor& Color, const char* Letter);
