/* The carrier-sheet route and the two-side merge on A4 300-dpi colour
 * sides, each side by side with the plain crop-deskew route on the same
 * page: the carrier-sheet route's whole-page step and read against the plain
 * step and read; Merge2Side's merge of a front and a rear against the plain
 * route on both sides followed by OpenCV's rotate, the padding of the
 * shorter side and the join. The time is the own route's per page (per sheet
 * for the merge); vs_peer is the plain route's time over it. A run where
 * either side gives no sheet is reported as an error. Each pair on one
 * thread a side and on eight. */
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <algorithm>

#include "CDC/CDCCommon.h"
#include "CDC/CDCCropDeskewCont.h"
#include "CDCS/CDCSMergeTwoSides.h"
#include "core/ImvaMemory.h"
#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "../CropParams.h"
#include "ScanGenerator.h"

namespace {

constexpr int kDpi = 300;

struct Sheet {
    scangen::Page front, rear;
    Sheet() {
        scangen::PageSpec s;
        s.dpi = kDpi;
        s.channels = 3;
        s.angle = 2.3;
        s.backing = scangen::Backing::Dark;
        s.scanWidth = 9.2;
        s.scanHeight = 12.8;
        s.centreX = 4.6;
        s.centreY = 6.4;
        front = scangen::Render(s);
        rear = scangen::Render(scangen::RearOf(s));
    }
};

const Sheet& A4() {
    static const Sheet sheet;
    return sheet;
}

imva::CdcReadParams Read(const scangen::Page& page) {
    return {24, 1, 1, page.width, page.height, 0, page.stride, kDpi, kDpi, nullptr, nullptr, 0, 0};
}

/* One side through the plain route: the step on the whole page, then the read. */
uint8_t* PlainSide(const scangen::Page& page, int rear, long* w, long* h) {
    imva::cdcRun();
    imva::cdcSetWholeImageMode(1);
    imva::CdcContResult r;
    long status = 0, type = 0;
    imva::cdcCropDeskewCont(WholePageCropParams(page, kDpi, rear), page.pixels.data(), &r, &status);
    imva::cdcSetWholeImageMode(1);
    uint8_t* out = nullptr;
    imva::cdcReadImage(Read(page), page.pixels.data(), nullptr, &out, nullptr, &type, w, h, &status);
    imva::cdcRelease();
    return out;
}

void CarrierSheetRouteVsPlainRoute(benchmark::State& state, Sides sides) {
    const scangen::Page& page = A4().front;
    PairedRun(
        state, sides, [] {},
        [&] {
            imva::cdcRun();
            imva::M2sCarrierSheetParams cs{};
            cs.cdc = WholePageCropParams(page, kDpi);
            cs.cdc.nIsPageMode = 1;
            cs.nIsA5Sheet = 1;
            imva::CdcContResult r;
            long status = 0, type = 0, w = 0, h = 0;
            imva::m2sCarrierSheet(cs, page.pixels.data(), &r, &status);
            uint8_t* out = nullptr;
            imva::m2sCSReadImage(Read(page), page.pixels.data(), nullptr, &out, nullptr, &type, &w, &h, &status);
            imva::cdcRelease();
            benchmark::DoNotOptimize(out);
            imva::FreeMemoryBlock(out);
        },
        [&] {
            long w = 0, h = 0;
            uint8_t* out = PlainSide(page, 0, &w, &h);
            benchmark::DoNotOptimize(out);
            imva::FreeMemoryBlock(out);
        });
}

void Merge2SideVsPlainRouteAndConcat(benchmark::State& state, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const Sheet& s = A4();
    /* Both sides must give a whole sheet each run, or the row times less than it names. */
    bool ownSheet = true, joined = true;
    PairedRun(
        state, sides, [] {},
        [&] {
            imva::M2sMergeParams m{};
            m.nAdaptiveMode = 1, m.nIsFirstScan = 1, m.nIsPageMode = 1;
            m.nDoCrop = m.nDoDeskew = 1;
            m.nDoCropReferFront = m.nDoDeskewReferFront = 1;
            m.nDoSetPaddedColor = 1;
            m.nRearRotateAngle = 180;
            m.lBitsPerPixel = 24, m.lSrcChannelSeq = m.lDstChannelSeq = 1;
            m.lWidth = s.front.width, m.lHeight = s.front.height, m.lBytesPerLine = s.front.stride;
            m.lXResolution = m.lYResolution = kDpi;
            m.lResolutionUnit = 300;
            m.byFillR = m.byFillG = m.byFillB = 255;
            long w = 0, h = 0, pitch = 0, status = 0;
            imva::M2sMergeOutputs o{nullptr, nullptr, &w, &h, &pitch, nullptr, &status};
            uint8_t* out = nullptr;
            imva::cdcRun();
            imva::m2sResetM2S();
            imva::m2sMergeTwoSides(m, s.front.pixels.data(), s.rear.pixels.data(), &out, nullptr, nullptr, nullptr,
                                   &o);
            imva::cdcRelease();
            ownSheet = ownSheet && out && w > 0 && h > 0;
            benchmark::DoNotOptimize(out);
            imva::FreeMemoryBlock(out);
        },
        [&] {
            long fw = 0, fh = 0, rw = 0, rh = 0;
            uint8_t* f = PlainSide(s.front, 0, &fw, &fh);
            uint8_t* r = PlainSide(s.rear, 1, &rw, &rh);
            if (!f || !r) {
                joined = false;
                imva::FreeMemoryBlock(f);
                imva::FreeMemoryBlock(r);
                return;
            }
            cv::Mat turned, merged;
            cv::rotate(cv::Mat(int(rh), int(rw), CV_8UC3, r), turned, cv::ROTATE_180);
            cv::Mat front(int(fh), int(fw), CV_8UC3, f);
            /* The sides' crops differ in height by a few rows: the shorter
             * one is padded at its foot with the merge's fill, white. */
            const int rows = std::max(front.rows, turned.rows);
            cv::Mat paddedFront, paddedRear;
            cv::copyMakeBorder(front, paddedFront, 0, rows - front.rows, 0, 0, cv::BORDER_CONSTANT,
                               cv::Scalar::all(255));
            cv::copyMakeBorder(turned, paddedRear, 0, rows - turned.rows, 0, 0, cv::BORDER_CONSTANT,
                               cv::Scalar::all(255));
            cv::hconcat(paddedFront, paddedRear, merged);
            joined = joined && merged.rows == rows && merged.cols == front.cols + turned.cols;
            benchmark::DoNotOptimize(merged.data);
            imva::FreeMemoryBlock(f);
            imva::FreeMemoryBlock(r);
        });
    if (!ownSheet) state.SkipWithError("the merge gave no sheet");
    if (!joined) state.SkipWithError("the plain route gave no joined sheet");
}

const bool kRegistered = [] {
    for (Sides sides : {Sides{1, 1}, Sides{8, 8}}) {
        RegisterPaired("BM_CarrierSheetRouteVsPlainRoute", sides,
                       [=](benchmark::State& s) { CarrierSheetRouteVsPlainRoute(s, sides); });
        RegisterPaired("BM_Merge2SideVsPlainRouteAndConcat", sides,
                       [=](benchmark::State& s) { Merge2SideVsPlainRouteAndConcat(s, sides); });
    }
    return true;
}();

}  // namespace
