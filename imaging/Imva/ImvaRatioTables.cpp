/*
 * Builds lookup tables for scaling by a fraction with a small denominator n. One routine matches a
 * resolution ratio against a fixed list and fills four position tables of n * n cells. The other
 * multiplies n * n pairs of weights by the 256 byte values, one row of products per cell, and has
 * its own release routine.
 */
#include "ImvaRatioTables.h"

#include "core/ImvaMemory.h"

namespace imva {

namespace {

struct Ratio {
    int key, numerator, denominator;
};

// The key is 1000 times the fraction, cut and not rounded: 200 / 300 gives 666.
constexpr Ratio kRatios[] = {{166, 1, 6}, {200, 1, 5}, {250, 1, 4}, {333, 1, 3}, {400, 2, 5}, {500, 1, 2},
                             {600, 3, 5}, {666, 2, 3}, {750, 3, 4}, {800, 4, 5}, {833, 5, 6}, {1000, 1, 1}};

// A count of 0 or a size beyond 32 bits yields null, which the callers report as -4001.
int32_t* AllocInts(uint64_t count) {
    const uint64_t bytes = count * 4;
    return bytes && bytes <= UINT32_MAX ? static_cast<int32_t*>(AllocateMemory(nullptr, uint32_t(bytes), kAllocZero))
                                        : nullptr;
}

int32_t Fraction60(double v) { return int32_t(60 * (v - int64_t(v))); }

}  // namespace

int ImvaBuildRatioTables(int source, int target, int32_t** first, int32_t** second, int32_t** third,
                         int32_t** fourth, int32_t* numerator, int32_t* denominator) {
    /* A target of 0 is a multiple of 100 but leaves no ratio to divide by. */
    if (source % 100 != 0 || target % 100 != 0 || target == 0) return -4002;
    const double r = double(source) / double(target);
    const int key = int(r * 1000);
    int n = 0;
    for (const Ratio& ratio : kRatios)
        if (ratio.key == key) {
            n = ratio.denominator;
            *numerator = ratio.numerator;
        }
    int32_t** tables[4] = {first, second, third, fourth};
    // A table pointer that is already set is written into as it stands, so its block must hold at
    // least n * n ints.
    if (n > 0)
        for (int32_t** t : tables)
            if (!*t && !(*t = AllocInts(uint64_t(n) * n))) return -4001;
    *denominator = n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // For 300 / 400, r is 0.75 and n is 4: column 3 stands at 2.25, so first gets 15 and
            // third gets 2.
            const int k = i * n + j;
            (*first)[k] = Fraction60(r * j);
            (*second)[k] = Fraction60(r * i);
            (*third)[k] = int32_t(r * j);
            (*fourth)[k] = int32_t(r * i);
        }
    return 0;
}

// The n must be the one used for the build, because the number of rows to release comes from it.
void ImvaFreeWeightProducts(int32_t*** table, int n) {
    if (!*table) return;
    for (int i = 0; i < n * n; ++i) FreeMemoryInternal((*table)[i]);
    FreeMemoryInternal(*table);
    *table = nullptr;
}

int ImvaBuildWeightProducts(const int32_t* xWeights, const int32_t* yWeights, int n, int32_t*** first,
                            int32_t*** second, int32_t*** third) {
    int32_t*** tables[3] = {first, second, third};
    const int cells = n * n;
    for (int t = 0; t < 3; ++t) {
        const uint64_t bytes = uint64_t(cells) * sizeof(int32_t*);
        *tables[t] = bytes && bytes <= UINT32_MAX
                         ? static_cast<int32_t**>(AllocateMemory(nullptr, uint32_t(bytes), kAllocZero))
                         : nullptr;
        bool ok = *tables[t] != nullptr;
        for (int i = 0; ok && i < cells; ++i) ok = ((*tables[t])[i] = AllocInts(256)) != nullptr;
        if (!ok) {
            // Table t may be partly filled: its zeroed block holds null for the rows not reached.
            for (int u = 0; u <= t; ++u) ImvaFreeWeightProducts(tables[u], n);
            return -4001;
        }
    }
    for (int i = 0; i < cells; ++i)
        for (int v = 0; v < 256; ++v) {
            (*first)[i][v] = v * xWeights[i] * 60;
            (*second)[i][v] = yWeights[i] * 60 * v;
            (*third)[i][v] = yWeights[i] * xWeights[i] * v;
        }
    return 0;
}

}  // namespace imva
