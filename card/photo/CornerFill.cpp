/* Scan-line polygon fill with colour interpolation, in single precision:
 * paints the background gradient through the corner points. */
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ColourWriter.h"

WELKOR_NS_BEGIN

namespace {

struct tEdge {
    int32_t upper = 0;  /* last scan line on which the edge is active */
    float x = 0, x_step = 0;
    float value[3] = {}, value_step[3] = {};
    tEdge* next = nullptr;
};

/* Inserts after every entry whose x is not greater. */
void insertEdge(tEdge* list, tEdge* edge) {
    tEdge* q = list;
    for (tEdge* p = q->next; p && edge->x >= p->x; p = p->next) q = p;
    edge->next = q->next;
    q->next = edge;
}

/* The y of the first point after point k, cycling, whose y differs. */
int yNext(int k, int count, const color_point* points) {
    int j = (k + 1) % count;
    while (points[k].y == points[j].y) j = (j + 1) % count;
    return points[j].y;
}

void makeEdgeRec(const color_point& lower, const color_point& upper, int compare, tEdge* edge, tEdge* edges) {
    const float dy = static_cast<float>(upper.y - lower.y);
    edge->x_step = static_cast<float>(upper.x - lower.x) / dy;
    edge->x = static_cast<float>(lower.x);
    for (int ch = 0; ch < 3; ++ch) {
        edge->value[ch] = static_cast<float>(lower.rgb[ch]);
        edge->value_step[ch] = static_cast<float>(upper.rgb[ch] - lower.rgb[ch]) / dy;
    }
    edge->upper = upper.y < compare ? upper.y - 1 : upper.y;
    insertEdge(&edges[lower.y], edge);
}

void buildEdgeList(int count, const color_point* points, std::vector<tEdge>& pool, tEdge* edges) {
    const color_point* p = &points[count - 1];
    int y_previous = points[count - 2].y;
    for (int i = 0; i < count; ++i) {
        const color_point* q = &points[i];
        if (p->y != q->y) {
            tEdge* edge = &pool[i];
            if (p->y < q->y)
                makeEdgeRec(*p, *q, yNext(i, count, points), edge, edges);
            else
                makeEdgeRec(*q, *p, y_previous, edge, edges);
        }
        y_previous = p->y;
        p = q;
    }
}

void buildActiveList(int scan, tEdge* active, tEdge* edges) {
    tEdge* p = edges[scan].next;
    while (p) {
        tEdge* q = p->next;
        insertEdge(active, p);
        p = q;
    }
}

uint8_t Limited(float v) {
    if (v >= 255.0f) return 255;
    if (v < 0.0f) return 0;
    return static_cast<uint8_t>(v);
}

#if defined(__SSE2__)
/* Paints columns from c on, four a round, while a column of the span is
 * left after them, with the three channels in the lanes of one register: the
 * same single-precision steps and truncations as one column at a time. Each
 * column is stored as four bytes, the fourth overwritten by the next column.
 * Returns the first column left; v holds its colour. */
int PaintColumns(uint8_t* row, int c, int end, float* v, const float* step) {
    if (c + 4 >= end) return c;
    __m128 value = _mm_setr_ps(v[0], v[1], v[2], 0.0f);
    const __m128 increment = _mm_setr_ps(step[0], step[1], step[2], 0.0f);
    const __m128i low_byte = _mm_set1_epi32(0xFF);
    for (; c + 4 < end; c += 4) {
        __m128i t[4];
        for (auto& lanes : t) {
            lanes = _mm_and_si128(_mm_cvttps_epi32(value), low_byte);
            value = _mm_add_ps(value, increment);
        }
        __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(t[0], t[1]), _mm_packs_epi32(t[2], t[3]));
        for (int k = 0; k < 4; ++k) {
            const auto pixel = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
            std::memcpy(row + 3 * (c + k), &pixel, 4);
            bytes = _mm_srli_si128(bytes, 4);
        }
    }
    float lanes[4];
    _mm_storeu_ps(lanes, value);
    std::copy(lanes, lanes + 3, v);
    return c;
}
#endif

