#include <QApplication>

#include <gtest/gtest.h>

// The clipboard and the icon reader need an application; the offscreen
// platform unless one is chosen, so that no display is needed.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
