/* What the signature generator renders: per script the code points, the
 * record names with the face (and stroke widening) each stands for, the
 * group counts of the built-in set and the rows whose name, code point,
 * inner count, start reference and limits are fixed. */
#ifndef VEXO_SIGNATURE_SOURCES_H
#define VEXO_SIGNATURE_SOURCES_H

#include <cstdint>
#include <string>
#include <vector>

namespace aotools {

struct NamedSource {
    const char* name; /* the record name */
    const char* face; /* the face it is rendered with */
    int embolden;     /* stroke widening in 1/64 pixel at the reference size */
};

struct FixedRow {
    int position;
    const char* name;
    uint32_t codePoint;
    int inner;
    int startReference;
    double residualLimit;
    uint32_t l1Limit;
    int32_t aspectMin, aspectMax, angleLimit;
};

struct ScriptPlan {
    int script;                      /* 0 ideographs, 1 kana, 2 hangul, 3 Latin, 4 digits */
    std::u32string codePoints;       /* candidates; the first `required` must be kept */
    size_t required;
    size_t distinct;                 /* code points the set holds */
    std::vector<NamedSource> sources;
    std::vector<int> groupCounts;    /* records by inner count 0, 1, 2, ... */
};

const std::vector<ScriptPlan>& ScriptPlans();
const std::vector<FixedRow>& FixedRows();
/* The records of the set: 730. */
constexpr int kRecordTotal = 730;

}  // namespace aotools

#endif
