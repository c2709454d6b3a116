/* One toolkit application object per test process, on the off-screen
 * platform. */
#ifndef VEXO_TEST_QTAPP_H
#define VEXO_TEST_QTAPP_H

namespace vexo_test {

void EnsureQtApp();

}  // namespace vexo_test

#endif
