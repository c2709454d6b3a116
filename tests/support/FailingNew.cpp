#include "FailingNew.h"

#include <dlfcn.h>

#include <atomic>
#include <new>

namespace {

std::atomic<uint64_t> gCountdown{0};
std::atomic<bool> gAlways{false};

/* True when this call is the one to fail. */
bool Fails() {
    if (gAlways.load()) return true;
    uint64_t n = gCountdown.load();
    while (n != 0 && !gCountdown.compare_exchange_weak(n, n - 1)) {
    }
    return n == 1;
}

/* The operator new the program would have used (the sanitizer's or the C++
 * library's): blocks come from it, so that its operator delete frees them. */
using NewFn = void* (*)(std::size_t);
NewFn Next(const char* name) { return reinterpret_cast<NewFn>(dlsym(RTLD_NEXT, name)); }

#if __SIZEOF_SIZE_T__ == 8
constexpr const char* kNew = "_Znwm";
constexpr const char* kNewArray = "_Znam";
#else
constexpr const char* kNew = "_Znwj";
constexpr const char* kNewArray = "_Znaj";
#endif

}  // namespace

namespace vexo_test {

void FailNewAt(uint64_t nth) { gCountdown.store(nth); }

NewFails::NewFails() { gAlways.store(true); }
NewFails::~NewFails() { gAlways.store(false); }

}  // namespace vexo_test

void* operator new(std::size_t size) {
    if (Fails()) throw std::bad_alloc();
    static const NewFn next = Next(kNew);
    return next(size);
}

void* operator new[](std::size_t size) {
    if (Fails()) throw std::bad_alloc();
    static const NewFn next = Next(kNewArray);
    return next(size);
}
