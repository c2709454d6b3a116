/* Block-wise revision of one plane: every reference block moves from its
 * measured place to its place on a regular grid, with rows and columns
 * inserted into blocks that came out small and dropped from blocks that came
 * out large, spread evenly over the block. */
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "ImMagnification.h"
#include "ImReference.h"
#include "core/ImvaDebug.h"

namespace imva {
namespace {

// Builds the corrected output plane from the input plane. The reference arrays are read first,
// then destination origins are laid out, either as a regular grid or as two bands, then marks are
// drawn, and last the blocks go one by one to ReviseBlock, which picks one of nine treatments from
// the signs of the two change values. The pixel readers report a position outside the page so that
// loops can stop. Output pixels that no block or mark reaches keep what the caller left there.
constexpr const char* kSrc = "IMImageMagnification";
#define IM_LOG(fmt, ...) ::imva::MDBG(0x80000001u, "", "", fmt, kSrc, __LINE__, ##__VA_ARGS__)


// Both buffers hold one byte per pixel with rows packed at W bytes. Get checks its position and
// leaves *v untouched on failure; Put checks nothing, so a caller tests In first.
struct Plane {
    const uint8_t* src;
    uint8_t* dst;
    int64_t W, H;
    bool In(int64_t x, int64_t y) const { return x >= 0 && x < W && y >= 0 && y < H; }
    bool Get(int64_t x, int64_t y, int* v) const {
        if (!In(x, y)) return false;
        *v = src[y * W + x];
        return true;
    }
    void Put(int64_t x, int64_t y, int v) { dst[y * W + x] = uint8_t(v); }
};

// A k of 0 means no step and avoids a division by zero. An n of 0 counts as a step for any other
// k, so callers pass n from 1 up.
bool Step(int64_t n, int64_t k) { return k != 0 && n % k == 0; }

// Splits size into |change| + 1 parts, rounded up: size 100 and change 3 give 25. ReviseBlock
// compares positions with this value less one, here 24. A negative size gives 0.
int64_t StepSize(int64_t size, int64_t change) {
    const double s = std::ceil(double(size) / (double(std::llabs(change)) + 1.0));
    return s < 0 ? 0 : int64_t(s);
}

// xs, ys, bwx and bhy describe the source area; xd, yd, Wb and Hb the destination area. h counts
// columns and v rows: negative values insert, positive values drop. Sh and Sv are the StepSize
// results for them.
struct Block {
    int64_t xs, ys, xd, yd, h, v, Wb, Hb, bwx, bhy, Sh, Sv;
};

/* Pixel readers that answer false when a pixel lies outside the plane. */
bool RowBlend(const Plane& p, int64_t a, int64_t x, int* v) {
    int s0, s1;
    if (!p.Get(x, a, &s0) || !p.Get(x, a + 1, &s1)) return false;
    *v = (s0 + s1) >> 1;
    return true;
}
bool ColBlend(const Plane& p, int64_t y, int64_t b, int* v) {
    int s0, s1;
    if (!p.Get(b, y, &s0) || !p.Get(b + 1, y, &s1)) return false;
    *v = (s0 + s1) >> 1;
    return true;
}
bool Corner(const Plane& p, int64_t a, int64_t b, int* v) {
    int s0, s1, s2, s3;
    if (!p.Get(b, a, &s0) || !p.Get(b + 1, a, &s1) || !p.Get(b, a + 1, &s2) || !p.Get(b + 1, a + 1, &s3))
        return false;
    *v = (s0 + s1 + s2 + s3) >> 2;
    return true;
}

/* Row writers: Wb pixels from xs to xd, ending at the first pixel outside. */
void CopyRow(Plane& p, const Block& b, int64_t sy, int64_t dy) {
    int v;
    for (int64_t k = 0; k < b.Wb; ++k) {
        // Leaving the loop is enough past the right edge, since x grows. It also means that a
        // block starting left of the page writes nothing in this row.
        if (!p.In(b.xd + k, dy) || !p.Get(b.xs + k, sy, &v)) break;
        p.Put(b.xd + k, dy, v);
    }
}
void BlendRow(Plane& p, const Block& b, int64_t sa, int64_t dy) {
    int v;
    for (int64_t k = 0; k < b.Wb; ++k) {
        if (!p.In(b.xd + k, dy) || !RowBlend(p, sa, b.xs + k, &v)) break;
        p.Put(b.xd + k, dy, v);
    }
}
void CopyCol(Plane& p, const Block& b, int64_t sx, int64_t dx) {
    int v;
    for (int64_t k = 0; k < b.Hb; ++k) {
        if (!p.In(dx, b.yd + k) || !p.Get(sx, b.ys + k, &v)) break;
        p.Put(dx, b.yd + k, v);
    }
}
void BlendCol(Plane& p, const Block& b, int64_t sb, int64_t dx) {
    int v;
    for (int64_t k = 0; k < b.Hb; ++k) {
        if (!p.In(dx, b.yd + k) || !ColBlend(p, b.ys + k, sb, &v)) break;
        p.Put(dx, b.yd + k, v);
    }
}

/* Once a destination or source row (column) has run past the plane's far
 * edge nothing more of the block can be written. */
bool PastRows(const Plane& p, int64_t sy, int64_t dy) { return sy >= p.H || dy >= p.H; }
bool PastCols(const Plane& p, int64_t sx, int64_t dx) { return sx >= p.W || dx >= p.W; }

void ReviseBlock(Plane& p, const Block& b) {
    const int64_t av = std::llabs(b.v), ah = std::llabs(b.h);
    if (b.h == 0 && b.v == 0) {  /* A */
        for (int64_t j = 0; j < b.Hb && !PastRows(p, b.ys + j, b.yd + j); ++j) CopyRow(p, b, b.ys + j, b.yd + j);
    } else if (b.h == 0 && b.v < 0) {  /* B */
        if (b.Hb <= 0) return;
        // s counts source rows and j destination rows. With Hb 100, v -3 and Sv 25, blended rows
        // land at destination rows 24, 48 and 72, so source rows 0 to 96 fill 100 rows.
        for (int64_t s = 0, j = 0, nr = 0; !PastRows(p, b.ys + s, b.yd + j); ++s) {
            CopyRow(p, b, b.ys + s, b.yd + j);
            if (j + 1 >= b.Hb) break;
            if (Step(j + 1, b.Sv - 1) && nr < av) {
                BlendRow(p, b, b.ys + s, b.yd + j + 1);
                ++nr;
                j += 2;
            } else {
                j += 1;
            }
        }
    } else if (b.h == 0) {  /* C */
        if (b.bhy <= 0) return;
        // d grows by Sv after each dropped row: with bhy 100, v 3 and Sv 25, source rows 24, 49
        // and 74 are left out and 97 rows are written.
        for (int64_t s = 0, j = 0, nr = 0, d = b.Sv; !PastRows(p, b.ys + s, b.yd + j); ++j) {
            CopyRow(p, b, b.ys + s, b.yd + j);
            if (s + 1 >= b.bhy) break;
            if (Step(s + 1, d - 1) && nr < av) {
                ++nr;
                d += b.Sv;
                s += 2;
            } else {
                s += 1;
            }
        }
    } else if (b.h < 0 && b.v == 0) {  /* D */
        if (b.Wb <= 0) return;
        // Same scheme as B by columns: c is the source column, t the destination column, and an
        // inserted column is the mean of source columns c and c + 1.
        for (int64_t c = 0, t = 0, nc = 0; !PastCols(p, b.xs + c, b.xd + t); ++c) {
            CopyCol(p, b, b.xs + c, b.xd + t);
            if (t + 1 >= b.Wb) break;
            if (Step(t + 1, b.Sh - 1) && nc < ah) {
                BlendCol(p, b, b.xs + c, b.xd + t + 1);
                ++nc;
                t += 2;
            } else {
                t += 1;
            }
        }
    } else if (b.h > 0 && b.v == 0) {  /* G */
        if (b.bwx <= 0) return;
        // Unlike in C the divisor stays fixed, so with bwx 100, h 3 and Sh 25 the source columns
        // 24, 48 and 72 are dropped.
        for (int64_t c = 0, t = 0, nc = 0; !PastCols(p, b.xs + c, b.xd + t); ++t) {
            CopyCol(p, b, b.xs + c, b.xd + t);
            if (c + 1 >= b.bwx) break;
            if (Step(c + 1, b.Sh - 1) && nc < ah) {
                ++nc;
                c += 2;
            } else {
                c += 1;
            }
        }
    } else if (b.v < 0) {  /* E (h < 0) and H (h > 0): rows inserted */
        for (int64_t j = 0, s = 0, nr = 0; j < b.Hb && !PastRows(p, b.ys + s, b.yd + j); ++j) {
            // Row 0 is excluded because 0 is a multiple of everything and the blend needs a row
            // before it. At j = 24 with Sv 25, s is 24 too, so the new row is the mean of source
            // rows 23 and 24, as in B.
            const bool inserted = j >= 1 && Step(j, b.Sv - 1) && nr < av;
            if (inserted) ++nr;
            const int64_t y = b.ys + s, dy = b.yd + j;
            int v;
            if (b.h < 0) {
                for (int64_t t = 0, c = 0, nc = 0; t < b.Wb; ++t) {
                    const int64_t x = b.xs + c;
                    bool ok;
                    if (t >= 1 && Step(t, b.Sh - 1) && nc < ah) {
                        ++nc;
                        // Where an inserted row crosses an inserted column, the pixel is the mean
                        // of the four source pixels around it; elsewhere on either, two are
                        // enough.
                        ok = inserted ? Corner(p, y - 1, x - 1, &v) : ColBlend(p, y, x - 1, &v);
                    } else {
                        ok = inserted ? RowBlend(p, y - 1, x, &v) : p.Get(x, y, &v);
                        ++c;
                    }
                    if (!ok || !p.In(b.xd + t, dy)) break;
                    p.Put(b.xd + t, dy, v);
                }
            } else {
                for (int64_t c = 0, t = 0, nc = 0; c < b.bwx; ++c) {
                    bool ok = true, write = true;
                    if (c >= 1 && Step(c, b.Sh - 1) && nc < ah) {
                        ++nc;
                        // Both kinds of row must drop the same source column to stay aligned. With
                        // Sh 25, an inserted row skips c = 24 and writes column 25 on the next
                        // turn; a copied row moves on to 25 at once. Either way column 25 lands at
                        // t = 24.
                        if (inserted) {
                            write = false;
                        } else {
                            ++c;
                            ok = p.Get(b.xs + c, y, &v);
                        }
                    } else {
                        ok = inserted ? RowBlend(p, y - 1, b.xs + c, &v) : p.Get(b.xs + c, y, &v);
                    }
                    if (!write) continue;
                    if (!ok || !p.In(b.xd + t, dy)) break;
                    p.Put(b.xd + t, dy, v);
                    ++t;
                }
            }
            if (!inserted) ++s;
        }
    } else if (b.h < 0) {  /* F */
        for (int64_t r = 0, j = 0, nr = 0; r < b.bhy && !PastRows(p, b.ys + r, b.yd + j); ++r) {
            if (r >= 1 && Step(r, b.Sv - 1) && nr < av) {
                ++nr;
                // j is left alone, so the next kept row closes the gap.
                continue;
            }
            const int64_t y = b.ys + r, dy = b.yd + j;
            int v;
            for (int64_t t = 0, c = 0, nc = 0; t < b.Wb; ++t) {
                const int64_t x = b.xs + c;
                bool ok;
                if (t >= 1 && Step(t, b.Sh - 1) && nc < ah) {
                    ++nc;
                    ok = ColBlend(p, y, x - 1, &v);
                } else {
                    ok = p.Get(x, y, &v);
                    ++c;
                }
                if (!ok || !p.In(b.xd + t, dy)) break;
                p.Put(b.xd + t, dy, v);
            }
            ++j;
        }
    } else {  /* I */
        if (b.bhy <= 0) return;
        for (int64_t s = 0, j = 0, nr = 0; !PastRows(p, b.ys + s, b.yd + j); ++j) {
            const int64_t y = b.ys + s, dy = b.yd + j;
            if (b.bwx > 0 && b.xs < p.W && b.xd < p.W) {
                int v;
                // This loop ends at the last source column or the plane's edge; leaving it ends
                // one row, and the outer loop goes on with the next.
                for (int64_t c = 0, t = 0, nc = 0;;) {
                    if (!p.In(b.xd + t, dy) || !p.Get(b.xs + c, y, &v)) break;
                    p.Put(b.xd + t, dy, v);
                    if (c + 1 >= b.bwx) break;
                    if (Step(c + 1, b.Sh - 1) && nc < ah) {
                        ++nc;
                        c += 2;
                    } else {
                        c += 1;
                    }
                    ++t;
                    if (b.xs + c >= p.W || b.xd + t >= p.W) break;
                }
            }
            if (s + 1 >= b.bhy) break;
            if (Step(s + 1, b.Sv - 1) && nr < av) {
                ++nr;
                s += 2;
            } else {
                s += 1;
            }
        }
    }
}

void PrintSCPointData(Plane& p, const ImArray<int64_t>& dx, const ImArray<int64_t>& dy) {
    IM_LOG("[%s:%d] IM_PrintSCPointData start\n");
    // Sets the destination origins to 0 in the output. This runs before the blocks are copied, so
    // a mark lasts only where no block writes over it.
    for (size_t k = 0; k < dx.size(); ++k)
        if (p.In(dx[k], dy[k])) p.Put(dx[k], dy[k], 0);
    IM_LOG("[%s:%d] IM_PrintSCPointData end\n");
}

/* "IMPointImage.tif": measured grid lines green, destination grid red, the
 * block origins as small red crosses. */
void DumpPoints(const uint8_t* in, int64_t W, int64_t H, int32_t resolution, int32_t xCnt, int32_t yCnt,
                const ImBlockData& d, const ImArray<int64_t>& destX, const ImArray<int64_t>& destY) {
    // Three bytes per pixel are built on every call: 2480 by 3508 pixels take 26,099,520 bytes.
    std::vector<uint8_t> rgb(size_t(W * H * 3));
    for (int64_t i = 0; i < W * H; ++i) rgb[size_t(3 * i)] = rgb[size_t(3 * i + 1)] = rgb[size_t(3 * i + 2)] = in[i];
    auto paint = [&](int64_t x, int64_t y, uint8_t r, uint8_t g) {
        if (x < 0 || x >= W || y < 0 || y >= H) return;
        uint8_t* px = &rgb[size_t(3 * (y * W + x))];
        px[0] = r;
        px[1] = g;
        px[2] = 0;
    };
    auto column = [&](int64_t x, uint8_t r, uint8_t g) {
        if (x >= 0 && x < W) for (int64_t y = 0; y < H; ++y) paint(x, y, r, g);
    };
    auto row = [&](int64_t y, uint8_t r, uint8_t g) {
        if (y >= 0 && y < H) for (int64_t x = 0; x < W; ++x) paint(x, y, r, g);
    };
    const int64_t n = int64_t(d.BIX.size());
    for (int64_t c = 0; c < xCnt && c < n; ++c) {
        column(d.BIX[size_t(c)], 0, 255);
        column(destX[size_t(c)], 255, 0);
    }
    for (int64_t r = 0; r < yCnt && r * xCnt < n; ++r) {
        row(d.BIY[size_t(r * xCnt)], 0, 255);
        row(destY[size_t(r * xCnt)], 255, 0);
    }
    for (int64_t k = 0; k < n; ++k) {
        const int64_t x = d.BIX[size_t(k)], y = d.BIY[size_t(k)];
        for (int64_t e = -2; e <= 2; ++e) {
            // The arms reach two pixels each way; the horizontal one stops before the last column
            // and the vertical one before the last row.
            if (x + e >= 0 && x + e <= W - 2) paint(x + e, y, 255, 0);
            if (y + e >= 0 && y + e <= H - 2) paint(x, y + e, 255, 0);
        }
    }
    MDBG_IMG(0, rgb.data(), int32_t(W), int32_t(H), int32_t(3 * W), 4, resolution, resolution, "IMPointImage.tif");
}

}  // namespace

// in and out are planes of width x height bytes. The result is 0, or -4001 when the arrays cannot
// be allocated or varCnt exceeds kImMaxBlocks; out is still untouched then.
int32_t IM_Revision_OriImage(const uint8_t* in, uint8_t* out, int32_t resolution, int32_t xCnt, int32_t yCnt,
                             int32_t sbcw, int32_t sbch, int32_t varCnt, int32_t width, int32_t height,
                             int32_t scanCode, int32_t bandMode, const std::string& folder, int32_t imgSide,
                             int32_t refResolution) {
    IM_LOG("[%s:%d] IM_Revision_OriImage start\n");
    const size_t n = varCnt > 0 ? size_t(varCnt) : 0;
    ImBlockData d;
    ImArray<int64_t> destX, destY;
    try {
        if (varCnt > kImMaxBlocks) throw std::bad_alloc();
        for (auto* a : {&d.BIX, &d.BIY, &d.BWX, &d.BHY, &d.HVD, &d.VVD}) a->assign(n, 0);
        destX.assign(n, 0);
        destY.assign(n, 0);
    } catch (const std::bad_alloc&) {
        IM_LOG("[%s:%d] image magnification allocate error\n");
        IM_LOG("[%s:%d] IM_Revision_OriImage failed\n");
        return -4001;
    }
    if (IM_ReadIMPandVData(varCnt, &d, refResolution, scanCode, xCnt, yCnt, width, height, folder) != 0)
        return -4005;

    const int32_t limit = imgSide == 0 ? 110 : 120;
    IM_LOG("[%s:%d] CalculationLimit : %d\n", limit);
    const bool twoBand = scanCode == 1 && bandMode == 1;
    const int64_t ni = int64_t(n);

    if (!twoBand) {
        int64_t y = 0;
        for (int64_t r = 0; r < yCnt && xCnt >= 1 && r * xCnt < ni; ++r) {
            const int64_t first = r * xCnt;
            // The first two rows keep the measured place of their first block, later rows follow
            // at a distance of sbch. Columns work alike: BIX 0, 130, 255 with sbcw 120 give 0,
            // 130, 250.
            y = r < 2 ? d.BIY[size_t(first)] : y + sbch;
            for (int64_t c = 0; c < xCnt && first + c < ni; ++c) {
                const size_t i = size_t(first + c);
                destY[i] = y;
                destX[i] = c < 2 ? d.BIX[i] : destX[i - 1] + sbcw;
            }
        }
    } else {
        const double p = resolution / 25.4;
        // The limit in millimetres as pixels, rounded up: 110 at 300 dots per inch gives 1299.2,
        // so M is 1300.
        const int64_t M = int64_t(std::ceil(limit * p));
        // vvd is in hundred-thousandths of the height: 500 for 2208 rows is 11.04 and gives 12,
        // -500 gives -11. The clamp is needed because converting an out-of-range double to an
        // integer is undefined.
        auto rows = [](int32_t vvd, int32_t bhy) {
            const double r = std::ceil(double(vvd) / 100000.0 * bhy);
            return int32_t(std::fmax(std::fmin(r, 2147483647.0), -2147483648.0));
        };
        // Entry 1 becomes the upper band and entry 2 the lower one, M rows high; entries 0 and 3
        // are emptied.
        if (n > 0) d.BIX[0] = d.BIY[0] = d.BWX[0] = d.BHY[0] = 0;
        if (n > 1) {
            d.BIY[1] = d.BIY[0];
            d.BHY[1] = int32_t(height - M);
            // Needs BHY[1] from the line above. From here on this entry holds a row count instead
            // of a ratio.
            d.VVD[1] = rows(d.VVD[1], d.BHY[1]);
        }
        if (n > 2) {
            d.BIY[2] = int32_t(height - M);
            d.BHY[2] = int32_t(M);
            d.VVD[2] = rows(d.VVD[2], d.BHY[2]);
        }
        if (n > 3) d.BIX[3] = d.BIY[3] = d.BWX[3] = d.BHY[3] = 0;
        if (n > 1) {
            destX[1] = d.BIX[1];
            destY[1] = d.BIY[1];
        }
        if (n > 2) {
            destX[2] = d.BIX[2];
            // Rows dropped from the upper band pull the lower one up, inserted rows push it down:
            // 2208 with VVD[1] 12 gives 2196.
            destY[2] = int64_t(d.BIY[2]) - d.VVD[1];
        }
        if (n > 3) destY[3] = destY[2] + d.BHY[2] - d.VVD[2];
    }

    DumpPoints(in, width, height, resolution, xCnt, yCnt, d, destX, destY);
    Plane plane{in, out, width, height};
    PrintSCPointData(plane, destX, destY);

    const int64_t firstBlock = twoBand ? 1 : 0;
    // Leaving out the last entry in two-band mode also keeps destY[k + 1] inside the array.
    const int64_t endBlock = twoBand ? ni - 1 : ni;
    // For the grid, xCnt of at least 1 also guards the i % xCnt below.
    const bool grid = twoBand || (xCnt >= 1 && yCnt >= 1);
    for (int64_t i = firstBlock; grid && i < endBlock; ++i) {
        const size_t k = size_t(i);
        Block b{};
        b.xs = d.BIX[k];
        b.ys = d.BIY[k];
        b.xd = destX[k];
        b.yd = destY[k];
        b.h = d.HVD[k];
        b.v = d.VVD[k];
        b.bwx = d.BWX[k];
        b.bhy = d.BHY[k];
        if (twoBand) {
            b.Wb = d.BWX[k];
            // With rows inserted this is the stretched height: 2208 rows and v -11 span 2219.
            b.Hb = b.v < 0 ? destY[k + 1] - destY[k] : d.BHY[k];
            b.Sh = StepSize(d.BWX[k], b.h);
            b.Sv = StepSize(d.BHY[k], b.v);
        } else {
            b.Wb = i % xCnt == 0 ? d.BWX[k] : sbcw;
            // With xCnt 5 and yCnt 4, blocks 0 to 4 and 15 upward use their own height, the others
            // the standard one.
            b.Hb = (i < xCnt || i >= int64_t(xCnt) * (int64_t(yCnt) - 1)) ? d.BHY[k] : sbch;
            b.Sh = StepSize(sbcw, b.h);
            b.Sv = StepSize(sbch, b.v);
        }
        // Blocks write straight to out in index order, so where two overlap the later one wins.
        ReviseBlock(plane, b);
    }
    IM_LOG("[%s:%d] IM_Revision_OriImage end\n");
    return 0;
}

}  // namespace imva
