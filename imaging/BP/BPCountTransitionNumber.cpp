/* The quadrant transition count of gray pages. */
#include "BPTransitionCount.h"

namespace imva {
namespace {

// The strings here are printf formats, so their conversions must match in order and type the
// arguments that the code using the style passes; each %39s takes an argument of its own too, the
// text it pads to 39 columns.
const TransitionStyle kGray = {
    "BPCountTransitionNumber",
    "GrayCountTransitionNumber",
    59,
    65,
    "[%s:%d] vec[128]=%d\n%39swidth=%ld\n%39shigh=%ld\n%35s    background=%d\n%39slimit_point=%d\n"
    "%39sgray_point=%d\n%39scordMode=%d\n%35s    user_define=%d\n%39sno_check1=%d\n%39sback=%d\n%39sline=%f\n"
    "%35s    h_ref=%ld\n%39sw_ref=%ld\n%39sarea=%ld\n%39sjump=%d\n%39sistr=%ld\n%35s    iend=%ld\n%39sjstr=%ld\n"
    "%39sjend=%ld\n%39sfree=%d\n",
    "<--[%s:%d] %s out(Not to do GrayCountTransitionNumber)\n",
    "<--[%s:%d] %s out(out of memory)\n",
    {"<--[%s:%d] %s out(Not blank page)\n", "<--[%s:%d] %s out(Not blank page)\n",
     "<--[%s:%d] %s out(Not blank page)\n", "<--[%s:%d] %s out(Not blank page)\n"},
    "<--[%s:%d] %s out(Blank page)\n",
    {{326, 330, 333}, {404, 408, 411}, {511, 515, 518}, {583, 587, 590}},
    {599, 606, 610},
};

}  // namespace

int GrayCountTransitionNumber(const QuadrantArgs& a) {
    // The rows come from the module state and not from the arguments, so grayRows must already
    // describe the page at this call.
    return TransitionCount<1>(a, kGray, BPState().grayRows).Run();
}

}  // namespace imva
