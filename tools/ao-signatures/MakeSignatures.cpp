/* Generates imaging/AO/AOSignatureRecords.cpp, the orientation detector's
 * 730 glyph signature records.
 *
 * Developer-run; the build does not run it. Re-run after a change of the
 * fonts or of the detector's tracing, signature or confirmation code with
 *     cmake --build --preset release --target vexo-ao-signatures
 *     build/release/tools/ao-signatures/vexo-ao-signatures imaging/AO/AOSignatureRecords.cpp
 * (a few minutes on four cores) and check the summary it prints.
 *
 * For each script the code points are rendered with FreeType in the faces
 * the record names stand for (SignatureSources.cpp), drawn into the working
 * raster and traced with the detector's contour collection. Every traced
 * component of 40 points or more becomes a candidate record, once with
 * each start reference: its start point is the contour point straight
 * above (or below) the centroid, and its signature is what the detector's
 * own signature code computes from there. The same component is rendered
 * again at other sizes, thresholds, small skews and in all four quarter
 * turns; the spread of those renders against the candidate gives its
 * limits (residual, L1 distance, angle limit, aspect range), and the share
 * of renders whose start point it finds in the right direction gives its
 * quality. Candidates are then tried on the other components of the script:
 * a confirmation in a wrong quarter counts against a candidate, and more
 * so one of an outline of a page without text (halftone, noise, rules,
 * noisy blank paper). The set
 * keeps, per script, the group counts and code points of the built-in
 * layout, each record name at least once, and the fixed rows (their
 * names, code points, inner counts, start references and limits). */
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AO/AOanalysis.h"
#include "GlyphRaster.h"
#include "SignatureMeasure.h"
#include "SignatureSources.h"
#include "TextFonts.h"
#include "TextPage.h"

