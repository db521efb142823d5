#pragma once
// TIconList: an owned list of icons (an entry may be empty, a null pointer)
// with one change notification per batch of changes. Each held icon is the
// list's own copy, and a change to any of them is a change of the list.
//
// The "Icons" stream (little-endian): a 32-bit count, then per entry a 32-bit
// size and that many bytes of icon file; size 0 for an empty entry.

#include "framework/base/Component.h"
#include "framework/base/Streams.h"
#include "framework/gui/Icon.h"

#include <memory>
#include <string>
#include <vector>

class TIconList : public TPersistent {
public:
  TIconList() = default;
  ~TIconList() override;

  int UpdateCount() const { return FUpdateCount; }
  void BeginUpdate() { ++FUpdateCount; }
  // The call that closes the outermost batch notifies once.
  void EndUpdate();

  // Indexes are checked (EListError).
  TIcon* Get(int Index) const;
  int GetCount() const { return static_cast<int>(FList.size()); }
  // Index may be the count, which appends.
  void Put(int Index, const TIcon* Icon);
  // A copy of Icon (an empty icon for nullptr); its index.
  int Add(const TIcon* Icon);
  // An icon of our Qt resources, by its path (":/..."); EInvalidGraphic when
  // there is none.
  int AddResource(const std::string& Name);
  void Insert(int Index, const TIcon* Icon);
  void InsertResource(int Index, const std::string& Name);
  void Clear();
  void Delete(int Index);
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  int IndexOf(const TIcon* Icon) const;

  // A TIconList, a TIcon (the list of that one icon) or nullptr (empty).
  void Assign(const TPersistent* Source) override;

  // Every read is bounded by the bytes present: a cut stream raises
  // EReadError, and entries read before it stay.
  void ReadData(TStream& Stream);
  void WriteData(TStream& Stream) const;

  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  void CheckIndex(int Index) const;
  std::unique_ptr<TIcon> Attached(std::unique_ptr<TIcon> Icon);

  std::vector<std::unique_ptr<TIcon>> FList;
  int FUpdateCount = 0;
};

// A batch of changes to a list that ends however the work inside it ends.
class TIconListUpdate {
public:
  explicit TIconListUpdate(TIconList& List) : FList(List) { FList.BeginUpdate(); }
  ~TIconListUpdate() { FList.EndUpdate(); }
  TIconListUpdate(const TIconListUpdate&) = delete;
  TIconListUpdate& operator=(const TIconListUpdate&) = delete;

private:
  TIconList& FList;
};
