/* DoDropColor, the lighter merge and the two gray passes merged at once
 * against their first, pixel-by-pixel versions: random pages, labelled forms
 * and smooth gradients, odd widths, 3- and 4-byte pixels, gray (plain,
 * darkened, inverse) and black-and-white output (automatic with labels,
 * labelled, plain), on 1 and 8 threads; and pages whose last byte lies
 * just before an unreadable memory page, so that a read past it faults. */
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "color/AutoDropout.h"
#include "FormPages.h"
#include "reference/DropColorReference.h"

namespace {

// One input page, stored without row padding: px holds w * h * bytes values, label one value per
// pixel in the same order. Everything that reads a Page relies on this packing, since Call sets
// BytesPerLine to w * bytes.
struct Page {
    int w, h, bytes;
    uint8_t scanMode;
    std::vector<uint8_t> px, label;
};

/* A page of 3-byte pixels turned into the layout of scanMode (4: R, G, B;
 * 8: R, G, B, X; 16: X, R, G, B). */
Page Laid(int w, int h, const std::vector<uint8_t>& rgb, std::vector<uint8_t> label, uint8_t scanMode) {
    // Only layout 4 has 3-byte pixels; 8 and 16 carry a filler byte, behind the colours in one and
    // in front of them in the other, which is why first is 1 for layout 16 alone.
    Page p{w, h, scanMode == 4 ? 3 : 4, scanMode, {}, std::move(label)};
    const int first = scanMode == 16 ? 1 : 0;
    // The filler byte keeps 0x77, so a pass that takes it for a channel gets a value unrelated to
    // the pixel's colour and its distances change. In layout 16 pixel 2 starts at byte 8: byte 8
    // stays 0x77 and bytes 9 to 11 hold R, G and B.
    p.px.assign(size_t(w) * h * p.bytes, 0x77);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int c = 0; c < 3; ++c) p.px[i * p.bytes + first + c] = rgb[i * 3 + c];
    return p;
}

// Returns exactly n labels, drawn from 0, 3 and keepLabel, with 0 twice as likely as either of the
// others. The caller's rng moves on by an amount that depends on the run lengths, so a change here
// also changes the random pages built after it.
std::vector<uint8_t> RandomLabels(size_t n, std::mt19937& rng, int keepLabel) {
    std::vector<uint8_t> l(n);
    const uint8_t values[4] = {0, 0, 3, uint8_t(keepLabel)};
    /* Runs of a label, as colour detection's map has. */
    for (size_t i = 0; i < n;) {
        const uint8_t v = values[rng() % 4];
        // A run is 1 to 40 pixels long and the last one is cut at n. Runs ignore row ends, and two
        // neighbouring runs may draw the same label and join up.
        for (size_t k = 1 + rng() % 40; k > 0 && i < n; --k) l[i++] = v;
    }
    return l;
}

// Builds nine pages from a constant seed, so each test that calls it gets the same bytes and a
// failure can be repeated. The order of construction is part of the data: a page inserted in the
// middle changes the random draws of those after it.
std::vector<Page> Pages() {
    std::vector<Page> pages;
    std::mt19937 rng(53);
    for (uint8_t mode : {uint8_t(4), uint8_t(8), uint8_t(16)}) {
        /* Random bytes at an odd width, big enough to be shared out over threads. */
        const int w = 401, h = 333;
        // 401 x 333 gives 133533 pixels, which is not a multiple of eight, so work done in steps
        // of eight leaves a remainder of five pixels.
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (auto& b : rgb) b = uint8_t(rng());
        pages.push_back(Laid(w, h, rgb, RandomLabels(size_t(w) * h, rng, 7), mode));
    }
    /* A labelled form, its labels as the map. */
    pagegen::FormSpec spec;
    // 423 is odd too: in black and white it leaves 7 pixels beyond the 52 whole bytes of a row.
    spec.width = 423, spec.height = 611, spec.dpi = 50, spec.paper = pagegen::PaperKind::Cream;
    const pagegen::Form f = pagegen::MakeForm(spec);
    std::vector<uint8_t> formLabels(f.label.size());
    // The form's labels are narrowed to one byte each, the element type that the label argument of
    // the drop functions takes.
    for (size_t i = 0; i < f.label.size(); ++i) formLabels[i] = uint8_t(f.label[i]);
    pages.push_back(Laid(f.width, f.height, f.rgb, formLabels, 4));
    pages.push_back(Laid(f.width, f.height, f.rgb, formLabels, 16));
    /* Smooth gradients across every distance, and a few tiny pages. */
    for (const auto& [w, h] : {std::pair{517, 259}, std::pair{1, 97}, std::pair{13, 1}, std::pair{7, 5}}) {
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* q = &rgb[(size_t(y) * w + x) * 3];
                // Red runs from 0 to 255 across the width and green down the height. The divisor
                // is held at 1 or more because the 1 x 97 and 13 x 1 pages would otherwise divide
                // by zero; there the single column or row gets 0.
                q[0] = uint8_t(255 * x / std::max(w - 1, 1)), q[1] = uint8_t(255 * y / std::max(h - 1, 1));
                // Blue wraps at 256 instead of running smoothly, so neighbouring pixels also
                // differ by large jumps: at y = 0, x = 36 gives 252 and x = 37 gives 3.
                q[2] = uint8_t((x * 7 + y * 3) & 255);
            }
        // These maps contain 254 where the random pages contain 7, so a test that varies keepLabel
        // finds matching pixels on one kind of page and none on the other.
        pages.push_back(Laid(w, h, rgb, RandomLabels(size_t(w) * h, rng, 254), 4));
    }
    return pages;
}

