/* The histogram route, verdict: the level image of dark pages, the grouping
 * of the contrast points, and the tests of the groups on the full-size
 * page (text-like edges, density, area, and the shadow of an edge band). */
#include <cstdlib>

#include "BPHistogramRoute.h"
#include "BPLog.h"
#include "Imva/ImvaBuffers.h"

namespace imva {
namespace {

constexpr const char* kIn = kBPIndent3;

}  // namespace

struct HistogramRoute::Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, bw = 0, bh = 0, quarterW = 0, quarterH = 0;
    int strongRows = 0, strongCols = 0, colsAny = 0;
};

/* The verdict: a dark working image (its histogram ends below 60) that shows
 * enough points on its level image is judged there, any other page on its
 * contrast points. */
int HistogramRoute::Verdict() {
    const int nh = newHeight_, bm = borderMargin_;
    if (maxHistIndex_ < 60) {
        const int limit = maxHistIndex_ < 11 ? 50 : maxHistIndex_ - 10;
        const int gain = maxHistIndex_ < 11 ? 5222 : int((255.0 / limit) * 1024.0);
        if (!ImvaAllocArray(uint64_t(W_) * uint64_t(nh), &level_)) return -4001;
        /* Each level byte is its pixel's alone: the rows are shared over the
         * team. The pass stops before the last pixel, whose byte stays 0. */
        const int64_t last = int64_t(W_) * nh - 1;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < nh; ++y)
            for (int64_t i = int64_t(y) * W_; i < int64_t(y + 1) * W_ && i < last; ++i) {
                const int g = work_[i];
                level_[i] = g < limit ? ((g * gain) >> 10 < 221 ? 0 : 255) : 255;
            }
        Dump(level_, 200, "blank_level.tif");
        auto edge = [&](int x, int y) { return std::abs(At(level_, x, y) - At(level_, x + 1, y)) > infoDiffTH_; };
        /* The rows in order until the list is full; the rows after it are
         * only counted, over the team. */
        int n = 0, y = bm;
        for (; y < nh - bm && n <= numInfoMax_; ++y)
            for (int x = bm; x < W_ - bm; ++x)
                if (edge(x, y)) {
                    if (n <= numInfoMax_) {
                        points_[n].x = x;
                        points_[n].y = y;
                    }
                    ++n;
                }
        int rest = 0;
#pragma omp parallel for schedule(static) reduction(+ : rest)
        for (int r = y; r < nh - bm; ++r)
            for (int x = bm; x < W_ - bm; ++x) rest += edge(x, r);
        n += rest;
        levelPoints_ = n;
        if (n >= numInfo_) return LevelVerdict(n);
    }
    return PointVerdict();
}

/* The verdict on the level image. */
int HistogramRoute::LevelVerdict(int n) {
    MDBG(kBPTime, "", kIn, "NumInfo = %ld\t\t\n", long(n));
    if (afterGQ_) return n < 21 ? 1 : 0;
    if (n > numInfoMax_) return 0;
    if (n < 15) return 1;
    Group(n, false);
    if (highest_ < 15) return 1;
    const int nh = newHeight_, bm = borderMargin_;
    auto shows = [&](const InfoClass& c) {
        const int x0 = c.minX - 3 < bm ? bm : c.minX - 3, y0 = c.minY - 3 < bm ? bm : c.minY - 3;
        const int x1 = c.maxX + 3 > W_ - 1 - bm ? W_ - 1 - bm : c.maxX + 3;
        const int y1 = c.maxY + 3 > nh - 1 - bm ? nh - 1 - bm : c.maxY + 3;
        int rows = 0, cols = 0;
        for (int y = y0; y < y1; ++y) {
            int places = 0;
            for (int x = x0; x < x1; ++x) places += std::abs(At(level_, x, y) - At(level_, x + 1, y)) > edgeTH_;
            rows += places > 3;
        }
        for (int x = x0; x < x1; ++x) {
            int places = 0;
            for (int y = y0; y < y1; ++y) places += std::abs(At(level_, x, y) - At(level_, x, y + 1)) > edgeTH_;
            cols += places > 3;
        }
        return cols > std::abs(x0 - x1) >> 2 || rows > std::abs(y0 - y1) >> 2;
    };
    if (shows(classes_[largest_])) return 0;
    for (int c = 1; c <= numClasses_; ++c)
        if (classes_[c].count > 19 && classes_[c].count != highest_ && shows(classes_[c])) return 0;
    return 1;
}

