/* Colour level analysis: per channel, spike repair, smoothing, the peaks
 * and the choice between the two strongest by width, level and count, then
 * page-wide corrections. */
#include "ImvaColorLevel.h"

#include <cstdlib>

#include "core/ImvaDebug.h"
#include "ImvaMorphology.h"

namespace imva {
namespace {

constexpr const char* kSrc = "ImvaimageProcess";
constexpr uint32_t kLog = 5;
constexpr int kSlots = 10;

struct Peak {
    int32_t count = 0;
    int32_t level = 0;
};

struct Channel {
    int32_t hist[256] = {};
    int32_t raw = kNoColorLevel; /* most frequent level of 21..254 while counting */
    // Starts far below zero, so the first pixel counted from 21 to 254 beats it and sets both raw
    // fields.
    int32_t rawCount = kNoColorLevel;
    int32_t spike = 0;
    Peak peaks[kSlots];
    int numPeaks = 0;
    Peak chosen;
};

// Keeps the running maximum while counting, so no second pass is needed. A level must exceed the
// record, so of two equal counts the one that got there first stays. Levels outside 21 to 254
// still enter the histogram.
void Count(Channel& ch, uint8_t v) {
    const int32_t n = ++ch.hist[v];
    if (v >= 21 && v <= 254 && n > ch.rawCount) {
        ch.raw = v;
        ch.rawCount = n;
    }
}

// A spike is a single bin that towers over two neighbours that are both below 20000. With 100,
// 50000, 300 the middle bin becomes 200 and its index goes to spike; a later hit replaces an
// earlier one. spike stays 0 when nothing is found.
void RepairSpikes(Channel& ch) {
    int32_t* h = ch.hist;
    ch.spike = 0;
    for (int i = 1; i <= 254; ++i) {
        if (std::abs(h[i] - h[i - 1]) > 20000 && std::abs(h[i] - h[i + 1]) > 20000 && h[i - 1] < 20000 &&
            h[i + 1] < 20000) {
            h[i] = (h[i - 1] + h[i + 1]) >> 1;
            ch.spike = i;
        }
    }
    // Bin 255 has no right neighbour, so it is recorded but not flattened, and it takes precedence
    // over a spike found in the loop.
    if (h[255] > 20000) ch.spike = 255;
}

// Scans from bright to dark, so when there are more than ten peaks the darkest are dropped. A top
// of two equal bins can enter twice, because only the bins two steps away must be strictly lower.
void FindPeaks(Channel& ch) {
    const int32_t* h = ch.hist;
    for (int l = 253; l >= 2 && ch.numPeaks < kSlots; --l) {
        if (h[l] >= h[l - 1] && h[l] >= h[l + 1] && h[l] > h[l - 2] && h[l] > h[l + 2] && h[l] > 1000)
            ch.peaks[ch.numPeaks++] = {h[l], l};
    }
}

// Counts the bins of the strictly falling slopes on both sides. A bin counts only while it is
// above 500 and the next one outward is lower still. With 450, 1200, 3000, 2000, 900, 400 and the
// peak at 3000, left is 1, right is 2 and the width 4. A hump wider than 70 reports 0 and so ranks
// as the narrowest.
int PeakWidth(const int32_t* h, int p) {
    int right = 0, left = 0;
    for (int i = p + 1; i <= 253 && h[i] > 500 && h[i] < h[i - 1] && h[i + 1] < h[i]; ++i) ++right;
    for (int i = p - 1; i >= 2 && h[i] > 500 && h[i] < h[i + 1] && h[i - 1] < h[i]; --i) ++left;
    const int width = 1 + right + left;
    return width > 70 ? 0 : width;
}

void Choose(Channel& ch, char name) {
    Peak best{-1000, 0}, second{-1000, 0};
    // Unused and cleared slots hold count 0 and take part harmlessly, so the loop may run over all
    // ten.
    for (int s = 0; s < kSlots; ++s) {
        const Peak& p = ch.peaks[s];
        if (s == 0) {
            best = p;
        } else if (p.count > best.count) {
            if (best.count > second.count) second = best;
            best = p;
        } else if (p.count > second.count) {
            second = p;
        }
    }
    // Recorded peaks have counts above 1000, so this is true only when there is no real second
    // peak. With no peaks at all the chosen level is 0.
    if (second.count <= 800) {
        ch.chosen = best;
        return;
    }
    const int w1 = PeakWidth(ch.hist, best.level), w2 = PeakWidth(ch.hist, second.level);
    MDBG(kLog, "", "", "[%s:%d](%c) width_1st=%d ,width_2nd=%d  \n", kSrc, __LINE__, name, w1, w2);
    // Each later rule overrides the earlier ones: the wider peak, then the brighter if the widths
    // differ by 9 or less, then the more frequent if the levels are within 19, or the brighter if
    // they are over 50 apart on opposite sides of 128. A best peak at 100 with width 20 against a
    // second at 210 with width 8 wins on width, but the last rule picks 210.
    Peak pick = w1 >= w2 ? best : second;
    if (std::abs(w1 - w2) <= 9) pick = second.level > best.level ? second : best;
    const int d = second.level - best.level;
    if (std::abs(d) <= 19) {
        pick = second.count > best.count ? second : best;
    } else if (std::abs(d) > 50 && (best.level > 128) != (second.level > 128)) {
        pick = best.level > 128 ? best : second;
    }
    ch.chosen = pick;
}

}  // namespace

int32_t ImvaColorLevelAnalysis(const uint8_t* image, int32_t width, int32_t height, int32_t* red, int32_t* green,
                               int32_t* blue, int32_t firstColumn, int32_t endColumn, const uint8_t* mask,
                               int32_t useMask) {
    Channel ch[3];
    const int32_t first = firstColumn > 0 ? firstColumn : 0;
    const int32_t end = endColumn < width ? endColumn : width;
    for (int32_t x = first; x < end; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            const int64_t i = int64_t(y) * width + x;
            if (useMask && mask && mask[i] == 255) continue;
            const uint8_t* p = image + 3 * i;
            for (int c = 0; c < 3; ++c) Count(ch[c], p[c]);
        }
    }
    // This path uses the raw maxima alone, so an output can be kNoColorLevel here. With useMask
    // set and a null mask, no pixel is left out but this path is still taken.
    if (useMask) {
        *red = ch[0].raw;
        *green = ch[1].raw;
        *blue = ch[2].raw;
        return 0;
    }
    // Repair must come before smoothing, which would otherwise spread a spike over its neighbours
    // and shape a false peak.
    for (Channel& c : ch) {
        RepairSpikes(c);
        ImvaSmoothHistogram(c.hist);
        FindPeaks(c);
    }
    bool clearDark = true;
    for (const Channel& c : ch) {
        bool dark = false;
        for (int s = 0; s < c.numPeaks; ++s) dark = dark || c.peaks[s].level < 15;
        clearDark = clearDark && c.numPeaks >= 3 && dark;
    }
    // Dark peaks are dropped only if all three channels have at least three peaks and one below
    // 15, so the channels are treated alike. Clearing leaves a hole in the slots, which Choose
    // passes over.
    if (clearDark)
        for (Channel& c : ch)
            for (Peak& p : c.peaks)
                if (p.level < 15) p = Peak{};
    const char names[3] = {'R', 'G', 'B'};
    for (int c = 0; c < 3; ++c) Choose(ch[c], names[c]);

