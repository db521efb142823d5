/*
 * Lays out the splash window at a fixed size. The picture fills the top 420 by 240 pixels, the
 * bold white "Aguarde" label and the progress bar sit over the picture's lower part, and the
 * status line takes the 22-pixel strip beneath it. The destructor clears FSplash only when it
 * points at this window.
 */
#include "app/USplash.h"

#include "app/Pictures.h"
#include "framework/gui/StatusBar.h"
#include "framework/gui/StdControls.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

TFSplash* FSplash = nullptr;

namespace {

constexpr int PictureWidth = 420;
constexpr int PictureHeight = 240;
constexpr int StatusHeight = 22;

} // namespace

TFSplash::TFSplash(TComponent* AOwner) : TForm(AOwner) {
  SetName("FSplash");
  SetBorderStyle(bsNone);
  SetBorderIcons(0);
  SetPosition(poDesktopCenter);
  QWidget* window = Widget();
  // The window is 240 + 22 = 262 pixels high, so the status bar has its own row below the picture.
  window->setFixedSize(PictureWidth, PictureHeight + StatusHeight);
  QPalette white = window->palette();
  white.setColor(QPalette::Window, Qt::white);
  window->setPalette(white);
  window->setAutoFillBackground(true);

  Image1 = new TImage(window);
  Image1->setGeometry(0, 0, PictureWidth, PictureHeight);
  Image1->SetStretch(true);
  LoadEmbeddedPicture(Image1->Picture(), "splash.jpg");

  Label1 = new TLabel(window, "Aguarde");
  // The label's top, 240 - 62 = 178, puts it above the progress panel, whose top is 240 - 34 =
  // 206.
  Label1->setGeometry(16, PictureHeight - 62, 200, 24);
  QFont bold = Label1->font();
  bold.setBold(true);
  bold.setPointSize(12);
  Label1->setFont(bold);
  QPalette whiteText = Label1->palette();
  whiteText.setColor(QPalette::WindowText, Qt::white);
  Label1->setPalette(whiteText);

  Panel1 = new TPanel(window);
  // Sixteen pixels of margin on each side give 420 - 32 = 388. The bar inside keeps 2 pixels each
  // side: 388 - 4 = 384, written as 420 - 36.
  Panel1->setGeometry(16, PictureHeight - 34, PictureWidth - 32, 20);
  ProgressBar = new TProgressBar(Panel1);
  ProgressBar->setGeometry(2, 2, PictureWidth - 36, 16);

  StatusBar = new TStatusBar(window);
  StatusBar->setGeometry(0, PictureHeight, PictureWidth, StatusHeight);
  StatusBar->AddPanel(PictureWidth, "Estabelecendo Conexão com o Banco de Dados...");
}

TFSplash::~TFSplash() {
  if (FSplash == this) FSplash = nullptr;
}
