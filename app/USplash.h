#pragma once
// The window shown while the program connects to its database and builds its
// main window: a picture, "Aguarde", a progress bar and a status line.

#include "framework/gui/Forms.h"

class TImage;
class TLabel;
class TPanel;
class TProgressBar;
class TStatusBar;

class TFSplash : public TForm {
public:
  explicit TFSplash(TComponent* AOwner);
  ~TFSplash() override;

  TImage* Image1;
  TLabel* Label1;
  TPanel* Panel1;
  TProgressBar* ProgressBar; // 0 to 100
  TStatusBar* StatusBar;
};

extern TFSplash* FSplash;
