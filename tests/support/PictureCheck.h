#pragma once
// The check of a window's or a control's picture: grabbed with
// QWidget::grab(), it must have the expected size and show something (more
// than one colour). When QUADRIVIO_SCREENSHOTS names a folder, the picture is
// also written there as <Name>.png, for a person to look at.
//
// Pictures are comparable from run to run when the tests use the Fusion style
// and the DejaVu font (the GUI test main sets both).

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

inline ::testing::AssertionResult PictureCheck(QWidget& Widget, const QSize& Expected, const std::string& Name) {
  const QImage picture = Widget.grab().toImage();
  const QString folder = qEnvironmentVariable("QUADRIVIO_SCREENSHOTS");
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(QString::fromStdString(Name) + ".png"), "PNG");
  }
  if (picture.size() != Expected)
    return ::testing::AssertionFailure() << Name << " is " << picture.width() << "x" << picture.height()
                                         << ", not " << Expected.width() << "x" << Expected.height();
  const QRgb first = picture.pixel(0, 0);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != first) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Name << " is blank: one colour only";
}
