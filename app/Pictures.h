#pragma once
// The pictures of the program's windows: files of resources/ embedded in the
// program (the splash's and the about window's JPEG pictures, the main
// window's GIF background), and the small glyphs of menus and tool buttons.

#include <QIcon>

#include <memory>
#include <string>

class QColor;
class TBitmap;
class TGraphic;
class TPicture;

// Name is the file's name in resources/ ("splash.jpg"), read into Graphic,
// which then becomes the picture's. A picture missing from the program is a
// fault of the build and raises EInvalidGraphic.
void LoadEmbeddedPicture(TPicture& Picture, const std::string& Name, std::unique_ptr<TGraphic> Graphic);
// A JPEG picture.
void LoadEmbeddedPicture(TPicture& Picture, const std::string& Name);

// A 16 by 16 glyph: a letter in white on a rounded square of the colour.
QIcon LetterGlyph(const QColor& Color, const char* Letter);
// The same glyph as a bitmap for a speed button: its corners are fuchsia, the
// bitmap's see-through colour.
std::unique_ptr<TBitmap> LetterBitmap(const QColor& Color, const char* Letter);
