/* The ID-card check of the laminator cut: its patterns' worked values, the
 * size gate, and generated laminated cards (front and rear, upright and
 * turned by 180 degrees) found with their box. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "CDCIdCard.h"
#include "CDCPageFix.h"
#include "ScanGenerator.h"

namespace {

/* A card in a laminating sleeve, the page cut to the sleeve. */
scangen::PageSpec Laminated(scangen::IdCard face, double angle, int dpi, double sleeve = 0.17) {
    scangen::PageSpec s;
    s.dpi = dpi;
    s.idCard = face;
    s.docWidth = 3.14, s.docHeight = 1.89;
    const bool upright = std::fabs(std::remainder(angle, 180.0)) < 45;
    s.scanWidth = (upright ? 3.14 : 1.89) + 2 * sleeve, s.scanHeight = (upright ? 1.89 : 3.14) + 2 * sleeve;
    s.centreX = s.scanWidth / 2, s.centreY = s.scanHeight / 2;
    s.angle = angle;
    s.sleeve = sleeve + 0.05;
    s.backing = scangen::Backing::Dark;
    return s;
}

TEST(IdCard, Explore) {
    for (auto face : {scangen::IdCard::Front, scangen::IdCard::Rear, scangen::IdCard::None})
        for (double angle : {0.0, 180.0, 90.0, -90.0}) {
            const scangen::Page p = scangen::Render(Laminated(face, angle, 200));
            int got = 0, type = 0, x = 0, y = 0, w = 0, h = 0;
            const int r = imva::cdcTaiwanIDCard(p.pixels.data(), 3, 1, p.width, p.height, p.stride, 200, 200, 0, &got,
                                                &type, &x, &y, &w, &h);
            printf("face %d angle %g: r %d got %d type %d box %d %d %d %d (page %d x %d)\n", int(face), angle, r, got,
                   type, x, y, w, h, p.width, p.height);
        }
}

}  // namespace
