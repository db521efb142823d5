#pragma once
// TList: the ordered list the libraries keep their non-owning references in
// (clients of a connection, connections of a dialog, parameter descriptions).
// A thin layer over std::vector whose indexed operations are checked and raise
// EListError instead of running off the end.

#include "framework/base/Exceptions.h"

#include <algorithm>
#include <utility>
#include <vector>

class EListError : public Exception {
public:
  using Exception::Exception;
};

// Raises EListError "List index out of bounds (<index>)".
[[noreturn]] void ListIndexError(int index);

template <class T> class TList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }

  const T& Items(int index) const { return FItems[Checked(index)]; }
  void SetItems(int index, T item) { FItems[Checked(index)] = std::move(item); }
  T& operator[](int index) { return FItems[Checked(index)]; }
  const T& operator[](int index) const { return FItems[Checked(index)]; }

  const T& First() const { return Items(0); }
  const T& Last() const { return Items(Count() - 1); }

  // Appends and returns the new item's index.
  int Add(T item) {
    FItems.push_back(std::move(item));
    return Count() - 1;
  }

  // `index` may equal Count(), which appends.
  void Insert(int index, T item) {
    if (index < 0 || index > Count()) ListIndexError(index);
    FItems.insert(FItems.begin() + index, std::move(item));
  }

  void Delete(int index) { FItems.erase(FItems.begin() + Checked(index)); }

  // Removes the first occurrence; returns the index it had, -1 when absent.
  int Remove(const T& item) {
    int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }

  int IndexOf(const T& item) const {
    auto found = std::find(FItems.begin(), FItems.end(), item);
    return found == FItems.end() ? -1 : static_cast<int>(found - FItems.begin());
  }

  void Clear() { FItems.clear(); }

  void Exchange(int index1, int index2) { std::swap(FItems[Checked(index1)], FItems[Checked(index2)]); }

  // Takes the item out at `currentIndex` and puts it back so that it ends up at `newIndex`.
  void Move(int currentIndex, int newIndex) {
    Checked(newIndex);
    T item = std::move(FItems[Checked(currentIndex)]);
    FItems.erase(FItems.begin() + currentIndex);
    FItems.insert(FItems.begin() + newIndex, std::move(item));
  }

  typename std::vector<T>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<T>::const_iterator end() const { return FItems.end(); }

private:
  std::size_t Checked(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return static_cast<std::size_t>(index);
  }

  std::vector<T> FItems;
};
