/*
 * Makes each benchmark page on its first request and keeps it until the program ends, so later
 * callers get the same buffer without rendering again. Page looks the kind and channel count up in
 * a static map and, on an empty entry, calls the maker for that kind. A gray page is worked out
 * from the RGB page, so asking for gray first fills both entries. The makers set fixed seeds.
 */
#include "DocumentPages.h"

#include <algorithm>
#include <map>
#include <random>
#include <utility>

#include "CameraPhoto.h"
#include "ScanGenerator.h"
#include "TextPage.h"

namespace benchpages {

namespace {

/* A scan a little larger than the page, its top-left 2480 x 3508 kept. */
std::vector<uint8_t> Scan() {
    scangen::PageSpec s;
    s.dpi = 300, s.channels = 3;
    // At 300 dpi this is 2490 x 3510 pixels, enough for the 2480 x 3508 crop below to stay inside
    // the scan.
    s.scanWidth = 8.3, s.scanHeight = 11.7;
    s.centreX = 4.15, s.centreY = 5.85;
    s.angle = 0.4;
    s.text = true;
    s.seed = 5;
    const scangen::Page page = scangen::Render(s);
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&page.pixels[size_t(y) * page.stride], size_t(kWidth) * 3, &rgb[size_t(y) * kWidth * 3]);
    return rgb;
}

std::vector<uint8_t> Photo() {
    cameraphotos::PhotoSpec s;
    s.width = kWidth, s.height = kHeight;
    s.pageHeight = 0.8;
    s.angle = 4;
    s.perspective = 0.05;
    s.seed = 3;
    return cameraphotos::MakePhoto(s).pixels;
}

/* Blank paper with its noise, holding the first lines of a text page (a
 * letterhead) and nothing below them. */
std::vector<uint8_t> Marks() {
    textpages::PageSpec s;
    s.widthInches = kWidth / 300.0, s.heightInches = kHeight / 300.0;
    s.seed = 9;
    textpages::Page page = textpages::RenderPage(s);
    // Only the content changes between the two renders, so both have the same size and one byte
    // offset fits both.
    s.content = textpages::Content::Blank;
    const textpages::Page blank = textpages::RenderPage(s);
    const size_t keep = size_t(3 * 300 / 2) * size_t(page.width) * 3; /* the top inch and a half */
    std::copy(blank.rgb.begin() + std::ptrdiff_t(keep), blank.rgb.end(), page.rgb.begin() + std::ptrdiff_t(keep));
    return page.rgb;
}

std::vector<uint8_t> Noise() {
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    std::mt19937 rng(1);
    for (uint8_t& b : rgb) b = uint8_t(rng() & 0xFF);
    return rgb;
}

std::vector<uint8_t> Gray(const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> gray(rgb.size() / 3);
    // The weights add up to 1000 and the 500 rounds to nearest: pure red (255, 0, 0) gives 76745 /
    // 1000 = 76.
    for (size_t i = 0; i < gray.size(); ++i)
        gray[i] = uint8_t((299 * rgb[3 * i] + 587 * rgb[3 * i + 1] + 114 * rgb[3 * i + 2] + 500) / 1000);
    return gray;
}

}  // namespace

const char* Name(Kind kind) {
    switch (kind) {
        case Kind::Scan: return "scan";
        case Kind::Photo: return "photo";
        case Kind::Marks: return "marks";
        default: return "noise";
    }
}

const std::vector<uint8_t>& Page(Kind kind, int channels) {
    static std::map<std::pair<Kind, int>, std::vector<uint8_t>> made;
    // The reference survives the recursive call below, which may insert the RGB entry: a std::map
    // does not move its elements.
    std::vector<uint8_t>& page = made[{kind, channels}];
    if (page.empty()) {
        if (channels == 1) {
            page = Gray(Page(kind, 3));
        } else {
            switch (kind) {
                case Kind::Scan: page = Scan(); break;
                case Kind::Photo: page = Photo(); break;
                case Kind::Marks: page = Marks(); break;
                default: page = Noise(); break;
            }
        }
    }
    return page;
}

}  // namespace benchpages
