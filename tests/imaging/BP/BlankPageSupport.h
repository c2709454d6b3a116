/* Labelled pages for the blank-page tests: paper on a scanner backing with
 * the content the verdict depends on, and the export call. */
#ifndef BP_BLANK_PAGE_SUPPORT_H
#define BP_BLANK_PAGE_SUPPORT_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Imvara.h"
#include "PageGenerator.h"

namespace bptest {

enum class Content { Empty, Paragraph, Line, Specks, BleedThrough, PageNumber };

inline const char* NameOf(Content c) {
    static const char* kNames[] = {"empty", "paragraph", "line", "specks", "bleed-through", "page number"};
    return kNames[int(c)];
}

/* A Letter page at dpi on a backing: paper at 235 with noise 2 inside a
 * quarter-inch margin, text strokes 0.1 inch high. */
struct LabelledPage {
    int width, height, dpi;
    uint8_t backing;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> infrared;
};

inline LabelledPage MakePage(Content content, int dpi, uint8_t backing, uint32_t seed, double widthIn = 8.5,
                             double heightIn = 11.0) {
    const int w = int(widthIn * dpi), h = int(heightIn * dpi);
    pagegen::Canvas c(w, h, backing, seed);
    const int m = dpi / 4, cap = std::max(6, dpi / 10), stroke = std::max(1, dpi / 100);
    c.Paper({m, m, w - 2 * m, h - 2 * m}, 235, 2.0);
    switch (content) {
        case Content::Empty: break;
        case Content::Paragraph: c.Paragraph({dpi, dpi, w - 2 * dpi, dpi * 2}, cap, stroke); break;
        case Content::Line: c.TextLines({w / 4, h / 2, w / 2, cap * 2}, 1, cap, stroke); break;
        case Content::Specks: c.Specks({m, m, w - 2 * m, h - 2 * m}, 15); break;
        case Content::BleedThrough: c.BleedThrough({dpi, dpi, w - 2 * dpi, dpi * 2}, cap, stroke, 12); break;
        case Content::PageNumber: c.PageNumber(w / 2, h - dpi, cap, stroke); break;
    }
    return {w, h, dpi, backing, c.rgb(), c.Infrared()};
}

/* A page in a layout with the record the backend would fill for it. */
struct Scan {
    pagegen::Packed page;
    NIDATA ni{};
};

inline Scan ScanOf(const LabelledPage& p, pagegen::Layout layout, uint8_t threshold = 50, uint32_t refBlankSize = 0) {
    Scan s{pagegen::Pack(p.rgb, 3, p.width, p.height, layout), {}};
    NIDATA& ni = s.ni;
    ni.InImage.ScanMode = pagegen::ScanModeOf(layout);
    ni.InImage.BitsPerPixel = uint8_t(pagegen::BitsOf(layout));
    ni.InImage.Pixel = uint32_t(p.width);
    ni.InImage.Line = uint32_t(p.height);
    ni.InImage.BytesPerLine = s.page.bytesPerLine;
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(p.dpi);
    ni.InImage.BackgroundColor = p.backing;
    ni.OutImage.BlankThreshold = threshold;
    ni.OutImage.RefBlankSize = refBlankSize;
    return s;
}

/* The export's verdict (1 blank, 0 not blank, or the negative result) and
 * the status it set. */
struct Decision {
    long verdict;
    long status;
};

inline Decision Decide(Scan s, const uint8_t* infrared = nullptr) {
    long status = 99;
    const long r = infrared ? BlankPageDetectionIR(s.page.data.data(), infrared, nullptr, &s.ni, nullptr, nullptr, &status)
                            : BlankPageDetection(s.page.data.data(), nullptr, &s.ni, nullptr, &status);
    if (r != 0) return {r, status};
    return {status == -1003 ? 1 : 0, status};
}

}  // namespace bptest

#endif
