/* The segments of the inverse shape-adaptive transform, worked out once per
 * photo from the decomposed mask: they depend on the mask alone, so every
 * plane reuses them. */
#ifndef WELKOR_SYNTHESIS_PLAN_H
#define WELKOR_SYNTHESIS_PLAN_H

#include <cstdint>
#include <memory>
#include <vector>

#include "Build.h"

WELKOR_NS_BEGIN

/* One run of object samples of a line, and where its band values start in
 * the line before synthesis. */
struct LineSegment {
    int32_t line;
    int32_t start, length;
    int32_t low, high;
};

/* The columns, or the rows, of one level's region; segments by line. */
struct SynthesisPass {
    int32_t direction;
    int32_t lines, n;
    std::vector<LineSegment> segments;
};

struct SynthesisPlan {
    std::vector<SynthesisPass> passes;  /* coarsest level first, columns before rows */
    int32_t width = 0, height = 0;      /* of the planes */
    /* Work space, reused by every plane: the plane under synthesis, the
     * region a column pass writes, and two lines. */
    std::unique_ptr<Element[]> plane, region;
    std::vector<Element> lines;
};

WELKOR_NS_END

#endif
