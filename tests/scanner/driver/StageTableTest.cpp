/* The interface build's stage chains from a model's stage records: what the
 * table refuses, the width-changing stage, the nearest scaling's line count
 * across strips, the halftone pattern index, and the stage dump's lines. */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ExportSession.h"
#include "StageChains.h"

using namespace ovrdrv_test;
using ovrdrv::CImageProcess_InitializeParameter;

namespace {

using Bytes = std::vector<uint8_t>;

struct Chain {
    std::unique_ptr<ovrdrv::CImageProcess> chain;
    bool ok = false;
    int32_t status = 0;
};

Chain Make(std::vector<CImageProcess_InitializeParameter> list) {
    Chain c;
    ovrdrv::CImageProcess* made = nullptr;
    c.ok = ovrdrv::CreateStageChain(uint32_t(list.size()), list.data(), &made, &c.status);
    c.chain.reset(made);
    return c;
}

Bytes Pass(ovrdrv::CImageProcess& chain, const Bytes& in) {
    const uint8_t* out = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(chain.Process(in.data(), uint32_t(in.size()), &out, &size), 1u);
    return Bytes(out, out + size);
}

ovrdrv::StageScale Scale(uint32_t srcLength, uint32_t destLength) {
    ovrdrv::StageScale r = {};
    r.dwSrcWidth = r.dwDestWidth = 4;
    r.dwSrcLength = srcLength;
    r.dwDestLength = destLength;
    r.dwBitsPerPixel = 8;
    return r;
}

}  // namespace

TEST(OvrStageTable, WhatTheTableTakesAndRefuses) {
    EXPECT_TRUE(Make({}).ok);
    uint32_t pixels[8] = {16};
    const ovrdrv::StageModifyWidth noSource = {0, 12, 0};
    const ovrdrv::StageScale noLength = Scale(0, 2);
    ovrdrv::StageScale noRate = Scale(3, 2);
    noRate.blByResolution = 1;
    noRate.dwDestResolution = 300;
    const struct {
        const char* name;
        CImageProcess_InitializeParameter entry;
    } refused[] = {
        {"named in the dump only", {0x18, 0, pixels}},
        {"not a stage", {0x40, 0, pixels}},
        {"width change from 0 bytes", {ovrdrv::kStageModifyWidth, 0, const_cast<ovrdrv::StageModifyWidth*>(&noSource)}},
        {"scale from 0 lines", {ovrdrv::kStageNearestScale, 0, const_cast<ovrdrv::StageScale*>(&noLength)}},
        {"scale by a rate of 0 source dpi", {ovrdrv::kStageNearestScale, 0, &noRate}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Chain made = Make({{ovrdrv::kStageGray8ToErrorDiffusion, 0, pixels}, c.entry});
        EXPECT_FALSE(made.ok);
        EXPECT_EQ(made.status, -2005);
    }
}

/* 25 bytes of 10-byte lines to 12 bytes: two lines ending in two padding
 * bytes, the last 5 bytes dropped; to 8 bytes: the lines cut. */
TEST(OvrStageTable, ModifyWidthPadsOrCutsWholeLines) {
    Bytes in(25);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i + 1);
    for (const uint32_t dst : {12u, 8u}) {
        SCOPED_TRACE(dst);
        ovrdrv::StageModifyWidth w = {10, dst, 0xEE};
        Chain c = Make({{ovrdrv::kStageModifyWidth, 0, &w}});
        ASSERT_TRUE(c.ok);
        Bytes expected;
        for (uint8_t line = 0; line < 2; ++line)
            for (uint32_t i = 0; i < dst; ++i) expected.push_back(i < 10 ? uint8_t(10 * line + i + 1) : 0xEE);
        EXPECT_EQ(Pass(*c.chain, in), expected);
    }
}

/* 3 lines to 2, fed a line at a time: the accumulated output 0 becomes 1,
 * then 1, then 2, so the strips yield 1, 0 and 1 lines. */
TEST(OvrStageTable, NearestScalingYieldsOneLineForAStripThatWouldGiveNone) {
    ovrdrv::StageScale r = Scale(3, 2);
    Chain c = Make({{ovrdrv::kStageNearestScale, 0, &r}});
    ASSERT_TRUE(c.ok);
    std::vector<size_t> yields;
    for (uint8_t line = 0; line < 3; ++line) yields.push_back(Pass(*c.chain, Bytes(4, line)).size() / 4);
    EXPECT_EQ(yields, (std::vector<size_t>{1, 0, 1}));
}

/* The pattern index of the model's record, at offset 5 before the custom
 * pattern at 8: an index past the 16 patterns takes pattern 0. */
TEST(OvrStageTable, AHalftoneIndexPastThePatternsTakesTheFirst) {
    Bytes ramp(64 * 8);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i * 255 / ramp.size());
    auto halftone = [&](uint8_t index) {
        ovrdrv::StageHalftone r = {};
        r.Pixel = 64;
        r.bTableIndex = index;
        Chain c = Make({{ovrdrv::kStageGray8ToHalftone, 0, &r}});
        EXPECT_TRUE(c.ok);
        return Pass(*c.chain, ramp);
    };
    const Bytes first = halftone(0);
    EXPECT_EQ(halftone(16), first);
    EXPECT_EQ(halftone(255), first);
    EXPECT_NE(halftone(1), first);
}

TEST(OvrStageTable, TheDumpNamesEachStageAndLogsItsRecord) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    uint8_t duplex[8] = {1, 0, 0, 0, 40, 0, 0, 0};  // blColor 1, Pixel 40
    ovrdrv::StageModifyWidth w = {10, 12, 0xEE};
    ovrdrv::StageScale scale = Scale(3, 2);
    scale.dwDestResolution = 150;
    scale.dwSrcResolution = 300;
    const std::vector<CImageProcess_InitializeParameter> list = {
        {0x18, 0, duplex}, {0x40, 0, duplex}, {ovrdrv::kStageModifyWidth, 0, &w}, {ovrdrv::kStageNearestScale, 0, &scale}};
    ovrdrv::DumpImageProcessVariables(1, uint32_t(list.size()), list.data());
    const std::string log = s.served.DriverLogText();
    const std::vector<std::string> lines = {
        "ImageProcess Stage 0 : Kt120 Duplex to Face Down\r\n", " -> Pixel : 40\r\n", " -> blColor : 1\r\n",
        "ImageProcess Stage 1 : ?\r\n", "ImageProcess Stage 2 : Modify Width\r\n", " -> dwSrcBytesPerLine : 10\r\n",
        " -> dwDstBytesPerLine : 12\r\n", " -> bPaddingValue : 238\r\n", "ImageProcess Stage 3 : Nearest Scale\r\n",
        " -> dwSrcWidth : 4\r\n", " -> dwSrcLength : 3\r\n", " -> dwDestWidth : 4\r\n", " -> dwDestLength : 2\r\n",
        " -> dwYRateFraction : 150/300\r\n", " -> dwBitsPerPixel : 8\r\n"};
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << log.substr(at);
        at = found + line.size();
    }
    /* The stage that is not in the name table logs no record. */
    const size_t unknown = log.find("ImageProcess Stage 1 : ?"), next = log.find("ImageProcess Stage 2");
    EXPECT_EQ(log.substr(unknown, next - unknown).find(" -> "), std::string::npos);
}
