/* The whole-page sequence and the strip-wise core on the carrier-sheet record
 * set: the box stays on the analysis grid without the extra crop, the side
 * borders are kept as the side, top and bottom searches left them, the edge
 * map comes back unchanged, the larger sheet sizes apply, and a failure falls
 * back to the initial box on the grid. */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskew.h"
#include "CDC/CDCCropDeskewContLib.h"
#include "core/ImvaMemory.h"
#include "ScanGenerator.h"

using namespace imva;

namespace {

/* The analysis state of a page at 100 dpi: a light document of 2 halfW by
 * 2 halfH map pixels tilted by `angle` on a dark background, its outline
 * marked as strong edges. */
struct Sheet {
    static constexpr int W = 400, H = 500, kStep = W + 32;
    double halfW, halfH, c, s;
    std::vector<uint8_t> edge = std::vector<uint8_t>(size_t(kStep) * (H + 32), 0);
    std::vector<uint8_t> lum = std::vector<uint8_t>(size_t(W) * H, 20);
    CDC_INFO info{};
    const int shadowFlags[4] = {1, 1, 1, 1};

    Sheet(double angle, double hw = 150, double hh = 200)
        : halfW(hw), halfH(hh), c(std::cos(angle * M_PI / 180)), s(std::sin(angle * M_PI / 180)) {
        uint8_t* origin = edge.data() + 16 * kStep + 16;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double u, v;
                Doc(x, y, &u, &v);
                const double du = halfW - std::fabs(u), dv = halfH - std::fabs(v);
                if (du < 0 || dv < 0) continue;
                origin[size_t(y) * kStep + x] = std::min(du, dv) < 1.5 ? 0xE0 : 0x20;
                lum[size_t(y) * W + x] = 200;
            }
        /* a stray edge across the map's last rows, the top of a next page,
         * which the bottom edge removal erases on the front record set */
        for (int x = 0; x < W; ++x) origin[size_t(H - 8) * kStep + x] = 0xE0;
        info.pEdge = edge.data();
        info.nEdgeSize = uint32_t(edge.size());
        info.pEdgeOrigin = origin;
        info.nEdgeStep = kStep;
        info.nWidth = W;
        info.nHeight = H;
        info.nResolution = 100;
        info.fScaleX = info.fScaleY = 3.0f;
        info.pSmpImageLum = lum.data();
        info.nSmpStep = W;
        info.nDocPos_Top = 20;
        info.nDocPos_Left = 20;
        info.nDocPos_Right = W - 20;
        info.nDocPos_Bottom = H - 20;
        info.ExtraCropT = info.ExtraCropL = info.ExtraCropR = info.ExtraCropB = 0.1;
    }
    void Doc(int x, int y, double* u, double* v) const {
        const double dx = x - W / 2.0, dy = y - H / 2.0;
        *u = dx * c - dy * s;
        *v = dx * s + dy * c;
    }
    /* Signed distance in map pixels of (x, y) inside the edge u = +-halfW
     * (side 1 left, 2 right) or v = +-halfH (0 top, 3 bottom). */
    double Inside(int side, double x, double y) const {
        const double dx = x - W / 2.0, dy = y - H / 2.0;
        const double u = dx * c - dy * s, v = dx * s + dy * c;
        switch (side) {
            case 0: return v + halfH;
            case 1: return u + halfW;
            case 2: return halfW - u;
            default: return halfH - v;
        }
    }
    /* A strip of a scan outside page mode with a gap of 0.5 inch, which makes
     * the side and bottom edge removals run on the map. */
    int Run(int set, int rear = 0) {
        const CdcPageFlags p{1, 20, 1, 1, 1, rear, 0, 0, 1, 1, 0, shadowFlags, set};
        request = -1;
        return cdcCropDeskew(p, &info, &request, W * 3, 0, H * 3, 0.5);
    }
    uint8_t* Map() { return edge.data(); }
    int request = 0;
};