// One way of calling DoDropColor. outMode 2 writes a byte per pixel and 1 writes packed bits; when
// labels is false the call gets a null label map, whatever the page carries.
struct Setting {
    uint16_t outMode;
    uint8_t advDrop, dropThreshold;
    int32_t mode;
    bool labels;
};

// Everything a call can change, kept together so that two implementations can be compared on more
// than the picture: return value, status, output bytes, the colour list as it was left, and the
// image record.
struct Outcome {
    long result, status;
    std::vector<uint8_t> out;
    std::vector<imva::DropColorEntry> list;
    NIDATA ni;
};

// The implementation is a parameter, so the reference and the tested function get identical
// arguments and buffers. The list is taken by value because a drop may compact it in place; each
// call therefore starts from the caller's entries, and the altered copy is handed back in Outcome.
template <class Drop>
Outcome Call(Drop drop, const Page& p, const Setting& s, std::vector<imva::DropColorEntry> list, const int bg[3],
         const int keep[3], int32_t keepLabel, int32_t darken) {
    NIDATA ni{};
    ni.InImage.ScanMode = p.scanMode, ni.InImage.BitsPerPixel = uint8_t(8 * p.bytes), ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = uint32_t(p.w), ni.InImage.Line = uint32_t(p.h);
    ni.InImage.BytesPerLine = uint32_t(p.w * p.bytes);
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.OutMode = s.outMode;
    ni.OutImage.Gray.AdvDrop = s.advDrop, ni.OutImage.Gray.DropThreshold = s.dropThreshold;
    ni.OutImage.BW.DyThreshold = 20, ni.OutImage.BW.BWThreshold = 128;
    // The 0x5A filling makes unwritten bytes comparable: a call that drops nothing must leave
    // them, and a stray write shows up. Black and white has w / 8 whole bytes a row, so 401 x 333
    // takes 50 * 333 + 1 = 16651 bytes. The extra byte keeps the buffer from being empty on pages
    // narrower than 8 pixels.
    Outcome r{0, 0, std::vector<uint8_t>(s.outMode == 2 ? size_t(p.w) * p.h : size_t(p.w / 8) * p.h + 1, 0x5A), {}, ni};
    uint8_t* o = r.out.data();
    // The output address goes in through a pointer to a pointer, so a local variable is passed and
    // the buffer itself stays owned by r.out.
    r.result = drop(p.px.data(), p.w, p.h, 200, s.mode, s.labels ? p.label.data() : nullptr, keepLabel, list.data(),
                    int32_t(list.size()), bg[0], bg[1], bg[2], keep[0], keep[1], keep[2], darken, &o, &r.ni, &r.status);
    r.list = list;
    return r;
}

