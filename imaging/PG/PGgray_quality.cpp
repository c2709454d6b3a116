/* The gray-quality pipeline of photo pages: analyse a resampled copy of
 * the page, pick one of fifteen cases from the shape of its histogram,
 * build the tone table of that case and map the page through it. */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Imva/ImvaBuffers.h"
#include "core/ImvaLifecycle.h"
#include "PG.h"
#include "PGLog.h"

namespace imva {

namespace {

constexpr const char* kSrc = "PGgray_quality";
constexpr const char* kIndent = "   ";

// Raised once per PhotoGray call, before the first debug image, so all images of one page carry
// the same number.
uint32_t g_pageCounter = 0;
// Stored by SetCrop and handed out by PGCropFlag; PhotoGray does not branch on it itself.
int32_t g_isCrop = 0;

void DebugImage(const char* base, const uint8_t* image, uint64_t w, uint64_t h) {
    char name[64];
    snprintf(name, sizeof name, "%s_%d.tif", base, int(g_pageCounter));
    MDBG_IMG(0, image, int32_t(w), int32_t(h), int32_t(w), kImgGray, 200, 200, name);
}

/* Everything one call decides on: the analysis image and its levels. */
struct Pipeline {
    uint8_t* page;  /* the caller's output, mapped in place */
    uint64_t width, height;
    // Null until PhotoGray allocates it; finish frees it there, while PGCaseOf only borrows its
    // caller's buffer.
    uint8_t* image = nullptr;
    uint64_t new_w = 0, new_h = 0, new_size = 0;
    int32_t displacement = 0, resolution_option = 0;
    uint8_t top = 0, top_highlight = 255, LevelBeg = 255, LevelEnd = 0, OriTop = 0, OriTopHigh = 0;
    uint64_t insert_h = 0;
    // The curves of successive steps build up here, and the page changes only when Map is called.
    uint8_t table[256] = {};
    uint64_t nr[256] = {};
    int32_t MarkLow = 0, MarkTop = 0, WhiteMark = 0;

