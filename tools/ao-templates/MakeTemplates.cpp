/* Generates imaging/AO/AOTemplateLandmarks.cpp, the landmark centres of the
 * orientation detector's 61 character templates.
 *
 * Developer-run; the build does not run it. Re-run after a change of the
 * fonts or of the detector's tracing or descriptor code with
 *     cmake --build --preset asan --target vexo-ao-templates
 *     build/asan/tools/ao-templates/vexo-ao-templates imaging/AO/AOTemplateLandmarks.cpp
 * and check the summary it prints (every template must match its own
 * renders, upright and turned by 180 degrees).
 *
 * Each character is rendered with FreeType in Liberation Sans (the records
 * named ..._ARIAL), Liberation Serif (..._TIMESNEWROMAN) or the project's
 * own MICR-style digits (..._MICR) at several sizes, drawn into the working
 * raster and traced with the detector's contour collection; its outer
 * contour becomes the descriptor path of the position recogniser (turn 0).
 * Landmark 0 is the path's first point, which lies on the top edge (the
 * tracer starts at the top row); the other landmarks follow the path
 * clockwise at equal path spacing; the centres of all sizes are averaged.
 * Four templates keep fixed landmark rows. */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AO/AOContourPositionRecognition.h"
#include "GlyphRaster.h"

