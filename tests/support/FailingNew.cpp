#include "FailingNew.h"

#include <dlfcn.h>

#include <atomic>
#include <new>

namespace {

std::atomic<uint64_t> gCountdown{0};
std::atomic<uint64_t> gNothrowCountdown{0};
std::atomic<bool> gAlways{false};

/* True when this call is the one a countdown fails. */
bool CountsDown(std::atomic<uint64_t>& countdown) {
    uint64_t n = countdown.load();
    while (n != 0 && !countdown.compare_exchange_weak(n, n - 1)) {
    }
    return n == 1;
}

bool Fails() { return gAlways.load() || CountsDown(gCountdown); }

/* The operator new the program would have used (the sanitizer's or the C++
 * library's): blocks come from it, so that its operator delete frees them. */
using NewFn = void* (*)(std::size_t);
NewFn Next(const char* name) { return reinterpret_cast<NewFn>(dlsym(RTLD_NEXT, name)); }
using NothrowNewFn = void* (*)(std::size_t, const std::nothrow_t&) noexcept;
NothrowNewFn NextNothrow(const char* name) { return reinterpret_cast<NothrowNewFn>(dlsym(RTLD_NEXT, name)); }

#if __SIZEOF_SIZE_T__ == 8
constexpr const char* kNew = "_Znwm";
constexpr const char* kNewArray = "_Znam";
constexpr const char* kNothrowNew = "_ZnwmRKSt9nothrow_t";
constexpr const char* kNothrowNewArray = "_ZnamRKSt9nothrow_t";
#else
constexpr const char* kNew = "_Znwj";
constexpr const char* kNewArray = "_Znaj";
constexpr const char* kNothrowNew = "_ZnwjRKSt9nothrow_t";
constexpr const char* kNothrowNewArray = "_ZnajRKSt9nothrow_t";
#endif

}  // namespace

namespace vexo_test {

void FailNewAt(uint64_t nth) { gCountdown.store(nth); }
void FailNothrowNewAt(uint64_t nth) { gNothrowCountdown.store(nth); }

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

/* The nothrow forms pass on to the ones the program would have used, so
 * that FailNewAt and NewFails reach them exactly as before. */
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
    if (CountsDown(gNothrowCountdown)) return nullptr;
    static const NothrowNewFn next = NextNothrow(kNothrowNew);
    return next(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    if (CountsDown(gNothrowCountdown)) return nullptr;
    static const NothrowNewFn next = NextNothrow(kNothrowNewArray);
    return next(size, tag);
}
