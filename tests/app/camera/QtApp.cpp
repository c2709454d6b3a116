#include "QtApp.h"

#include <QApplication>
#include <cstdlib>

/* The font library keeps a few blocks for the whole process. */
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace vexo_test {

void EnsureQtApp() {
    static int argc = 1;
    static char name[] = "camera-test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
}

}  // namespace vexo_test
