/* Test hook: the program's global operator new, which throws std::bad_alloc
 * at its nth call from now, as when a host's C++ heap runs out, and its
 * new (std::nothrow), which returns null at its nth call once asked to.
 * Only the programs that link FailingNew.cpp have it. */
#ifndef VEXO_TEST_FAILINGNEW_H
#define VEXO_TEST_FAILINGNEW_H

#include <cstdint>

namespace vexo_test {

/* 1 fails the next operator new (in any thread), 0 turns the hook off. */
void FailNewAt(uint64_t nth);

/* new (std::nothrow) fails only when asked here: 1 makes the next one (in
 * any thread) return null, 0 turns it off. */
void FailNothrowNewAt(uint64_t nth);

/* While alive, every operator new of the program throws. */
class NewFails {
public:
    NewFails();
    ~NewFails();
    NewFails(const NewFails&) = delete;
    NewFails& operator=(const NewFails&) = delete;
};

}  // namespace vexo_test

#endif
