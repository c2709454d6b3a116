/* The edge partition of one document: contact points, four fitted edges,
 * the skew decision, the rectangle at the chosen angle with its corners
 * and crop range, and the rotation search that refines them (the stages
 * are in MCDEdge*.cpp). */
#include "MCDEdgePartition.h"

namespace imva {

namespace {
constexpr const char* kSrc = "MCDDetectEdgePartition.c";
}

int MCDDetectEdgePartition(const MCDEdgeInputs& in, MCDCandidates& c, int serial_num) {
    const MCDTimer timer;
    MCDLOG(3, "\n  =>In %s <MCDDetect> \n  [%s:%d]  \n", __func__, kSrc, __LINE__);
    MCDLOG(3, "\n  [%s:%d]  \n  (serial_num) : %d\n", kSrc, __LINE__, serial_num);
    MCDProgress("DetectEdge in");
    const auto out = [&](int result) {
        MCDLOG(3, "\n  <=Out %s <MCDDetect> \n [%s:%d]  \n", __func__, kSrc, __LINE__);
        MCDLogTime(kSrc, __LINE__, timer);
        return result;
    };
    MCDEdgeState s(in, c, serial_num);
    if (MCDEdgeContacts(s) != 0) return out(-1);
    MCDEdgeFits(s);
    MCDEdgeContactsOnRaw(s);
    MCDEdgeSkewDecision(s);
    if (MCDEdgeRange(s)) return out(0);
    if (MCDEdgeIdCard(s)) return out(0);
    MCDEdgeSamples(s);
    MCDEdgeRotationSearch(s);
    const int r = out(0);
    MCDProgress("DetectEdge out");
    return r;
}

}  // namespace imva
