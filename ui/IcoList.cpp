/*
 * Keeps a vector of owned icons. Each copied or loaded icon is attached, so its own changes reach
 * the list's Changed, and it is detached again when deleted. Changed calls OnChange only when no
 * batch is open, and each multi-step operation runs inside a TIconListUpdate so its listener hears
 * once, at the end. ReadData and WriteData are inverses except that an empty icon is written as
 * size 0 and comes back as a null entry.
 */
#include "ui/IcoList.h"

#include "framework/base/Lists.h"

#include <algorithm>

namespace {

std::unique_ptr<TIcon> CopyOf(const TIcon* Icon) {
  auto copy = std::make_unique<TIcon>();
  if (Icon) copy->Assign(Icon);
  return copy;
}

} // namespace

TIconList::~TIconList() {
  // Cleared before Clear, so tearing the list down never calls a listener.
  OnChange = nullptr;
  Clear();
}

void TIconList::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TIconList::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored rather than taking the count below
  // zero; closing the outermost batch notifies even if nothing changed inside it.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TIconList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
}

std::unique_ptr<TIcon> TIconList::Attached(std::unique_ptr<TIcon> Icon) {
  // The callback holds this; Delete removes it before the icon is destroyed, and Exchange and Move
  // keep icons inside the same list, so the pointer stays valid.
  if (Icon) Icon->OnChange = [this](TPersistent*) { Changed(); };
  return Icon;
}

TIcon* TIconList::Get(int Index) const {
  CheckIndex(Index);
  return FList[Index].get();
}

void TIconList::Put(int Index, const TIcon* Icon) {
  TIconListUpdate batch(*this);
  // Appending goes through Add(nullptr) inside the batch, so Put at the count gives one
  // notification, not two.
  if (Index == GetCount()) Add(nullptr);
  CheckIndex(Index);
  // A null entry, as ReadData leaves for size 0, gets a fresh icon to assign into.
  if (!FList[Index]) FList[Index] = std::make_unique<TIcon>();
  FList[Index] = Attached(std::move(FList[Index]));
  FList[Index]->Assign(Icon);
}

int TIconList::Add(const TIcon* Icon) {
  Insert(GetCount(), Icon);
  return GetCount() - 1;
}

int TIconList::AddResource(const std::string& Name) {
  InsertResource(GetCount(), Name);
  return GetCount() - 1;
}

void TIconList::Insert(int Index, const TIcon* Icon) {
  if (Index < 0 || Index > GetCount()) ListIndexError(Index);
  FList.insert(FList.begin() + Index, Attached(CopyOf(Icon)));
  Changed();
}

void TIconList::InsertResource(int Index, const std::string& Name) {
  if (Index < 0 || Index > GetCount()) ListIndexError(Index);
  auto icon = std::make_unique<TIcon>();
  // Loaded before insertion, so a failed load leaves the list and its notifications untouched.
  icon->LoadFromResource(Name);
  FList.insert(FList.begin() + Index, Attached(std::move(icon)));
  Changed();
}

void TIconList::Delete(int Index) {
  CheckIndex(Index);
  if (FList[Index]) FList[Index]->OnChange = nullptr;
  FList.erase(FList.begin() + Index);
  Changed();
}

void TIconList::Clear() {
  TIconListUpdate batch(*this);
  for (int i = GetCount() - 1; i >= 0; --i)
    Delete(i);
}

void TIconList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[Index1], FList[Index2]);
  Changed();
}

void TIconList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  // NewIndex counts in the list after removal: moving 0 to 2 in [a, b, c] gives [b, c, a].
  std::unique_ptr<TIcon> icon = std::move(FList[CurIndex]);
  FList.erase(FList.begin() + CurIndex);
  FList.insert(FList.begin() + NewIndex, std::move(icon));
  Changed();
}

int TIconList::IndexOf(const TIcon* Icon) const {
  // Compares pointers, not pictures; IndexOf(nullptr) finds the first null entry.
  for (int i = 0; i < GetCount(); ++i)
    if (FList[i].get() == Icon) return i;
  return -1;
}

void TIconList::Assign(const TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (const auto* list = dynamic_cast<const TIconList*>(Source)) {
    // Self-assignment returns at once, since Clear would destroy the icons being copied.
    if (list == this) return;
    TIconListUpdate batch(*this);
    Clear();
    // Add copies through CopyOf, so a null entry of the source becomes an empty icon here.
    for (const auto& icon : list->FList)
      Add(icon.get());
    return;
  }
  if (const auto* icon = dynamic_cast<const TIcon*>(Source)) {
    TIconListUpdate batch(*this);
    Clear();
    Add(icon);
    return;
  }
  TPersistent::Assign(Source);
}

void TIconList::ReadData(TStream& Stream) {
  TIconListUpdate batch(*this);
  Clear();
  std::uint32_t count = 0;
  Stream.ReadBuffer(&count, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t size = 0;
    Stream.ReadBuffer(&size, 4);
    // Size 0 or negative gives a null entry that is not attached.
    if (size < 1) {
      FList.push_back(nullptr);
      Changed();
      continue;
    }
    // Checked before allocating, so a corrupt size cannot demand more memory than the stream
    // holds.
    if (size > Stream.Size() - Stream.Position()) throw EReadError();
    TMemoryStream data;
    data.SetSize(size);
    Stream.ReadBuffer(data.Memory(), size);
    auto icon = std::make_unique<TIcon>();
    icon->LoadFromStream(data);
    FList.push_back(Attached(std::move(icon)));
    Changed();
  }
}

void TIconList::WriteData(TStream& Stream) const {
  const auto count = static_cast<std::uint32_t>(GetCount());
  Stream.WriteBuffer(&count, 4);
  for (const auto& icon : FList) {
    TMemoryStream scratch;
    // A null or empty icon leaves scratch empty, so its size is written as 0.
    if (icon && !icon->Empty()) icon->SaveToStream(scratch);
    const auto size = static_cast<std::int32_t>(scratch.Size());
    Stream.WriteBuffer(&size, 4);
    if (size > 0) Stream.WriteBuffer(scratch.Memory(), size);
  }
}
