/* The component stage of the region analysis: blocks are grouped into
 * 8-connected text and blank components in one raster pass, every large
 * text component gets a threshold from the histogram of its block levels,
 * and the region map takes the thresholds. All tables live in the space the
 * caller gives; when they would not fit, the stage leaves the map alone. */
#include <algorithm>
#include <cstring>

#include "LTInternal.h"

namespace imva {
namespace lt {

namespace {

struct TextRecord {
    int32_t parent, count, link, hist;
    uint8_t level;
};
struct BlankRecord {
    int32_t parent, count, above;
};

constexpr int64_t kLargeComponent = 36;

/* Takes aligned pieces off the front of the caller's space. */
struct Space {
    uint8_t* at;
    uint8_t* end;
    template <typename T>
    T* Take(int64_t n) {
        uint8_t* p = at + (alignof(T) - uintptr_t(at) % alignof(T)) % alignof(T);
        if (n < 0 || p > end || int64_t(end - p) / int64_t(sizeof(T)) < n) return nullptr;
        at = p + n * int64_t(sizeof(T));
        memset(p, 0, size_t(n) * sizeof(T));
        return reinterpret_cast<T*>(p);
    }
};

template <typename R>
int32_t Root(R* rec, int32_t i) {
    while (rec[i].parent != i) i = rec[i].parent = rec[rec[i].parent].parent;
    return i;
}

/* Joins two labels under the smaller root; text keeps the lower level. */
int32_t Join(TextRecord* t, int32_t a, int32_t b) {
    a = Root(t, a), b = Root(t, b);
    if (a == b) return a;
    if (b < a) std::swap(a, b);
    t[b].parent = a;
    t[a].level = std::min(t[a].level, t[b].level);
    return a;
}
int32_t Join(BlankRecord* r, int32_t a, int32_t b) {
    a = Root(r, a), b = Root(r, b);
    if (b < a) std::swap(a, b);
    r[b].parent = a;
    return a;
}

}  // namespace

bool ThresholdComponents(const uint8_t* M, const uint8_t* L, const BlockGrid& g, uint8_t* region, uint8_t* space,
                         uint8_t* end, int64_t nHist) {
    const int64_t NBX = g.NBX, NBY = g.NBY, NB = g.NB;
    Space sp{space, end};
    int32_t* labels = sp.Take<int32_t>(2 * NB);
    const int64_t capacity = std::min<int64_t>(NB / 8, INT32_MAX);
    TextRecord* text = sp.Take<TextRecord>(capacity);
    BlankRecord* blank = sp.Take<BlankRecord>(capacity);
    /* Labels of the row above and of this row, each class, with an empty
     * entry at both ends. */
    int32_t* lines = sp.Take<int32_t>(4 * (NBX + 2));
    if (!labels || !text || !blank || !lines || capacity < 2) return false;
    int32_t *upT = lines, *curT = lines + (NBX + 2), *upB = lines + 2 * (NBX + 2), *curB = lines + 3 * (NBX + 2);
    int32_t nextText = 1, nextBlank = 1;
    const int64_t textLimit = std::min<int64_t>(nHist, capacity - 1);

    for (int64_t y = 0; y < NBY; ++y) {
        for (int64_t x = 0; x < NBX; ++x) {
            const int64_t i = y * NBX + x;
            const uint8_t m = M[i];
            const bool isBlank = m == 254 || m == 128;
            int32_t* cur = isBlank ? curB : curT;
            const int32_t* up = isBlank ? upB : upT;
            const int32_t left = cur[x], ul = up[x], u = up[x + 1], ur = up[x + 2];
            int32_t label = 0;
            if (isBlank) {
                for (int32_t n : {left, u, ur, ul})
                    if (n) label = label ? Join(blank, label, n) : Root(blank, n);
                if (!label) {
                    if (nextBlank >= capacity) return false;
                    label = nextBlank++;
                    blank[label] = {label, 0, upT[x + 1]};
                }
                ++blank[label].count;
            } else {
                for (int32_t n : {left, u, ur, ul})
                    if (n) label = label ? Join(text, label, n) : Root(text, n);
                if (!label) {
                    /* More text labels than histograms: the stage gives up. */
                    if (nextText > textLimit) return false;
                    label = nextText++;
                    text[label] = {label, 0, 0, -1, m};
                }
                ++text[label].count;
                text[label].level = std::min(text[label].level, m);
            }
            labels[2 * i] = isBlank ? 0 : label;
            labels[2 * i + 1] = isBlank ? label : 0;
            cur[x + 1] = label;
            (isBlank ? curT : curB)[x + 1] = 0;
        }
        std::swap(upT, curT);
        std::swap(upB, curB);
        std::fill(curT, curT + NBX + 2, 0);
        std::fill(curB, curB + NBX + 2, 0);
    }

    /* Counts onto the roots; the largest blank component is the page's. */
    int32_t largest = 0;
    for (int32_t i = 1; i < nextBlank; ++i) {
        const int32_t r = Root(blank, i);
        if (r != i) blank[r].count += blank[i].count, blank[i].count = 0;
    }
    for (int32_t i = 1; i < nextBlank; ++i)
        if (blank[i].parent == i && blank[i].count > blank[largest].count) largest = i;
    for (int32_t i = 1; i < nextText; ++i) {
        const int32_t r = Root(text, i);
        if (r != i) text[r].count += text[i].count, text[i].count = 0;
    }
    /* A blank component that opened right below a text block (not the
     * page's background) belongs to that text component. */
    for (int32_t i = 1; i < nextText && i < nextBlank; ++i) {
        const int32_t b = Root(blank, i);
        if (b == largest || blank[i].above == 0) continue;
        const int32_t t = Root(text, blank[i].above);
        if (text[t].link) blank[i].count += blank[text[t].link].count;
        text[t].link = b;
    }
    int32_t histograms = 0;
    for (int32_t i = 1; i < nextText; ++i)
        if (text[i].parent == i && text[i].count > kLargeComponent) text[i].hist = histograms++;
    uint32_t* hist = sp.Take<uint32_t>(int64_t(histograms) * 256);
    if (histograms && !hist) return false;
    for (int64_t i = 0; i < NB; ++i)
        if (labels[2 * i]) {
            const TextRecord& r = text[Root(text, labels[2 * i])];
            if (r.hist >= 0) ++hist[int64_t(r.hist) * 256 + L[i]];
        }
    for (int32_t i = 1; i < nextText; ++i) {
        TextRecord& r = text[i];
        if (r.hist < 0) continue;
        const int64_t Bc = r.link ? blank[r.link].count : 0;
        r.level = ComponentThreshold(hist + int64_t(r.hist) * 256, r.level, r.count, Bc);
    }
    for (int64_t y = 0; y < NBY; ++y)
        for (int64_t x = 0; x < NBX; ++x) {
            const int64_t i = y * NBX + x;
            const uint8_t v = labels[2 * i] ? text[Root(text, labels[2 * i])].level : M[i] == 128 ? 0x80 : 0xFF;
            uint8_t* c = region + g.Cell(x, y);
            c[0] = c[1] = c[g.TW] = c[g.TW + 1] = v;
        }
    return true;
}

}  // namespace lt
}  // namespace imva
