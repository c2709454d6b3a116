/* The quadrant transition count of colour pages. */
#include "BPTransitionCount.h"

namespace imva {
namespace {

// Message texts and log numbers for colour pages. In the long format each %44s or %40s takes a
// string argument of its own before the value that follows, so the text and its argument list must
// change together.
const TransitionStyle kColor = {
    "BPColorCountTransitionNumber",
    "ColorCountTransitionNumber",
    58,
    64,
    "[%s:%d] vec[128]=%d\n%44swidth=%ld\n%44shigh=%ld\n%40s    background=%d\n%44slimit_point=%d\n"
    "%44scolor_point=%d\n%44scordMode=%d\n%40s    user_define=%d\n%44sno_check1=%d\n%44sback=%d\n%44sline=%f\n"
    "%40s    h_ref=%ld\n%44sw_ref=%ld\n%44sarea=%ld\n%44sjump=%d\n%44sistr=%ld\n%40s    iend=%ld\n%44sjstr=%ld\n"
    "%44sjend=%ld\n%44sfree=%d\n",
    "<--[%s:%d] %s out\n",
    "<--[%s:%d] %s out(OutofMemory)\n",
    {"<--[%s:%d] %s out(false)\n", "<--[%s:%d] %s out(false)\n", "[%s:%d] %s out(false)\n",
     "<--[%s:%d] %s out(false)\n"},
    "<--[%s:%d] %s out\n",
    {{345, 349, 352}, {426, 430, 433}, {546, 550, 553}, {626, 630, 633}},
    {642, 647, 651},
};

}  // namespace

// The rows are held in the module state, not in this call, and so outlast it.
int ColorCountTransitionNumber(const QuadrantArgs& a) {
    return TransitionCount<3>(a, kColor, BPState().colorRows).Run();
}

}  // namespace imva
