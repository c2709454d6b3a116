/* The histogram of the analysis image and its characteristic levels. */
#include <cstring>

#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {

constexpr const char* kSrc = "PGInitial";
constexpr const char* kIndent = "      ";

/* Rows at the bottom that all hold one value: a band the scanner inserted. */
void FindInsertedBand(const uint8_t* image, uint64_t w, uint64_t h, uint64_t* insert_h) {
    const uint64_t size = w * h;
    if (size < 15) return;
    // A few samples near the end of the image must agree before whole rows are compared. If they
    // differ, *insert_h keeps the value the caller gave it.
    const uint8_t c = image[size - 12];
    if (image[size - 10] != c || image[size - 13] != c || image[size - 14] != c || image[size - 15] != c) return;
    *insert_h = 0;
    // Counts upwards from the last row and stops at the first row with another value; a page of
    // one value yields h.
    for (uint64_t r = h; r-- > 0;) {
        const uint8_t* row = image + r * w;
        uint64_t x = 0;
        while (x < w && row[x] == c) ++x;
        if (x < w) break;
        ++*insert_h;
    }
}

// Fills empty levels from their neighbours, then averages each level with the next. It works in
// place and upwards, so nr[k - 1] is already smoothed while nr[k + 1] is still raw: 8, 0, 4 first
// fills the gap with 6, then makes it 5.
void Smooth(uint64_t nr[256]) {
    if (nr[0] == 0) nr[0] = nr[1] >> 1;
    nr[0] = (nr[0] + nr[1]) >> 1;
    for (int k = 1; k < 255; ++k) {
        if (nr[k] == 0) nr[k] = (nr[k - 1] + nr[k + 1]) >> 1;
        nr[k] = (nr[k] + nr[k + 1]) >> 1;
    }
    if (nr[255] == 0) nr[255] = nr[254] >> 1;
}

}  // namespace

// Builds the histogram and reads the levels from it. The level arguments are input as well as
// output: the scan compares against the values the caller passes in, so they must be set before
// the call. Option 0 also looks for the inserted band and whitens the bottom margin in the image;
// other options just read the image and leave *insert_h alone.
void Initial(uint8_t table[256], uint64_t nr[256], uint8_t* image, uint64_t w, uint64_t h, uint8_t* top,
             uint8_t* top_highlight, uint8_t* LevelBeg, uint8_t* LevelEnd, uint8_t* OriTopHigh, uint8_t* OriTop,
             uint64_t* insert_h, int32_t option) {
    const uint64_t size = w * h;
    PG_IN(3, kIndent);
    PG_LOG(6, kIndent, "[%s:%d] _input[128]=%d\n%23sw=%ld\n%23sh=%ld\n%23soption=%d\n",
           size > 128 ? image[128] : 0, kIndent, long(w), kIndent, long(h), kIndent, option);
    if (option == 0) {
        // The band must be sought before the margin is painted, since the white rows would
        // otherwise be taken for a band.
        FindInsertedBand(image, w, h, insert_h);
        int64_t shiftTop = 0, shiftDown = 0, shiftLeft = 0, shiftRight = 0;
        uint8_t mainColor = 0, markedColor = 0;
        CheckEdge(image, h, w, &shiftTop, &shiftDown, &shiftLeft, &shiftRight, &mainColor, &markedColor);
        // Of the four margins just the bottom one is used, so its width is saved before the shifts
        // are cleared.
        const uint64_t down = shiftDown > 0 ? uint64_t(shiftDown) : 0;
        shiftTop = shiftDown = shiftLeft = shiftRight = 0;
        PG_LOG(9, kIndent,
               "[%s:%d] ShiftPixelTop=%d,ShiftPixelDown=%d,ShiftPixelLeft=%d,\n%20s\t\tShiftPixelRight=%d,"
               "MainColor=%d,MarkedColor=%d\n",
               int(shiftTop), int(shiftDown), int(shiftLeft), kIndent, int(shiftRight), mainColor, markedColor);
        const uint64_t rows = down < h ? down : h;
        // Painted rows drop out of the statistics, because the histogram skips 255.
        memset(image + (h - rows) * w, 255, rows * w);
    }
    memset(nr, 0, 256 * sizeof nr[0]);
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
    for (uint64_t i = 0; i < size; ++i)
        if (image[i] != 0 && image[i] != 255) ++nr[image[i]];

    const int32_t limit = PGHighlightLimit();
    uint64_t g = 0, m = 0;
    for (int i = 0; i < 256; ++i) {
        if (nr[i] > 0) {
            // The first occupied level becomes the start, provided the incoming LevelBeg and
            // top_highlight are not below it.
            if (*LevelBeg >= i && *top_highlight >= i) *LevelBeg = uint8_t(i);
            if (i >= *LevelEnd && i >= *top_highlight) *LevelEnd = uint8_t(i);
            // A brighter level takes over once its count exceeds 15/16 of the current peak:
            // against 1600 it needs 1501. The peak count may shrink in this way.
            if (nr[i] > g - (g >> 4) && i > *top) *top = *OriTop = uint8_t(i), g = nr[i];
        }
        if (i > limit && nr[i] > m) *top_highlight = *OriTopHigh = uint8_t(i), m = nr[i];
    }
    // Looks again from ten levels below for the true maximum. With 1600 pixels at level 100 and
    // 1510 at 104 the scan ends on 104, and this step returns to 100.
    if (*top >= 10) {
        uint64_t best = 0;
        for (int j = *top - 10; j < 256; ++j)
            if (nr[j] > best) best = nr[j], *top = *OriTop = uint8_t(j);
    }
    // Levels 0 and 255 are not counted, so these values mean that the scan set no limit; the full
    // range is used instead.
    if (*LevelBeg == 255) *LevelBeg = 0;
    if (*LevelEnd == 0) *LevelEnd = 255;
    PG_LOG(9, kIndent, "[%s:%d] LevelBeg=%d,LevelEnd=%d\n", *LevelBeg, *LevelEnd);
    // Smoothing comes last so that the levels rest on the raw counts; the caller receives the
    // smoothed histogram.
    Smooth(nr);
    PG_LOG(9, kIndent,
           "[%s:%d] talbe[128]=%d\n%24snr[128]=%d\n%24stop=%d\n%20s\ttop_highlight=%d\n%24sLevelBeg=%d\n"
           "%24sLevelEnd=%d\n%24sOriTopHigh=%d\n%20s\tOriTop=%d\n%24sinsert_h=%d\n",
           table[128], kIndent, int(nr[128]), kIndent, *top, kIndent, *top_highlight, kIndent, *LevelBeg, kIndent,
           *LevelEnd, kIndent, *OriTopHigh, kIndent, *OriTop, kIndent, int(*insert_h));
    PG_OUT(3, kIndent);
}

}  // namespace imva
