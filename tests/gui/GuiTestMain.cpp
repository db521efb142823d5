#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

// Widgets need a QApplication; the offscreen platform unless one is chosen, so
// that the tests run without a display (test discovery included).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Pictures of windows come out the same on every machine.
  QApplication::setStyle("Fusion");
  QApplication::setFont(QFont("DejaVu Sans", 9));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
