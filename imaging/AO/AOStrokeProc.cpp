/* The stroke-based orientation test of one glyph. */
#include <atomic>

#include "AOLog.h"
#include "AOStroke.h"
#include "Imva/ImvaBuffers.h"

namespace imva {

namespace {
std::atomic<uint32_t> gStrokeProcCalls{0}; /* counted, never read */
}

// Classifies the glyph's strokes as they stand and after one, two and three quarter turns, tracing
// the image only once. Each pass that succeeds adds 3 to one of the four votes. The code of the
// last such pass is returned, or what StrokeExtract gave when none succeeds.
int32_t StrokeProc(const uint8_t* glyph, uint8_t* spare1, uint8_t* work, int32_t spare2, int32_t spare3,
                   int32_t spare4, int32_t penWidth, int32_t columns, int32_t rows, int32_t stride, AOWord* word,
                   int32_t* votes, int32_t glyphIndex) {
    (void)spare1, (void)spare2, (void)spare3, (void)spare4;
    MDBG(10, "", "", "[%s:%d] %s in \n", "AOstroke", 7924, "StrokeProc");
    Stroke* sets[4] = {};
    bool ok = true;
    // After the first failure `ok` stops further allocation, and the sets not reached stay null.
    for (Stroke*& set : sets) ok = ok && ImvaAllocArray(kStrokeRecords, &set);
    int32_t result = 0;
    if (ok) {
        AOWord turned[3];
        int32_t count = kStrokeRecords;
        result = StrokeExtract(glyph, work, sets[0], &count, word, columns, rows, stride, penWidth, glyphIndex);
        // Each set is made from the one before it. The last argument is the column extent of the
        // set being turned, so columns and rows alternate.
        AOTurnWordQuarter(sets[0], sets[1], word, &turned[0], count, rows, columns);
        AOTurnWordQuarter(sets[1], sets[2], &turned[0], &turned[1], count, columns, rows);
        AOTurnWordQuarter(sets[2], sets[3], &turned[1], &turned[2], count, rows, columns);
        struct Pass {
            const AOWord* word;
            int32_t W, H, hint, base, code;
        };
        const Pass passes[4] = {{word, columns, rows, 0, 360, 1},
                                {&turned[0], rows, columns, 3, 270, 4},
                                {&turned[1], columns, rows, 2, 180, 3},
                                {&turned[2], rows, columns, 1, 90, 2}};
        for (int k = 0; k < 4; ++k) {
            int32_t angle = 0;
            if (AOClassifyWord(sets[k], passes[k].word, count, passes[k].W, passes[k].H, passes[k].hint, &angle) <= 0)
                continue;
            // The angle found in the turned glyph is taken back to the unturned one and brought
            // into 0 to 359. Base 90 and angle 180 give -90, then 270, a vote in entry 3; base 360
            // and angle 0 give entry 0.
            int32_t turn = passes[k].base - angle;
            while (turn < 0) turn += 360;
            while (turn >= 360) turn -= 360;
            votes[turn / 90] += 3;
            result = passes[k].code;
        }
    }
    ++gStrokeProcCalls;
    MDBG(10, "", "", "[%s:%d] %s out\n", "AOstroke", 8039, "StrokeProc");
    for (Stroke*& set : sets) ImvaFreeArray(&set);
    return result;
}

}  // namespace imva
