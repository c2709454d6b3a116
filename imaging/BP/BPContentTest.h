/* The colour and gray content tests of the first-generation decision, told
 * once: find the background level, test two strips of rows near the bottom
 * and the top of the page for transitions, then ask the quadrant counts. */
#ifndef BP_CONTENT_TEST_H
#define BP_CONTENT_TEST_H

#include <cstdio>

#include "BPContent.h"
#include "BPLog.h"
#include "BPState.h"
#include "Imva/ImvaBuffers.h"

namespace imva {

/* Constants of a content test for one page: the share limits of its strips
 * and the levels that count as a point, as a limit point and as white. */
struct ContentConstants {
    double line, line2;
    uint8_t point, limitPoint, whiteLimit, back;
};

/* The parts in which the two tests differ. */
struct ContentStyle {
    const char* src;
    const char* name;
    int bytes;
    bool carryStart;        /* colour: a top-strip pass starts from the bottom pass's column */
    bool skipWithoutStart;  /* colour: a row without a start column is skipped */
    bool inclusiveStop;     /* gray: a right pass stops after an anchor a <= w_ref */
    bool rightStartsEarly;  /* gray: the bottom-strip right pass starts at j - 1 */
    const char* argsFormat;
    const char* columnNames[2]; /* left, right */
    const char* blankLine;
    int entry, args, lines;
    int tableFail[2][2]; /* bottom, top; background value set, 0 */
    int pass[4][5];      /* bottom left, bottom right, top left, top right: out, time, (R), summary time, summary */
    int userDefine;
    int quadrant[4][3]; /* 4Q .. 1Q: answer, out(false), out(OutofMemory) */
    int final[3];
    ContentConstants (*constants)(uint32_t resolution, double gamma, double threshold, int background, uint8_t spread);
    int (*quadrantCount)(const QuadrantArgs&);
};

class ContentTest {
public:
    ContentTest(const ContentStyle& s, const uint8_t* vec, uint64_t width, uint64_t high, uint32_t resolution,
                uint16_t mode, double user, double gamma, int noCheck, int64_t hRef, int64_t wRef, int64_t area,
                double threshold)
        : s_(s), vec_(vec), w_(width), h_(high), res_(resolution), mode_(mode), user_(user), gamma_(gamma),
          noCheck_(noCheck), hRef_(hRef), wRef_(wRef), area_(area), threshold_(threshold) {}

    int Run();

private:
    int Strip(bool top, int64_t first);
    int Pass(uint8_t* const* rows, bool top, bool left, int64_t* carried);
    const uint8_t* Px(const uint8_t* row, int64_t c) const { return row + c * s_.bytes; }
    int Sum(const uint8_t* p) const { return s_.bytes == 3 ? p[0] + p[1] + p[2] : p[0]; }
    bool Bright(const uint8_t* p) const {
        for (int c = 0; c < s_.bytes; ++c)
            if (p[c] > k_.limitPoint) return true;
        return false;
    }
    bool NotWhite(const uint8_t* p) const {
        for (int c = 0; c < s_.bytes; ++c)
            if (p[c] < k_.whiteLimit) return true;
        return false;
    }

    const ContentStyle& s_;
    const uint8_t* vec_;
    uint64_t w_, h_;
    uint32_t res_;
    uint16_t mode_;
    double user_, gamma_;
    int noCheck_;
    int64_t hRef_, wRef_, area_;
    double threshold_;
    uint64_t start_ = 0;
    ContentConstants k_{};
    int64_t intLine2_ = 0;
    int nb_ = 1;
    int64_t carryLeft_ = -1, carryRight_ = -1;
};

}  // namespace imva

#endif