/* Groups the first n points by the distance of their classes' seeds; with
 * cleanUp, lone points and short runs are dropped first. Classes are
 * numbered from 1. */
int HistogramRoute::Group(int n, bool cleanUp) {
    const int d = (newWidth1_ >> 4) > (newHeight1_ >> 4) ? newWidth1_ >> 4 : newHeight1_ >> 4;
    numClasses_ = highest_ = largest_ = 0;
    for (int i = 0; i < n; ++i) {
        const int x = points_[i].x, y = points_[i].y;
        if (cleanUp) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy) sum += At(info_, x + dx, y + dy);
            if (sum == 8 * 255) {
                At(info_, x, y) = 255;
                continue;
            }
            if (sum == 1785 || sum == 1530) {
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) At(info_, x + dx, y + dy) = 255;
                continue;
            }
        }
        int c = 1;
        while (c <= numClasses_ && std::abs(classes_[c].seedX - x) + std::abs(classes_[c].seedY - y) >= d) ++c;
        InfoClass& k = classes_[c];
        if (c > numClasses_) {
            numClasses_ = c;
            k = InfoClass{1, x, y, x, y, x, y};
        } else {
            ++k.count;
            k.minX = x < k.minX ? x : k.minX;
            k.minY = y < k.minY ? y : k.minY;
            k.maxX = x > k.maxX ? x : k.maxX;
            k.maxY = y > k.maxY ? y : k.maxY;
        }
        points_[i].cls = c;
        if (cleanUp) At(info_, x, y) = uint8_t(c * 10 + 20);
        if (k.count > highest_) {
            highest_ = k.count;
            largest_ = c;
        }
    }
    return highest_;
}

/* A class's box on the full-size page. */
HistogramRoute::Box HistogramRoute::FullSizeBox(const InfoClass& c) const {
    Box b;
    const int s = scale_, o = scale_ * borderMargin_;
    b.x0 = (c.minX + 1) * s - 5 > o ? (c.minX + 1) * s - 5 : o;
    b.y0 = (c.minY + 1) * s - 5 > o ? (c.minY + 1) * s - 5 : o;
    b.x1 = (c.maxX + 1) * s + 7 < in_.width - 1 - o ? (c.maxX + 1) * s + 7 : in_.width - 1 - o;
    b.y1 = (c.maxY + 1) * s + 7 < in_.height - 1 - o ? (c.maxY + 1) * s + 7 : in_.height - 1 - o;
    b.bw = std::abs(b.x0 - b.x1);
    b.bh = std::abs(b.y0 - b.y1);
    b.quarterW = (b.bw >> 2) + 1;
    b.quarterH = (b.bh >> 2) + 1;
    return b;
}

/* Strong rows and columns of a box: more than 3 places where one of the
 * three bytes of a pixel differs by more than EdgeTH from those of the next
 * pixel or the one three further (one side below ThresholdOfGradation),
 * and no second byte above `limit`. A 1-bit page has no such bytes. */
void HistogramRoute::Edges(Box& b, int limit) const {
    b.strongRows = b.strongCols = b.colsAny = 0;
    if (fullBytes_ == 0) return;
    const int64_t row = int64_t(in_.width) * fullBytes_, total = row * in_.height;
    const uint8_t* base = in_.image + fullOffset_;
    auto offset = [&](int64_t x, int64_t y) { return y * row + x * fullBytes_; };
    auto edge = [&](int64_t a, int64_t c) {
        if (a + 2 + fullOffset_ >= total || c + 2 + fullOffset_ >= total) return false;
        for (int k = 0; k < 3; ++k) {
            const int p = base[a + k], q = base[c + k];
            if (std::abs(p - q) > edgeTH_ && (p < gradation_ || q < gradation_)) return true;
        }
        return false;
    };
    for (int y = b.y0; y < b.y1; ++y) {
        int edges = 0;
        bool bright = false;
        for (int x = b.x0; x < b.x1; ++x) {
            const int64_t a = offset(x, y);
            edges += edge(a, offset(x + 1, y)) || edge(a, offset(x + 3, y));
            bright = bright || base[a + 1] > limit;
        }
        b.strongRows += edges > 3 && !bright;
    }
    /* Columns, walked row by row over chunks of columns (the page is stored
     * by rows). */
    constexpr int kChunk = 2048;
    int edges[kChunk];
    bool bright[kChunk];
    for (int c0 = b.x0; c0 < b.x1; c0 += kChunk) {
        const int n = b.x1 - c0 < kChunk ? b.x1 - c0 : kChunk;
        for (int k = 0; k < n; ++k) edges[k] = 0, bright[k] = false;
        for (int y = b.y0; y < b.y1; ++y)
            for (int k = 0; k < n; ++k) {
                const int64_t a = offset(c0 + k, y);
                edges[k] += edge(a, offset(c0 + k, y + 1)) || edge(a, offset(c0 + k, y + 3));
                bright[k] = bright[k] || base[a + 1] > limit;
            }
        for (int k = 0; k < n; ++k) {
            b.strongCols += edges[k] > 3 && !bright[k];
            b.colsAny += edges[k] >= 1 && !bright[k];
        }
    }
}