int Box(const CDC_INFO& i, int k) {
    const int b[8] = {i.nBorderPos_T_X, i.nBorderPos_L_X, i.nBorderPos_R_X, i.nBorderPos_B_X,
                      i.nBorderPos_T_Y, i.nBorderPos_L_Y, i.nBorderPos_R_Y, i.nBorderPos_B_Y};
    return b[k];
}

}  // namespace

TEST(SheetRecordSet, TheBoxStaysOnTheGridWithoutExtraCropAndTheMapIsRestored) {
    for (double angle : {0.0, 2.5, -4.0}) {
        std::vector<int> boxes[2];
        for (int threads : {1, 8}) {
            omp_set_num_threads(threads);
            Sheet front(angle), sheet(angle);
            ASSERT_EQ(1, front.Run(0)) << angle;
            const std::vector<uint8_t> before = sheet.edge;
            ASSERT_EQ(1, sheet.Run(1)) << angle;
            const CDC_INFO& i = sheet.info;
            /* each point lies 0.02 inch inside its edge on the grid */
            const double px[4] = {double(i.nBorderPos_T_X), double(i.nBorderPos_L_X), double(i.nBorderPos_R_X),
                                  double(i.nBorderPos_B_X)};
            const double py[4] = {double(i.nBorderPos_T_Y), double(i.nBorderPos_L_Y), double(i.nBorderPos_R_Y),
                                  double(i.nBorderPos_B_Y)};
            for (int k = 0; k < 4; ++k) {
                const double d = sheet.Inside(k, px[k], py[k]);
                EXPECT_GE(d, 0.0) << "side " << k << " angle " << angle;
                EXPECT_LE(d, 4.0) << "side " << k << " angle " << angle;
            }
            /* the front record set widened its box by the 0.1-inch extra crop
             * and turned it into source pixels: three times the grid, and
             * about 30 pixels beyond the sheet's points */
            const CDC_INFO& f = front.info;
            EXPECT_NEAR(f.nBorderPos_L_X, 3 * i.nBorderPos_L_X - 30, 8) << angle;
            EXPECT_NEAR(f.nBorderPos_R_X, 3 * i.nBorderPos_R_X + 30, 8) << angle;
            EXPECT_NEAR(f.nBorderPos_T_Y, 3 * i.nBorderPos_T_Y - 30, 8) << angle;
            EXPECT_NEAR(f.nBorderPos_B_Y, 3 * i.nBorderPos_B_Y + 30, 8) << angle;
            /* the side copies: each on its border, moved inward like the box */
            const int lx[3] = {i.nBorderPosRef_L_X0, i.nBorderPosRef_L_X1, i.nBorderPosRef_L_X2};
            const int rx[3] = {i.nBorderPosRef_R_X0, i.nBorderPosRef_R_X1, i.nBorderPosRef_R_X2};
            const int ly[3] = {i.nBorderPos_L_Y, i.nBorderPosRef_L_Y1, i.nBorderPosRef_L_Y2};
            const int ry[3] = {i.nBorderPos_R_Y, i.nBorderPosRef_R_Y1, i.nBorderPosRef_R_Y2};
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(sheet.Inside(1, lx[k], ly[k]), 0.0) << "left copy " << k << " angle " << angle;
                EXPECT_LE(sheet.Inside(1, lx[k], ly[k]), 4.0) << "left copy " << k << " angle " << angle;
                EXPECT_GE(sheet.Inside(2, rx[k], ry[k]), 0.0) << "right copy " << k << " angle " << angle;
                EXPECT_LE(sheet.Inside(2, rx[k], ry[k]), 4.0) << "right copy " << k << " angle " << angle;
            }
            /* the copies after the bottom search hold the final side points */
            EXPECT_EQ(i.nBorderPosRef_L_Y2, i.nBorderPos_L_Y) << angle;
            EXPECT_EQ(i.nBorderPosRef_R_Y2, i.nBorderPos_R_Y) << angle;
            /* the carrier-sheet cores ask for their own lines */
            EXPECT_EQ(sheet.request, 0) << angle;
            /* the removals changed the front's map; the sheet's is as it was */
            EXPECT_NE(front.edge, before) << "the edge removals ran " << angle;
            EXPECT_EQ(sheet.edge, before) << angle;
            for (int k = 0; k < 8; ++k) boxes[threads == 1 ? 0 : 1].push_back(Box(i, k));
            for (int v : {i.nBorderPosRef_L_X0, i.nBorderPosRef_R_X0, i.nBorderPosRef_L_X1, i.nBorderPosRef_R_X1,
                          i.nBorderPosRef_L_Y1, i.nBorderPosRef_R_Y1, i.nBorderPosRef_L_X2, i.nBorderPosRef_R_X2})
                boxes[threads == 1 ? 0 : 1].push_back(v);
        }
        omp_set_num_threads(omp_get_num_procs());
        EXPECT_EQ(boxes[0], boxes[1]) << angle;
    }
}

