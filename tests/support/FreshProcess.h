/* For a case that needs what only a fresh process has, or that leaves
 * process-wide state nothing can reset (a switch that turns off for good, a
 * log's first message of the process). */
#ifndef VEXO_TEST_FRESHPROCESS_H
#define VEXO_TEST_FRESHPROCESS_H

namespace vexo_test {

/* False when the running case is the only one this process runs (as ctest
 * runs them): the case goes on here. Otherwise runs the case again alone, in
 * a new process of the same program with its output shown, fails the case
 * when that run fails, and returns true; the caller then returns at once:
 *
 *     if (vexo_test::RunInAFreshProcess()) return;
 */
bool RunInAFreshProcess();

}  // namespace vexo_test

#endif
