/* Whole travel-document pages (a passport, a small visa and a card at
 * 300 dpi, gray, skewed by a degree, with a photo and printed lines in the
 * visual zone): the library finds and reads the zone (the detection's own
 * flow: scaling, zone location, reading) against Tesseract (-l eng, the
 * zone's character set as its whitelist) on the same page. Counters: the
 * characters of the zone lines read right by both (edit distance; for
 * Tesseract each zone line is compared with the closest line it gave) and
 * Tesseract's time. Both on one thread and on eight (Tesseract's OpenMP
 * team). */
#include <benchmark/benchmark.h>
#include <tesseract/baseapi.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../CharacterErrorRate.h"
#include "../../PairedRun.h"
#include "core/ImvaMemory.h"
#include "mrd/MRD.h"
#include "mrd/MRDContext.h"
#include "mrd/MRDPreprocess.h"
#include "mrd/MRDScale.h"
#include "MrzPages.h"

namespace {

struct Doc {
    std::vector<std::string> lines;
    double width, height;
};

std::vector<Doc> Docs() {
    mrzpages::Person p;
    p.surname = "ERIKSSON", p.given = "ANNA MARIA", p.number = "L898902C", p.state = "UTO";
    p.nationality = "UTO", p.birth = "740812", p.expiry = "120415", p.sex = 'F', p.optional = "ZE184226B";
    return {{mrzpages::Td3Lines(p), mrzpages::kBookletWidth, mrzpages::kBookletHeight},
            {mrzpages::MrvLines(p, 36), mrzpages::kBookletWidth, mrzpages::kBookletHeight},
            {mrzpages::Td1Lines(p), mrzpages::kCardWidth, mrzpages::kCardHeight}};
}

/* The zone lines as the detection reads them. */
std::vector<std::string> ReadZone(const mrzpages::Page& page, int lines) {
    std::vector<std::string> out;
    uint8_t* scaled = nullptr;
    uint32_t w = 0, h = 0;
    if (imva::MRDScaleImage(page.pixels.data(), uint32_t(page.width), uint32_t(page.height), 300, 2, &scaled, &w, &h))
        return out;
    const bool three = w <= 749 && (h <= 499 || (w <= 499 && h <= 749));
    std::unique_ptr<imva::MRDContext> c(new imva::MRDContext);
    imva::MRDContextClear(c.get());
    imva::MRDZoneWindows z{};
    imva::MRDPreprocessImage(scaled, int32_t(w), int32_t(h), 2, three, c.get(), &z);
    imva::MRDResult r{};
    if (imva::MRDReadZone(z.gray, z.width, z.height, three, c.get(), &r) == 0)
        for (int l = 0; l < lines; ++l) {
            const imva::MRDLine& line = c->lines[l];
            out.emplace_back(line.chars, size_t(line.last - line.first + 1));
        }
    imva::MRDFreeMemory(&r);
    imva::FreeMemoryBlock(z.gray);
    imva::FreeMemoryBlock(z.binary);
    imva::FreeMemoryBlock(scaled);
    imva::MRDContextFree(c.get());
    return out;
}

size_t Errors(const std::vector<std::string>& read, const std::vector<std::string>& truth) {
    size_t errors = 0;
    for (size_t l = 0; l < truth.size(); ++l) {
        size_t best = truth[l].size();
        for (const std::string& r : read) best = std::min(best, benchtext::EditDistance(r, truth[l]));
        errors += best;
    }
    return errors;
}

void MrzPages(benchmark::State& state, Sides sides) {
    if (imva::MRDDatabaseLoad(MRD_DATABASE_PATH) != 0) {
        state.SkipWithError("no MRDAllDatabase");
        return;
    }
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng") != 0) {
        state.SkipWithError("no Tesseract eng");
        return;
    }
    api.SetVariable("tessedit_char_whitelist", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<");
    const std::vector<Doc> docs = Docs();
    std::vector<mrzpages::Page> pages;
    uint32_t seed = 1;
    for (const Doc& d : docs) {
        mrzpages::Spec s;
        s.lines = d.lines, s.dpi = 300, s.skew = 1.0, s.seed = seed++;
        s.width = d.width, s.height = d.height;
        pages.push_back(mrzpages::RenderPage(OCRB_FONT_PATH, s));
    }
    size_t own = 0, peer = 0, characters = 0;
    PairedRun(
        state, sides, [] {},
        [&] {
            for (size_t k = 0; k < pages.size(); ++k) {
                own += Errors(ReadZone(pages[k], int(docs[k].lines.size())), docs[k].lines);
                for (const std::string& l : docs[k].lines) characters += l.size();
            }
        },
        [&] {
            for (size_t k = 0; k < pages.size(); ++k) {
                api.SetImage(pages[k].pixels.data(), pages[k].width, pages[k].height, 1, pages[k].width);
                api.SetSourceResolution(300);
                std::unique_ptr<char[]> text(api.GetUTF8Text());
                std::vector<std::string> read;
                std::istringstream in(text ? text.get() : "");
                for (std::string line; std::getline(in, line);) {
                    std::string packed;
                    for (char ch : line)
                        if (ch != ' ') packed += ch;
                    if (!packed.empty()) read.push_back(packed);
                }
                peer += Errors(read, docs[k].lines);
            }
        });
    state.counters["own_accuracy"] = characters ? 1 - double(own) / characters : 0;
    state.counters["tesseract_accuracy"] = characters ? 1 - double(peer) / characters : 0;
    state.counters["pages"] = double(pages.size());
    api.End();
    imva::MRDDatabaseRelease();
}

const bool kRegistered = [] {
    for (Sides sides : {Sides{1, 1}, Sides{8, 8}})
        RegisterPaired("BM_MrzPages", sides, [=](benchmark::State& s) { MrzPages(s, sides); })->Iterations(5);
    return true;
}();

}  // namespace