/* The sheet's minimum sizes: 0.9 inch top to bottom and 1.0 inch left to
 * right, against 0.8 for both on the front record set. A rejected size falls
 * back to the initial box, on the grid for the sheet. */
TEST(SheetRecordSet, TheSheetsMinimumSizesAndTheFallbackOnTheGrid) {
    struct Case {
        double halfW, halfH;
        int front, sheet;  /* expected results */
        bool sheetWidthOk, sheetHeightOk;
    };
    /* the measured distance is the outline's less 1 to 2 pixels */
    const Case cases[] = {
        {150, 44.0, 1, 2, true, false},  /* 0.88 inch high */
        {150, 47.0, 1, 1, true, true},   /* 0.94 */
        {49.0, 200, 1, 2, false, true},  /* 0.98 inch wide */
        {52.0, 200, 1, 1, true, true},   /* 1.04 */
        {37.0, 200, 2, 2, false, true},  /* 0.74: too narrow for both */
    };
    for (const Case& k : cases) {
        Sheet front(0, k.halfW, k.halfH), sheet(0, k.halfW, k.halfH);
        EXPECT_EQ(front.Run(0), k.front) << k.halfW << " x " << k.halfH;
        EXPECT_EQ(sheet.Run(1), k.sheet) << k.halfW << " x " << k.halfH;
        const CDC_INFO& i = sheet.info;
        if (!k.sheetWidthOk) {
            EXPECT_EQ(i.nBorderPos_L_X, 20);
            EXPECT_EQ(i.nBorderPos_R_X, Sheet::W - 20);
            for (int v : {i.nBorderPosRef_L_X0, i.nBorderPosRef_L_X1, i.nBorderPosRef_L_X2}) EXPECT_EQ(v, 20);
            for (int v : {i.nBorderPosRef_R_X0, i.nBorderPosRef_R_X1, i.nBorderPosRef_R_X2})
                EXPECT_EQ(v, Sheet::W - 20);
            /* half the received height on the grid: 1500 / 3 / 2 */
            for (int v : {i.nBorderPos_L_Y, i.nBorderPos_R_Y, i.nBorderPosRef_L_Y1, i.nBorderPosRef_R_Y1,
                          i.nBorderPosRef_L_Y2, i.nBorderPosRef_R_Y2})
                EXPECT_EQ(v, 250);
        }
        if (!k.sheetHeightOk) {
            EXPECT_EQ(i.nBorderPos_T_Y, 20);
            EXPECT_EQ(i.nBorderPos_B_Y, Sheet::H - 20);
            EXPECT_EQ(i.nBorderPos_T_X, 200);  /* 1200 / 3 / 2 */
            EXPECT_EQ(i.nBorderPos_B_X, 200);
            EXPECT_EQ(i.dExtraCropCompensationPage, 0.0);
        }
        if (k.sheet != 1) {
            EXPECT_EQ(i.nCropFailed[0], 1);
            EXPECT_EQ(i.dAngleLast[0], 0.0);
        }
    }
}

/* A rear that takes its front's crop mirrors the front's box across the
 * grid's width, not the source's. */