TEST(DropColorEquality, DistancesAndOutputMatchTheFirstVersion) {
    const std::vector<Page> pages = Pages();
    const Setting settings[] = {
        {2, 0x01, 10, 1, false},          /* gray, not darkened */
        {2, 0x01, 14, 5, true},           /* gray, darkened, keep label */
        {2, 0x21, 10, 1, true},           /* gray, inverse: labels unused */
        {1, 0x01, 10, imva::kDropoutAuto, true}, /* black and white, automatic labels */
        {1, 0x01, 10, 1, true},           /* black and white, keep label */
        {1, 0x01, 10, 1, false},
    };
    const int bgs[][3] = {{250, 248, 240}, {255, 255, 255}, {120, 200, 90}};
    const int keeps[][3] = {{0, 0, 0}, {10, 30, 0}, {10, 0, 30}};
    std::mt19937 rng(7);
    // omp_set_num_threads stays in force after a test ends, so the count found here is put back
    // once the loops are done.
    const int threads = omp_get_max_threads();
    int cases = 0;
    for (const Page& p : pages)
        for (const Setting& s : settings)
            for (int k = 0; k < 3; ++k) {
                /* 1 to 5 drop colours, now and then the background or black among them. */
                std::vector<imva::DropColorEntry> list(1 + rng() % 5);
                auto entry = [](int r, int g, int b) {
                    return imva::DropColorEntry{uint8_t(r), uint8_t(g), uint8_t(b), 0, 0, 0, 0};
                };
                for (auto& e : list) e = entry(rng() & 255, rng() & 255, rng() & 255);
                // The background as a drop colour has to be removed from the list. When it is the
                // only entry nothing is left to drop, and both implementations must report that
                // with the same result and an untouched buffer.
                if (k == 1) list[0] = entry(bgs[k][0], bgs[k][1], bgs[k][2]);
                if (k == 2 && list.size() > 1) list.back() = entry(0, 0, 0);
                // The keep label moves through the values of the maps: 7 occurs on the random
                // pages, 254 on the gradients, and 0 on both and in about half of their runs.
                const int32_t keepLabel = p.label.empty() ? 254 : (k == 0 ? 7 : k == 1 ? 254 : 0);
                const int32_t darken = 10 + k * 2;
                // The reference runs once per setting, outside the thread loop, so the results for
                // 1 and for 8 threads are held against the same bytes.
                const Outcome want =
                    Call(dropcolor_reference::DoDropColor, p, s, list, bgs[k], keeps[k], keepLabel, darken);
                for (int t : {1, 8}) {
                    omp_set_num_threads(t);
                    const Outcome got = Call(imva::DoDropColor, p, s, list, bgs[k], keeps[k], keepLabel, darken);
                    const std::string where = std::to_string(p.w) + "x" + std::to_string(p.h) + " mode " +
                                              std::to_string(p.scanMode) + " out " + std::to_string(s.outMode) +
                                              " adv " + std::to_string(s.advDrop) + " k " + std::to_string(k) +
                                              " threads " + std::to_string(t);
                    ASSERT_EQ(got.result, want.result) << where;
                    ASSERT_EQ(got.status, want.status) << where;
                    ASSERT_EQ(got.out, want.out) << where;
                    // The record is compared whole, so a field that only one implementation sets,
                    // or sets differently, fails here even when the picture agrees.
                    ASSERT_EQ(std::memcmp(&got.ni, &want.ni, sizeof got.ni), 0) << where;
                    // Only the first three bytes of an entry, its R, G and B, have to agree; the
                    // other members are left out of the comparison. This checks the order after
                    // compaction.
                    for (size_t i = 0; i < list.size(); ++i)
                        ASSERT_EQ(std::memcmp(&got.list[i], &want.list[i], 3), 0) << where;
                    // Counts only comparisons in which something was dropped. There are 9 * 6 * 3
                    // * 2 = 324 in all, and the lower bound after the loops stops the test from
                    // passing on calls that all declined to work.
                    cases += want.result == 0;
                }
            }
    omp_set_num_threads(threads);
    EXPECT_GT(cases, 100) << "most settings drop something";
}

/* The two gray passes with their merge at once, against two first-version
 * passes merged by the first-version merge: the fixed shades or the same
 * colours again as the second list, a pass with nothing to drop, a wrong
 * count. */