namespace {

using aotools::Query;
using imva::zek_s_Centroid;

constexpr int kReferenceSize = 48;
constexpr int kMinPoints = 40;
const int kSizes[] = {26, 36, 48, 64};
const double kSkews[] = {-2, 0, 2};
const int kThresholds[] = {110, 160};
/* The renders kept for trying candidates on other components. */
constexpr int kTrialSize = 36;
constexpr int kTrialThreshold = 110;

struct Identity {
    int source = 0;
    uint32_t codePoint = 0;
    int inner = 0;
    double nx = 0, ny = 0; /* centroid in the upright glyph, in em units */
    Query reference;
    std::vector<Query> own;    /* all renders; dropped once the candidates are assessed */
    std::vector<Query> trials; /* the renders other candidates are tried on */
};

struct Candidate {
    int identity = 0;
    bool assessed = false;
    imva::AOSignatureRecord record{};
    double startTheta = 0;
    double quality = 0;
    int crossRight = 0, crossWrong = 0, crossNegative = 0;
    double score = 0;
    double angleSpread = 0;
    bool usable = false;
};

/* The components of one render, each with its centroid in the upright
 * glyph's em units. */
struct Piece {
    std::vector<imva::AOPoint> points;
    int inner;
    double nx, ny;
};

std::vector<Piece> RenderPieces(textpages::GlyphRenderer& r, uint32_t cp, int size, int embolden, double skew,
                                int threshold, int turn) {
    std::vector<Piece> pieces;
    textpages::Glyph plain;
    if (!r.Render(cp, size, &plain, embolden * size / kReferenceSize)) return pieces;
    const textpages::Glyph g = aotools::Skewed(plain, skew);
    std::vector<uint8_t> raster(imva::kAORasterBytes, 0);
    constexpr int kOrigin = 100;
    aotools::DrawGlyph(g, turn, kOrigin, kOrigin, threshold, raster.data());
    aotools::Traced t;
    aotools::Trace(raster.data(), &t);
    for (const imva::AOContour& c : t.outer) {
        if (c.pointCount < 32) continue;
        const int inner = aotools::InnerInside(c, t.inner);
        if (inner > 10) continue;
        double mx = 0, my = 0;
        for (int i = 0; i < c.pointCount; ++i) {
            mx += c.points[i].x;
            my += c.points[i].y;
        }
        mx = mx / c.pointCount - kOrigin;
        my = my / c.pointCount - kOrigin;
        double ux, uy, sx, sy;
        aotools::UnturnPoint(g.width, g.height, turn, mx, my, &ux, &uy);
        if (skew != 0)
            aotools::SkewSource(plain, g.width, skew, ux, uy, &sx, &sy);
        else
            sx = ux, sy = uy;
        pieces.push_back(Piece{std::vector<imva::AOPoint>(c.points, c.points + c.pointCount), inner, sx / size,
                               sy / size});
    }
    return pieces;
}

double ExpectedTheta(double startTheta, const Query& q) { return std::fmod(startTheta + 90.0 * q.turn - q.skew + 720.0, 360.0); }

/* Limits and quality of a candidate from its own renders. */
void Assess(Candidate& c, const Identity& id) {
    double residual = 0, aspectMin = 1e9, aspectMax = 0;
    uint32_t l1 = 0;
    int64_t angle = 0;
    int good = 0, used = 0;
    for (const Query& q : id.own) {
        const aotools::Measure m = aotools::MeasureRecord(c.record, q);
        if (!m.direction) continue;
        const bool right = aotools::AngleGap(m.theta, ExpectedTheta(c.startTheta, q)) < 12.0;
        if (!right || m.aspect <= 0 || m.neededAngleLimit == INT64_MAX) continue;
        ++good;
        residual = std::max(residual, m.residual);
        l1 = std::max(l1, m.l1);
        angle = std::max(angle, m.neededAngleLimit);
        aspectMin = std::min(aspectMin, m.aspect);
        aspectMax = std::max(aspectMax, m.aspect);
        ++used;
    }
    c.quality = id.own.empty() ? 0 : double(good) / double(id.own.size());
    c.usable = used >= 24;
    if (!c.usable) return;
    c.record.residualLimit = std::floor((residual * 1.3 + 500.0) * 100000.0) / 100000.0;
    c.record.l1Limit = uint32_t(l1 * 1.15 + 30);
    c.angleSpread = double(angle);
    c.record.angleLimit = int32_t(std::min<int64_t>(angle * 5 / 4 + 20, 9999999));
    c.record.aspectMin = int32_t(aspectMin * 0.94 * 10000);
    c.record.aspectMax = int32_t(std::ceil(aspectMax * 1.06 * 10000));
}

/* Renders every code point of the plan in every face: per component of
 * the reference render its renders, and its candidates assessed on them. */
std::vector<Identity> Gather(const aotools::ScriptPlan& plan, const std::u32string& codePoints,
                             std::vector<Candidate>* candidates) {
    std::vector<std::vector<Identity>> perSource(plan.sources.size());
    std::vector<std::vector<Candidate>> perSourceCandidates(plan.sources.size());
#pragma omp parallel for schedule(dynamic)
    for (size_t si = 0; si < plan.sources.size(); ++si) {
        const aotools::NamedSource& src = plan.sources[si];
        textpages::GlyphRenderer r(src.face);
        if (!r.ok()) continue;
        for (const char32_t cp : codePoints) {
            if (!r.HasGlyph(uint32_t(cp))) continue;
            const std::vector<Piece> ref = RenderPieces(r, uint32_t(cp), kReferenceSize, src.embolden, 0, 128, 0);
            std::vector<Identity> ids;
            for (const Piece& p : ref) {
                if (int(p.points.size()) < kMinPoints) continue;
                Identity id;
                id.source = int(si);
                id.codePoint = uint32_t(cp);
                id.inner = p.inner;
                id.nx = p.nx;
                id.ny = p.ny;
                id.reference = aotools::MakeQuery(p.points.data(), int32_t(p.points.size()), p.inner);
                if (id.reference.ok) ids.push_back(std::move(id));
            }
            if (ids.empty()) continue;
            for (const int size : kSizes)
                for (const double skew : kSkews)
                    for (const int threshold : kThresholds)
                        for (int turn = 0; turn < 4; ++turn) {
                            for (const Piece& p : RenderPieces(r, uint32_t(cp), size, src.embolden, skew, threshold,
                                                               turn)) {
                                Identity* best = nullptr;
                                double bestGap = 0.06;
                                for (Identity& id : ids) {
                                    const double gap = std::hypot(id.nx - p.nx, id.ny - p.ny);
                                    if (id.inner == p.inner && gap < bestGap) {
                                        bestGap = gap;
                                        best = &id;
                                    }
                                }
                                if (!best) continue;
                                Query q = aotools::MakeQuery(p.points.data(), int32_t(p.points.size()), p.inner);
                                if (!q.ok) continue;
                                q.turn = turn;
                                q.skew = skew;
                                q.size = size;
                                q.threshold = threshold;
                                if (size == kTrialSize && threshold == kTrialThreshold && skew == 0)
                                    best->trials.push_back(q);
                                best->own.push_back(std::move(q));
                            }
                        }
            for (Identity& id : ids) {
                for (const uint8_t ref : {uint8_t(0), uint8_t(1)}) {
                    Candidate c;
                    c.identity = int(perSource[si].size());
                    if (!aotools::MakeRecord(id.reference, ref, &c.record, &c.startTheta)) continue;
                    Assess(c, id);
                    if (c.usable) perSourceCandidates[si].push_back(c);
                }
                id.own.clear();
                id.own.shrink_to_fit();
                perSource[si].push_back(std::move(id));
            }
        }
    }
    std::vector<Identity> all;
    for (size_t si = 0; si < perSource.size(); ++si) {
        const int offset = int(all.size());
        for (Candidate c : perSourceCandidates[si]) {
            c.identity += offset;
            candidates->push_back(c);
        }
        for (Identity& id : perSource[si]) all.push_back(std::move(id));
    }
    return all;
}

/* Outlines that are no characters: the blobs of halftone photographs,
 * noise, rule grids (and their cells) and noisy blank paper, at the levels
 * a window's range may cut them. A candidate that confirms one would vote
 * on a page without text. */
std::vector<Query> NegativeQueries() {
    std::vector<Query> out;
    for (const int dpi : {150, 200, 300})
        for (const textpages::Content content :
             {textpages::Content::Halftone, textpages::Content::Noise, textpages::Content::Rules,
              textpages::Content::Blank})
            for (uint32_t seed = 1; seed <= 3; ++seed) {
                textpages::PageSpec spec;
                spec.dpi = dpi;
                spec.widthInches = 4;
                spec.heightInches = 4;
                spec.content = content;
                spec.seed = seed;
                spec.noise = 1.0 + seed;
                const textpages::Page page = textpages::RenderPage(spec);
                const std::vector<int> levels = content == textpages::Content::Blank
                                                    ? std::vector<int>{240, 243, 245, 247, 249, 251, 253}
                                                    : std::vector<int>{24, 48, 72, 96, 128, 160, 184, 208, 232};
                for (const int level : levels)
                    for (const bool below : {true, false}) {
                        std::vector<uint8_t> raster(imva::kAORasterBytes, 0);
                        for (int y = 1; y < 599 && y < page.height; ++y)
                            for (int x = 1; x < 599 && x < page.width; ++x) {
                                const int v = page.rgb[(size_t(y) * page.width + x) * 3];
                                if (below ? v < level : v >= level) raster[size_t(y) * 600 + x] = 255;
                            }
                        aotools::Traced t;
                        aotools::Trace(raster.data(), &t);
                        for (const imva::AOContour& c : t.outer) {
                            if (c.pointCount < 32 || c.minX == 1 || c.minY == 1 || c.maxX == 598 || c.maxY == 598)
                                continue;
                            const int inner = aotools::InnerInside(c, t.inner);
                            if (inner > 10) continue;
                            Query q = aotools::MakeQuery(c.points, c.pointCount, inner);
                            if (q.ok) out.push_back(std::move(q));
                        }
                    }
            }
    return out;
}

/* Whether the record confirms the query, with the direction it finds. */
bool Confirms(const imva::AOSignatureRecord& R, const Query& q, double* theta) {
    uint32_t qq = 0, dot = 0, l1 = 0;
    for (int j = 0; j < 16; ++j) {
        qq += uint32_t(q.signature.magnitudes[j]) * uint32_t(q.signature.magnitudes[j]);
        dot += uint32_t(q.signature.magnitudes[j]) * uint32_t(R.magnitudes[j]);
        l1 += uint32_t(std::abs(q.signature.magnitudes[j] - R.magnitudes[j]));
    }
    if (!(R.normSquared - double(dot) * double(dot) / double(qq) < R.residualLimit) || !(l1 < R.l1Limit)) return false;
    const aotools::Measure m = aotools::MeasureRecord(R, q);
    if (!m.direction || m.neededAngleLimit > R.angleLimit) return false;
    std::vector<imva::AOPoint> pts = q.points;
    zek_s_Centroid centroid{1, 128, q.meanX, q.meanY, int32_t(q.meanX * 128), int32_t(q.meanY * 128)};
    double mean[2] = {q.meanX, q.meanY};
    if (imva::AOCheckAngleSignature(pts.data(), int32_t(pts.size()), &centroid, m.start, &R) != 1 ||
        imva::AOCheckAspectRatio(pts.data(), int32_t(pts.size()), mean, m.start, &R) != 1)
        return false;
    *theta = m.theta;
    return true;
}

int Quarter(double theta) { return int(std::lround(theta / 90.0)) % 4; }

struct Selected {
    int candidate;
    bool fixed;
    const aotools::FixedRow* row;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    /* Script blocks are stored in the order 4, 3, 2, 1, 0. */
    std::map<int, std::vector<imva::AOSignatureRecord>> blocks;
    const std::vector<Query> negatives = NegativeQueries();
    printf("%zu outlines of pages without text\n", negatives.size());
    int problems = 0;
    for (const aotools::ScriptPlan& plan : aotools::ScriptPlans()) {
        std::vector<Candidate> cands;
        std::vector<Identity> ids = Gather(plan, plan.codePoints, &cands);
        /* Tried on the other components' trial renders (four turns). */
#pragma omp parallel for schedule(dynamic)
        for (size_t i = 0; i < cands.size(); ++i) {
            Candidate& c = cands[i];
            if (!c.usable) continue;
            for (size_t j = 0; j < ids.size(); ++j) {
                if (int(j) == c.identity || ids[j].inner != int(c.record.innerCount)) continue;
                for (const Query& q : ids[j].trials) {
                    double theta;
                    if (!Confirms(c.record, q, &theta)) continue;
                    if (Quarter(theta) == q.turn)
                        ++c.crossRight;
                    else
                        ++c.crossWrong;
                }
            }
            for (const Query& q : negatives) {
                double theta;
                if (q.inner == int(c.record.innerCount) && Confirms(c.record, q, &theta)) ++c.crossNegative;
            }
            c.score = c.quality + 0.002 * c.crossRight - 0.02 * c.crossWrong - 0.5 * c.crossNegative;
        }
        /* Selection. */
        const size_t groups = plan.groupCounts.size();
        std::vector<int> quota(plan.groupCounts.begin(), plan.groupCounts.end());
        std::vector<Selected> chosen;
        std::set<int> usedIdentities;
        std::set<uint32_t> codePoints;
        std::set<int> namesUsed;
        auto take = [&](int ci, const aotools::FixedRow* row) {
            const Candidate& c = cands[size_t(ci)];
            const Identity& id = ids[size_t(c.identity)];
            --quota[size_t(id.inner)];
            usedIdentities.insert(c.identity);
            codePoints.insert(id.codePoint);
            namesUsed.insert(id.source);
            chosen.push_back(Selected{ci, row != nullptr, row});
        };
        auto fits = [&](int ci, bool newCodePointAllowed) {
            const Candidate& c = cands[size_t(ci)];
            const Identity& id = ids[size_t(c.identity)];
            if (!c.usable || size_t(id.inner) >= groups || quota[size_t(id.inner)] <= 0) return false;
            if (usedIdentities.count(c.identity)) return false;
            if (!codePoints.count(id.codePoint) && !(newCodePointAllowed && codePoints.size() < plan.distinct))
                return false;
            return true;
        };
        std::vector<int> order(cands.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return cands[size_t(a)].score > cands[size_t(b)].score; });
        for (const aotools::FixedRow& row : aotools::FixedRows()) {
            bool inPlan = false;
            for (const auto& s : plan.sources) inPlan = inPlan || row.name == std::string(s.name);
            const int blockOf = row.position < 21 ? 4 : row.position < 202 ? 3 : row.position < 355 ? 2 : row.position < 469 ? 1 : 0;
            if (!inPlan || blockOf != plan.script) continue;
            int found = -1;
            for (const int ci : order) {
                const Candidate& c = cands[size_t(ci)];
                const Identity& id = ids[size_t(c.identity)];
                if (plan.sources[size_t(id.source)].name == std::string(row.name) && id.codePoint == row.codePoint &&
                    id.inner == row.inner && c.record.startReference == row.startReference && c.usable &&
                    !usedIdentities.count(c.identity)) {
                    found = ci;
                    break;
                }
            }
            if (found < 0) {
                fprintf(stderr, "fixed row %d (%s U+%04X) has no candidate\n", row.position, row.name, row.codePoint);
                ++problems;
                continue;
            }
            take(found, &row);
        }
        /* One record per required code point, then the rare groups, then one per name and per code point. */
        for (size_t k = 0; k < plan.required; ++k)
            for (const int ci : order)
                if (!codePoints.count(uint32_t(plan.codePoints[k])) &&
                    ids[size_t(cands[size_t(ci)].identity)].codePoint == uint32_t(plan.codePoints[k]) && fits(ci, true))
                    take(ci, nullptr);
        for (size_t g = 3; g < groups; ++g)
            for (const int ci : order)
                if (quota[g] > 0 && size_t(ids[size_t(cands[size_t(ci)].identity)].inner) == g && fits(ci, true))
                    take(ci, nullptr);
        for (size_t s = 0; s < plan.sources.size(); ++s)
            for (const int ci : order)
                if (!namesUsed.count(int(s)) && ids[size_t(cands[size_t(ci)].identity)].source == int(s) && fits(ci, true))
                    take(ci, nullptr);
        for (const int ci : order)
            if (!codePoints.count(ids[size_t(cands[size_t(ci)].identity)].codePoint) && fits(ci, true)) take(ci, nullptr);
        for (const int ci : order)
            if (fits(ci, false)) take(ci, nullptr);
        for (size_t k = 0; k < plan.required; ++k)
            if (!codePoints.count(uint32_t(plan.codePoints[k]))) {
                int usable = 0;
                for (const Candidate& c : cands)
                    usable += c.usable && ids[size_t(c.identity)].codePoint == uint32_t(plan.codePoints[k]);
                fprintf(stderr, "script %d: required U+%04X has no record (%d usable candidates)\n", plan.script,
                        uint32_t(plan.codePoints[k]), usable);
                ++problems;
            }
        for (size_t g = 0; g < groups; ++g)
            if (quota[g] != 0) {
                fprintf(stderr, "script %d group %zu: %d records missing\n", plan.script, g, quota[g]);
                ++problems;
            }
        if (codePoints.size() != plan.distinct || namesUsed.size() != plan.sources.size()) {
            fprintf(stderr, "script %d: %zu code points (want %zu), %zu of %zu names\n", plan.script, codePoints.size(),
                    plan.distinct, namesUsed.size(), plan.sources.size());
            ++problems;
        }
        /* The records, groups by descending inner count, a fixed row first in its group. */
        std::vector<imva::AOSignatureRecord> block;
        double quality = 0;
        int wrong = 0, negative = 0;
        for (int g = int(groups) - 1; g >= 0; --g) {
            std::vector<Selected> members;
            for (const Selected& s : chosen)
                if (ids[size_t(cands[size_t(s.candidate)].identity)].inner == g) members.push_back(s);
            std::stable_sort(members.begin(), members.end(),
                             [](const Selected& a, const Selected& b) { return a.fixed > b.fixed; });
            for (const Selected& s : members) {
                const Candidate& c = cands[size_t(s.candidate)];
                const Identity& id = ids[size_t(c.identity)];
                imva::AOSignatureRecord r = c.record;
                snprintf(r.name, sizeof r.name, "%s", plan.sources[size_t(id.source)].name);
                r.codePoint = id.codePoint;
                if (s.row) {
                    r.residualLimit = s.row->residualLimit;
                    r.l1Limit = s.row->l1Limit;
                    r.aspectMin = s.row->aspectMin;
                    r.aspectMax = s.row->aspectMax;
                    r.angleLimit = s.row->angleLimit;
                }
                quality += c.quality;
                wrong += c.crossWrong;
                negative += c.crossNegative;
                block.push_back(r);
            }
        }
        printf("script %d: %zu components, %zu candidates, %zu records, mean quality %.3f, wrong-quarter "
               "confirmations %d, confirmations without text %d\n",
               plan.script, ids.size(), cands.size(), block.size(), block.empty() ? 0.0 : quality / double(block.size()),
               wrong, negative);
        fflush(stdout);
        blocks[plan.script] = std::move(block);
    }
    /* Ten records never fail the angle test: the three fixed ones and the
     * seven with the widest angle spread. */
    std::vector<imva::AOSignatureRecord*> all;
    for (int script = 4; script >= 0; --script)
        for (imva::AOSignatureRecord& r : blocks[script]) all.push_back(&r);
    int open = 0;
    for (imva::AOSignatureRecord* r : all) open += r->angleLimit == 10000000;
    std::vector<imva::AOSignatureRecord*> widest;
    for (imva::AOSignatureRecord* r : all)
        if (r->angleLimit != 10000000) widest.push_back(r);
    std::sort(widest.begin(), widest.end(), [](auto* a, auto* b) { return a->angleLimit > b->angleLimit; });
    for (size_t i = 0; open < 10 && i < widest.size(); ++i, ++open) widest[i]->angleLimit = 10000000;
    if (all.size() != size_t(aotools::kRecordTotal)) {
        fprintf(stderr, "%zu records, want %d\n", all.size(), aotools::kRecordTotal);
        ++problems;
    }
    FILE* out = fopen(argv[1], "w");
    if (!out) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out,
            "/* Generated by tools/ao-signatures (vexo-ao-signatures); do not edit. The glyph signature\n"
            " * records of the orientation detector, script blocks 4, 3, 2, 1, 0, groups by descending\n"
            " * inner count. Re-run the tool after a change of the fonts or of the tracing, signature or\n"
            " * confirmation code (see its header). */\n"
            "#include \"AOanalysis.h\"\n\n"
            "namespace imva {\n\n"
            "const AOSignatureRecord kAOSignatureRecords[kAORecordCount] = {\n");
    for (const imva::AOSignatureRecord* r : all) {
        fprintf(out, "    {\"%s\", 0x%04X, %u,\n     {", r->name, r->codePoint, r->innerCount);
        for (int i = 0; i < 16; ++i) fprintf(out, "%s%d", i ? ", " : "", r->magnitudes[i]);
        fprintf(out, "},\n     %.1f, %.17g, %u, %d, %d,\n     {", r->normSquared, r->residualLimit, r->l1Limit,
                r->aspectMin, r->aspectMax);
        for (int i = 0; i < 128; ++i) fprintf(out, "%s%u", i ? (i % 32 ? "," : ",\n      ") : "", r->radial[i]);
        fprintf(out, "},\n     {");
        for (int i = 0; i < 64; ++i) fprintf(out, "%s%d", i ? (i % 32 ? "," : ",\n      ") : "", r->angle[i]);
        fprintf(out, "},\n     %d, %u, {}},\n", r->angleLimit, r->startReference);
    }
    fprintf(out, "};\n\n}  // namespace imva\n");
    fclose(out);
    printf("%d problems\n", problems);
    return problems ? 1 : 0;
}