TEST(SheetRecordSet, TheRearMirrorsTheFrontsBoxOnTheGrid) {
    Sheet front(0), rear(0);
    front.info.DoCropReferFront = 1;
    ASSERT_EQ(1, front.Run(1));
    rear.info = front.info;
    rear.info.pEdge = rear.edge.data();
    rear.info.pEdgeOrigin = rear.edge.data() + 16 * Sheet::kStep + 16;
    rear.info.pSmpImageLum = rear.lum.data();
    rear.info.nReferFrontValid = 0;
    ASSERT_EQ(1, rear.Run(1, 1));
    const CDC_INFO& f = front.info;
    const CDC_INFO& r = rear.info;
    /* the same sheet seen from behind, moved to the rear's own corner by
     * at most a pixel or two */
    const int dx = r.nBorderPos_L_X - (Sheet::W - f.nBorderPos_R_X), dy = r.nBorderPos_T_Y - f.nBorderPos_T_Y;
    EXPECT_LE(std::abs(dx), 2);
    EXPECT_LE(std::abs(dy), 2);
    EXPECT_EQ(r.nBorderPos_R_X, Sheet::W - f.nBorderPos_L_X + dx);
    EXPECT_EQ(r.nBorderPos_T_X, Sheet::W - f.nBorderPos_T_X + dx);
    EXPECT_EQ(r.nBorderPos_B_X, Sheet::W - f.nBorderPos_B_X + dx);
    EXPECT_EQ(r.nBorderPos_B_Y, f.nBorderPos_B_Y + dy);
    EXPECT_EQ(r.nBorderPos_L_Y, f.nBorderPos_R_Y + dy);
    EXPECT_EQ(r.nBorderPosRef_L_X2, r.nBorderPos_L_X);
    EXPECT_EQ(r.nBorderPosRef_R_X2, r.nBorderPos_R_X);
    EXPECT_EQ(rear.request, 0);
}

/* Every block the sequence takes from the library allocator failing in turn:
 * the edge map is as it was and nothing is left allocated; the backup's own
 * failure is reported as no memory with the fallback box on the grid. */
TEST(SheetRecordSet, AllocationFailuresLeaveTheMapUnchanged) {
    {
        Sheet sheet(2.5);
        SetAllocationFailure(1u << 30);
        ASSERT_EQ(1, sheet.Run(1));
    }
    const uint64_t blocks = AllocationsCounted();
    SetAllocationFailure(0);
    ASSERT_GE(blocks, 1u);
    for (uint64_t k = 1; k <= blocks; ++k) {
        Sheet sheet(2.5);
        const std::vector<uint8_t> before = sheet.edge;
        SetAllocationFailure(k);
        const int r = sheet.Run(1);
        SetAllocationFailure(0);
        EXPECT_EQ(sheet.edge, before) << "block " << k;
        if (k == 1) {
            EXPECT_EQ(r, -9);
            EXPECT_EQ(sheet.info.nBorderPos_T_Y, 20);
            EXPECT_EQ(sheet.info.nBorderPos_L_X, 20);
            EXPECT_EQ(sheet.info.nCropFailed[0], 1);
        }
    }
}

