/* The stages of the edge partition, which measures one document of the
 * label image: its eight contact points with its bounding box, four fitted
 * edges, the skew decision, corners and crop range. The stages share one
 * working state; each is a function of its own so that it can be tested on
 * its own. */
#ifndef IMVA_MCD_EDGE_PARTITION_H
#define IMVA_MCD_EDGE_PARTITION_H

#include "MCDCommon.h"
#include "MCDInternal.h"

namespace imva {

struct MCDEdgeState {
    MCDEdgeState(const MCDEdgeInputs& inputs, MCDCandidates& record, int serial);

    const MCDEdgeInputs& in;
    MCDCandidates& c;
    int serial;

    /* The document's box in the label image (the caller's entries follow
     * the border corrections) and its midpoints. */
    int min_x, min_y, max_x, max_y;
    int mid_x = 0, mid_y = 0;

    /* Contact ends, clockwise: pt[i] and pt2[i] on side i (0 top, 1 right,
     * 2 bottom, 3 left). */
    int pt_x[4] = {}, pt_y[4] = {}, pt2_x[4] = {}, pt2_y[4] = {};
    int edge_width[12] = {};

    /* Lengths at the full resolution. */
    int mm_x, mm_y, pct3_x, mm2_y, mm13_y;
    double right_raw, bottom_raw;
    int bg_low, bg_high;
    /* The lid is light (the record's BackgroundColor is set). */
    bool light;

    /* The four fitted edges (edge 0 from the upper part of the outline,
     * then right, lower, left); 1000 marks a vertical line x = intercept. */
    double slope[4] = {}, intercept[4] = {}, error[4] = {};
    /* How each edge was sampled: the run (A to H) and, for a corner run,
     * by rows or columns ("Ar", "Cc" ...); empty for none. */
    const char* plan[4] = {"", "", "", ""};

    /* The skew decision. */
    double angle = 0;
    int flag_theta_is_right[4] = {};
    int AngleMaybeWrong = 0;
    /* The fits were dropped for the upright box of the contact points. */
    bool uprightBox = false;

    /* The sampling of the rotation search: its step and gray limits. */
    int work_step = 5;
    int diff_gradient_upper = 0, diff_gradient = 0;

    /* Outline samples on the full-resolution image and the rectangle they
     * were taken in. */
    static constexpr int kMaxSamples = 450;
    int sample_x[kMaxSamples] = {}, sample_y[kMaxSamples] = {};
    int samples = 0;
    int SrcStrX = 0, SrcStrY = 0, SrcEndX = 0, SrcEndY = 0;

    /* Whether label pixel (x, y) belongs to the document. */
    bool IsDocument(int x, int y) const;
};

/* Finds the eight contact points, applies the border corrections and works
 * out the twelve edge widths. 0, or -1 when a contact is missing (the range
 * then holds -1000, -1000, -10000, -10000). */
int MCDEdgeContacts(MCDEdgeState& s);

/* Samples the runs of the outline and fits the four edges. */
void MCDEdgeFits(MCDEdgeState& s);

/* Carries the contact points onto the full-resolution image and moves each
 * onto the document's edge there. */
void MCDEdgeContactsOnRaw(MCDEdgeState& s);

/* Decides the skew angle from the four fits, or falls back to an upright
 * box built from the contact points. */
void MCDEdgeSkewDecision(MCDEdgeState& s);

/* Builds the exact rectangle at the chosen angle, its corners, the box at
 * the full resolution and the crop range in the deskewed frame, and writes
 * them to the record. Returns true when the call ends here (option 20 on a
 * light background). */
bool MCDEdgeRange(MCDEdgeState& s);

/* A single ID card gets its exact card size; true when the call ends there. */
bool MCDEdgeIdCard(MCDEdgeState& s);

/* Fixes the source rectangle and collects the outline samples of a
 * document on a dark background. */
void MCDEdgeSamples(MCDEdgeState& s);

/* Searches the rotation that lines the samples up best and lets the sides
 * found replace the range where the document lies alone or at the border. */
void MCDEdgeRotationSearch(MCDEdgeState& s);

/* The sides the rotation search found, in the frame it turned to. */
struct MCDOriSides {
    int left, top, right, bottom;
};

/* Checks the sides found at a nearly upright rotation against the image:
 * outward moves onto the outermost samples (outer: a sample index per side,
 * left, top, right, bottom; -1 for none), onto the image border, and back
 * to the measured range where the sides reached into background. */
void MCDEdgeOriChecks(const MCDEdgeState& s, double refined, const int outer[4], MCDOriSides& ori);
/* Logs the negated refined rotation and the four sides, a line each. */
void MCDLogOriSides(double refined, const MCDOriSides& ori);

/* The crop range of four corners in the frame turned by T: the corners on
 * one side average into the side, a start rounds to the nearest pixel and
 * an end past its value. */
void MCDRangeOfCorners(const double* cx, const double* cy, double T, int mm13, int lastX, int lastY, int* str_x,
                       int* str_y, int* end_x, int* end_y);

}  // namespace imva

#endif
