/* Support of the application's tests that need no display: one
 * QCoreApplication for the process (queued signals, image plugins), and the
 * leak reports of Debian's SANE test backend left out (its reader threads end
 * without freeing their buffers). */
#include <QCoreApplication>
#include <gtest/gtest.h>

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libsane-test.so\n";
}

namespace {

int g_argc = 1;
char g_name[] = "vexo_app_core_test";
char* g_argv[] = {g_name, nullptr};

class CoreAppEnvironment : public testing::Environment {
public:
    // Kept until the process ends, as the application object is.
    void SetUp() override { app = new QCoreApplication(g_argc, g_argv); }
    QCoreApplication* app = nullptr;
};

testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

}  // namespace
