#pragma once
// Values in the caller's buffers, which need not be aligned for their type:
// read and written with memcpy, never through a typed pointer.

#include <cstddef>
#include <cstring>
#include <type_traits>

template <class T> T ReadValue(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T> void WriteValue(void* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// Element `index` of an array in the caller's memory whose elements lie
// `skip` bytes apart (0: the plain array of T); nil for a nil array.
template <class T> T* ElementAt(T* base, unsigned index, unsigned skip) {
  if (base == nullptr) return nullptr;
  const std::size_t step = skip != 0 ? skip : sizeof(T);
  return reinterpret_cast<T*>(
      reinterpret_cast<std::conditional_t<std::is_const_v<T>, const char*, char*>>(base) + index * step);
}

// Stores value into element `index` of such an array; nothing for a nil array.
template <class T> void WriteElement(T* base, unsigned index, unsigned skip, T value) {
  if (T* at = ElementAt(base, index, skip)) WriteValue(at, value);
}
