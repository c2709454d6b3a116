/* Reading the characters of machine-readable-zone lines (two TD3 lines of
 * 44 OCR-B characters rendered at about 300 dpi, with noise): the library's
 * five-network vote on each character box against Tesseract (-l eng, one
 * line at a time, the zone's character set as its whitelist) on the same
 * lines. The zone finding is not part of this comparison: the library is
 * given the character boxes of the rendering. Counters: the character
 * accuracy of both (edit distance over the line) and Tesseract's time, one
 * thread each. */
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <tesseract/baseapi.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../../CharacterErrorRate.h"
#include "../../PairedRun.h"
#include "mrd/MRDNetwork.h"

namespace {

// Both strings have to stay 44 characters long: the image width and the character count below use
// a fixed 44 and don't measure the text.
constexpr const char* kLines[2] = {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                   "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};

// One rendered text line: gray is row by row without padding, so pixel (x, y) is at y * w + x.
// There is one box per character, in text order, with right and bottom inclusive.
struct Line {
    int w = 0, h = 0;
    std::vector<uint8_t> gray;
    std::vector<std::array<int, 4>> boxes;  /* left, top, right, bottom */
};

Line Render(FT_Face face, const char* text, uint32_t seed) {
    Line l;
    const int pitch = 30, pixels = 36;
    // 44 cells of 30 pixels plus 20 of margin at either end give 1360 by 70; the last cell starts
    // at 20 + 43 * 30 = 1310.
    l.w = pitch * 44 + 40, l.h = 70;
    l.gray.assign(size_t(l.w) * l.h, 235);
    FT_Set_Pixel_Sizes(face, 0, pixels);
    for (int i = 0; text[i]; ++i) {
        FT_Load_Char(face, FT_ULong(text[i]), FT_LOAD_RENDER);
        const FT_GlyphSlot g = face->glyph;
        // The baseline is row 50; bitmap_top counts upwards from it, hence the subtraction.
        const int x0 = 20 + i * pitch + g->bitmap_left, y0 = 50 - g->bitmap_top;
        // Starts inside out, so the first dark enough pixel sets all four sides.
        std::array<int, 4> box = {l.w, l.h, -1, -1};
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                const int ink = g->bitmap.buffer[r * g->bitmap.pitch + c], x = x0 + int(c), y = y0 + int(r);
                if (x < 0 || y < 0 || x >= l.w || y >= l.h) continue;
                uint8_t& p = l.gray[size_t(y) * l.w + x];
                // Full ink (255) gives 235 - 210 = 25 and half ink (128) gives 130; the minimum
                // keeps the darker value where neighbouring glyph bitmaps overlap.
                p = uint8_t(std::min<int>(p, 235 - ink * 210 / 255));
                // Fainter antialiased edge pixels are drawn but don't widen the box.
                if (ink >= 128) box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
            }
        l.boxes.push_back(box);
    }
    // The noise comes after the boxes are measured, so they follow the clean glyphs; the same seed
    // repeats the same noise.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-14, 14);
    for (auto& p : l.gray) p = uint8_t(std::clamp(p + d(rng), 0, 255));
    return l;
}

void BM_MrzCharacters(benchmark::State& state) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, OCRB_FONT_PATH, 0, &face)) {
        state.SkipWithError("no OCR-B font");
        return;
    }
    static imva::MRDNetwork slots[imva::kMRDSlots];
    if (imva::MRDReadNetworkFile(MRD_DATABASE_PATH, slots) != 0) {
        state.SkipWithError("no MRDAllDatabase");
        return;
    }
    imva::MRDNetwork* table[imva::kMRDSlots];
    for (int k = 0; k < imva::kMRDSlots; ++k) table[k] = &slots[k];
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng") != 0) {
        state.SkipWithError("no Tesseract eng");
        return;
    }
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api.SetVariable("tessedit_char_whitelist", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<");
    uint32_t seed = 1;
    Line lines[2];
    size_t ownErrors = 0, peerErrors = 0, characters = 0;
    // The setup renders both lines with fresh seeds into the shared array, and both sides then
    // read those same pixels.
    PairedRun(
        state, Sides{1, 1}, [&] { for (int k = 0; k < 2; ++k) lines[k] = Render(face, kLines[k], seed++); },
        [&] {
            for (int k = 0; k < 2; ++k) {
                std::string read;
                for (const auto& b : lines[k].boxes) {
                    uint32_t cls, classes[5], counts[5], distinct;
                    double conf, shares[5];
                    imva::MRDClassifyCharacter(lines[k].gray.data(), lines[k].w, lines[k].h, b[0], b[1], b[2], b[3],
                                               &cls, &conf, classes, shares, counts, &distinct, nullptr, table, 3);
                    read += imva::kMRDAlphabets[0][cls];
                }
                ownErrors += benchtext::EditDistance(read, std::string(kLines[k]));
                // Counted on this side only, yet it divides both error sums, so the two sides must
                // run equally often.
                characters += 44;
            }
        },
        [&] {
            for (int k = 0; k < 2; ++k) {
                api.SetImage(lines[k].gray.data(), lines[k].w, lines[k].h, 1, lines[k].w);
                // Raw pixels carry no resolution, and it has to be set after SetImage.
                api.SetSourceResolution(300);
                std::unique_ptr<char[]> text(api.GetUTF8Text());
                // A null result becomes an empty string and costs the whole line; trailing
                // newlines and blanks are stripped because each would count as an edit.
                std::string read = text ? text.get() : "";
                while (!read.empty() && (read.back() == '\n' || read.back() == ' ')) read.pop_back();
                peerErrors += benchtext::EditDistance(read, std::string(kLines[k]));
            }
        });
    // For example, 2 edits in 88 characters give 1 - 2 / 88 = 0.977.
    state.counters["own_accuracy"] = characters ? 1 - double(ownErrors) / characters : 0;
    state.counters["tesseract_accuracy"] = characters ? 1 - double(peerErrors) / characters : 0;
    api.End();
    for (auto& s : slots) imva::MRDFreeNetwork(&s);
    // The face goes first, since FT_Done_FreeType also destroys the faces its library still owns.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

BENCHMARK(BM_MrzCharacters)->Name("BM_MrzCharacters" + SidesName(Sides{1, 1}))->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
