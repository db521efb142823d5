#pragma once
// Lists of text lines: TStrings is the abstract list (SQL texts, memo lines,
// combo items), TStringList the one that keeps its lines in memory and reports
// changes.
//
// Text is the lines each ended by "\n", so an empty list gives "" and setting a
// list's own Text gives back the same lines (also a last empty line). Setting
// Text splits at "\r\n", "\n" and "\r"; a break at the very end adds no empty line.

#include "framework/base/Component.h"

#include <string>
#include <string_view>
#include <vector>

class TStrings : public TPersistent {
public:
  virtual int Count() const = 0;
  virtual std::string Strings(int index) const = 0;
  virtual void SetStrings(int index, const std::string& s) = 0;
  // `index` may equal Count(), which appends.
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  // Appends and returns the new line's index.
  int Add(const std::string& s);
  void AddStrings(const TStrings& strings);
  // The first line equal to `s` without regard to case (Latin-1 letters included); -1 when none.
  int IndexOf(std::string_view s) const;

  std::string Text() const;
  void SetText(std::string_view text);

  // Updates nest; a list reports the changes made inside an update when the
  // outermost one ends.
  void BeginUpdate();
  void EndUpdate();

  // Copies the lines of another TStrings.
  void Assign(const TPersistent* Source) override;

protected:
  int UpdateCount() const { return FUpdateCount; }
  // Called when the outermost update begins (true) and ends (false).
  virtual void SetUpdateState(bool Updating) {}

private:
  int FUpdateCount = 0;
};

class TStringList : public TStrings {
public:
  int Count() const override { return static_cast<int>(FStrings.size()); }
  std::string Strings(int index) const override;
  void SetStrings(int index, const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;

  // Before and after a change. Inside an update each fires once for the whole
  // update: OnChanging before its first change, OnChange when it ends, and
  // neither when nothing changed.
  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

protected:
  void SetUpdateState(bool Updating) override;

private:
  void Changing();
  void Changed();
  std::size_t Checked(int index) const;

  std::vector<std::string> FStrings;
  bool FChangedInUpdate = false;
};
