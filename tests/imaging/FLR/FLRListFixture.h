/* Helpers of the form-line tests: range lists, small label pages, ladders
 * of rules and the records of an object analysis. */
#ifndef FLR_LIST_FIXTURE_H
#define FLR_LIST_FIXTURE_H

#include <cstring>
#include <utility>
#include <vector>

#include "FLR/FLRRanges.h"
#include "FLR/FLRRecords.h"
#include "Zek/Zek.h"
#include "Zek/ZekLines.h"

namespace flrtest {

using Ranges = std::vector<std::pair<int, int>>;

constexpr uint64_t kListGroup = 0x1140;

struct List {
    imva::zek_s_ChunkList list;
    List() { imva::ZekChunkListInit(&list, kListGroup, imva::kZekTracked); }
    explicit List(const Ranges& r) : List() {
        for (auto [s, e] : r) imva::FLRAppendRange(&list, s, e);
    }
    Ranges Get() const {
        Ranges out;
        for (const imva::zek_s_Entry* e = list.first; e; e = e->next) {
            imva::FLRRange r = imva::FLRRangeOf(e);
            out.emplace_back(r.start, r.end);
        }
        return out;
    }
};

struct Page {
    std::vector<uint8_t> pixels;
    imva::zek_s_Image image{};
    Page(int w, int h, uint8_t fill) : pixels(size_t(w) * h, fill) {
        image.cpData = pixels.data();
        image.iWidth = w;
        image.iHeight = h;
        image.iBytesPerLine = w;
        image.bBitsPerPixel = 8;
        image.wXResolution = image.wYResolution = 300;
    }
    uint8_t& At(int x, int y) { return pixels[size_t(y) * image.iWidth + x]; }
    void Fill(int x0, int x1, int y0, int y1, uint8_t v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) At(x, y) = v;
    }
};

/* Rules 600 pixels long and 2 thick, `pitch` apart, joined at their start
 * by a bar 2 wide, drawn in the colour from (30, 20); turned for vertical
 * rules. */
constexpr int kRuleLength = 600;
constexpr int LadderDepth(int rules, int pitch = 14) { return pitch * (rules - 1) + 2; }
constexpr int LadderInk(int rules, int pitch = 14) {
    return rules * 2 * kRuleLength + 2 * (LadderDepth(rules, pitch) - rules * 2);
}

inline void Ladder(Page& p, int rules, bool horizontal, uint8_t colour, int pitch = 14) {
    for (int k = 0; k < rules; ++k) {
        if (horizontal) p.Fill(30, 30 + kRuleLength - 1, 20 + pitch * k, 21 + pitch * k, colour);
        else p.Fill(20 + pitch * k, 21 + pitch * k, 30, 30 + kRuleLength - 1, colour);
    }
    if (horizontal) p.Fill(30, 31, 20, 19 + LadderDepth(rules, pitch), colour);
    else p.Fill(20, 19 + LadderDepth(rules, pitch), 30, 31, colour);
}

/* The records an object analysis works with, all in one group, with the
 * object set to a ladder's box and kind 32 under the skews 30 and 0 degrees. */
struct Analysis {
    uint64_t group;
    imva::FLRParams params;
    imva::FLRObject object;
    imva::FLRLineWork work;
    imva::FLRWorkBuffers buffers;
    Analysis(uint64_t g, int rules, bool horizontal, int pitch = 14) : group(g) {
        using namespace imva;
        FLRFillParams(&params, 200);
        FLRInitObject(&object, group, kZekTracked);
        std::memset(&work, 0, sizeof work);
        FLRInitLineWork(&work, group, kZekTracked);
        FLRLinkSegmentBlock(&work.firstBlock, kFLRSegmentsPerBlock);
        FLRResetSegmentPool(&work);
        std::memset(&buffers, 0, sizeof buffers);
        FLRInitWorkBuffers(&buffers, group, kZekTracked);
        FLRObject& o = object;
        const int depth = LadderDepth(rules, pitch);
        o.iLeft = horizontal ? 30 : 20, o.iRight = horizontal ? 29 + kRuleLength : 19 + depth;
        o.iTop = horizontal ? 20 : 30, o.iBottom = horizontal ? 19 + depth : 29 + kRuleLength;
        o.iWidth = o.iRight - o.iLeft + 1, o.iHeight = o.iBottom - o.iTop + 1;
        o.iPixelNumber = LadderInk(rules, pitch);
        o.iThickness = depth;
        o.iObjectKind = 32;
        o.iSkewAngles[0] = 30000, o.iSkewAngles[1] = 0, o.iNumOfSkewAngles = 2;
    }
    ~Analysis() { imva::ZekFreeGroup(imva::kZekModuleFormLines, group); }
    imva::zek_s_Rect Box() const { return {object.iLeft, object.iRight, object.iTop, object.iBottom}; }
};

}  // namespace flrtest

#endif
