/* The per-script index of the built-in signature records: for each script
 * the first record and the record count of every inner-contour group, and
 * the match lists that each orientation run fills and clears. The records
 * lie script by script (4, 3, 2, 1, 0), groups by descending inner count. */
#include "AOanalysis.h"

namespace imva {
namespace {

constexpr const AOSignatureRecord* At(int32_t position) { return &kAOSignatureRecords[position]; }

}  // namespace

AOScriptBlock AOSignatureSet[kAOScripts] = {
    /* ideographs */
    {{At(559), At(529), At(484), At(480), At(473), At(472), At(470), At(469)}, {171, 30, 45, 4, 7, 1, 2, 1}, 0, 0,
     {}, {}, {}},
    /* kana */
    {{At(383), At(357), At(355)}, {86, 26, 2}, 0, 0, {}, {}, {}},
    /* hangul */
    {{At(242), At(210), At(202)}, {113, 32, 8}, 0, 0, {}, {}, {}},
    /* Latin letters */
    {{At(81), At(31), At(21)}, {121, 50, 10}, 0, 0, {}, {}, {}},
    /* digits */
    {{At(4), At(0)}, {17, 4}, 0, 0, {}, {}, {}},
};

}  // namespace imva
