/* Helpers of the form-line tests: range lists and small label pages. */
#ifndef FLR_LIST_FIXTURE_H
#define FLR_LIST_FIXTURE_H

#include <utility>
#include <vector>

#include "FLR/FLRRanges.h"
#include "Zek/Zek.h"

namespace flrtest {

using Ranges = std::vector<std::pair<int, int>>;

constexpr uint64_t kListGroup = 0x1140;

struct List {
    imva::zek_s_ChunkList list;
    List() { imva::ZekChunkListInit(&list, kListGroup, imva::kZekTracked); }
    explicit List(const Ranges& r) : List() {
        for (auto [s, e] : r) imva::FLRAppendRange(&list, s, e);
    }
    Ranges Get() const {
        Ranges out;
        for (const imva::zek_s_Entry* e = list.first; e; e = e->next) {
            imva::FLRRange r = imva::FLRRangeOf(e);
            out.emplace_back(r.start, r.end);
        }
        return out;
    }
};

struct Page {
    std::vector<uint8_t> pixels;
    imva::zek_s_Image image{};
    Page(int w, int h, uint8_t fill) : pixels(size_t(w) * h, fill) {
        image.cpData = pixels.data();
        image.iWidth = w;
        image.iHeight = h;
        image.iBytesPerLine = w;
        image.bBitsPerPixel = 8;
        image.wXResolution = image.wYResolution = 300;
    }
    uint8_t& At(int x, int y) { return pixels[size_t(y) * image.iWidth + x]; }
    void Fill(int x0, int x1, int y0, int y1, uint8_t v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) At(x, y) = v;
    }
};

}  // namespace flrtest

#endif
