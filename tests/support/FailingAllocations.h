/* Allocation failure on demand: while a FailAllocations object lives, every
 * operator new that its thread calls, in the test and in the libraries it
 * has loaded, throws std::bad_alloc (the nothrow forms return null), after
 * the first `allowed` ones. Other threads (an emulator serving the test)
 * allocate as usual. The program that links this replaces the global
 * operator new and delete. */
#ifndef VEXO_TEST_FAILINGALLOCATIONS_H
#define VEXO_TEST_FAILINGALLOCATIONS_H

namespace vexo_test {

class FailAllocations {
public:
    explicit FailAllocations(long allowed = 0);
    ~FailAllocations();
    FailAllocations(const FailAllocations&) = delete;
    FailAllocations& operator=(const FailAllocations&) = delete;
    /* The allocations refused so far on this thread. */
    static long Refused();
};

}  // namespace vexo_test

#endif