TEST(DropColorEquality, TwoPassesMergedAtOnceMatchTheFirstVersion) {
    const std::vector<Page> pages = Pages();
    struct Setting {
        uint8_t advDrop, dropThreshold;
        bool labels;
    } settings[] = {{0x01, 10, true}, {0x01, 14, true}, {0x01, 17, false}, {0x21, 10, true}};
    const int bgs[][3] = {{250, 248, 240}, {255, 255, 255}, {120, 200, 90}};
    const int keeps[][3] = {{0, 0, 0}, {10, 30, 0}, {10, 0, 30}};
    auto entry = [](int r, int g, int b) { return imva::DropColorEntry{uint8_t(r), uint8_t(g), uint8_t(b), 0, 0, 0, 0}; };
    const std::vector<imva::DropColorEntry> shades = {entry(255, 29, 19), entry(226, 158, 143), entry(162, 44, 31),
                                                      entry(192, 59, 40), entry(120, 20, 15)};
    std::mt19937 rng(17);
    const int threads = omp_get_max_threads();
    int cases = 0;
    for (const Page& p : pages)
        for (const Setting& s : settings)
            for (int k = 0; k < 5; ++k) {
                // Five list cases share three colour sets, so k = 3 and k = 4 reuse the background
                // and keep colour of k = 0 and k = 1.
                const int* bg = bgs[k % 3];
                std::vector<imva::DropColorEntry> first(1 + rng() % 5);
                for (auto& e : first) e = entry(rng() & 255, rng() & 255, rng() & 255);
                // Odd k takes the constant shades and even k repeats the first list. The overrides
                // for k = 3 and k = 4 must follow this line, or the over-long second list would be
                // replaced again.
                std::vector<imva::DropColorEntry> second = k % 2 ? shades : first;
                if (k == 3) first.assign(2, entry(bg[0], bg[1], bg[2])); /* the first pass drops nothing */
                if (k == 4) second.assign(7, entry(1, 2, 3));             /* the second list is too long */
                const int32_t keepLabel = k == 2 ? 254 : 7, darken = 10 + k;
                NIDATA ni{};
                ni.InImage.ScanMode = p.scanMode, ni.InImage.BitsPerPixel = uint8_t(8 * p.bytes);
                ni.InImage.SamplePerPixel = 3, ni.InImage.Pixel = uint32_t(p.w), ni.InImage.Line = uint32_t(p.h);
                ni.InImage.BytesPerLine = uint32_t(p.w * p.bytes);
                ni.OutImage.OutMode = 2;
                ni.OutImage.Gray.AdvDrop = s.advDrop, ni.OutImage.Gray.DropThreshold = s.dropThreshold;
                const uint8_t* label = s.labels ? p.label.data() : nullptr;
                const size_t n = size_t(p.w) * p.h;
                /* The first version: two pages and their merge. */
                NIDATA wantNi = ni;
                std::vector<uint8_t> a(n, 0x5A), b(n, 0x5A), want(n, 0x5A);
                // Each pass works on its own copy, as it may reorder or shorten the list; first
                // and second must stay intact for the runs of the merged function below.
                std::vector<imva::DropColorEntry> l1 = first, l2 = second;
                long status = 0;
                uint8_t* o = a.data();
                long wantR = dropcolor_reference::DoDropColor(p.px.data(), p.w, p.h, 200, 1, label, keepLabel, l1.data(),
                                                              int32_t(l1.size()), bg[0], bg[1], bg[2], keeps[k % 3][0],
                                                              keeps[k % 3][1], keeps[k % 3][2], darken, &o, &wantNi,
                                                              &status);
                // The second pass runs only after a successful first one and the merge only after
                // both, so wantR is the first non-zero code met. With k = 4 the first pass has
                // already been through wantNi when the second is refused, and the merged function
                // must leave its record in that same state.
                if (wantR == 0) {
                    o = b.data();
                    wantR = dropcolor_reference::DoDropColor(p.px.data(), p.w, p.h, 200, 1, label, keepLabel,
                                                             l2.data(), int32_t(l2.size()), bg[0], bg[1], bg[2],
                                                             keeps[k % 3][0], keeps[k % 3][1], keeps[k % 3][2], darken,
                                                             &o, &wantNi, &status);
                }
                if (wantR == 0) {
                    o = want.data();
                    dropcolor_reference::MergeLighter(a.data(), p.w, p.h, b.data(), &o);
                }
                for (int t : {1, 8}) {
                    omp_set_num_threads(t);
                    NIDATA gotNi = ni;
                    std::vector<uint8_t> got(n, 0x5A);
                    std::vector<imva::DropColorEntry> g1 = first, g2 = second;
                    // Takes both lists in one call and writes the merged page straight to got. It
                    // has no status argument, so the return code, the record and the page are what
                    // can be compared.
                    const long gotR = imva::AutoColorDropout_DropTwoLighter(
                        p.px.data(), p.w, p.h, 1, label, keepLabel, g1.data(), int32_t(g1.size()), g2.data(),
                        int32_t(g2.size()), bg[0], bg[1], bg[2], keeps[k % 3][0], keeps[k % 3][1], keeps[k % 3][2],
                        darken, got.data(), &gotNi);
                    const std::string where = std::to_string(p.w) + "x" + std::to_string(p.h) + " mode " +
                                              std::to_string(p.scanMode) + " adv " + std::to_string(s.advDrop) +
                                              " k " + std::to_string(k) + " threads " + std::to_string(t);
                    ASSERT_EQ(gotR, wantR) << where;
                    // After a non-zero code only the code and the record have to match; the output
                    // page is not compared, since want was never merged.
                    if (wantR == 0) {
                        ASSERT_EQ(got, want) << where;
                    }
                    ASSERT_EQ(std::memcmp(&gotNi, &wantNi, sizeof gotNi), 0) << where;
                    cases += wantR == 0;
                }
            }
    omp_set_num_threads(threads);
    EXPECT_GT(cases, 100) << "most settings drop something";
}

