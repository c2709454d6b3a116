/* Accuracy report of the orientation engine on generated pages: for each
 * script, depth and resolution, how often the engine finds the quarter turn
 * of a page in each of its four turns, which recogniser decided, and how
 * often the four answers of a page agree (11520 apart, mod 46080).
 * Developer-run:
 *     vexo-ao-accuracy [--scripts latin,ideographs,kana,hangul,micr]
 *                      [--dpi 150,200,300,400,600] [--depths 1,8,24,32]
 *                      [--pages N] [--seed S] [--mode M] [--point P]
 *                      [--content blank|noise|halftone|rules]
 * Writes one line per combination to standard output; with --content, how
 * often pages without text come out with no orientation. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OrientationRun.h"
#include "TextPage.h"

namespace {

// An empty string gives an empty list, so the loops over it run no combination at all. A trailing
// comma adds nothing, but "150,,300" yields an empty item in the middle.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(item);
    return out;
}

// Leaves *s unset for an unknown name, so the caller must check the result before it uses the
// script.
bool ScriptOf(const std::string& name, textpages::Script* s) {
    static const std::map<std::string, textpages::Script> scripts = {
        {"latin", textpages::Script::Latin},       {"digits", textpages::Script::Digits},
        {"micr", textpages::Script::Micr},         {"ideographs", textpages::Script::Ideographs},
        {"kana", textpages::Script::Kana},         {"hangul", textpages::Script::Hangul}};
    auto it = scripts.find(name);
    if (it == scripts.end()) return false;
    *s = it->second;
    return true;
}

// Depths other than 1, 24 and 32 all fall to Gray8, as does text that atoi turns into 0.
textpages::Layout LayoutOf(int bits) {
    switch (bits) {
        case 1: return textpages::Layout::Bits1;
        case 24: return textpages::Layout::Rgb24;
        case 32: return textpages::Layout::Rgbx32;
        default: return textpages::Layout::Gray8;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string scripts = "latin,ideographs,kana,hangul", dpis = "200,300", depths = "1,8,24";
    int pages = 3, mode = 0;
    uint32_t seed = 1;
    double point = 11;
    bool verbose = false;
    std::string content;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and advances i, so the loop does not read the value as an
        // option. After the last argument it gives an empty string, which becomes 0 for the
        // numbers and an empty list for the lists.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--scripts") scripts = value();
        else if (a == "--dpi") dpis = value();
        else if (a == "--depths") depths = value();
        else if (a == "--pages") pages = atoi(value().c_str());
        else if (a == "--seed") seed = uint32_t(atoi(value().c_str()));
        else if (a == "--mode") mode = atoi(value().c_str());
        else if (a == "--point") point = atof(value().c_str());
        else if (a == "--verbose") verbose = true;
        else if (a == "--content") content = value();
        else {
            fprintf(stderr, "usage: %s [--scripts LIST] [--dpi LIST] [--depths LIST] [--pages N] [--seed S] "
                            "[--mode M] [--point P] [--verbose]\n", argv[0]);
            return a == "--help" ? 0 : 2;
        }
    }
    // Has to come before the first Run: until the log's path is set, each run reports no decider
    // and the "decided by" counts stay 0.
    aotools::CaptureDecisions("/tmp/vexo-ao-accuracy");
    // Pages without text have no right answer to compare with, so this branch counts only missing
    // orientations and returns before the script table. --scripts and --point have no effect here.
    if (!content.empty()) {
        static const std::map<std::string, textpages::Content> kinds = {
            {"blank", textpages::Content::Blank}, {"noise", textpages::Content::Noise},
            {"halftone", textpages::Content::Halftone}, {"rules", textpages::Content::Rules}};
        // Checked before any page is rendered, which also keeps kinds.at below from throwing.
        if (!kinds.count(content)) {
            fprintf(stderr, "unknown content %s\n", content.c_str());
            return 2;
        }
        printf("%-9s %4s %5s %4s %12s\n", "content", "dpi", "depth", "mode", "none found");
        for (const std::string& d : Split(dpis))
            for (const std::string& b : Split(depths)) {
                int none = 0;
                for (int p = 0; p < pages; ++p) {
                    textpages::PageSpec spec;
                    spec.dpi = atoi(d.c_str());
                    spec.content = kinds.at(content);
                    // The seed depends on the page number alone, so each resolution and depth is
                    // tried on the same series: with --seed 1 the pages use 1, 102 and 203.
                    spec.seed = seed + uint32_t(p) * 101;
                    const int bits = atoi(b.c_str());
                    none += aotools::Run(textpages::Pack(textpages::RenderPage(spec), LayoutOf(bits)), spec.dpi, mode)
                                .angle == -1;
                }
                printf("%-9s %4s %5s %4d %9d/%d\n", content.c_str(), d.c_str(), b.c_str(), mode, none, pages);
                // Shows each row as soon as it is measured, even when the output goes to a file or
                // a pipe.
                fflush(stdout);
            }
        return 0;
    }
    printf("%-11s %4s %5s %9s %9s %9s %9s %9s  %-28s %s\n", "script", "dpi", "depth", "turn 0", "turn 90",
           "turn 180", "turn 270", "found", "decided by (pos/sig/table)", "pages agree");
    // Names are checked one by one as they are reached, so the rows of the scripts before an
    // unknown one are already printed when the run stops with 2.
    for (const std::string& name : Split(scripts)) {
        textpages::Script script;
        if (!ScriptOf(name, &script)) {
            fprintf(stderr, "unknown script %s\n", name.c_str());
            return 2;
        }
        for (const std::string& d : Split(dpis)) {
            const int dpi = atoi(d.c_str());
            for (const std::string& b : Split(depths)) {
                const int bits = atoi(b.c_str());
                int found[4] = {}, total = 0, position = 0, signature = 0, table = 0, agree = 0;
                for (int p = 0; p < pages; ++p) {
                    textpages::PageSpec spec;
                    spec.dpi = dpi;
                    spec.script = script;
                    spec.pointSize = point;
                    spec.seed = seed + uint32_t(p) * 101;
                    // Rendered once and then turned, so the four answers concern the same drawing
                    // and differ only through the turn.
                    const textpages::Page upright = textpages::RenderPage(spec);
                    int64_t answers[4];
                    for (int q = 0; q < 4; ++q) {
                        const textpages::Packed packed =
                            textpages::Pack(textpages::Turn(upright, q), LayoutOf(bits), bits == 1 ? 3 : 0);
                        const aotools::Outcome o = aotools::Run(packed, dpi, mode);
                        // Kept whatever the status, for the agreement test below; a turn counts as
                        // found only if the status is 0 and the angle is the expected one.
                        answers[q] = o.angle;
                        ++total;
                        if (o.status == 0 && o.angle == aotools::ExpectedAngle(q)) ++found[q];
                        // Deciders are counted for wrong answers too. A run without a decider adds
                        // to none of the three, so their sum can be below four times the page
                        // count.
                        position += o.decider == aotools::Decider::Position;
                        signature += o.decider == aotools::Decider::Signature;
                        table += o.decider == aotools::Decider::Table;
                        if (verbose)
                            printf("  page %d turn %d: status %lld angle %lld by %s\n", p, q * 90,
                                   (long long)o.status, (long long)o.angle, aotools::DeciderName(o.decider));
                    }
                    // Agreement asks only that the answers follow the turns, not that they are
                    // right: 11520, 23040, 34560, 0 agrees although no turn was found. For its
                    // last answer, (0 - 11520 + 92160) % 46080 = 34560 = 3 x 11520. The added
                    // 92160 keeps the left side of % from going negative, and one answer below 0
                    // rules the page out.
                    bool same = answers[0] >= 0;
                    for (int q = 1; q < 4 && same; ++q)
                        same = answers[q] >= 0 && (answers[q] - answers[0] + 46080 * 2) % 46080 == (q * 11520) % 46080;
                    agree += same;
                }
                // Each "found/pages" pair becomes one string first, so that it can be padded as a
                // single column under the header.
                char cells[4][16];
                for (int q = 0; q < 4; ++q) snprintf(cells[q], sizeof cells[q], "%d/%d", found[q], pages);
                char decided[64];
                snprintf(decided, sizeof decided, "%d/%d/%d", position, signature, table);
                // The widths have to match those of the header line above. The percentage is over
                // all four turns: 3, 3, 2 and 3 found of 3 pages each is 11 of 12, or 91.7%. With
                // no pages the divisor becomes 1 and the row shows 0.0%.
                printf("%-11s %4d %5d %9s %9s %9s %9s %8.1f%%  %-28s %d/%d\n", name.c_str(), dpi, bits, cells[0],
                       cells[1], cells[2], cells[3],
                       100.0 * (found[0] + found[1] + found[2] + found[3]) / (total ? total : 1), decided, agree,
                       pages);
                fflush(stdout);
            }
        }
    }
    // The exit code says only that the report was completed; low rates do not change it.
    return 0;
}
