/* Records of the orientation detector: contours and their lists, analysis
 * windows, recogniser candidates, the character templates, the glyph
 * signature records with their per-script index, and the run context that
 * the pipeline hands to every window. Coordinates of contours are working-
 * raster pixels (600 x 600, y down). */
#ifndef AO_TYPES_H
#define AO_TYPES_H

#include <cstddef>
#include <cstdint>

#include "Imva/ImvaNumeric.h"

namespace imva {

/* Working and trace rasters. */
constexpr int32_t kAORaster = 600;
constexpr int32_t kAORasterBytes = kAORaster * kAORaster;

/* Capacities of a run's lists and buffers. */
constexpr int32_t kAOPointCapacity = 360000;
constexpr int32_t kAOContourCapacity = 1000;
constexpr int32_t kAOCandidateCapacity = 1000;
constexpr int32_t kAOProfileLength = 1200;
constexpr int32_t kAOPathCapacity = 19602;
constexpr int32_t kAORotatedCapacity = 1000;
constexpr int32_t kAOMaxInner = 20;

/* voteLimit of the two vote modes. */
constexpr int32_t kAOVoteLimit = 60;
constexpr int32_t kAOVoteLimitTable = 10000000;

/* Pixel codes of the pipeline. */
constexpr int32_t kAOPixel1 = 1;      /* 1 bit, most significant first, 0 black */
constexpr int32_t kAOPixel8 = 2;      /* one gray byte */
constexpr int32_t kAOPixel24 = 4;     /* R, G, B */
constexpr int32_t kAOPixelRGBX = 8;   /* R, G, B, then a fourth byte */
constexpr int32_t kAOPixelXRGB = 16;  /* a first byte, then R, G, B */

/* A contour point: the shared utilities' int32 (x, y) pair. */
using AOPoint = ImvaPoint;

struct AOPointList {
    AOPoint* points;
    int32_t count;
    int32_t capacity;
};

struct AOContour {
    AOPoint* points;
    int32_t pointCount;
    int32_t minX, maxX, minY, maxY;
    int32_t centreX, centreY;
    int32_t width, height;
};

struct AOContourList {
    AOContour* contours;
    int32_t count;
    int32_t capacity;
};

/* Window classes against the caller's areas. */
constexpr int32_t kAOWindowWhole = 0;   /* analysed whole */
constexpr int32_t kAOWindowCut = 1;     /* contours filtered by the areas */
constexpr int32_t kAOWindowOutside = 2; /* not analysed */

struct AOPWindow {
    int32_t left, top, right, bottom; /* page pixels, inclusive; may reach past the page */
    int32_t centreX, centreY;
    int32_t windowClass;
    int32_t seam; /* 0 base, 1 on a vertical seam, 2 on a horizontal seam, 3 on a crossing */
    int32_t rangeLow, rangeHigh;
    int32_t histogram[256];
};

struct AOPositionCandidate {
    AOContour* contour;
    int32_t innerCount;
    int32_t width, height;
    int32_t minX, maxX, minY, maxY;
    int32_t centreX, centreY;
};

/* A template match of the position recogniser: its weight, for the
 * window's upright angle or (turned) the one opposite. The MICR digits are
 * set aside, at most kAODeferredCapacity of them, and vote together. */
struct AOPositionMatch {
    bool turned;
    int32_t weight;
};
constexpr int32_t kAODeferredCapacity = 100;
struct AOPositionMatches {
    int32_t directCount, deferredCount;
    AOPositionMatch direct[kAOCandidateCapacity];
    AOPositionMatch deferred[kAODeferredCapacity];
};

struct AOSignatureCandidate {
    AOContour* contour;
    int32_t innerCount;
    AOContour* inner[kAOMaxInner];
};

/* A character template: weight, name, and four orientation sets of eight
 * arrays of 22 entries (inner box x lower, x upper, y lower, y upper, then
 * the corridor's four bounds); set 0 upright, set 1 turned by 180 degrees,
 * sets 2 and 3 unused (zero). */
constexpr int32_t kAOTemplates = 61;
constexpr int32_t kAOLandmarks = 21;
enum AOTemplateArray {
    kAOInnerXLower, kAOInnerXUpper, kAOInnerYLower, kAOInnerYUpper,
    kAOCorridorXLower, kAOCorridorXUpper, kAOCorridorYLower, kAOCorridorYUpper,
};
struct AOPositionTemplate {
    int32_t weight;
    char name[52];
    int32_t sets[4][8][22];
};
static_assert(sizeof(AOPositionTemplate) == 2872, "a template record is 2872 bytes");
static_assert(kAOTemplates * sizeof(AOPositionTemplate) == 175192, "the template block is 175192 bytes");

/* A built-in glyph signature (320 bytes, little-endian). */
struct AOSignatureRecord {
    char name[16];
    uint32_t codePoint;
    uint32_t innerCount;
    int32_t magnitudes[16];
    double normSquared;
    double residualLimit;
    uint32_t l1Limit;
    int32_t aspectMin; /* width / height x 10000 */
    int32_t aspectMax;
    uint8_t radial[128];
    int8_t angle[64];
    int32_t angleLimit;
    uint8_t startReference;
    uint8_t reserved[7];
};
static_assert(sizeof(AOSignatureRecord) == 320, "a signature record is 320 bytes");
static_assert(offsetof(AOSignatureRecord, magnitudes) == 24 && offsetof(AOSignatureRecord, normSquared) == 88 &&
                  offsetof(AOSignatureRecord, l1Limit) == 104 && offsetof(AOSignatureRecord, radial) == 116 &&
                  offsetof(AOSignatureRecord, angle) == 244 && offsetof(AOSignatureRecord, angleLimit) == 308 &&
                  offsetof(AOSignatureRecord, startReference) == 312,
              "signature record layout");

constexpr int32_t kAOScripts = 5;   /* 0 ideographs, 1 kana, 2 hangul, 3 Latin, 4 digits */
constexpr int32_t kAOScriptLatin = 3;
constexpr int32_t kAOGroups = 12;   /* by inner-contour count */
constexpr int32_t kAOMatchSlots = 20;
constexpr int32_t kAORecordCount = 730;

/* The signature matches of one candidate, before the run's match lists
 * take them: usable when it passed the filters and its transform; in each
 * script, whether its group has records to search, and the record matched
 * (null for none) with the match angle. */
struct AOGlyphMatches {
    bool usable;
    bool searched[kAOScripts];
    const AOSignatureRecord* match[kAOScripts];
    int32_t angle[kAOScripts];
};

struct AOScriptBlock {
    const AOSignatureRecord* groups[kAOGroups];
    uint32_t groupCounts[kAOGroups];
    int32_t matchCount;
    int32_t votedCount;
    uint32_t matchCodePoints[kAOMatchSlots];
    char matchNames[kAOMatchSlots][16];
    int32_t matchAngles[kAOMatchSlots];
};

/* Success marks of a run. */
constexpr int32_t kAODecidedByPosition = 1;
constexpr int32_t kAODecidedBySignature = 2;

struct AOPContext {
    const uint8_t* image;
    int32_t width, height;
    int32_t bytesPerLine;
    int32_t XRes;
    int32_t pixelCode;
    int32_t step;
    int32_t workLeft, workTop, workRight, workBottom;
    int32_t exclLeft, exclTop, exclRight, exclBottom;
    int32_t minSize, maxSize;
    int32_t voteLimit;
    AOPointList* points;
    AOContourList* outer;
    AOContourList* inner;
    uint8_t* trace; /* trace marks; a drawn window's neighbour masks */
    const int32_t* offsets;
    uint8_t* raster;
    int32_t lineDirection;
    AOPositionCandidate* positionCandidates;
    int32_t* projections;
    int32_t* profile;
    int32_t profileLength;
    const AOPositionTemplate* templates;
    int32_t* pathX;
    int32_t* pathY;
    int32_t* rotatedX;
    int32_t* rotatedY;
    AOSignatureCandidate* signatureCandidates;
    int32_t* votes;
    double* result;
    int32_t* successMark;
    int32_t reserved;
    AOPWindow* windows;
    int32_t windowIndex;
    int32_t rangeLow, rangeHigh;
    uint8_t invert;
    /* What the recognisers found in the window drawn, before voting: the
     * buffers of a context that draws windows ahead, else null. */
    AOPositionMatches* positionMatches;
    AOGlyphMatches* glyphMatches;
};

}  // namespace imva

#endif
