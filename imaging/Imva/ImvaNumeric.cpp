/*
 * Supplies degree-based trigonometry, qsort orderings, three-way extremes and mean positions of
 * points. The trigonometric functions share one conversion and the comparisons share one template,
 * so a change to either reaches all its users. Both list means add up through the same wrapping
 * sum and differ only in the final division, while the array mean repeats that arithmetic in its
 * own loop.
 */
#include "ImvaNumeric.h"

#include <cmath>

namespace imva {
namespace {

// 45 degrees gives 0.7853981633974483, a quarter of pi. Rearranging the multiplication and
// division can change the last bit of the result.
double ToRadians(double angle) { return (angle * 0.7853981633974483) / 45.0; }

/* -1 when *a sorts before *b, otherwise +1: equal values never answer 0. */
template <typename T>
int Order(const void* a, const void* b) {
    return *static_cast<const T*>(a) < *static_cast<const T*>(b) ? -1 : 1;
}

/* Sums of a point list in wrapping 32-bit arithmetic. */
long SumList(const ImvaPointNode* head, int32_t* sx, int32_t* sy) {
    // Unsigned, because signed overflow would be undefined. Negative coordinates survive the cast
    // back: -3 and 1 add up to -2. The list must end in a null pointer.
    uint32_t x = 0, y = 0;
    long n = 0;
    for (const ImvaPointNode* p = head; p; p = p->next, ++n) {
        x += static_cast<uint32_t>(p->x);
        y += static_cast<uint32_t>(p->y);
    }
    *sx = static_cast<int32_t>(x);
    *sy = static_cast<int32_t>(y);
    return n;
}

}  // namespace

double ImvaCosDeg(double angle) { return std::cos(ToRadians(angle)); }
double ImvaSinDeg(double angle) { return std::sin(ToRadians(angle)); }
double ImvaTanDeg(double angle) { return std::tan(ToRadians(angle)); }

int ImvaCompareInt32(const void* a, const void* b) { return Order<int32_t>(a, b); }
// Descending order comes from swapping the arguments; negating the result would turn the +1 for
// equal values into -1.
int ImvaCompareInt32Desc(const void* a, const void* b) { return Order<int32_t>(b, a); }
int ImvaCompareU8(const void* a, const void* b) { return Order<uint8_t>(a, b); }
int ImvaCompareU8Desc(const void* a, const void* b) { return Order<uint8_t>(b, a); }
int ImvaCompareDouble(const void* a, const void* b) { return Order<double>(a, b); }
int ImvaCompareDoubleDesc(const void* a, const void* b) { return Order<double>(b, a); }

int32_t ImvaMax3(int32_t a, int32_t b, int32_t c) {
    const int32_t m = a > b ? a : b;
    return m > c ? m : c;
}

int32_t ImvaMin3(int32_t a, int32_t b, int32_t c) {
    const int32_t m = a < b ? a : b;
    return m < c ? m : c;
}

long ImvaPointListMean(const ImvaPointNode* head, double out[2]) {
    // A non-null head means at least one node, so the division by n below cannot be by zero.
    if (!head || !out) return -1013;
    int32_t sx, sy;
    const long n = SumList(head, &sx, &sy);
    out[0] = static_cast<double>(sx) / static_cast<double>(n);
    out[1] = static_cast<double>(sy) / static_cast<double>(n);
    return n;
}

long ImvaPointListMeanInt(const ImvaPointNode* head, int32_t out[2]) {
    if (!head || !out) return -1013;
    int32_t sx, sy;
    const long n = SumList(head, &sx, &sy);
    // Division truncates toward zero: a sum of -7 over 2 nodes gives -3.
    out[0] = static_cast<int32_t>(sx / n);
    out[1] = static_cast<int32_t>(sy / n);
    return n;
}

long ImvaPointArrayMean(const ImvaPoint* points, int32_t count, double out[2]) {
    if (!points || !out) return -1013;
    if (count < 1) return -1007;
    uint32_t x = 0, y = 0;
    for (int32_t i = 0; i < count; ++i) {
        x += static_cast<uint32_t>(points[i].x);
        y += static_cast<uint32_t>(points[i].y);
    }
    // The cast to signed must come before the cast to double, or a negative sum would turn into a
    // large positive one.
    out[0] = static_cast<double>(static_cast<int32_t>(x)) / static_cast<double>(count);
    out[1] = static_cast<double>(static_cast<int32_t>(y)) / static_cast<double>(count);
    return count;
}

}  // namespace imva
