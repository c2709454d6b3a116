/* The module state and the setters of the background value and the
 * reference Group 4 size. */
#include "BPLog.h"
#include "BPState.h"
#include "Imva/ImvaBuffers.h"
#include "core/ImvaLifecycle.h"

namespace imva {
namespace {

constexpr const char* kSrc = "BPbgColor";

BPModuleState g_state;

}  // namespace

BPModuleState& BPState() { return g_state; }

void bpReset() {
    ImvaFreeMatrix8u(&g_state.colorRows);
    ImvaFreeMatrix8u(&g_state.grayRows);
}

void BackgroundColor(int value) {
    const uint64_t start = BPTick();
    BP_LOG(2, kBPIndent3, kSrc, __LINE__, "=>[%s:%d] %s in\n", "BackgroundColor");
    BP_LOG(5, kBPIndent3, kSrc, __LINE__, "[%s:%d] background_value=%d\n", value);
    g_state.backgroundValue = value;
    BP_LOG(2, kBPIndent3, kSrc, __LINE__, "<=[%s:%d] %s out\n", "BackgroundColor");
    BP_TIME(kBPIndent3, kSrc, __LINE__, start);
}

void DoG4Processing(int64_t size) {
    const uint64_t start = BPTick();
    BP_LOG(2, kBPIndent3, kSrc, __LINE__, "=>[%s:%d] %s in\n", "DoG4Processing");
    BP_LOG(5, kBPIndent3, kSrc, __LINE__, "[%s:%d] G4Size=%d\n", int(size));
    BP_LOG(2, kBPIndent3, kSrc, __LINE__, "<=[%s:%d] %s out\n", "DoG4Processing");
    BP_TIME(kBPIndent3, kSrc, __LINE__, start);
}

namespace {
/* The module reset frees the kept background rows. */
const LifecycleSteps kLifecycle{{LifecycleStep::BlankPage, &bpReset}};
}  // namespace

}  // namespace imva
