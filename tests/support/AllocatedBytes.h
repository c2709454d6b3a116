/* The bytes the process holds allocated from the heap right now, from the
 * sanitizer's allocator when one runs, from glibc's arenas otherwise. */
#ifndef VEXO_TEST_ALLOCATED_BYTES_H
#define VEXO_TEST_ALLOCATED_BYTES_H

#include <malloc.h>

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEXO_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEXO_SANITIZER_ALLOCATOR 1
#endif

#ifdef VEXO_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

namespace test_support {

/* What the count may show beyond the blocks still held: a little under a
 * sanitizer; with glibc, the freed small blocks its per-thread cache keeps
 * for reuse (up to seven of each size up to 1,032 bytes), which it still
 * counts as in use. */
#ifdef VEXO_SANITIZER_ALLOCATOR
constexpr size_t kCountSlack = 1024;
#else
constexpr size_t kCountSlack = 64 * 1024;
#endif

inline size_t AllocatedBytes() {
#ifdef VEXO_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace test_support

#endif
