#include <QApplication>

#include <gtest/gtest.h>

// Widgets need a QApplication; the offscreen platform unless one is chosen, so
// that the tests run without a display (test discovery included).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
