/* The setter of the base of the first-generation content ratios. */
#include "BPLog.h"
#include "BPState.h"

namespace imva {

void ChangeThreshold(double value) {
    constexpr const char* kSrc = "BPChangeThreshold";
    const uint64_t start = BPTick();
    BP_LOG(2, kBPIndent3, kSrc, __LINE__, "=>[%s:%d] %s in\n", "ChangeThreshold");
    BP_LOG(2, kBPIndent3, kSrc, __LINE__, "[%s:%d] value=%f\n", value);
    BPState().defThreshold = value;
    BP_LOG(2, kBPIndent3, kSrc, __LINE__, "<=[%s:%d] %s out(DefThreshold=%f)\n", "ChangeThreshold", value);
    BP_TIME(kBPIndent3, kSrc, __LINE__, start);
}

}  // namespace imva
