/*
 * Implements the shared TStrings operations on top of the abstract Count, Strings, Insert and
 * Clear, so Add, AddStrings, IndexOf, Text, SetText and Assign work for any list. TStringList
 * stores its lines in a vector. Bulk operations are wrapped in InUpdate. TStringList's Changing
 * and Changed track whether anything changed inside an update, so OnChanging fires before the
 * first change and OnChange fires once when the outermost update ends.
 */
#include "framework/base/StringList.h"

#include "framework/base/InUpdate.h"
#include "framework/base/Lists.h"
#include "framework/base/SysUtils.h"

int TStrings::Add(const std::string& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

void TStrings::AddStrings(const TStrings& strings) {
  InUpdate(*this, [&] {
    for (int i = 0; i < strings.Count(); ++i)
      Add(strings.Strings(i));
  });
}

int TStrings::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Strings(i), s)) return i;
  return -1;
}

std::string TStrings::Text() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    text += Strings(i);
    text += '\n';
  }
  return text;
}

void TStrings::SetText(std::string_view text) {
  InUpdate(*this, [&] {
    Clear();
    std::size_t start = 0;
    // The loop stops once start reaches the end, so a trailing break adds no empty line: "a\n"
    // gives just "a", while "a\n\n" gives "a" and "".
    while (start < text.size()) {
      std::size_t stop = text.find_first_of("\r\n", start);
      if (stop == std::string_view::npos) {
        Add(std::string(text.substr(start)));
        break;
      }
      Add(std::string(text.substr(start, stop - start)));
      // A "\r\n" pair counts as one break, so "a\r\nb" gives two lines, not three. A lone "\r" or
      // "\n" advances by one.
      start = stop + (text.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    }
  });
}

void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored rather than driving the count negative.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Assign(const TPersistent* Source) {
  auto* source = dynamic_cast<const TStrings*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // Assigning a list to itself would clear it before copying, so it returns early.
  if (source == this) return;
  InUpdate(*this, [&] {
    Clear();
    AddStrings(*source);
  });
}

std::string TStringList::Strings(int index) const {
  return FStrings[Checked(index)];
}

void TStringList::SetStrings(int index, const std::string& s) {
  std::size_t i = Checked(index);
  Changing();
  FStrings[i] = s;
  Changed();
}

void TStringList::Insert(int index, const std::string& s) {
  if (index < 0 || index > Count()) ListIndexError(index);
  Changing();
  FStrings.insert(FStrings.begin() + index, s);
  Changed();
}

void TStringList::Delete(int index) {
  std::size_t i = Checked(index);
  Changing();
  FStrings.erase(FStrings.begin() + static_cast<std::ptrdiff_t>(i));
  Changed();
}

void TStringList::Clear() {
  if (FStrings.empty()) return;
  Changing();
  FStrings.clear();
  Changed();
}

void TStringList::SetUpdateState(bool Updating) {
  // Only the end of the outermost update acts, and only when some change happened inside it; the
  // flag is reset before OnChange runs.
  if (Updating || !FChangedInUpdate) return;
  FChangedInUpdate = false;
  if (OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() > 0) {
    // Inside an update only the first change fires OnChanging. Changed stays silent until
    // SetUpdateState(false) reports the whole update.
    if (FChangedInUpdate) return;
    FChangedInUpdate = true;
  }
  if (OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

std::size_t TStringList::Checked(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return static_cast<std::size_t>(index);
}
