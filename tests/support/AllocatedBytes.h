#pragma once
// The bytes the program's allocator holds at this moment, by the allocator's
// own count: AddressSanitizer's when the tests are built with it, glibc's
// otherwise (the main arena, where this thread allocates, and the blocks it
// maps on its own). The difference across some work is what that work kept.

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define ALLOCATED_BYTES_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOCATED_BYTES_FROM_ASAN 1
#endif
#endif

#ifdef ALLOCATED_BYTES_FROM_ASAN
#include <cstddef>
// The sanitizer runtime's own interface (sanitizer/allocator_interface.h,
// which not every compiler ships).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

inline std::int64_t AllocatedBytes() {
#ifdef ALLOCATED_BYTES_FROM_ASAN
  return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}
