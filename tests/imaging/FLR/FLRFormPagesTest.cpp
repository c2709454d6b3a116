// Form-line removal end to end on generated ruled forms whose rules are known.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "FLRMain.h"
#include "ImvaMemory.h"
#include "RuledForm.h"
#include "ZekMemory.h"

using namespace imva;
using namespace textpages;

namespace {

struct Cleaned {
    long status;
    std::vector<uint8_t> page;
    uint16_t stride;
};

Cleaned Clean(const RuledForm& f, uint8_t kinds = 3, int16_t length = -1) {
    uint8_t* out = nullptr;
    uint16_t stride = 0;
    Cleaned c;
    c.status = FLRmain(f.bits.data(), f.width, f.height, int32_t(f.bytesPerLine), uint16_t(f.dpi), &out, &stride, kinds,
                       length);
    c.stride = stride;
    if (out) c.page.assign(out, out + size_t(f.bytesPerLine) * f.height);
    FreeMemoryBlock(out);
    return c;
}

}  // namespace

TEST(FLRFormPages, Explore) {
    for (RuleStyle st : {RuleStyle::Thin, RuleStyle::Thick, RuleStyle::Skewed, RuleStyle::Broken, RuleStyle::Double})
        for (int dpi : {200, 300}) {
            RuledFormSpec spec;
            spec.dpi = dpi;
            spec.style = st;
            const RuledForm f = MakeRuledForm(spec);
            const Cleaned c = Clean(f);
            ASSERT_EQ(c.status, 0);
            const RuledScore s = ScoreRuledForm(f, c.page.data(), c.stride);
            printf("style %d dpi %d: rules %.3f removed, text %.3f kept, paper inked %llu\n", int(st), dpi,
                   s.RuleRecall(), s.TextKept(), (unsigned long long)s.paperInked);
        }
}
