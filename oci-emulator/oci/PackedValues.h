#pragma once
// Values in the caller's buffers, which need not be aligned for their type:
// read and written with memcpy, never through a typed pointer.

#include <cstring>

template <class T> T ReadValue(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T> void WriteValue(void* at, T value) {
  std::memcpy(at, &value, sizeof value);
}
