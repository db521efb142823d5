/*
 * Builds the about window around its embedded picture and sizes the window to it. Enter or Esc
 * closes it and closing frees it; the destructor clears FSobre only when it points at this window.
 */
#include "app/USobre.h"

#include "app/Pictures.h"
#include "framework/gui/StdControls.h"

#include <QWidget>

TFSobre* FSobre = nullptr;

TFSobre::TFSobre(TComponent* AOwner) : TForm(AOwner) {
  SetName("FSobre");
  SetCaption("Escola Talmora");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poDesktopCenter);
  SetKeyPreview(true);
  Image1 = new TImage(Widget());
  Image1->SetStretch(true);
  LoadEmbeddedPicture(Image1->Picture(), "sobre.jpg");
  // The image takes the picture's own size, so stretching leaves it unscaled.
  Image1->setGeometry(0, 0, Image1->Picture().Width(), Image1->Picture().Height());
  Widget()->resize(Image1->size());
  OnKeyDown = [this](TPersistent*, int& Key, TShiftState) { FormKeyDown(Key); };
  OnClose = [](TPersistent*, TCloseAction& Action) { Action = caFree; };
}

TFSobre::~TFSobre() {
  if (FSobre == this) FSobre = nullptr;
}

void TFSobre::FormKeyDown(int& Key) {
  if (Key != VK_RETURN && Key != VK_ESCAPE) return;
  // Zeroing the key consumes it, so nothing else acts on that Enter or Esc.
  Key = 0;
  Close();
}
