#pragma once
// The pictures of the program's windows, JPEG files of resources/ embedded in
// the program: the splash's, the about window's and the main window's
// background.

#include <string>

class TPicture;

// Name is the file's name in resources/ ("splash.jpg"). A picture missing
// from the program is a fault of the build and raises EInvalidGraphic.
void LoadEmbeddedPicture(TPicture& Picture, const std::string& Name);