namespace {

using imva::kAOLandmarks;

struct Row {
    const char* name;
    int weight;
};

const Row kRows[imva::kAOTemplates] = {
    {"NUM_2_ARIAL", 15}, {"NUM_3_ARIAL", 15}, {"NUM_4_ARIAL", 20}, {"NUM_5_ARIAL", 5}, {"NUM_7_ARIAL", 5},
    {"NUM_2_TIMESNEWROMAN", 15}, {"NUM_3_TIMESNEWROMAN", 15}, {"NUM_4_TIMESNEWROMAN", 20},
    {"NUM_5_TIMESNEWROMAN", 5}, {"NUM_7_TIMESNEWROMAN", 5}, {"NUM_1_MICR", 10}, {"NUM_2_MICR", 0},
    {"NUM_3_MICR", 15}, {"NUM_4_MICR", 15}, {"NUM_5_MICR", 0}, {"NUM_6_MICR", 10}, {"NUM_7_MICR", 20},
    {"NUM_8_MICR", 0}, {"NUM_9_MICR", 10}, {"ENG_A_ARIAL", 15}, {"ENG_C_ARIAL", 15}, {"ENG_E_ARIAL", 0},
    {"ENG_F_ARIAL", 15}, {"ENG_G_ARIAL", 15}, {"ENG_J_ARIAL", 0}, {"ENG_K_ARIAL", 0}, {"ENG_L_ARIAL", 5},
    {"ENG_M_ARIAL", 15}, {"ENG_R_ARIAL", 15}, {"ENG_T_ARIAL", 5}, {"ENG_W_ARIAL", 15},
    {"ENG_A_TIMESNEWROMAN", 15}, {"ENG_C_TIMESNEWROMAN", 15}, {"ENG_E_TIMESNEWROMAN", 10},
    {"ENG_F_TIMESNEWROMAN", 15}, {"ENG_G_TIMESNEWROMAN", 15}, {"ENG_J_TIMESNEWROMAN", 15},
    {"ENG_K_TIMESNEWROMAN", 0}, {"ENG_L_TIMESNEWROMAN", 5}, {"ENG_M_TIMESNEWROMAN", 15},
    {"ENG_R_TIMESNEWROMAN", 15}, {"ENG_T_TIMESNEWROMAN", 5}, {"ENG_W_TIMESNEWROMAN", 15}, {"ENG_a_ARIAL", 15},
    {"ENG_e_ARIAL", 10}, {"ENG_f_ARIAL", 15}, {"ENG_h_ARIAL", 15}, {"ENG_k_ARIAL", 15}, {"ENG_m_ARIAL", 15},
    {"ENG_r_ARIAL", 15}, {"ENG_t_ARIAL", 15}, {"ENG_y_ARIAL", 15}, {"ENG_a_TIMESNEWROMAN", 15},
    {"ENG_e_TIMESNEWROMAN", 10}, {"ENG_f_TIMESNEWROMAN", 15}, {"ENG_h_TIMESNEWROMAN", 15},
    {"ENG_k_TIMESNEWROMAN", 15}, {"ENG_m_TIMESNEWROMAN", 15}, {"ENG_r_TIMESNEWROMAN", 15},
    {"ENG_t_TIMESNEWROMAN", 15}, {"ENG_y_TIMESNEWROMAN", 15},
};

/* Rows whose landmark centres are fixed. */
struct Fixed {
    const char* name;
    int centres[kAOLandmarks][2];
};
const Fixed kFixed[] = {
    {"NUM_2_ARIAL", {{38, 0}, {66, 1}, {93, 15}, {90, 42}, {66, 60}, {38, 77}, {37, 87}, {65, 87}, {93, 87},
                     {89, 99}, {61, 99}, {33, 99}, {5, 99}, {9, 80}, {36, 62}, {64, 46}, {76, 21}, {50, 10},
                     {23, 19}, {2, 25}, {38, 0}}},
    {"NUM_8_MICR", {{15, 0}, {33, 0}, {51, 0}, {69, 0}, {85, 5}, {85, 23}, {85, 41}, {97, 52}, {99, 69},
                    {99, 87}, {90, 99}, {72, 99}, {54, 99}, {36, 99}, {18, 99}, {0, 97}, {0, 79}, {0, 61},
                    {9, 49}, {13, 31}, {15, 0}}},
    {"ENG_T_ARIAL", {{0, 0}, {19, 0}, {38, 0}, {57, 0}, {76, 0}, {95, 0}, {94, 10}, {75, 10}, {56, 11}, {56, 30},
                     {56, 49}, {56, 68}, {56, 87}, {49, 99}, {42, 87}, {42, 68}, {42, 49}, {42, 30}, {42, 11},
                     {23, 10}, {0, 0}}},
    {"ENG_A_TIMESNEWROMAN", {{48, 0}, {57, 17}, {65, 36}, {72, 56}, {81, 75}, {90, 94}, {88, 99}, {68, 99},
                             {72, 91}, {66, 72}, {49, 66}, {29, 66}, {19, 82}, {24, 98}, {12, 99}, {6, 95},
                             {16, 77}, {23, 58}, {31, 41}, {39, 23}, {48, 0}}},
};

const int kSizes[] = {32, 40, 48, 64, 80, 100, 128};
const int kThresholds[] = {100, 128, 160};
const int kSkews[] = {-2, 0, 2};

struct Face {
    std::string key;
    uint32_t character;
    int holes;
};

Face FaceOf(const std::string& name) {
    const size_t a = name.find('_'), b = name.find('_', a + 1);
    const std::string glyph = name.substr(a + 1, b - a - 1), face = name.substr(b + 1);
    Face f;
    f.key = face == "ARIAL" ? "sans" : face == "TIMESNEWROMAN" ? "serif" : "micr";
    f.character = uint32_t(glyph[0]);
    const std::string holes1 = f.key == "micr" ? "69" : "4ARae";
    f.holes = glyph == "8" ? 2 : holes1.find(glyph[0]) != std::string::npos ? 1 : 0;
    return f;
}

/* The descriptor path of the glyph's outer contour, the contour turned back
 * by `turn` degrees as the recogniser does for a line direction; false when
 * the glyph cannot be traced. holesOut receives its inner count. */
bool PathOf(const textpages::Glyph& g, int quarters, int threshold, int turn, std::vector<int>* px,
            std::vector<int>* py, int* holesOut) {
    std::vector<uint8_t> raster(imva::kAORasterBytes, 0);
    aotools::DrawGlyph(g, quarters, 100, 100, threshold, raster.data());
    aotools::Traced t;
    aotools::Trace(raster.data(), &t);
    const imva::AOContour* c = aotools::Largest(t);
    if (!c || c->pointCount > 1000) return false;
    *holesOut = aotools::InnerInside(*c, t.inner);
    std::vector<int32_t> rx(1000), ry(1000);
    px->assign(imva::kAOPathCapacity, 0);
    py->assign(imva::kAOPathCapacity, 0);
    imva::AOContourProfile f{};
    f.rotatedX = rx.data();
    f.rotatedY = ry.data();
    f.pathX = px->data();
    f.pathY = py->data();
    const double radians = turn * 3.141592653589793 / 180;
    const int32_t cs = int32_t(std::cos(radians) * 1024), sn = int32_t(std::sin(radians) * 1024);
    if (!imva::AOBuildContourProfile(c->points, c->pointCount, cs, sn, &f) || f.pathCount == 0) return false;
    px->resize(size_t(f.pathCount));
    py->resize(size_t(f.pathCount));
    return true;
}

/* One render of a template's character, traced upright and turned. */
struct Render {
    std::vector<int> ux, uy, tx, ty;
    bool upright = false, turned = false;
};

/* Landmarks at equal spacing along a path from its first point. */
imva::AOTemplateSource LandmarksOf(const std::vector<int>& px, const std::vector<int>& py) {
    imva::AOTemplateSource t{};
    for (int k = 0; k < 20; ++k) {
        const size_t at = size_t(std::lround(double(k) * double(px.size()) / 20.0)) % px.size();
        t.cx[k] = uint8_t(px[at]);
        t.cy[k] = uint8_t(py[at]);
    }
    t.cy[0] = 0;
    t.cx[20] = t.cx[0];
    t.cy[20] = t.cy[0];
    return t;
}

/* Renders matched by the candidate landmarks, upright and turned. */
int Score(const imva::AOTemplateSource& candidate, const std::vector<Render>& renders, int* upright, int* turned) {
    imva::AOPositionTemplate record{};
    imva::AOExpandTemplate(candidate, &record);
    *upright = *turned = 0;
    for (const Render& r : renders) {
        if (r.upright && imva::AOMatchPositionTemplate(r.ux.data(), r.uy.data(), int32_t(r.ux.size()), record.sets[0]))
            ++*upright;
        if (r.turned && imva::AOMatchPositionTemplate(r.tx.data(), r.ty.data(), int32_t(r.tx.size()), record.sets[1]))
            ++*turned;
    }
    return *upright + *turned;
}

struct Result {
    imva::AOTemplateSource source;
    int uprightMatches = 0, turnedMatches = 0, renders = 0;
    bool fixed = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    std::vector<Result> results;
    std::map<std::string, std::unique_ptr<textpages::GlyphRenderer>> renderers;
    std::vector<std::string> names;
    names.reserve(imva::kAOTemplates);
    for (const Row& row : kRows) names.push_back(row.name);
    int failures = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const Row& row = kRows[i];
        const Face face = FaceOf(row.name);
        auto& r = renderers[face.key];
        if (!r) r.reset(new textpages::GlyphRenderer(face.key));
        if (!r->ok()) {
            fprintf(stderr, "face %s is not installed\n", face.key.c_str());
            return 1;
        }
        std::vector<Render> renders;
        std::vector<imva::AOTemplateSource> candidates;
        for (const int size : kSizes) {
            textpages::Glyph plain;
            if (!r->Render(face.character, size, &plain)) continue;
            for (const int skew : kSkews) {
                const textpages::Glyph g = aotools::Skewed(plain, skew);
                for (const int threshold : kThresholds) {
                    Render one;
                    int holes = -1, turnedHoles = -1;
                    one.upright = PathOf(g, 0, threshold, skew, &one.ux, &one.uy, &holes) && holes == face.holes;
                    one.turned = PathOf(g, 2, threshold, skew, &one.tx, &one.ty, &turnedHoles) &&
                                 turnedHoles == face.holes;
                    if (!one.upright && !one.turned) continue;
                    if (skew == 0 && one.upright) candidates.push_back(LandmarksOf(one.ux, one.uy));
                    renders.push_back(std::move(one));
                }
            }
        }
        if (candidates.empty()) {
            fprintf(stderr, "%s: no usable render\n", row.name);
            return 1;
        }
        /* The average of all candidates is a candidate too. */
        imva::AOTemplateSource mean{};
        for (int k = 0; k < kAOLandmarks; ++k) {
            double sx = 0, sy = 0;
            for (const auto& c : candidates) {
                sx += c.cx[k];
                sy += c.cy[k];
            }
            mean.cx[k] = uint8_t(std::lround(sx / double(candidates.size())));
            mean.cy[k] = uint8_t(std::lround(sy / double(candidates.size())));
        }
        mean.cy[0] = mean.cy[20] = 0;
        mean.cx[20] = mean.cx[0];
        candidates.push_back(mean);
        Result res;
        const Fixed* fixed = nullptr;
        for (const Fixed& f : kFixed)
            if (names[i] == f.name) fixed = &f;
        int best = -1;
        if (fixed) {
            res.fixed = true;
            for (int k = 0; k < kAOLandmarks; ++k) {
                res.source.cx[k] = uint8_t(fixed->centres[k][0]);
                res.source.cy[k] = uint8_t(fixed->centres[k][1]);
            }
            best = Score(res.source, renders, &res.uprightMatches, &res.turnedMatches);
        } else {
            for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
                int up = 0, down = 0;
                const int score = Score(*it, renders, &up, &down);
                if (score > best) {
                    best = score;
                    res.source = *it;
                    res.uprightMatches = up;
                    res.turnedMatches = down;
                }
            }
        }
        res.source.name = names[i].c_str();
        res.source.weight = row.weight;
        int uprightRenders = 0, turnedRenders = 0;
        for (const Render& one : renders) {
            uprightRenders += one.upright;
            turnedRenders += one.turned;
        }
        res.renders = uprightRenders + turnedRenders;
        printf("%-22s %s upright %d/%d turned %d/%d\n", row.name, res.fixed ? "fixed" : "     ", res.uprightMatches,
               uprightRenders, res.turnedMatches, turnedRenders);
        if (!res.fixed && best * 10 < res.renders * 9) ++failures;
        results.push_back(res);
    }
    FILE* out = fopen(argv[1], "w");
    if (!out) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out,
            "/* Generated by tools/ao-templates (vexo-ao-templates); do not edit. Landmark centres of the\n"
            " * character templates in the normalised 0..99 box, clockwise from the top edge; landmark 20\n"
            " * repeats landmark 0. Re-run the tool after a change of the fonts or of the tracing or\n"
            " * descriptor code (see its header). */\n"
            "#include \"AOContourPositionRecognition.h\"\n\n"
            "namespace imva {\n\n"
            "const AOTemplateSource kAOTemplateSources[kAOTemplates] = {\n");
    for (const Result& res : results) {
        fprintf(out, "    {\"%s\", %d,\n     {", res.source.name, res.source.weight);
        for (int k = 0; k < kAOLandmarks; ++k) fprintf(out, "%s%d", k ? ", " : "", res.source.cx[k]);
        fprintf(out, "},\n     {");
        for (int k = 0; k < kAOLandmarks; ++k) fprintf(out, "%s%d", k ? ", " : "", res.source.cy[k]);
        fprintf(out, "}},\n");
    }
    fprintf(out, "};\n\n}  // namespace imva\n");
    fclose(out);
    printf("%d generated templates match fewer than 90 percent of their renders\n", failures);
    return failures ? 1 : 0;
}
