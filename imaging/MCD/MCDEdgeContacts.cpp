/* First stage of the edge partition: the eight points where the document
 * touches its bounding box, the corrections for a document cut by the image
 * border, and the extents of the eight outline runs between the points. */

#include "MCDEdgePartition.h"

namespace imva {

namespace {

// Turns one document's bounding box into the geometry the later fitting stage samples from. The
// constructor copies the box out of the caller's record and derives lengths and gray limits from
// the inputs. MCDEdgeContacts then scans inward from the four sides, asking IsDocument about each
// label pixel, and stores the contact ends and the distances between them in the shared state. It
// has to succeed before MCDEdgeFits runs, because that stage picks and spaces its sampling lines
// from these distances.
constexpr const char* kSrc = "MCDDetectEdgePartition.c";

struct Point {
    int x, y;
};

}  // namespace

// Keeps references to the inputs and the record, so both must outlive the state, while the box is
// copied and can drift from the record unless both are written. Lengths truncate: at a resolution
// of 300, mm_x is int(11.81) = 11 and mm13_y is int(15.35) = 15. A null ni counts as
// BackgroundColor 0, giving the band 0 to 50; with a color set and a level of 200 the band is 180
// to 220.
MCDEdgeState::MCDEdgeState(const MCDEdgeInputs& inputs, MCDCandidates& record, int serial_num)
    : in(inputs),
      c(record),
      serial(serial_num),
      min_x(record.min_x[serial_num]),
      min_y(record.min_y[serial_num]),
      max_x(record.max_x[serial_num]),
      max_y(record.max_y[serial_num]),
      mm_x(int(inputs.resolution_x / 25.4)),
      mm_y(int(inputs.resolution_y / 25.4)),
      pct3_x(inputs.resolution_x * 3 / 100),
      mm2_y(int(inputs.resolution_y * 2 / 25.4)),
      mm13_y(int(inputs.resolution_y * 1.3 / 25.4)),
      right_raw(inputs.ratio_x * inputs.margin_right),
      bottom_raw(inputs.ratio_y * inputs.margin_bottom),
      bg_low(inputs.ni && inputs.ni->InImage.BackgroundColor ? inputs.background_level - 20 : 0),
      bg_high(inputs.ni && inputs.ni->InImage.BackgroundColor ? inputs.background_level + 20 : 50),
      light(inputs.ni && inputs.ni->InImage.BackgroundColor != 0) {}

// The bounds test comes before the index is formed, so a scan may leave the label image and simply
// meets no document there. With whole_mask set, every level but 255 belongs to the document;
// otherwise only this candidate's own area_color does, which keeps neighbouring candidates out.
bool MCDEdgeState::IsDocument(int x, int y) const {
    if (x < 0 || y < 0 || x >= in.label_width || y >= in.label_height) return false;
    const uint8_t v = in.label_image[size_t(y) * size_t(in.label_width) + size_t(x)];
    return in.whole_mask ? v != 255 : v == c.area_color[serial];
}

int MCDEdgeContacts(MCDEdgeState& s) {
    // Truncated midpoints: a box from 10 to 21 gives 15. A box from 10 to 11 gives 10, which
    // leaves the search from the low side no line to visit, so a box needs an extent of at least 2
    // on both axes to pass.
    s.mid_x = int(s.min_x + (s.max_x - s.min_x) * 0.5);
    s.mid_y = int(s.min_y + (s.max_y - s.min_y) * 0.5);

    /* Each search walks lines inward from one side of the box and stops at
     * the first document pixel. */
    const auto rows = [&](int y0, int yStep, int yEnd, int x0, int x1, Point& p) {
        // yEnd is exclusive, so the searches from opposite sides stop short of the middle row and
        // neither can report a contact from the other half.
        for (int y = y0; yStep > 0 ? y < yEnd : y > yEnd; y += yStep)
            for (int x = x0; x0 <= x1 ? x <= x1 : x >= x1; x += x0 <= x1 ? 1 : -1)
                if (s.IsDocument(x, y)) return p = {x, y}, true;
        return false;
    };
    // The same search with the axes exchanged: x picks the line and y runs along it, backwards
    // when y0 exceeds y1.
    const auto columns = [&](int x0, int xStep, int xEnd, int y0, int y1, Point& p) {
        for (int x = x0; xStep > 0 ? x < xEnd : x > xEnd; x += xStep)
            for (int y = y0; y0 <= y1 ? y <= y1 : y >= y1; y += y0 <= y1 ? 1 : -1)
                if (s.IsDocument(x, y)) return p = {x, y}, true;
        return false;
    };
    Point pt[4] = {}, pt2[4] = {};
    // Each side is scanned twice in opposite directions, which yields both ends of its outermost
    // document line. A top line covering x 30 to 80 gives pt[0].x = 30 and pt2[0].x = 80; a single
    // pixel gives the same point twice. The order must match kMissing, since one index serves
    // both.
    const bool found[8] = {
        rows(s.min_y, 1, s.mid_y, s.min_x, s.max_x, pt[0]),
        rows(s.min_y, 1, s.mid_y, s.max_x, s.min_x, pt2[0]),
        columns(s.max_x, -1, s.mid_x, s.min_y, s.max_y, pt[1]),
        columns(s.max_x, -1, s.mid_x, s.max_y, s.min_y, pt2[1]),
        rows(s.max_y, -1, s.mid_y, s.max_x, s.min_x, pt[2]),
        rows(s.max_y, -1, s.mid_y, s.min_x, s.max_x, pt2[2]),
        columns(s.min_x, 1, s.mid_x, s.max_y, s.min_y, pt[3]),
        columns(s.min_x, 1, s.mid_x, s.min_y, s.max_y, pt2[3]),
    };
    static const char* const kMissing[8] = {
        "Didn't find out pt_x[0] point!", "Didn't find out pt2_x[0] point!", "Didn't find out pt_x[1] point!",
        "Didn't find out pt2_x[1] point!", "Didn't find out pt_x[2] point!", "Didn't find out pt2_x[2] point!",
        "Didn't find out pt_x[3] point!", "Didn't find out pt2_x[3] point!",
    };
    for (int k = 0; k < 8; ++k) {
        if (found[k]) continue;
        // The end lies below the start, so the range reads as empty. This exit comes before the
        // contact points and widths are stored, leaving those fields of the state as they were.
        s.c.str_x[s.serial] = s.c.str_y[s.serial] = -1000;
        s.c.end_x[s.serial] = s.c.end_y[s.serial] = -10000;
        MCDLOG(1, "\n  [%s:%d]  \n  %s\n", kSrc, __LINE__, kMissing[k]);
        return -1;
    }

    /* Border corrections: a document running off the scan lies along the
     * frame, and the contacts found there are not its corners. Each row's
     * moves take the values as they stood before that row. */
    const int H = s.in.label_height, W = s.in.label_width;
    // References into the caller's record, so that an adjusted side is written there as well as to
    // the copy in the state.
    int& maxX = s.c.max_x[s.serial];
    int& minX = s.c.min_x[s.serial];
    int& minY = s.c.min_y[s.serial];
    int& maxY = s.c.max_y[s.serial];
    if (pt[1].y == 1 && pt2[0].y == 2 && pt[1].x - pt2[0].x > 10 && pt2[1].y < 3) {
        s.max_x = maxX = pt2[0].x;
        const Point a = pt2[0], b = pt[2];
        pt[1] = a, pt2[1] = b;
    }
    if (pt2[1].y == H - 2 && pt[2].y == H - 3 && pt2[1].x - pt[2].x > 10 && pt2[1].y - pt[1].y < 2) {
        s.max_x = maxX = pt[2].x;
        const Point a = pt2[0], b = pt[2];
        pt[1] = a, pt2[1] = b;
    }
    if (pt2[3].y == 1 && pt[0].y == 2 && pt[0].x - pt2[3].x > 10 && pt[3].y < 3) {
        s.min_x = minX = pt[0].x;
        const Point a = pt[0], b = pt2[2];
        pt2[3] = a, pt[3] = b;
    }
    if (pt[3].y == H - 2 && pt2[2].y == H - 3 && pt2[2].x - pt[3].x > 10 && pt[3].y - pt2[3].y < 2) {
        s.min_x = minX = pt2[2].x;
        const Point a = pt2[2], b = pt[0];
        pt[3] = a, pt2[3] = b;
    }
    if (pt2[0].x == W - 2 && pt[1].x == W - 3 && pt[1].y - pt2[0].y > 10 && pt2[0].x - pt[0].x < 2) {
        s.min_y = minY = pt[1].y;
        const Point a = pt2[3], b = pt[1];
        pt[0] = a, pt2[0] = b;
    }
    if (pt[2].x == W - 2 && pt2[1].x == W - 3 && pt[2].y - pt2[1].y > 10 && pt[2].x - pt2[2].x < 2) {
        s.max_y = maxY = pt2[1].y;
        const Point a = pt2[1], b = pt[3];
        pt[2] = a, pt2[2] = b;
    }
    if (pt[0].x == 1 && pt2[3].x == 2 && pt2[3].y - pt[0].y > 10 && pt2[0].x < 3) {
        s.min_y = minY = pt2[3].y;
        const Point a = pt2[3], b = pt[1];
        pt[0] = a, pt2[0] = b;
    }
    if (pt2[2].x == 1 && pt[3].x == 2 && pt2[2].y - pt[3].y > 10 && pt[2].x < 3) {
        s.max_y = maxY = pt[3].y;
        const Point a = pt[3], b = pt2[1];
        pt2[2] = a, pt[2] = b;
    }
    for (int k = 0; k < 4; ++k) {
        s.pt_x[k] = pt[k].x, s.pt_y[k] = pt[k].y;
        s.pt2_x[k] = pt2[k].x, s.pt2_y[k] = pt2[k].y;
    }
    MCDLOG(3,
           "\n  [%s:%d]  \n  ( pt_x[0]  , pt_y[0]  ) : ( %d , %d )\n  ( pt2_x[0] , pt2_y[0] ) : ( %d , %d )\n"
           "  ( pt_x[1]  , pt_y[1]  ) : ( %d , %d )\n  ( pt2_x[1] , pt2_y[1] ) : ( %d , %d )\n"
           "  ( pt_x[2]  , pt_y[2]  ) : ( %d , %d )\n  ( pt2_x[2] , pt2_y[2] ) : ( %d , %d )\n"
           "  ( pt_x[3]  , pt_y[3]  ) : ( %d , %d )\n  ( pt2_x[3] , pt2_y[3] ) : ( %d , %d )\n",
           kSrc, __LINE__, s.pt_x[0], s.pt_y[0], s.pt2_x[0], s.pt2_y[0], s.pt_x[1], s.pt_y[1], s.pt2_x[1],
           s.pt2_y[1], s.pt_x[2], s.pt_y[2], s.pt2_x[2], s.pt2_y[2], s.pt_x[3], s.pt_y[3], s.pt2_x[3], s.pt2_y[3]);

    // The order is a contract with MCDEdgeFits, which selects runs by index. Entries 2, 5, 8 and
    // 11 span a side's own contact ends; the others are the legs from a contact end to the box.
    // The three along one side add up to its extent: for a box from x 10 to 200 with top contacts
    // at 30 and 80, entries 1 to 3 are 20, 50 and 120, together 190.
    int* w = s.edge_width;
    w[0] = s.pt2_y[3] - s.min_y;
    w[1] = s.pt_x[0] - s.min_x;
    w[2] = s.pt2_x[0] - s.pt_x[0];
    w[3] = s.max_x - s.pt2_x[0];
    w[4] = s.pt_y[1] - s.min_y;
    w[5] = s.pt2_y[1] - s.pt_y[1];
    w[6] = s.max_y - s.pt2_y[1];
    w[7] = s.max_x - s.pt_x[2];
    w[8] = s.pt_x[2] - s.pt2_x[2];
    w[9] = s.pt2_x[2] - s.min_x;
    w[10] = s.max_y - s.pt_y[3];
    w[11] = s.pt_y[3] - s.pt2_y[3];
    MCDLOG(3,
           "\n  [%s:%d]  \n  edge_width[0]  : %d\n  edge_width[1]  : %d\n  edge_width[2]  : %d\n"
           "  edge_width[3]  : %d\n  edge_width[4]  : %d\n  edge_width[5]  : %d\n  edge_width[6]  : %d\n"
           "  edge_width[7]  : %d\n  edge_width[8]  : %d\n  edge_width[9]  : %d\n  edge_width[10] : %d\n"
           "  edge_width[11] : %d\n",
           kSrc, __LINE__, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11]);
    return 0;
}

}  // namespace imva
