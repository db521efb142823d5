#pragma once
// The about window: a picture and nothing else. Enter or Esc pressed anywhere
// in it closes it; closing frees it.

#include "framework/gui/Forms.h"

class TImage;

class TFSobre : public TForm {
public:
  explicit TFSobre(TComponent* AOwner);
  ~TFSobre() override;

  void FormKeyDown(int& Key);

  TImage* Image1;
};

extern TFSobre* FSobre;
