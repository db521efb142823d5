#pragma once
// Icons on the clipboard: TIcon is registered with TPicture under our private
// clipboard format when the program starts.

#include <QString>

const QString& IconClipboardFormat();
