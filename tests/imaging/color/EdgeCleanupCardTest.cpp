/* The edge cleanup's card mode through the export: a laminated ID card is
 * cut out of its sleeve (the border mode is taken as the plain one), the
 * fixed margins then fill the cut card's edges, and in a duplex run the
 * rear side is cut to the front's size unless the caller crops it itself. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ImvaMemory.h"
#include "Imvara.h"
#include "ScanGenerator.h"

namespace {

scangen::Page Laminated(scangen::IdCard face, double angle, double dx) {
    scangen::PageSpec s;
    s.dpi = 200;
    s.idCard = face;
    s.docWidth = 3.14, s.docHeight = 1.89;
    s.scanWidth = 3.48, s.scanHeight = 2.23;
    s.centreX = s.scanWidth / 2 + dx, s.centreY = s.scanHeight / 2;
    s.angle = angle;
    s.sleeve = 0.3;
    s.backing = scangen::Backing::Dark;
    return scangen::Render(s);
}

struct Result {
    long result = 0, status = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> out;
};

Result Clean(const scangen::Page& page, uint8_t modes, uint8_t scanType = 1, uint16_t curPages = 1,
             uint8_t autoCrop = 0) {
    NIDATA ni{};
    ni.InImage.ScanMode = 4;
    ni.InImage.ScanType = scanType;
    ni.InImage.CurPages = curPages;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.Pixel = uint32_t(page.width), ni.InImage.Line = uint32_t(page.height);
    ni.InImage.BytesPerLine = uint32_t(page.stride);
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.EdgeCleanup = modes;
    ni.OutImage.AutoCrop = autoCrop;
    ni.OutImage.Edge.Left = ni.OutImage.Edge.Top = ni.OutImage.Edge.Right = ni.OutImage.Edge.Bottom = 3;
    ni.OutImage.Color.BackgroundColorR = 250, ni.OutImage.Color.BackgroundColorG = 0;
    ni.OutImage.Color.BackgroundColorB = 250;
    Result r;
    uint8_t* des = nullptr;
    r.result = EdgeCleanup(page.pixels.data(), &des, &ni, nullptr, &r.status);
    r.width = ni.OutImage.ImageWidth, r.height = ni.OutImage.ImageHeight;
    if (des) {
        r.out.assign(des, des + size_t(3) * r.width * r.height);
        imva::FreeMemoryBlock(des);
    }
    return r;
}

TEST(EdgeCleanupCard, TheCardIsCutOutOfItsSleeveAndTheMarginsFillItsEdges) {
    const scangen::Page page = Laminated(scangen::IdCard::Front, 0, 0.04);
    const Result card = Clean(page, 0x04);
    ASSERT_EQ(card.result, 0);
    EXPECT_EQ(card.status, 0);
    EXPECT_NEAR(card.width, 628, 4);
    EXPECT_NEAR(card.height, 378, 4);
    /* the card's tinted ground reaches the cut's corners */
    const uint8_t* corner = &card.out[(size_t(4) * card.width + 4) * 3];
    EXPECT_NEAR(corner[0], scangen::kIdCardGround[0], 8);
    EXPECT_NEAR(corner[2], scangen::kIdCardGround[2], 8);
    /* the border mode is the plain one here */
    const Result border = Clean(page, 0x0C);
    EXPECT_EQ(border.out, card.out);
    /* the corner fill works on the cut card in place */
    const Result corners = Clean(page, 0x24);
    ASSERT_EQ(corners.result, 0);
    EXPECT_EQ(corners.width, card.width);
    EXPECT_EQ(corners.height, card.height);
    /* then the fixed margins of 3 pixels on the cut card */
    const Result filled = Clean(page, 0x05);
    ASSERT_EQ(filled.result, 0);
    ASSERT_EQ(filled.width, card.width);
    ASSERT_EQ(filled.height, card.height);
    const size_t last = (size_t(card.height - 1) * card.width + card.width - 1) * 3;
    for (size_t at : {size_t(0), last, (size_t(3) * card.width + 3) * 3}) {
        const bool margin = at != (size_t(3) * card.width + 3) * 3;
        EXPECT_EQ(filled.out[at] == 250 && filled.out[at + 1] == 0, margin) << at;
        if (!margin) EXPECT_EQ(filled.out[at], card.out[at]);
    }
}

/* Duplex: the front (odd page) keeps its size; the rear (even page), which
 * shows no card, is cut to that size around its centre; with AutoCrop bit
 * 0x40 the rear is left to itself, and outside a duplex run nothing is kept. */
TEST(EdgeCleanupCard, TheRearOfADuplexCardTakesTheFrontsSize) {
    const scangen::Page front = Laminated(scangen::IdCard::Front, 0, 0.04);
    const scangen::Page blank = Laminated(scangen::IdCard::None, 0, 0);
    const Result f = Clean(front, 0x04, 2, 1);
    ASSERT_EQ(f.result, 0);
    ASSERT_LT(f.width, uint32_t(front.width));
    struct Case {
        uint8_t scanType;
        uint16_t frontPage, rearPage;
        uint8_t rearAutoCrop;
        bool frontSize;
    } cases[] = {
        {2, 1, 2, 0x00, true},
        {2, 1, 2, 0x40, false},
        {1, 1, 2, 0x00, false},
        {2, 3, 4, 0x00, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Clean(front, 0x04, c.scanType, c.frontPage).result, 0);
        const Result r = Clean(blank, 0x04, c.scanType, c.rearPage, c.rearAutoCrop);
        SCOPED_TRACE(testing::Message() << "type " << int(c.scanType) << ", pages " << c.frontPage << "/"
                                        << c.rearPage << ", autocrop " << int(c.rearAutoCrop));
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.width, c.frontSize ? f.width : uint32_t(blank.width));
        EXPECT_EQ(r.height, c.frontSize ? f.height : uint32_t(blank.height));
        /* the kept size is used once */
        const Result again = Clean(blank, 0x04, c.scanType, c.rearPage);
        EXPECT_EQ(again.width, uint32_t(blank.width));
    }
}

}  // namespace
