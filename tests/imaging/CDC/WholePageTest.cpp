/*
 * Renders one page turned by 2 degrees at 200 dpi, runs it through the whole-page driver and
 * prints both stages' results, the angle and the size beside the rendered page's expected size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "CDCCommon.h"
#include "EngineDriver.h"

namespace {

TEST(WholePage, Probe) {
    imva::cdcResetCDC();
    scangen::PageSpec spec;
    spec.angle = 2.0;
    spec.dpi = 200;
    const scangen::Page page = scangen::Render(spec);
    const cdctest::Outcome o = cdctest::RunWholePage(page, spec.dpi);
    printf("strip %ld/%ld read %ld/%ld angle %f size %ldx%ld expected %.1fx%.1f\n", o.stripResult, o.stripStatus,
           o.readResult, o.readStatus, o.angle, o.width, o.height, page.truth.expectedWidth,
           page.truth.expectedHeight);
}

}  // namespace