bool HistogramRoute::TextLike(const Box& b) const {
    return (b.quarterW >= minWidth_ && b.strongCols >= b.quarterW) ||
           (b.quarterH >= minWidth_ && b.strongRows >= b.quarterH);
}

/* The four not-blank conditions of a dense text-like class, then the shadow
 * test of a wide band near the top or bottom edge: 0 not blank, else go on. */
int HistogramRoute::Judge(const Box& b) {
    const int height = in_.height, width = in_.width;
    if (numInfo_ >= 1.5 * width || in_.bg < 51 || (b.y0 <= height - width20mm_ && b.y1 >= width20mm_) ||
        b.colsAny <= 3 * b.quarterW)
        return 0;
    const int64_t row = int64_t(width) * fullBytes_;
    auto bandMean = [&](int first, int last) {
        if (first < 0) first = 0;
        if (last > height - 1) last = height - 1;
        const int c0 = width20mm_, c1 = width - width20mm_ - 1;
        int64_t sum = 0, n = 0;
        for (int y = first; y <= last; ++y)
            for (int x = c0; x <= c1; ++x, ++n) sum += in_.image[y * row + int64_t(x) * fullBytes_ + fullOffset_ + 1];
        return n ? int(sum / n) : 0;
    };
    int above;
    if (b.y0 > 100)
        above = bandMean(0, b.y0 - 51);
    else if (b.y0 == 100)
        above = bandMean(0, 49);
    else
        above = (b.y0 >> 1) <= 1 ? 0 : bandMean(1, (b.y0 >> 1) - 1);
    const int lowEnd = b.y1 + 100 < height - 2 ? b.y1 + 100 : height - 2;
    const int below = bandMean(b.y1 + 50, lowEnd - 1);
    return std::abs(below - above) < 7 ? 0 : kContinue;
}

/* The verdict on the contrast points: their count against the limits of the
 * threshold, then their classes on the full-size page. */
int HistogramRoute::PointVerdict() {
    MDBG(kBPTime, "", kIn, "NumInfo = %ld\t\n", long(numInfo_));
    const double t = in_.t;
    if (afterGQ_) {
        Dump(info_, 200, "blank_pInfoArea.tif");
        const int most = t <= 10 ? 100 : t <= 30 ? 50 : 20;
        return numInfo_ <= most ? 1 : 0;
    }
    if (numInfo_ > numInfoMax_ || numInfo_ < 15) {
        Dump(info_, 200, "blank_pInfoArea.tif");
        return numInfo_ < 15 ? 1 : 0;
    }
    Group(numInfo_, true);
    Dump(info_, 200, "blank_pInfoArea3.tif");
    MDBG(kBPTime, "", kIn, "InfoDataClassNumMax = %ld\t\n", long(highest_));
    if (highest_ < 15) return 1;

    Box largest = FullSizeBox(classes_[largest_]);
    Edges(largest, 250);
    int64_t accumulated = 0;
    if (TextLike(largest)) {
        const int64_t area = int64_t(largest.bw) * largest.bh;
        const int density = area > 0 ? int(double(highest_) / double(area) * densityScale_) : 0;
        accumulated = area;
        if (!(density < densityTH_ || density == 0 || area <= areaTH_) && Judge(largest) == 0)
            return 0;
    }
    for (int c = 1; c <= numClasses_; ++c) {
        const InfoClass& k = classes_[c];
        if (k.count == highest_ || k.count <= 9) continue;
        Box b = FullSizeBox(k);
        Edges(b, ir_ ? 240 : 250);
        if (!TextLike(b)) continue;
        accumulated += int64_t(b.bw) * b.bh;
        const int density = accumulated > 0 ? int(double(k.count) / double(accumulated) * 100.0) : 0;
        if (density < densityTH_ || density == 0 || accumulated <= areaTH_) continue;
        if (Judge(b) == 0) return 0;
    }
    return 1;
}

}  // namespace imva