    int32_t level[3] = {ch[0].chosen.level, ch[1].chosen.level, ch[2].chosen.level};
    const int32_t spike[3] = {ch[0].spike, ch[1].spike, ch[2].spike};
    MDBG(kLog, "", "", "[%s:%d] max_R_Level=%d ,max_G_Level=%d  ,max_B_Level=%d in: \n", kSrc, __LINE__, level[0],
         level[1], level[2]);
    // All three peaks are dark and each spike lies more than 100 away: levels near 30 with spikes
    // at 250 become 250. A channel without a spike has 0 there, at most 69 away, which blocks the
    // replacement.
    if (level[0] < 70 && level[1] < 70 && level[2] < 70 && std::abs(level[0] - spike[0]) > 100 &&
        std::abs(level[1] - spike[1]) > 100 && std::abs(level[2] - spike[2]) > 100 && level[0] < spike[0]) {
        for (int c = 0; c < 3; ++c) level[c] = spike[c];
    }
    // Based on the whole image, even when fewer columns were analysed. For 400 x 300 pixels it is
    // 360000, so a chosen count must stay below 36000. The spike bin is read after smoothing:
    // 60000 at level 255 with empty neighbours has become 22500, still above 20000.
    const double n = 3.0 * double(width) * double(height);
    bool sparse = true;
    for (int c = 0; c < 3; ++c)
        sparse = sparse && double(ch[c].chosen.count) / n < 0.1 && ch[c].hist[spike[c]] > 20000;
    if (sparse && level[0] < spike[0] && level[1] != spike[1] && level[2] != spike[2]) {
        for (int c = 0; c < 3; ++c) level[c] = spike[c];
    }
    // Also catches channels without peaks, whose level is 0. A raw value of kNoColorLevel fails
    // the test against 128, so all three become 180 and the marker does not leave this path.
    if (level[0] < 40 && level[1] < 40 && level[2] < 40) {
        const bool rawBright = ch[0].raw > 128 && ch[1].raw > 128 && ch[2].raw > 128;
        for (int c = 0; c < 3; ++c) level[c] = rawBright ? ch[c].raw : 180;
    }
    *red = level[0];
    *green = level[1];
    *blue = level[2];
    return 0;
}

}  // namespace imva
