/* Routines over the orientation module's stroke records: the choice
 * between two stroke sets and the cut of a stroke's tail. */
#ifndef AO_STROKE_TAIL_H
#define AO_STROKE_TAIL_H

#include <cstdint>

namespace imva {

constexpr int kAOStrokeRecordPoints = 200;

/* Up to 200 points of a character stroke: row bytes, then column bytes. */
struct AOStrokeRecord {
    uint8_t rows[kAOStrokeRecordPoints];
    uint8_t columns[kAOStrokeRecordPoints];
    uint8_t strokeClass;
    int32_t pointCount;
};

/* a = the largest point count of A's strokes of class above 3, b = the last
 * point count of B's strokes of class above 3 that exceeds a (each 0 when
 * none): A when b < a, else B. */
const AOStrokeRecord* AOPickStrokeSet(const AOStrokeRecord* a, int countA, const AOStrokeRecord* b, int countB);

/* Walks the stroke around point *index (k, 3 <= k <= n - 2) in the source
 * image and, where the ink state changes within the two points after k - 2,
 * moves *index there and paints the stroke from it to its end white (255)
 * in the destination: 2. 0 when nothing changed or k is out of range. Both
 * images are 8-bit with bytesPerLine bytes a row. */
int AOCutStrokeTail(const uint8_t* source, uint8_t* destination, const AOStrokeRecord* stroke, int unused1,
                    int unused2, int bytesPerLine, int* index);

}  // namespace imva

#endif
