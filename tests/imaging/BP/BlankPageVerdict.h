/* The blank-page tests' verdict: the export's decision, with the check that
 * a failure never leaves the status at success. */
#ifndef BP_BLANK_PAGE_VERDICT_H
#define BP_BLANK_PAGE_VERDICT_H

#include <gtest/gtest.h>

#include "BlankPageSupport.h"

namespace bptest {

inline long Verdict(Scan s, const uint8_t* infrared = nullptr) {
    const Decision d = Decide(s, infrared);
    if (d.verdict < 0) EXPECT_NE(d.status, 0) << "return " << d.verdict;
    return d.verdict;
}

}  // namespace bptest

#endif
