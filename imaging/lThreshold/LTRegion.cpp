/* The region-analysis threshold (mode 10): the page is measured, copied
 * into a bordered gray working image with a thumbnail, edges are marked on
 * the thumbnail, and either one level binarises a plain page or the page
 * is cut into blocks and regions, each with its own threshold, against
 * which every pixel is tested together with its local mean. Everything
 * lives in one work buffer. */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ImvaConvert.h"
#include "core/ImvaDebug.h"
#include "core/ImvaMemory.h"
#include "core/ImvaSettings.h"
#include "LTInternal.h"
#include "LTLog.h"
#include "lThreshold.h"

namespace imva {
namespace lt {

namespace {

// Sizes that depend on the resolution: B is the smallest page side accepted, b the border in
// pixels around the work image and in cells around the thumbnail, and k the number of page pixels
// per thumbnail cell.
struct RegionClass {
    int32_t B, b, k;
};

RegionClass RegionClassOf(uint16_t xres) {
    if (xres < 200) return {8, 4, 1};
    if (xres < 250) return {12, 6, 2};
    if (xres < 350) return {16, 8, 3};
    if (xres < 450) return {18, 9, 3};
    if (xres < 750) return {20, 10, 4};
    return {20, 10, 6};
}

// Above this total the buffer no longer holds local means for the whole page, and the pixel stage
// works in bands.
constexpr uint64_t kLargeBuffer = 52428800;

/* Offsets of the work buffer's regions, in bytes from its start. */
struct Layout {
    // The regions are not all disjoint. The component records from blood to hist start at longs,
    // where the pixel stage later puts its means, and grayOut holds edge votes before it receives
    // the gray result. The order of the stages in DoScanEye2 is what keeps them apart.
    uint64_t total = 0, region = 0, thumb = 0, edge33 = 0, grayOut = 0, longs = 0, flat = 0;
    uint64_t blood = 0, text = 0, blank = 0, line = 0, blankLine = 0, hist = 0;
    // Number of component histograms; 0 switches the component stage off.
    int64_t nHist = 0;
};

/* Sizes the buffer in 64 bits; a total past 32 bits cannot be allocated. */
Layout LayoutFor(uint64_t W, uint64_t H, uint64_t b, const BlockGrid& g) {
    Layout l;
    const uint64_t Wp = W + 2 * b, Hp = H + 2 * b, NB = uint64_t(g.NB), NBX = uint64_t(g.NBX);
    const uint64_t S0 = W * H, S1 = Wp * Hp, T = uint64_t(g.TW + 1) * uint64_t(g.TH + 1);
    const uint64_t base = std::max(S0, 4 * T) + 2 * T + S1 + S0;
    l.total = base + 4 * S1;
    // The full size has a 32-bit mean for each bordered pixel. A 2480 x 3508 page at 300 dpi would
    // need 63378796 bytes, so it gets base plus the larger of 2b + 21 rows of means and the two
    // block maps, here 483210 bytes.
    if (l.total > kLargeBuffer) l.total = base + std::max(4 * Wp * (2 * b + 21), 2 * NB);
    /* Text records are 20 bytes, blank records 12. */
    const uint64_t records = 8 * (NBX + 2) + 256 * (NB / 128) + (NB / 8) * (20 + 12) + 8 * NB;
    l.nHist = int64_t(NB / 128);
    // When the records do not fit, the component stage is given up rather than the buffer enlarged
    // for it. The page of 2480 x 3508 needs 3385632 bytes of records and has 483210, so it runs
    // without them; the 84 * Wp bytes added are 21 more rows of means.
    if (l.total < base + records) {
        l.nHist = 0;
        l.total += 84 * Wp;
    }
    /* Regions start on 8-byte boundaries: the vote and mean planes are
     * read as 16- and 32-bit values. */
    auto aligned = [](uint64_t at) { return (at + 7) & ~uint64_t(7); };
    l.region = aligned(S1);
    l.thumb = aligned(l.region + T);
    l.edge33 = aligned(l.thumb + T);
    l.grayOut = aligned(l.edge33 + 2 * T);
    // Sized for the larger of its two uses: the bordered gray plane, or 16-bit votes for each
    // thumbnail cell.
    l.longs = aligned(l.grayOut + std::max(S1, 2 * T));
    // The two block maps sit at the very end of the buffer, with one spare block row behind them.
    l.flat = l.total - std::min(l.total, 2 * NB + NBX);
    l.blood = l.longs;
    l.text = l.blood + 8 * NB;
    l.blank = l.text + (NB / 8) * 20;
    l.line = l.blank + (NB / 8) * 12;
    l.blankLine = l.line + 4 * (NBX + 2);
    l.hist = l.blankLine + 4 * (NBX + 2);
    return l;
}

/* A 32-bit colour page against level 128, by its luminance. */
void PackColour32(uint8_t* out, const uint8_t* in, const NIDATA* ni, uint32_t W, uint32_t H) {
    const PixelLayout px = LayoutOf(ni);
    const uint32_t bpl = ni->OutImage.BW.BytesPerLine;
    for (uint32_t y = 0; y < H; ++y) {
        const uint8_t* row = in + uint64_t(y) * ni->InImage.BytesPerLine + px.offset;
        uint8_t* o = out + uint64_t(y) * bpl;
        memset(o, 0, bpl);
        for (uint32_t x = 0; x < W && x / 8 < bpl; ++x) {
            const uint8_t* p = row + uint64_t(x) * px.bytes;
            // A set bit is white. The channels 100, 150, 120 give 1320 / 10 = 132 and so a white
            // pixel. The row was cleared first, so black needs no write.
            if ((3 * p[0] + 6 * p[1] + p[2]) / 10 >= 128) o[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
}

/* The pixels of a row's last partial byte, which the area packing leaves
 * out, packed the same way; the byte's spare bits are white. */
void PackTails(uint8_t* out, const uint8_t* in, uint32_t W, uint32_t H, uint64_t stride, uint32_t bpl, uint8_t level) {
    // Nothing is left over when the width is a multiple of 8, and an output row too short for the
    // extra byte must not be written past its end.
    if (W % 8 == 0 || W / 8 >= bpl) return;
    for (uint32_t y = 0; y < H; ++y) {
        // With W = 2483 three pixels remain: the byte starts as 0x1F and pixels 2480 to 2482 set
        // 0x80, 0x40 and 0x20.
        uint8_t byte = uint8_t(0xFF >> (W % 8));
        for (uint32_t x = W / 8 * 8; x < W; ++x)
            if (in[y * stride + x] >= level) byte |= uint8_t(0x80 >> (x % 8));
        out[uint64_t(y) * bpl + W / 8] = byte;
    }
}

}  // namespace

// Keeps the level for packing the gray result within 65..128: a mean of 50 gives 65, 100 stays,
// and 200 gives 128.
uint8_t RegionPackingLevel(uint8_t mean) { return mean <= 64 ? 65 : std::min<uint8_t>(mean, 128); }

// Binarises the input directly at 128, without any work image. It reads the page size from ni, so
// DoScanEye2 has to undo its enlargement first. A null output still gets the dimensions set.
void BinarizeBlankPage(uint8_t* output, const uint8_t* input, NIDATA* ni) {
    const auto& in = ni->InImage;
    const auto& bw = ni->OutImage.BW;
    ni->OutImage.ImageHeight = in.Line;
    if (output) {
        if (in.BitsPerPixel == 24)
            Color2BW(output, input, in.Line, in.BytesPerLine, bw.BytesPerLine, 128, 0, 0);
        else if (in.BitsPerPixel == 8)
            Gray2BW(output, input, in.Line, in.BytesPerLine, bw.BytesPerLine, 128, in.BackgroundColor);
        else if (in.BitsPerPixel == 32)
            PackColour32(output, input, ni, in.Pixel, in.Line);
    }
    ni->OutImage.ImageWidth = PackedWidth(*ni);
    MDBG_IMG(0, output, int32_t(ni->OutImage.ImageWidth), int32_t(in.Line), int32_t(bw.BytesPerLine), kImgBW,
             in.XRes, in.YRes, "dynamic_bw.tif");
}

// Runs the stages in a fixed order on one buffer: paper edge, work image and thumbnail, edge
// votes, then either one level for a plain page or block maps, regions and the pixel stage. Errors
// come back as a negative result, some with a code in *status as well. A failed packing is the
// exception: it shows in *status while the result is 0.
int64_t DoScanEye2(uint8_t* output, const uint8_t* input, NIDATA* ni, int64_t* status) {
    auto& in = ni->InImage;
    auto& bw = ni->OutImage.BW;
    LT_LOG("%d:[%s:%d] DoScanEye2 In\n");
    switch (in.ScanMode) {
        case 2: MDBG_IMG(0, input, in.Pixel, in.Line, in.Pixel, kImgGray, in.XRes, in.YRes, "dynamic_in.tif"); break;
        case 4: MDBG_IMG(0, input, in.Pixel, in.Line, 3 * in.Pixel, kImgColor, in.XRes, in.YRes, "dynamic_in.tif"); break;
        default: break;
    }
    LT_LOG("%d:[%s:%d] ScanMode=%d, BitsPerPixel=%d, BytesPerLine=%d, ImageWidth=%d, ImageHeight=%d, Background=%d, "
           "XRes=%d\n",
           in.ScanMode, in.BitsPerPixel, int(in.BytesPerLine), int(in.Pixel), int(in.Line), in.BackgroundColor,
           in.XRes);
    // Clears the range left by an earlier page; 0 means none is known.
    LtValues().bkmax = 0;
    // DetectPaperEdge overwrites the background in ni, so the caller's value is kept to be put
    // back at the end.
    const uint8_t entryBackground = in.BackgroundColor;
    const uint32_t W = in.Pixel, H = in.Line;
    const RegionClass rc = RegionClassOf(in.XRes);
    // Later steps rely on this minimum: even with B = 20 and k = 6 it leaves 3 cells, so one block
    // column and two block rows, and the extra last row has a row to copy.
    if (W < uint32_t(rc.B) || H < uint32_t(rc.B)) {
        *status = -1007;
        LT_LOG("%d:[%s:%d]####################################### image too small\n");
        return -4005;
    }
    const int64_t b = rc.b, k = rc.k;
    const uint64_t Wp = uint64_t(W) + 2 * b, Hp = uint64_t(H) + 2 * b;
    BlockGrid g{};
    g.b = b;
    // The grid counts cells of k pixels with b border cells on each side, and blocks of 2 x 2
    // cells without the border. For 2480 x 3508 at 300 dpi, TW is 842, TH 1185, NBX 413 and NBY
    // 585, which includes the extra block row.
    g.TW = int64_t(W / k) + 2 * b;
    g.TH = int64_t(H / k) + 2 * b;
    g.NBX = (g.TW - 2 * b) / 2;
    g.NBY = (g.TH - 2 * b) / 2 + 1;
    g.NB = g.NBX * g.NBY;

    int32_t DyT = bw.DyThreshold;
    // A sensitivity of 0 asks for the product setting, cut to a byte; dflt starts at 0 in case the
    // call leaves it alone.
    if (DyT == 0) {
        int64_t dflt = 0;
        GetProductSetting(nullptr, nullptr, 40, &dflt);
        DyT = uint8_t(dflt);
    }
    // Both values must be in place before DetectPaperEdge, whose background search reads them.
    LtValues().dyThreshold = DyT;
    LtValues().bkMargin = DyT / 2;
    DefaultPackedRows(ni);

    Layout lay = LayoutFor(W, H, uint64_t(b), g);
    LT_LOG("%d:[%s:%d]$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$ free memory : %u Bytes\n", unsigned(kLargeBuffer));
    LT_LOG("%d:[%s:%d]$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$ memory allocated : %u Bytes\n",
           unsigned(std::min<uint64_t>(lay.total, UINT32_MAX)));
    // AllocateMemory takes a 32-bit size, so a larger total is treated as a failed allocation
    // instead of being cut short.
    uint8_t* buf = lay.total <= UINT32_MAX
                       ? static_cast<uint8_t*>(AllocateMemory(nullptr, uint32_t(lay.total), kAllocZero))
                       : nullptr;
    if (!buf) {
        *status = -1012;
        LT_LOG("%d:[%s:%d]####################################### failure to allocate memory\n");
        return -4001;
    }
    // The histograms must start before the block maps, or the component stage would overwrite the
    // maps it works from.
    if (lay.nHist >= 1 && (lay.total < lay.hist || lay.hist > lay.flat)) {
        LT_LOG("%d:[%s:%d]####################################### memory calculate incorrect\n");
        lay.nHist = 0;
    }
    /* The pixel stage's bands of local means live from pLong on. */
    const uint64_t avail = ((lay.total - std::min(lay.total, lay.longs)) / Wp) / 4;
    // Of the rows of means that fit, 2b + 1 are held back and the rest is rounded down to a
    // multiple of k, so that each band starts at the same position within a thumbnail cell. With
    // 60 rows, b = 8 and k = 3, 43 are left and the band is 42. A band of 0 would never advance
    // the loop below, so it is refused here.
    const int64_t band = avail > uint64_t(2 * b + 1) ? k * ((int64_t(avail) - 2 * b - 1) / k) : 0;
    if (lay.flat < lay.edge33 || lay.longs > lay.flat || band < 1) {
        LT_LOG("%d:[%s:%d]####################################### pointer over write!!\n");
        FreeMemoryBlock(buf);
        *status = -1011;
        return -4004;
    }
    /* Offsets from the buffer's start: the log never shows heap addresses. */
    const struct {
        const char* name;
        uint64_t at;
    } regions[] = {{"pBuffer: ", 0},
                   {"pRegion(pBuffer end): ", lay.region},
                   {"pThumbnail(pRegion end): ", lay.thumb},
                   {"pEdge33(pThumbnail end): ", lay.edge33},
                   {"pGrayOut/pEdge55(pEdge33 end): ", lay.grayOut},
                   {"pLong(pGrayOut end): ", lay.longs},
                   {"pFlat: ", lay.flat},
                   {"pBlood: ", lay.nHist ? lay.blood : 0},
                   {"pText(pBlood end): ", lay.nHist ? lay.text : 0},
                   {"pBlank(pText end): ", lay.nHist ? lay.blank : 0},
                   {"pLine(pBlank end): ", lay.nHist ? lay.line : 0},
                   {"pBlank line(pLine end): ", lay.nHist ? lay.blankLine : 0}};
    for (const auto& r : regions)
        LT_LOG("%d:[%s:%d]#######################################%s0x%x\n", r.name, unsigned(r.at));
    LT_LOG("%d:[%s:%d]#######################################Histogram pBlood number:%d, start "
           "address(pBine end):0x%x\n",
           int(lay.nHist), unsigned(lay.nHist ? lay.hist : 0));
    LT_LOG("%d:[%s:%d]#######################################end pointer: 0x%x\n", unsigned(lay.total));

    uint8_t* const work = buf;
    uint8_t* const region = buf + lay.region;
    uint8_t* const thumb = buf + lay.thumb;
    uint8_t* const edge33 = buf + lay.edge33;
    uint8_t* const grayOut = buf + lay.grayOut;
    uint8_t* const longs = buf + lay.longs;
    uint8_t* const flat = buf + lay.flat;

    // ni describes the bordered size while the stages run; DetectPaperEdge takes the margin off
    // again. Each way out from here has to call restore, or the caller would see an enlarged page.
    in.Pixel = uint32_t(Wp);
    in.Line = uint32_t(Hp);
    auto restore = [&] {
        in.Pixel = W;
        in.Line = H;
    };
    Rect64 rect{0, 0, W, H};
    HistogramLevels lv{};
    const int32_t edge = DetectPaperEdge(input, flat, ni, W, H, int32_t(k), &rect, int32_t(b), lv.P, lv.V);
    // No paper found is not an error: the page is binarised at a fixed level and the result is 0.
    if (edge == -1003) {
        restore();
        BinarizeBlankPage(output, input, ni);
        LT_LOG("%d:[%s:%d] DoScanEye2 out - blank paper\n\n");
        FreeMemoryBlock(buf);
        return 0;
    }
    if (edge != 0) {
        LT_LOG("%d:[%s:%d] DoScanEye2 out: %d\n\n", int(edge));
        restore();
        FreeMemoryBlock(buf);
        return edge;
    }
    // Left and top are clamped first because they are the lower bounds for right and bottom.
    // Afterwards the area may be empty but never inverted or outside the page, which the row
    // copies and cell indices below depend on.
    rect.left = std::clamp<int64_t>(rect.left, 0, W);
    rect.right = std::clamp<int64_t>(rect.right, rect.left, W);
    rect.top = std::clamp<int64_t>(rect.top, 0, H);
    rect.bottom = std::clamp<int64_t>(rect.bottom, rect.top, H);
    /* The block level map starts one block row after the paper-edge
     * thumbnail's end: its marked copy moves there. */
    const int64_t tw = W / (2 * k), th = H / (2 * k);
    // NB is tw * (th + 1), so the copy moves by one block row and overlaps itself; memcpy would
    // not do. It must be done before M is filled, since M then covers the old place.
    memmove(flat + g.NB, flat + tw * th, size_t(tw * th));
    uint8_t* const M = flat;
    uint8_t* const L = flat + g.NB;

    uint8_t mean = 0, level = 0;
    uint32_t count = 0;
    uint32_t processMethod = PrepareWorkImages(work, input, thumb, ni, &lv, 9, &mean, int32_t(b), rect, int32_t(k),
                                               &count, &level);
    // The black level is the lower of the one measured with the work images and the histogram's
    // valley 9.
    const int32_t absBlack = std::min<int32_t>(level, lv.V[9]);
    // Fills the b border rows above and below with the nearest page row, in the work image and the
    // thumbnail alike, so that windows reaching over the page edge find plausible gray.
    for (int64_t r = 0; r < b; ++r) {
        memcpy(work + r * Wp, work + b * Wp, Wp);
        memcpy(work + (Hp - 1 - r) * Wp, work + (Hp - b - 1) * Wp, Wp);
        memcpy(thumb + r * g.TW, thumb + b * g.TW, size_t(g.TW));
        memcpy(thumb + (g.TH - 1 - r) * g.TW, thumb + (g.TH - b - 1) * g.TW, size_t(g.TW));
    }
    // Cells include the thumbnail's border, hence the + b; the block rectangle further down does
    // not. With k = 3 and b = 8, page column 600 is cell 208 and block 100.
    const Rect64 cells{rect.left / k + b, rect.top / k + b, rect.right / k + b, rect.bottom / k + b};
    LtValues().bkMargin = LtValues().dyThreshold / 2;
    memset(edge33, 0, size_t(2 * g.TW * g.TH));
    memset(grayOut, 0, size_t(2 * g.TW * g.TH));
    RegionLevels levels{};
    const bool plain = MarkRegionEdges(thumb, g.TW, g.TH, b, cells, DyT, lv.V, reinterpret_cast<uint16_t*>(edge33),
                                       reinterpret_cast<uint16_t*>(grayOut), &processMethod, &levels);
    const uint32_t bpl = bw.BytesPerLine;
    if (plain) {
        restore();
        ni->OutImage.ImageHeight = H;
        int32_t black = absBlack;
        // Raises the level a little when it lies more than the sensitivity below peak 1: 100 with
        // a sensitivity of 20 and a peak at 150 becomes 105.
        if (black + LtValues().dyThreshold < lv.P[1]) black += 5;
        LT_LOG("%d:[%s:%d] GraySubArea2BW,  absBlack=%d, BackgroundColor=%d\n", black, in.BackgroundColor);
        if (output) {
            const uint8_t at = uint8_t(std::clamp(black, 0, 255));
            /* A failed packing is told by the status; the result stays 0. */
            if (GraySubArea2BW(output, work, int32_t(H), int32_t(W), int32_t(bpl), at, in.BackgroundColor, &rect,
                               int32_t(b)) != 0)
                *status = -1011;
            // The work image has a border, so the tail packing starts b rows down and b pixels in,
            // with the bordered width as stride.
            PackTails(output, work + b * Wp + b, W, H, Wp, bpl, at);
        }
        ni->OutImage.ImageWidth = PackedWidth(*ni);
    } else {
        SeparateBackground(L, M, thumb, g, ni, lv, absBlack);
        LT_LOG("%d:[%s:%d] Background Separation, absBlack=%d\n", absBlack);
        /* The grid's extra block row repeats the row above it. */
        memcpy(M + (g.NBY - 1) * g.NBX, M + (g.NBY - 2) * g.NBX, size_t(g.NBX));
        memcpy(L + (g.NBY - 1) * g.NBX, L + (g.NBY - 2) * g.NBX, size_t(g.NBX));
        // Left out on pages whose buffer has no room for the records; FlatColor then works from
        // the block maps alone.
        if (lay.nHist) {
            GrowBlockMap(M, grayOut, g.NBX, g.NBY);
            LT_LOG("%d:[%s:%d] pBlood\n");
            ThresholdComponents(M, L, g, region, longs, flat, lay.nHist);
        }
        const BlockRect blocks{(rect.left / k) >> 1, (rect.top / k) >> 1, (rect.right / k) >> 1,
                               (rect.bottom / k) >> 1};
        // Fails when it cannot get memory. This exit puts back the page size and the background
        // and frees the buffer itself, as it skips the common end.
        if (!FlatColor(M, L, grayOut, region, edge33, in.BackgroundColor, blocks, g, lv.V)) {
            restore();
            in.BackgroundColor = entryBackground;
            FreeMemoryBlock(buf);
            *status = -1012;
            LT_LOG("%d:[%s:%d]####################################### failure to allocate memory\n");
            return -4001;
        }
        // Applies below 450 dpi, where a cell is at most 3 pixels wide.
        if (k < 4) MarkEdgeNeighbours(edge33, grayOut, int32_t(g.TW), int32_t(g.TH), int32_t(k));

        /* Pixel stage, band by band. */
        const int64_t top = rect.top, bottom = rect.bottom;
        // Rows above the paper keep their gray unchanged, as do those below it after the bands.
        // This overwrites the edge votes in grayOut, so it has to follow MarkEdgeNeighbours, their
        // last reader.
        for (int64_t y = 0; y < top; ++y) memcpy(grayOut + y * W, work + (y + b) * Wp + b, W);
        uint8_t T1[256], T2[256];
        const float f1 = float((299.0 - LtValues().dyThreshold) / 300.0);
        const float f2 = float((287.0 - LtValues().dyThreshold) / 300.0);
        // Tables of a local mean scaled down by two factors, so the pixel loop needs no float
        // arithmetic. With a sensitivity of 20 the factors are 0.93 and 0.89, and 201 gives 186
        // and 178. The test for > 0 keeps a negative product out of the unsigned conversion.
        for (int v = 0; v < 256; ++v) {
            const float p1 = f1 * float(v), p2 = f2 * float(v);
            T1[v] = p1 > 0 ? uint8_t(uint32_t(p1)) : 0;
            T2[v] = p2 > 0 ? uint8_t(uint32_t(p2)) : 0;
        }
        // The means run from longs to the buffer's end and so may overwrite the component records
        // and both block maps. None of these is read from here on; region and edge33 lie before
        // longs and stay intact.
        uint32_t* means = reinterpret_cast<uint32_t*>(longs);
        for (int64_t y0 = top; y0 < bottom;) {
            // The last band takes what is left and may be shorter.
            const int64_t n = std::min(band, bottom - y0);
            // Page row y0 is row y0 + b of the work image, so this address lies b rows above it
            // and the first row's window is complete.
            AroundPixelValue(work + y0 * Wp, means, W, uint32_t(b), uint32_t(n));
            ProcessThresholdFast(work + y0 * Wp, means, grayOut + y0 * W, region, edge33, T1, T2,
                                 int32_t(rect.left), int32_t(rect.right), int32_t(y0), int32_t(W), int32_t(n),
                                 int32_t(b), int32_t(k), int32_t(g.TW));
            y0 += n;
        }
        for (int64_t y = bottom; y < H; ++y) memcpy(grayOut + y * W, work + (y + b) * Wp + b, W);
        // The sizes are put back before packing, because PackedWidth is given ni and must see the
        // real page.
        restore();
        LT_LOG("%d:[%s:%d]####################################### process gray result (std dev occupied)\n");
        ni->OutImage.ImageHeight = H;
        // mean comes from PrepareWorkImages, not from the finished gray plane.
        const uint8_t packing = RegionPackingLevel(mean);
        if (ni->OutImage.OutMode & 1) {
            if (GraySubArea2BW(output, grayOut, int32_t(H), int32_t(W), int32_t(bpl), packing, in.BackgroundColor,
                               &rect, 0) != 0)
                *status = -1011;
            PackTails(output, grayOut, W, H, W, bpl, packing);
            ni->OutImage.ImageWidth = PackedWidth(*ni);
        } else {
            ni->OutImage.ImageWidth = W;
        }
    }
    in.BackgroundColor = entryBackground;
    FreeMemoryBlock(buf);
    /* The dump reads the rows as packed from the width. */
    MDBG_IMG(0, output, int32_t(ni->OutImage.ImageWidth), int32_t(ni->OutImage.ImageHeight),
             int32_t((ni->OutImage.ImageWidth + 7) / 8), kImgBW, in.XRes, in.YRes, "dynamic_bw.tif");
    LT_LOG("%d:[%s:%d] DoScanEye2 out: Success\n");
    return 0;
}

}  // namespace lt
}  // namespace imva
