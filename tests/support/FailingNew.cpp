#include "FailingNew.h"

#include <atomic>
#include <cstdlib>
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

void* Allocate(std::size_t size) {
    if (Fails()) throw std::bad_alloc();
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace vexo_test {

void FailNewAt(uint64_t nth) { gCountdown.store(nth); }

NewFails::NewFails() { gAlways.store(true); }
NewFails::~NewFails() { gAlways.store(false); }

}  // namespace vexo_test

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
