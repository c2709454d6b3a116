/* Zeroed blocks of the decoder's steps and their failure lines. */
#include "WltStepSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace fqx::wlt {

void Report(const char* line) { std::printf("%s\r\n", line); }

void* Allocate(size_t count, size_t bytes, const char* line) {
    void* block = nullptr;
    if (count <= SIZE_MAX / bytes) block = ::operator new(std::max<size_t>(count * bytes, 1), std::nothrow);
    if (!block) {
        if (line) Report(line);
        return nullptr;
    }
    std::memset(block, 0, count * bytes);
    return block;
}

void Release(void* block) { ::operator delete(block); }

}  // namespace fqx::wlt