/* Paints columns from to to (exclusive) of the row, the colour starting at
 * value and advancing by step per column; columns left of the image only
 * advance the colour. */
void PaintSpan(uint8_t* row, int from, int to, int width, const float* value, const float* step) {
    float v[3] = {value[0], value[1], value[2]};
    int c = from;
    for (; c < std::min(to, 0); ++c)
        for (int ch = 0; ch < 3; ++ch) v[ch] += step[ch];
    const int end = std::min(to, width);
#if defined(__SSE2__)
    c = PaintColumns(row, c, end, v, step);
#endif
    for (; c < end; ++c) {
        for (int ch = 0; ch < 3; ++ch) {
            row[3 * c + ch] = static_cast<uint8_t>(static_cast<int>(v[ch]));
            v[ch] += step[ch];
        }
    }
}

void fillScan(const tEdge* active, uint8_t* row, int width) {
    for (const tEdge* e1 = active->next; e1 && e1->next; e1 = e1->next) {
        const tEdge* e2 = e1->next;
        float step[3];
        for (int ch = 0; ch < 3; ++ch)
            step[ch] = e2->x == e1->x ? 0.0f : (e2->value[ch] - e1->value[ch]) / (e2->x - e1->x);
        const int from = static_cast<int>(e1->x), to = static_cast<int>(e2->x);
        PaintSpan(row, from, to, width, e1->value, step);
        if (e1 == active->next) {
            float l[3] = {e1->value[0], e1->value[1], e1->value[2]};
            for (int c = std::min(from, width - 1); c >= 0; --c)
                for (int ch = 0; ch < 3; ++ch) {
                    row[3 * c + ch] = Limited(l[ch]);
                    l[ch] -= step[ch];
                }
        }
        if (!e2->next) {
            float r[3] = {e2->value[0], e2->value[1], e2->value[2]};
            for (int c = std::max(to, 0); c < width; ++c)
                for (int ch = 0; ch < 3; ++ch) {
                    row[3 * c + ch] = Limited(r[ch]);
                    r[ch] += step[ch];
                }
        }
    }
}

void deleteAfter(tEdge* q) { q->next = q->next->next; }

void updateActiveList(int scan, tEdge* active) {
    tEdge* q = active;
    for (tEdge* p = active->next; p; p = q->next) {
        if (scan >= p->upper) {
            deleteAfter(q);
        } else {
            p->x += p->x_step;
            for (int ch = 0; ch < 3; ++ch) p->value[ch] += p->value_step[ch];
            q = p;
        }
    }
}

void resortActiveList(tEdge* active) {
    tEdge* p = active->next;
    active->next = nullptr;
    while (p) {
        tEdge* q = p->next;
        insertEdge(active, p);
        p = q;
    }
}

}  // namespace

void interpolation(uint8_t** image, int width, int height, const color_point* points, int count) {
    bool two_rows = false;
    for (int i = 1; i < count; ++i) two_rows = two_rows || points[i].y != points[0].y;
    if (!two_rows) Fail();
    for (int i = 0; i < count; ++i)
        if (points[i].x < 0 || points[i].x >= width || points[i].y < 0 || points[i].y >= height) Fail();

    std::vector<tEdge> heads(height), pool(count);
    tEdge active;
    buildEdgeList(count, points, pool, heads.data());
    int first = -1, last = -1;
    for (int scan = 0; scan < height; ++scan) {
        buildActiveList(scan, &active, heads.data());
        /* A row reached by fewer than two edges stays black. */
        if (!active.next || !active.next->next) std::fill(image[scan], image[scan] + 3 * width, 0);
        if (!active.next) continue;
        fillScan(&active, image[scan], width);
        updateActiveList(scan, &active);
        resortActiveList(&active);
        if (first < 0) first = scan;
        last = scan;
    }
    if (first < 0) return;
    const int above = std::min(first + 1, height - 1), below = std::max(last - 1, 0);
    for (int r = 0; r <= first; ++r) std::copy(image[above], image[above] + 3 * width, image[r]);
    for (int r = last; r < height; ++r) std::copy(image[below], image[below] + 3 * width, image[r]);
}

WELKOR_NS_END
