#include "ImvaLifecycle.h"

namespace imva {
namespace {

constexpr int kStepCount = static_cast<int>(LifecycleStep::Count);

/* Zero-initialised before any file's installer runs. */
LifecycleHook g_steps[kStepCount];

bool Valid(LifecycleStep step) { return static_cast<int>(step) >= 0 && static_cast<int>(step) < kStepCount; }

}  // namespace

LifecycleHook InstallLifecycleStep(LifecycleStep step, LifecycleHook hook) {
    if (!Valid(step)) return nullptr;
    const LifecycleHook before = g_steps[static_cast<int>(step)];
    g_steps[static_cast<int>(step)] = hook;
    return before;
}

LifecycleHook LifecycleStepHook(LifecycleStep step) { return Valid(step) ? g_steps[static_cast<int>(step)] : nullptr; }

void RunLifecycleStep(LifecycleStep step) {
    if (const LifecycleHook hook = LifecycleStepHook(step)) hook();
}

void RunModuleReset() {
    for (int i = static_cast<int>(kFirstResetStep); i <= static_cast<int>(kLastResetStep); ++i)
        RunLifecycleStep(static_cast<LifecycleStep>(i));
}

LifecycleSteps::LifecycleSteps(std::initializer_list<LifecycleEntry> entries) {
    for (const LifecycleEntry& e : entries) InstallLifecycleStep(e.step, e.hook);
}

}  // namespace imva
