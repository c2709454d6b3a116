/* The replacement operator new and delete behind FailAllocations, on malloc
 * and free. */
#include "FailingAllocations.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so arming one thread leaves the others alone. The constant initial values let
// operator new read these without running any initialisation of its own.
thread_local bool failing = false;
thread_local long allowance = 0;
thread_local long refused = 0;

// Decides the fate of one allocation. With an allowance of 2, the first two calls pass and use it
// up, and the third and later ones are refused and counted.
bool Refuse() {
    if (!failing) return false;
    if (allowance > 0) {
        --allowance;
        return false;
    }
    ++refused;
    return true;
}

void* Allocate(std::size_t size) {
    if (Refuse()) return nullptr;
    // malloc(0) may return null, which the callers would take for a failure, so an empty request
    // asks for one byte.
    return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
    void* p = Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    if (Refuse()) return nullptr;
    void* p = nullptr;
    // posix_memalign accepts no alignment below the size of a pointer, so smaller ones are raised
    // to it.
    const std::size_t a = static_cast<std::size_t>(alignment) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(alignment);
    return posix_memalign(&p, a, size ? size : 1) == 0 ? p : nullptr;
}

}  // namespace

namespace vexo_test {

// The state is a single flag and not a stack, so the end of an inner object would also end the
// failures of an outer one on that thread.
FailAllocations::FailAllocations(long allowed) {
    failing = true;
    allowance = allowed;
}
FailAllocations::~FailAllocations() { failing = false; }
// The count is never reset, so a test that wants its own refusals compares the values before and
// after.
long FailAllocations::Refused() { return refused; }

}  // namespace vexo_test

/* Default visibility: the sized forms are not declared in <new> here, and
 * the program's own definitions must replace the libraries' everywhere. */
#define REPLACES __attribute__((visibility("default")))

REPLACES void* operator new(std::size_t size) { return AllocateOrThrow(size); }
REPLACES void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
// The nothrow forms must not throw, so they hand on the null.
REPLACES void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
REPLACES void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
REPLACES void* operator new(std::size_t size, std::align_val_t a) {
    void* p = AllocateAligned(size, a);
    if (!p) throw std::bad_alloc();
    return p;
}
// Forwards to the single-object form, so the request is counted once.
REPLACES void* operator new[](std::size_t size, std::align_val_t a) { return operator new(size, a); }
// Blocks from malloc and from posix_memalign are both released by free, so all forms of delete can
// share it and ignore size and alignment.
REPLACES void operator delete(void* p) noexcept { std::free(p); }
REPLACES void operator delete[](void* p) noexcept { std::free(p); }
REPLACES void operator delete(void* p, std::size_t) noexcept { std::free(p); }
REPLACES void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
REPLACES void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
REPLACES void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
REPLACES void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
REPLACES void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
