#pragma once
// The screen's cursor, chosen by number as the platform's cursor list numbers
// its cursors. Code without a user interface (the data-access wait cursor) sets
// the number; the Qt layer installs a screen that also shows the cursor.
// Main thread only.

// Cursor numbers in use. Negative numbers are the platform's own cursors;
// crLongWait is the long-operation wait cursor of the data-access layer.
constexpr int crDefault = 0;
constexpr int crHourGlass = -11;
constexpr int crSQLWait = -17;
constexpr int crLongWait = -30;

class TScreen {
public:
  virtual ~TScreen() = default;

  int Cursor() const { return FCursor; }
  // Setting the number already shown does nothing.
  void SetCursor(int Value);

protected:
  // Called when the number changes; the base only keeps the number.
  virtual void ShowCursor(int Cursor) {}

private:
  int FCursor = crDefault;
};

// The installed screen; by default one that only records the number.
TScreen& Screen();
// Installs a screen (not owned; it must outlive its use) and returns the
// previous one; nullptr restores the default.
TScreen* SetScreen(TScreen* screen);