    // Reads the levels from the analysis image. The two-pass cases call it with option 1 right
    // after Map(0), so that the second curve is chosen from fresh levels.
    void Analyse(int32_t option) {
        Initial(table, nr, image, new_w, new_h, &top, &top_highlight, &LevelBeg, &LevelEnd, &OriTopHigh, &OriTop,
                &insert_h, option);
        PG_LOG(8, kIndent, "[%s:%d] top=%d,top_highlight=%d,LevelBeg=%d,LevelEnd=%d,OriTopHigh=%d,OriTop=%d\n", top,
               top_highlight, LevelBeg, LevelEnd, OriTopHigh, OriTop);
    }
    // Passes new_size rather than the page size, because the histogram counts pixels of the
    // analysis image.
    void Auto(int32_t option) {
        auto_level(new_size, table, nr, OriTop, OriTopHigh, top, top_highlight, option, displacement);
    }
    // The page is both source and target. Option 0 is used for a first pass that Analyse(1)
    // follows, option 1 for the last mapping of a case.
    void Map(uint8_t option) { FinalColor(page, page, image, table, int64_t(width * height), new_size, option); }
    // Returns the level found, or 0 when there is none; MarkLow and MarkTop tell a valley from a
    // peak.
    int32_t Mark() { return MarkOnIt(nr, &MarkLow, &MarkTop, &WhiteMark, top_highlight, top); }
    int32_t Word() { return CheckWord(image, new_w, new_h, insert_h, top_highlight, resolution_option); }
    // Needed after highlight_up, because auto_level takes top and top_highlight as input.
    void Peaks() {
        FindMax(nr, &top, &top_highlight);
        PG_LOG(8, kIndent, "[%s:%d] top=%d,top_highlight=%d\n", top, top_highlight);
    }
    void Sums(int64_t* tmp, int64_t* tmp2) { ScaleSum(nr, tmp, tmp2); }
    void LogOption(int32_t option) { PG_LOG(8, kIndent, "[%s:%d] option=%d\n", option); }
};

/* The options that text pages get from the share of the histogram at or
 * below the highlight limit. */
int32_t TextOption(int64_t tmp, int64_t tmp2, bool emptyIsBright) {
    // With tmp2 = 1000, a tmp of 101 gives 2, 50 gives 1 and 30 gives 0. A tmp of 0 fails both
    // products, so emptyIsBright decides whether it counts as 1 or 0.
    if (tmp2 < 10 * tmp) return 2;
    if (3 * tmp2 < 100 * tmp || (emptyIsBright && tmp == 0)) return 1;
    return 0;
}

/* The cases with one main peak (T = H). Returns the case name, or null when
 * the text check ran out of memory. */
const char* SinglePeak(Pipeline& p, const char** exitLine, const char** timeLine) {
    // n points into p and follows later changes of the histogram, while T and nT keep their values
    // from entry.
    const uint64_t* n = p.nr;
    const int32_t T = p.top;
    const uint64_t nT = n[T];
    int64_t tmp = 0, tmp2 = 0;
    // White holds more than half the count of the main peak. Here, as in the other branches,
    // CheckWord is asked before the first Map, so a null return means that the page has not been
    // mapped yet.
    if ((nT >> 1) < n[255]) {
        const int32_t r = p.Word();
        PG_LOG(8, kIndent, "[%s:%d] CheckWord return value=\n");
        if (r == -1) {
            *exitLine = "<=[%s:%d] %s out(return value=1) \n", *timeLine = "[%s:%d] Time= %ld ms \n";
            return nullptr;
        }
        if (r != 0) {
            p.Sums(&tmp, &tmp2);
            PG_LOG(8, kIndent, "[%s:%d] tmp=%d,tmp2=%d\n", int(tmp), int(tmp2));
            const int32_t option = TextOption(tmp, tmp2, true);
            p.LogOption(option);
            p.Auto(option);
        }
        p.Map(1);
        return "B1";
    }
    // Finds the feet of the main hill. Each walk stops where the next two levels are both higher
    // than the current one, so a bump of one level does not end it, or where the count drops under
    // an eighth of the peak: for a peak of 800, under 100. The limits 254 and 1 keep the
    // look-ahead of two levels inside the array.
    int32_t right = 254, left = 1;
    if (T < 254)
        for (int32_t i = T;; ++i) {
            if (n[i + 1] > n[i] && n[i + 2] > n[i]) { right = i; break; }
            if (i + 1 == 254) { right = 254; break; }
            if (n[i + 1] < (nT >> 3)) { right = i + 1; break; }
        }
    if (T > 1)
        for (int32_t i = T;; --i) {
            if (n[i - 1] > n[i] && n[i - 2] > n[i]) { left = i; break; }
            if (i - 1 == 1) { left = 1; break; }
            if (n[i - 1] < (nT >> 3)) { left = i - 1; break; }
        }
    PG_LOG(8, kIndent, "[%s:%d] LeftofHill=%d RightofHill=%d\n", left, right);
    const uint64_t span = uint64_t(int64_t(p.LevelEnd) - int64_t(p.LevelBeg));
    // The hill fills at least half of the occupied range, and that range is at least 128 levels
    // wide. With levels 20 to 200 the hill must span 90 levels. The page is then stretched and
    // mapped, measured again and stretched a second time.
    if (uint64_t(int64_t(right - left)) >= span / 2 && span + 1 >= 128) {
        p.Auto(0);
        p.Map(0);
        p.Analyse(1);
        p.Sums(&tmp, &tmp2);
        p.Auto(double(tmp) > 0.03 * double(tmp2) ? 2 : 0);
        p.Map(1);
        return "B21";
    }
    int32_t P = p.Mark();
    PG_LOG(8, kIndent, "[%s:%d] MarkLow=%d,MarkTop=%d,WhiteMark=%d,Point=%d\n", p.MarkLow, p.MarkTop, p.WhiteMark, P);
    *exitLine = "<=[%s:%d] %s out(return value=1)\n", *timeLine = "[%s:%d] Time= %ld ms\n";
    if (P != 0) {
        // A mark with less than three times the count of white is moved halfway to 255: 200
        // becomes 227.
        if (n[P] < 3 * n[255]) P = (P + 255) / 2;
        highlight_up(p.table, p.nr, P, 0);
        FindMax(p.nr, &p.top, &p.top_highlight);
        const int32_t r = p.Word();
        PG_LOG(8, kIndent, "[%s:%d] Return of CheckWord=%d\n", r);
        if (r == -1) return nullptr;
        // A zero from CheckWord ends with the highlight curve alone; other results take a second
        // pass with an option from TextOption.
        if (r == 0) {
            p.Map(1);
            return "B221a";
        }
        p.Auto(1);
        p.Map(0);
        p.Analyse(1);
        p.Sums(&tmp, &tmp2);
        const int32_t option = TextOption(tmp, tmp2, false);
        p.LogOption(option);
        p.Auto(option);
        p.Map(1);
        return "B221b";
    }
    const int32_t W = int32_t(p.LevelEnd) - int32_t(p.LevelBeg);
    if (nT < 10 * n[255]) {
        const int32_t r = p.Word();
        PG_LOG(8, kIndent, "[%s:%d] Return of CheckWord=%d\n", r);
        if (r == -1) {
            *exitLine = "<=[%s:%d] %s out(return value=1) \n\n";
            return nullptr;
        }
        if (r == 0) {
            highlight_up(p.table, p.nr, p.top_highlight, 0);
        } else {
            // A narrow range takes option 1, which has the lower spread test; option 0 would
            // refuse anything under 100 levels.
            const int32_t option = W < 128 ? 1 : 0;
            p.LogOption(option);
            p.Auto(option);
        }
        p.Map(1);
        return "B222A";
    }
    const int32_t H = p.top_highlight;
    int32_t peak = 0;
    uint64_t best = 0;
    // Looks for the highest level from H + 10 to 254, the lowest one on a tie. If nothing is found
    // peak stays 0, and the test peak >= H + 15 below then fails.
    for (int32_t i = H + 10; i < 255; ++i)
        if (n[i] > best) best = n[i], peak = i;
    // The counts are unsigned, so the smaller is taken from the larger to avoid wrapping.
    const uint64_t diff = n[H] > n[peak] ? n[H] - n[peak] : n[peak] - n[H];
    PG_LOG(8, kIndent, "[%s:%d] diff=%d (%d)\n", int(diff), peak);
    // A second hill almost as high as the first: the difference is under a fifth of nT, the range
    // is wider than 190 levels and the hill lies at least 15 levels above H.
    if (5 * diff < nT && uint64_t(int64_t(p.LevelEnd) + 1 - int64_t(p.LevelBeg)) > 190 && peak >= H + 15) {
        p.Auto(0);
        p.Map(1);
        return "B222B1";
    }
    // The limits keep the raised level at 200 or below for one model and 225 for the other, unless
    // it was higher already, so it fits a byte.
    int32_t raised = H;
    if (IsTalvioModel() == 1) {
        if (raised <= 170) raised += 30;
    } else if (raised <= 200) {
        raised += 25;
    }
    p.top_highlight = uint8_t(raised);
    highlight_up(p.table, p.nr, raised, 0);
    FindMax(p.nr, &p.top, &p.top_highlight);
    const int32_t r = p.Word();
    PG_LOG(8, kIndent, "[%s:%d] Return of CheckWord=%d,top=%d,top_highlight=%d\n", r, p.top, p.top_highlight);
    if (r == -1) return nullptr;
    if (r != 0) {
        p.Auto(1);
        p.Map(0);
        p.Analyse(1);
        int32_t dark = 0;
        for (uint64_t i = 0; i < p.new_size; ++i) dark += p.image[i] <= 49;
        PG_LOG(8, kIndent, "[%s:%d] option before ScaleSum=%d\n", dark);
        p.Sums(&tmp, &tmp2);
        // Over 10 percent gives 2 and over 3 percent gives 1. Otherwise the number of pixels at 49
        // or darker is passed on negated, and auto_level uses it as a head start; with no such
        // pixels the option is plain 0.
        const int32_t option = double(tmp) > 0.1 * double(tmp2) ? 2 : double(tmp) > 0.03 * double(tmp2) ? 1 : -dark;
        PG_LOG(8, kIndent, "[%s:%d] option after ScaleSum=%d\n", option);
        p.Auto(option);
    }
    p.Map(1);
    return "B222B2";
}

/* The cases with a highlight peak apart from the main peak (T != H). */
const char* TwoPeaks(Pipeline& p) {
    const uint64_t* n = p.nr;
    const int32_t T = p.top, H = p.top_highlight;
    const uint64_t nT = n[T];
    const int32_t W = int32_t(p.LevelEnd) - int32_t(p.LevelBeg);
    // The highlight peak has less than a quarter of the main peak's count.
    if (n[H] < (nT >> 2)) {
        if (((nT >> 1) < n[255] || n[H] < (nT >> 4)) && H < 200) {
            // Option 2 skips the spread test of auto_level, so it is kept for ranges of 190 levels
            // or more; from 158 the test applies, and below that the table is mapped without a
            // stretch.
            if (W >= 190) p.Auto(2);
            else if (W >= 158) p.Auto(0);
            p.Map(1);
            return "A1";
        }
        const int32_t m = p.Mark();
        PG_LOG(8, kIndent, "[%s:%d] MarkLow=%d,MarkTop=%d,WhiteMark=%d\n", p.MarkLow, p.MarkTop, p.WhiteMark);
        if (m != 0) {
            highlight_up(p.table, p.nr, m, 0);
            p.Peaks();
        }
        p.Auto(0);
        p.Map(1);
        return m != 0 ? "A21" : "A22";
    }
    // Called before the branches because C2 and C3 choose by the MarkLow and MarkTop it sets.
    const int32_t m = p.Mark();
    PG_LOG(8, kIndent, "[%s:%d] MarkLow=%d,MarkTop=%d,WhiteMark=%d\n", p.MarkLow, p.MarkTop, p.WhiteMark);
    // Peaks at most 9 levels apart in a range of at most 126 levels go straight to C1 and are
    // mapped with the table as it is.
    if (H - T > 9 || W > 126) {
        if (n[255] <= (nT >> 1)) {
            if (p.MarkLow == 1) {
                // A valley passes 1 as the last argument of highlight_up, where a peak passes 0.
                highlight_up(p.table, p.nr, m, 1);
                p.Peaks();
                p.Auto(0);
                p.Map(1);
                return "C2";
            }
            if (p.MarkTop == 1) {
                highlight_up(p.table, p.nr, m, 0);
                p.top = uint8_t(p.top - p.top_highlight - 1);
                p.Peaks();
                p.Auto(1);
                p.Map(0);
                p.Analyse(1);
                int64_t tmp = 0, tmp2 = 0;
                p.Sums(&tmp, &tmp2);
                // Measured after the first pass; more than 5 percent takes the stretch without a
                // spread test.
                const int32_t option = double(tmp) > 0.05 * double(tmp2) ? 2 : 0;
                p.LogOption(option);
                p.Auto(option);
                p.Map(1);
                return "C3";
            }
            if (W > 170 && H > 200) {
                highlight_up(p.table, p.nr, H, 0);
                p.Peaks();
                p.Auto(0);
                p.Map(1);
                return "C4";
            }
            p.Auto(0);
            p.Map(1);
            return "C5";
        }
        // White outweighs half the main peak here, so only a range of at least 190 levels is
        // stretched before the mapping.
        if (W > 189) p.Auto(2);
    }
    p.Map(1);
    return "C1";
}

}  // namespace

// Runs the case choice on a given histogram and levels, starting from an identity table and
// skipping the resampling and corner steps of PhotoGray. Image and page must both hold w * h
// pixels, and both stay the caller's. The result is a literal not to be freed, or null when the
// text check ran out of memory.
const char* PGCaseOf(const uint64_t nr[256], uint8_t top, uint8_t top_highlight, uint8_t LevelBeg, uint8_t LevelEnd,
                     uint8_t* image, uint8_t* page, uint64_t w, uint64_t h) {
    Pipeline p{page, w, h};
    p.image = image;
    p.new_w = w, p.new_h = h, p.new_size = w * h;
    p.resolution_option = -1;
    p.top = top, p.top_highlight = top_highlight, p.LevelBeg = LevelBeg, p.LevelEnd = LevelEnd;
    p.OriTop = top, p.OriTopHigh = top_highlight;
    for (int i = 0; i < 256; ++i) p.table[i] = uint8_t(i), p.nr[i] = nr[i];
    const char* exitLine = nullptr;
    const char* timeLine = nullptr;
    return top != top_highlight ? TwoPeaks(p) : SinglePeak(p, &exitLine, &timeLine);
}

uint32_t PGPageCounter() { return g_pageCounter; }
int32_t PGCropFlag() { return g_isCrop; }

void SetCrop(int32_t set) {
    PG_LOG(3, kIndent, "[%s:%d] %s in \n", __func__);
    PG_LOG(6, kIndent, "[%s:%d] set=%d\n", set);
    g_isCrop = set;
    PG_LOG(3, kIndent, "[%s:%d] %s out(IsCrop=%d)\n", __func__, g_isCrop);
}

// Returns 0 on success and also for an empty page, 1 when the analysis image is too small or
// memory runs out. In and out may be the same buffer.
int32_t PhotoGray(uint8_t* out, const uint8_t* in, uint32_t width, uint32_t height) {
    uint64_t start = 0, end = 0;
    MGetTickCount(&start);
    ++g_pageCounter;
    const uint64_t w = width, h = height, size = w * h;
    DebugImage("PGInput", in, w, h);
    ::imva::MDBG(2, "", kIndent, "Page: %d \n", int(g_pageCounter));
    PG_LOG(2, kIndent, "=>[%s:%d] %s in \n", __func__);
    PG_LOG(5, kIndent, "[%s:%d] output[128]=%d\n%25sori_input[128]=%d\n%25swidth=%ld\n%25sheight=%ld\n\n",
           size > 128 ? out[128] : 0, kIndent, size > 128 ? in[128] : 0, kIndent, long(w), kIndent, long(h));
    PG_LOG(2, kIndent, "[%s:%d] IsTalvio=%d \n", IsTalvioModel());
    PG_LOG(10, kIndent, "[%s:%d] nSize(=width*height)=%d\n", int(size));
    /* The page is mapped in the output, so the caller's input stays as it was. */
    if (out != in) memcpy(out, in, size);
    PG_LOG(10, kIndent, "[%s:%d] After assign input value.\n");

    Pipeline p{out, w, h};
    const uint64_t longer = w > h ? w : h;
    int32_t times = int32_t(longer / 1000);
    // The floor of 1.0 keeps the logarithm from going negative, so widths up to 1000 give 0. Width
    // 2000 gives 0.693 / 0.301 = 2.3, stored as 2.
    p.displacement = int32_t(std::log(std::fmax(double(w) / 1000.0, 1.0)) / 0.301);
    p.resolution_option = w < 1000 || h < 1000 ? -1 : 0;
    PG_LOG(10, kIndent, "[%s:%d] resolution_option=%d,times=%d\n", p.resolution_option, times);
    if (times >= 1) {
        // The longer side is brought to between 1000 and 1999 pixels: 2500 gives times = 2 and
        // 1250.
        p.new_w = w / uint64_t(times), p.new_h = h / uint64_t(times);
    } else {
        uint64_t t = longer ? 2000 / longer : 0;
        // Rounds the factor up so that the longer side reaches 2000: 700 gives 2, which makes only
        // 1400, so 3 is used. The negative sign of times tells ReduceEnlarge to enlarge.
        if (t > 1 && longer * t < 2000) ++t;
        p.new_w = w * t, p.new_h = h * t, times = -int32_t(t);
    }
    /* A page that is one pixel thin beside a long side still gets an analysis
     * image of at least one pixel across. */
    if (size && !p.new_w) p.new_w = 1;
    if (size && !p.new_h) p.new_h = 1;
    p.new_size = p.new_w * p.new_h;
    PG_LOG(10, kIndent, "[%s:%d] times=%d,new_w=%d,new_h=%d,new_size=%d\n", times, int(p.new_w), int(p.new_h),
           int(p.new_size));

    // Every return from here on goes through finish, which frees the analysis image. The output
    // image is written for debugging only if that image exists.
    const auto finish = [&](int32_t result, const char* exitLine, const char* timeLine) {
        PG_LOG(2, kIndent, exitLine, __func__);
        if (p.image) DebugImage("PGOutput", out, w, h);
        MGetTickCount(&end);
        PG_LOG(0x80000000, kIndent, timeLine, long(end - start));
        ImvaFreeBytes(&p.image);
        return result;
    };
    /* An empty page has nothing to analyse: it is given back as it came. */
    if (p.new_size < 15 || !ImvaAllocBytes(uint32_t(p.new_size), &p.image) || !p.image) {
        PG_LOG(10, kIndent, "[%s:%d] uCopyInput fail.\n");
        if (size == 0) return finish(0, "<=[%s:%d] %s out(return value=0)\n", "[%s:%d] Time= %ld ms\n");
        // The output already holds the unmapped copy of the page at this point.
        return finish(1, "<=[%s:%d] %s out(return value=1) \n", "[%s:%d] Time= %ld ms \n");
    }
    PG_LOG(10, kIndent, "[%s:%d] uCopyInput ok.\n");
    PG_LOG(10, kIndent, "[%s:%d] Before Enlarge function.\n");
    ReduceEnlarge(in, p.image, w, h, p.new_w, p.new_h, times);
    PG_LOG(10, kIndent, "[%s:%d] After Enlarge function.\n");
    DebugImage("PGReduceEnlarge", p.image, p.new_w, p.new_h);

    int64_t corner[4][2] = {};
    // The black-corner search runs only when the first one returns 0.
    if (CutCorner(p.image, corner, p.new_h, p.new_w) == 0) CutCornerBlack(p.image, corner, p.new_h, p.new_w);
    // In the top and bottom tenth of the rows, levels 251 to 254 are lowered to 250 before the
    // analysis, while pure white stays 255. The page itself is not touched.
    for (uint64_t i = 0; i < p.new_h / 10; ++i)
        for (uint64_t r : {i, p.new_h - 1 - i})
            for (uint8_t* px = p.image + r * p.new_w; px < p.image + (r + 1) * p.new_w; ++px)
                if (*px >= 250 && *px < 255) *px = 250;
    p.Analyse(0);

    const char* exitLine = "<=[%s:%d] %s out(return value=1)\n";
    const char* timeLine = "[%s:%d] Time= %ld ms\n";
    // Two separate peaks and a single one take different case trees. Only SinglePeak can return
    // null, and it then chooses the log lines as well.
    const char* name = p.top != p.top_highlight ? TwoPeaks(p) : SinglePeak(p, &exitLine, &timeLine);
    if (!name) {
        /* The text check ran out of memory before any mapping. */
        if (out != in) memcpy(out, in, size);
        return finish(1, exitLine, timeLine);
    }
    PG_LOG(8, kIndent, "[%s:%d] Case %s\n", name);
    return finish(0, "<=[%s:%d] %s out(return value=0)\n", "[%s:%d] Time= %ld ms\n");
}

}  // namespace imva
