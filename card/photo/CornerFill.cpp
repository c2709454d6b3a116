/* Scan-line polygon fill with colour interpolation, in single precision:
 * paints the background gradient through the corner points. */
#include <algorithm>
#include <memory>
#include <vector>

#include "ColourWriter.h"

namespace welkor {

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

void fillScan(int scan, const tEdge* active, uint8_t** image, int width) {
    uint8_t* row = image[scan];
    for (const tEdge* e1 = active->next; e1 && e1->next; e1 = e1->next) {
        const tEdge* e2 = e1->next;
        float step[3];
        for (int ch = 0; ch < 3; ++ch)
            step[ch] = e2->x == e1->x ? 0.0f : (e2->value[ch] - e1->value[ch]) / (e2->x - e1->x);
        const int from = static_cast<int>(e1->x), to = static_cast<int>(e2->x);
        float v[3] = {e1->value[0], e1->value[1], e1->value[2]};
        for (int c = from; c < to; ++c) {
            for (int ch = 0; ch < 3; ++ch) {
                if (c >= 0 && c < width) row[3 * c + ch] = static_cast<uint8_t>(static_cast<int>(v[ch]));
                v[ch] += step[ch];
            }
        }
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
        if (!active.next) continue;
        fillScan(scan, &active, image, width);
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

}  // namespace welkor