TEST(DropColorEquality, LighterMergeMatchesTheFirstVersion) {
    std::mt19937 rng(11);
    for (const auto& [w, h] : {std::pair{611, 241}, std::pair{3, 5}, std::pair{1, 1}}) {
        std::vector<uint8_t> a(size_t(w) * h), b(a.size());
        // Every third value of b lies in 240 to 255, around the point where the merge turns to
        // pure white: DropColorTest expects 244 against 100 to stay 244, but 245 against 100 to
        // become 255. Purely random bytes would come near that edge far less often.
        for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(rng()), b[i] = uint8_t(i % 3 ? rng() : 240 + rng() % 16);
        std::vector<uint8_t> want(a.size()), got(a.size());
        uint8_t* o = want.data();
        dropcolor_reference::MergeLighter(a.data(), w, h, b.data(), &o);
        for (int t : {1, 8}) {
            omp_set_num_threads(t);
            o = got.data();
            imva::AutoColorDropout_MergeLighter(a.data(), w, h, b.data(), &o);
            ASSERT_EQ(got, want) << w << "x" << h << " threads " << t;
        }
    }
}

/* A page copied to the end of its own mapping, an unreadable page after it. */
class GuardedPage {
public:
    explicit GuardedPage(const std::vector<uint8_t>& bytes) {
        const size_t unit = size_t(sysconf(_SC_PAGESIZE));
        // Rounds up to whole memory pages, because protection applies to whole pages. With
        // 4096-byte pages, 24 bytes of pixels give readable = 4096 and a mapping of 8192, and
        // data_ starts at offset 4072.
        const size_t readable = (bytes.size() + unit - 1) / unit * unit;
        size_ = readable + unit;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(static_cast<void*>(base_), MAP_FAILED);
        // readable is a multiple of the page size, which mprotect requires of the address. From
        // here on a read of the first byte behind the pixels raises a fault instead of returning a
        // value.
        EXPECT_EQ(mprotect(base_ + readable, unit, PROT_NONE), 0);
        // The data is pushed against the end of the readable part, so its start is usually not
        // aligned to a memory page. Only reading past the end is caught: the bytes in front of
        // data_ are readable zeros.
        data_ = base_ + readable - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~GuardedPage() { munmap(base_, size_); }
    // The object owns its mapping; a copy would unmap the same addresses a second time.
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    // The pointer is valid only while the GuardedPage lives, so the object must outlast each call
    // that reads through it.
    const uint8_t* data() const { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

/* Both distance passes on pages ending at an unreadable page: pixel counts
 * on each side of the eight-pixel steps (a last step ending at the page's
 * last byte among them), pages of more than one chunk, every pixel layout,
 * the same bytes as the first version on 1 and 8 threads. */
TEST(DropColorEquality, DistancesReadNothingPastThePage) {
    std::mt19937 rng(29);
    auto entry = [](int r, int g, int b) { return imva::DropColorEntry{uint8_t(r), uint8_t(g), uint8_t(b), 0, 0, 0, 0}; };
    const int bg[3] = {250, 248, 240}, keep[3] = {10, 30, 0};
    // The pixel counts are 8, 7, 9, 15, 32, 51, 23, 4608 and 3913, which leave 0, 7, 1, 7, 0, 3,
    // 7, 0 and 1 pixels after steps of eight. With 3-byte pixels a step covers 24 bytes, so a
    // 32-byte load at a last full step would reach 8 bytes past the page.
    const std::pair<int, int> sizes[] = {{8, 1}, {7, 1}, {9, 1}, {15, 1}, {16, 2}, {17, 3}, {1, 23}, {512, 9}, {301, 13}};
    const int threads = omp_get_max_threads();
    for (uint8_t mode : {uint8_t(4), uint8_t(8), uint8_t(16)})
        for (const auto& [w, h] : sizes) {
            std::vector<uint8_t> rgb(size_t(w) * h * 3);
            // Every fifth byte is 250, the background's red value. As 5 and 3 share no factor, it
            // falls on each channel in turn.
            for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i % 5 == 0 ? 250 : rng());
            const Page p = Laid(w, h, rgb, RandomLabels(size_t(w) * h, rng, 7), mode);
            // Only the tested functions read this copy. The reference reads p.px in ordinary
            // memory, so a fault can come only from the code under test.
            const GuardedPage guarded(p.px);
            // Six entries is the longest list accepted; DropColorTest expects seven to be refused.
            // The literal 6 in the calls below has to stay equal to this size.
            std::vector<imva::DropColorEntry> first(6), second(6);
            for (auto& e : first) e = entry(rng() & 255, rng() & 255, rng() & 255);
            for (auto& e : second) e = entry(rng() & 255, rng() & 255, rng() & 255);
            const size_t n = size_t(w) * h;
            NIDATA ni{};
            ni.InImage.ScanMode = mode, ni.InImage.BitsPerPixel = uint8_t(8 * p.bytes), ni.InImage.SamplePerPixel = 3;
            ni.InImage.Pixel = uint32_t(w), ni.InImage.Line = uint32_t(h), ni.InImage.BytesPerLine = uint32_t(w * p.bytes);
            ni.OutImage.OutMode = 2, ni.OutImage.Gray.AdvDrop = 0x01, ni.OutImage.Gray.DropThreshold = 10;
            /* The first version: each pass, then the merge. */
            NIDATA wantNi = ni;
            std::vector<uint8_t> a(n, 0x5A), b(n, 0x5A), want(n, 0x5A);
            std::vector<imva::DropColorEntry> l1 = first, l2 = second;
            long status = 0;
            uint8_t* o = a.data();
            ASSERT_EQ(dropcolor_reference::DoDropColor(p.px.data(), w, h, 200, 1, p.label.data(), 7, l1.data(), 6, bg[0],
                                                       bg[1], bg[2], keep[0], keep[1], keep[2], 12, &o, &wantNi,
                                                       &status),
                      0);
            // Keeps the record as it stands after one pass, before the second pass goes on with
            // wantNi. The single DoDropColor call below is compared with this state.
            NIDATA oneNi = wantNi;
            o = b.data();
            ASSERT_EQ(dropcolor_reference::DoDropColor(p.px.data(), w, h, 200, 1, p.label.data(), 7, l2.data(), 6, bg[0],
                                                       bg[1], bg[2], keep[0], keep[1], keep[2], 12, &o, &wantNi,
                                                       &status),
                      0);
            o = want.data();
            dropcolor_reference::MergeLighter(a.data(), w, h, b.data(), &o);
            for (int t : {1, 8}) {
                omp_set_num_threads(t);
                const std::string where =
                    std::to_string(w) + "x" + std::to_string(h) + " mode " + std::to_string(mode) + " threads " + std::to_string(t);
                NIDATA gotNi = ni;
                std::vector<uint8_t> one(n, 0x5A), two(n, 0x5A);
                std::vector<imva::DropColorEntry> g1 = first, g2 = second;
                o = one.data();
                status = 0;
                ASSERT_EQ(imva::DoDropColor(guarded.data(), w, h, 200, 1, p.label.data(), 7, g1.data(), 6, bg[0], bg[1],
                                            bg[2], keep[0], keep[1], keep[2], 12, &o, &gotNi, &status),
                          0)
                    << where;
                ASSERT_EQ(one, a) << where;
                ASSERT_EQ(std::memcmp(&gotNi, &oneNi, sizeof gotNi), 0) << where;
                // The call above may have changed both the record and the first list, so they are
                // set back before the two-list function uses them. g2 has not been passed to
                // anything yet.
                gotNi = ni, g1 = first;
                ASSERT_EQ(imva::AutoColorDropout_DropTwoLighter(guarded.data(), w, h, 1, p.label.data(), 7, g1.data(), 6,
                                                                g2.data(), 6, bg[0], bg[1], bg[2], keep[0], keep[1],
                                                                keep[2], 12, two.data(), &gotNi),
                          0)
                    << where;
                ASSERT_EQ(two, want) << where;
            }
        }
    omp_set_num_threads(threads);
}

/* Eight pixels of one distance in one step are eight counts: on a page of
 * 7200 pixels the white point needs more than 7 pixels at the far end, and
 * exactly 8 far pixels make one step. The first version tells 8 from 7. */
TEST(DropColorEquality, AStepOfEqualDistancesCountsEightPixels) {
    auto entry = [](int r, int g, int b) { return imva::DropColorEntry{uint8_t(r), uint8_t(g), uint8_t(b), 0, 0, 0, 0}; };
    const int w = 120, h = 60, bg[3] = {250, 248, 240}, keep[3] = {0, 0, 0};
    // Builds a page whose first far pixels are red, with paper and a scattering of green behind
    // them. The far pixels start at index 0, so with far = 8 they fill the first step of eight
    // exactly.
    auto page = [&](int far) {
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (int i = 0; i < w * h; ++i) {
            // Other colours start only at pixel 65, the first multiple of 13 from 64 on, so the
            // first eight steps hold nothing but far pixels and paper.
            const bool mid = i >= 64 && i % 13 == 0;
            const uint8_t c[3] = {uint8_t(i < far ? 200 : mid ? 120 : bg[0]), uint8_t(i < far ? 20 : mid ? 200 : bg[1]),
                                  uint8_t(i < far ? 20 : mid ? 120 : bg[2])};
            std::memcpy(&rgb[size_t(i) * 3], c, 3);
        }
        return Laid(w, h, rgb, std::vector<uint8_t>(size_t(w) * h, 0), 4);
    };
    const Setting gray{2, 0x01, 10, 1, false};
    const std::vector<imva::DropColorEntry> list = {entry(20, 20, 200)};
    const Outcome eight = Call(dropcolor_reference::DoDropColor, page(8), gray, list, bg, keep, 254, 10);
    const Outcome seven = Call(dropcolor_reference::DoDropColor, page(7), gray, list, bg, keep, 254, 10);
    // Without this the comparison that follows could be between buffers that were never written.
    ASSERT_EQ(eight.result, 0);
    // The two pages themselves differ at pixel 7, so the first eight output bytes are left out.
    // All later input is identical, and a difference there can come only from a point worked out
    // over the whole page. This shows that the loop below would notice a count of 7 in place of 8.
    ASSERT_NE(std::vector<uint8_t>(eight.out.begin() + 8, eight.out.end()),
              std::vector<uint8_t>(seven.out.begin() + 8, seven.out.end()))
        << "the far pixels' count moves the white point";
    // Seven far pixels share their step with one paper pixel, eight fill it, and nine run over
    // into the next, so the count is checked just below, at and just above a full step.
    for (int far : {7, 8, 9}) {
        const Outcome want = Call(dropcolor_reference::DoDropColor, page(far), gray, list, bg, keep, 254, 10);
        const Outcome got = Call(imva::DoDropColor, page(far), gray, list, bg, keep, 254, 10);
        EXPECT_EQ(got.out, want.out) << far << " far pixels";
    }
}

}  // namespace