namespace {

struct Detected {
    int result;
    long w, h;
    int box[8];
    float scaleX, scaleY;
    int topEx;
};

Detected Detect(const scangen::Page& page, int set, long extra) {
    std::vector<uint8_t*> lines(page.height);
    for (int y = 0; y < page.height; ++y) lines[y] = const_cast<uint8_t*>(page.pixels.data()) + size_t(y) * page.stride;
    CDC_CROP_SETTINGS cs{};
    cs.nDoInternalSettings = 1;
    cs.nIsFirstDoc = 1;
    cs.nCDCFlags = long(kCdcCrop | kCdcDeskew | kCdcPageMode | kCdcUseBgChr);
    cs.lResolutionUnit = 300;
    cs.lExtraCrop_Top = cs.lExtraCrop_Left = cs.lExtraCrop_Right = cs.lExtraCrop_Bottom = extra;
    CDC_BORDER_SETTINGS bs{0, 0, 0, 0, 0, 0};
    CDC_BAD_PIXEL_INFO bad{1, 0};
    float angle = 0;
    long req = 0, ox = 0, oy = 0;
    Detected d{};
    cdcSetRearSide(set);
    cdcSetWholeImageMode(1);
    d.result = ImvaCropDeskewCont_2D(&cs, &bs, lines.data(), 8, page.channels, page.channels == 1 ? 0 : 1, page.width,
                                     page.height, page.stride, 75, 75, nullptr, 0, &bad, &angle, &req, &ox, &oy, &d.w,
                                     &d.h);
    const CDC_INFO* i = cdcGetCDCInfo();
    const int b[8] = {i->nBorderPos_T_X, i->nBorderPos_L_X, i->nBorderPos_R_X, i->nBorderPos_B_X,
                      i->nBorderPos_T_Y, i->nBorderPos_L_Y, i->nBorderPos_R_Y, i->nBorderPos_B_Y};
    std::copy(b, b + 8, d.box);
    d.scaleX = i->fScaleX, d.scaleY = i->fScaleY;
    d.topEx = i->nTopExRows;
    ImvaResetCDC();
    cdcSetRearSide(0);
    return d;
}

}  // namespace

/* Distance of (px, py) from the line through a and b. */
double Off(scangen::Point a, scangen::Point b, double px, double py) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::fabs(dy * (px - a.x) - dx * (py - a.y)) / std::hypot(dx, dy);
}

/* The strip-wise core measures the sheet's output size in image pixels and
 * leaves its points on the grid; an extra crop widens only the front set. */
TEST(SheetRecordSet, TheStripCoreSizesTheSheetAndKeepsItsPointsOnTheGrid) {
    for (auto [angle, channels] : {std::pair{-3.0, 1}, {4.0, 3}}) {
            scangen::PageSpec s;
            s.dpi = 200;
            s.channels = channels;
            s.docWidth = 3.0, s.docHeight = 3.5;
            s.scanWidth = 4.0, s.scanHeight = 4.5, s.centreX = 2.0, s.centreY = 2.25;
            s.angle = angle;
            s.backing = channels == 1 ? scangen::Backing::Dark : scangen::Backing::Light;
            const scangen::Page page = scangen::Render(s);
            const Detected sheet = Detect(page, 1, 0), wider = Detect(page, 1, 30);
            ASSERT_EQ(sheet.result, 1) << angle;
            ASSERT_EQ(wider.result, 1) << angle;
            /* the output size, in image pixels, is the plain record set's
             * (which reports it before the output step trims the pending
             * compensation) within a pixel */
            const Detected plain = Detect(page, 0, 0);
            ASSERT_EQ(plain.result, 1) << angle;
            EXPECT_NEAR(sheet.w, plain.w, 1) << angle << " ch " << channels;
            EXPECT_NEAR(sheet.h, plain.h, 1) << angle << " ch " << channels;
            EXPECT_GT(sheet.w, 3 * 200 - 20) << angle << " ch " << channels;
            EXPECT_GT(sheet.h, 3.5 * 200 - 20) << angle << " ch " << channels;
            /* each grid point, in image pixels, lies on its edge: the search's
             * 2.5 sample pixels and the 0.02-inch inward step */
            const scangen::Point* c = page.truth.corners;
            const scangen::Point ends[4][2] = {{c[0], c[1]}, {c[0], c[3]}, {c[1], c[2]}, {c[3], c[2]}};
            for (int k = 0; k < 4; ++k) {
                const double X = sheet.box[k] * sheet.scaleX, Y = (sheet.box[k + 4] - sheet.topEx) * sheet.scaleY;
                EXPECT_LE(Off(ends[k][0], ends[k][1], X, Y), 2.5 * sheet.scaleX + 4) << "point " << k << " " << angle;
            }
            for (int k = 0; k < 8; ++k) EXPECT_EQ(sheet.box[k], wider.box[k]) << "point " << k << " angle " << angle;
            EXPECT_EQ(wider.w, sheet.w) << angle;
        }
}
