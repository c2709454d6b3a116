/* Builds the machine-readable-zone recognition database "MRDAllDatabase"
 * from the OCR-B font of Debian's fonts-ocr-b: every network is a
 * prototype network. A linear layer matches the 16 x 16 sample against up
 * to kPrototypes prototypes of each character of the group's alphabet (with
 * the mean taken out and scaled to unit length), a maximum pooling keeps
 * each character's best match and a softmax gives the classes. Class 0 has
 * no weights and a bias that wins over a weak match.
 *
 * The prototypes are samples of the characters as the reader takes them:
 * zones of random text on passport, visa and card pages rendered in OCR-B
 * (tools/mrz-pages) at several resolutions, gray and colour, on every edge
 * and skewed, go through the reader's own scaling and zone location, and
 * the boxes of each line whose characters were all found are sampled, also
 * with their sides a pixel out or in, and labelled with the line's text.
 * The zone location reads the first letter of a line with the networks, so
 * a first round locates the zones with one glyph prototype a character and
 * a second with the first round's networks. Each of a group's five
 * networks learns from its own fifth of the pages: it starts from its
 * characters' mean samples, adds the samples it misreads pass after pass,
 * and then draws its prototypes toward the samples they lose and away from
 * those they win wrongly, until the samples are read with a margin.
 *   vexo-mrd-database FONT OUTPUT */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/ImvaMemory.h"
#include "mrd/MRD.h"
#include "mrd/MRDContext.h"
#include "mrd/MRDNetwork.h"
#include "mrd/MRDPreprocess.h"
#include "mrd/MRDScale.h"
#include "MrzPages.h"

namespace {

constexpr int kPrototypes = 16;
/* Scale of the matches: logits stay in a small range. */
constexpr double kScale = 12.0;
constexpr double kRejectBias = 0.25 * kScale;
/* The pages of the first round and of the second, and the boxes sampled
 * beside each box the zone location gives. */
constexpr int kBootPages = 48, kPages = 240, kJitters = 3;
constexpr int kGroups = 3, kNetworks = 5;

/* One character as the reader samples it: ink (1 - cell / 255), the mean
 * taken out, unit length; its class in each group (0: not in the group). */
struct Sample {
    float v[256];
    uint8_t cls[kGroups];
    int page;
};

/* Random zone text. */
struct Text {
    std::mt19937 rng;
    char Pick(const char* set) { return set[rng() % strlen(set)]; }
    std::string Run(const char* set, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += Pick(set);
        return s;
    }
    std::string Letters(int n) { return Run("ABCDEFGHIJKLMNOPQRSTUVWXYZ", n); }
    std::string Digits(int n) { return Run("0123456789", n); }
    /* Letters and digits, and now and then the filler run that ends a short field. */
    std::string Alnum(int n) {
        std::string s = Run("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", n);
        if (rng() % 3 == 0) {
            const int fill = int(rng() % unsigned(n / 2 + 1));
            std::fill(s.end() - fill, s.end(), '<');
        }
        return s;
    }
    /* Words of letters: the surname, "<<", given names split by "<". */
    std::string Name(int n) {
        std::string s = Letters(2 + int(rng() % 9)) + "<<";
        while (int(s.size()) < n - 3) s += Letters(1 + int(rng() % 9)) + "<";
        s.resize(size_t(n), '<');
        if (rng() % 4 == 0) std::fill(s.begin() + n / 2 + int(rng() % unsigned(n / 2)), s.end(), '<');
        return s;
    }
    char Sex() { return Pick("FM<"); }
};

/* The zone lines of a random document of a random form; the page size. */
std::vector<std::string> Zone(Text& t, double* width, double* height) {
    *width = mrzpages::kBookletWidth, *height = mrzpages::kBookletHeight;
    switch (t.rng() % 4) {
        case 0:
            return {"P<" + t.Letters(3) + t.Name(39), t.Alnum(9) + t.Digits(1) + t.Letters(3) + t.Digits(7) + t.Sex() +
                                                          t.Digits(7) + t.Alnum(14) + t.Digits(2)};
        case 1:
            return {"V<" + t.Letters(3) + t.Name(39), t.Alnum(9) + t.Digits(1) + t.Letters(3) + t.Digits(7) + t.Sex() +
                                                          t.Digits(7) + t.Alnum(16)};
        case 2:
            return {"V<" + t.Letters(3) + t.Name(31),
                    t.Alnum(9) + t.Digits(1) + t.Letters(3) + t.Digits(7) + t.Sex() + t.Digits(7) + t.Alnum(8)};
        default:
            *width = mrzpages::kCardWidth, *height = mrzpages::kCardHeight;
            return {std::string(1, t.Pick("IAC")) + "<" + t.Letters(3) + t.Alnum(9) + t.Digits(1) + t.Alnum(15),
                    t.Digits(7) + t.Sex() + t.Digits(7) + t.Letters(3) + t.Alnum(11) + t.Digits(1), t.Name(30)};
    }
}

/* The sample of a box of a gray image as the reader takes it, as ink with
 * the mean taken out, unit length; false for a box without contrast. */
bool Take(const uint8_t* gray, int w, int h, int left, int top, int right, int bottom, Sample* s) {
    double cells[256];
    imva::MRDSampleCharacter(gray, w, h, left, top, right, bottom, cells);
    double mean = 0, norm = 0;
    for (double cell : cells) mean += (1 - cell) / 256;
    for (int i = 0; i < 256; ++i) s->v[i] = float(1 - cells[i] - mean), norm += double(s->v[i]) * s->v[i];
    if (norm <= 0) return false;
    for (float& x : s->v) x = float(x / std::sqrt(norm));
    return true;
}

int ClassIn(int group, char c) {
    const char* at = strchr(imva::kMRDAlphabets[group] + 1, c);
    return at ? int(at - imva::kMRDAlphabets[group]) : 0;
}

/* The samples of one rendered page, as the detection's own scaling and
 * zone location give its character boxes. */
void PageSamples(const mrzpages::Spec& spec, const mrzpages::Page& p, int page, int jitters, std::vector<Sample>* out) {
    if (p.width <= 0) return;
    const uint8_t mode = spec.colour ? 4 : 2;
    uint8_t* scaled = nullptr;
    uint32_t w = 0, h = 0;
    if (imva::MRDScaleImage(p.pixels.data(), uint32_t(p.width), uint32_t(p.height), uint16_t(spec.dpi), mode, &scaled,
                            &w, &h) != 0)
        return;
    const bool three = w <= 749 && (h <= 499 || (w <= 499 && h <= 749));
    std::unique_ptr<imva::MRDContext> c(new imva::MRDContext);
    imva::MRDContextClear(c.get());
    imva::MRDZoneWindows z{};
    if (imva::MRDPreprocessImage(scaled, int32_t(w), int32_t(h), mode, three, c.get(), &z) == 0 && z.gray) {
        for (size_t l = 0; l < spec.lines.size() && l < 3; ++l) {
            const imva::MRDLine& line = c->lines[l];
            const std::string& text = spec.lines[l];
            if (line.first < 0 || !line.boxes || line.last - line.first + 1 != int32_t(text.size()) ||
                line.last >= line.count)
                continue;
            std::mt19937 rng(uint32_t(page * 3 + int(l)));
            for (size_t k = 0; k < text.size(); ++k) {
                const imva::MRDCharBox& b = line.boxes[size_t(line.first) + k];
                for (int j = 0; j <= jitters; ++j) {
                    /* the box, and the box with each side a pixel out or in */
                    int d[4] = {0, 0, 0, 0};
                    if (j > 0)
                        for (int& x : d) x = int(rng() % 3) - 1;
                    Sample s{};
                    if (!Take(z.gray, z.width, z.height, b.left + d[0], b.top + d[1], b.right + d[2], b.bottom + d[3],
                              &s))
                        continue;
                    for (int g = 0; g < kGroups; ++g) s.cls[g] = uint8_t(ClassIn(g, text[k]));
                    s.page = page;
                    out->push_back(s);
                }
            }
        }
    }
    imva::FreeMemoryBlock(z.gray);
    imva::FreeMemoryBlock(z.binary);
    imva::FreeMemoryBlock(scaled);
    imva::MRDContextFree(c.get());
}

/* The pages, rendered a batch at a time over the threads; the zone
 * location, which runs the networks, takes them one after another. */
std::vector<Sample> Samples(const std::string& font, int pages, int jitters) {
    Text t{std::mt19937(20261230)};
    static const int kDpi[8] = {150, 150, 200, 250, 300, 300, 400, 600};
    std::vector<mrzpages::Spec> specs(static_cast<size_t>(pages));
    for (mrzpages::Spec& s : specs) {
        s.lines = Zone(t, &s.width, &s.height);
        s.dpi = kDpi[t.rng() % 8];
        s.colour = t.rng() % 2 == 0;
        s.edge = int(t.rng() % 4);
        s.skew = (double(t.rng() % 7001) - 3500) / 1000;
        s.seed = t.rng();
    }
    std::vector<Sample> all;
    constexpr int kBatch = 16;
    for (int first = 0; first < pages; first += kBatch) {
        const int n = std::min(kBatch, pages - first);
        std::vector<mrzpages::Page> rendered(static_cast<size_t>(n));
#pragma omp parallel for schedule(dynamic)
        for (int k = 0; k < n; ++k) rendered[size_t(k)] = mrzpages::RenderPage(font, specs[size_t(first + k)]);
        for (int k = 0; k < n; ++k) PageSamples(specs[size_t(first + k)], rendered[size_t(k)], first + k, jitters, &all);
    }
    return all;
}

/* Eight running sums, so that the loop vectorises without reordering one sum. */
float Dot(const float* a, const float* b) {
    float s[8] = {};
    for (int i = 0; i < 256; i += 8)
        for (int j = 0; j < 8; ++j) s[j] += a[i + j] * b[i + j];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

void Unit(std::vector<float>& p) {
    double n = 0;
    for (float x : p) n += double(x) * x;
    n = n > 0 ? std::sqrt(n) : 1;
    for (float& x : p) x = float(x / n);
}

/* The prototypes of one network: per class of the alphabet, up to
 * kPrototypes unit vectors. */
struct Prototypes {
    std::vector<std::vector<std::vector<float>>> of;

    /* The best match of each class over its prototypes: the winning class
     * and prototype, and the best prototype of class `own` with its score. */
    struct Match {
        int cls = 0, proto = 0;
        float score = -2;
        int ownProto = -1;
        float own = -2, rival = -2;
    };
    Match Best(const float* x, int own) const {
        Match m;
        for (size_t c = 1; c < of.size(); ++c)
            for (size_t k = 0; k < of[c].size(); ++k) {
                const float s = Dot(x, of[c][k].data());
                if (s > m.score) m.score = s, m.cls = int(c), m.proto = int(k);
                if (int(c) == own && s > m.own) m.own = s, m.ownProto = int(k);
                if (int(c) != own && s > m.rival) m.rival = s;
            }
        return m;
    }
};

/* Condensed nearest neighbours, then learning vector quantisation with a
 * margin: a sample whose own class does not lead by kMargin draws its
 * nearest own prototype toward it and pushes the best rival away. The
 * samples that lead by far are left out of the epochs between checks. */
constexpr float kMargin = 0.04f, kHard = 0.15f;
constexpr int kAddedPerPass = 3;
Prototypes Learn(const std::vector<const Sample*>& train, int group, int classes) {
    Prototypes p;
    p.of.resize(size_t(classes));
    for (int c = 1; c < classes; ++c) {
        std::vector<float> mean(256, 0);
        bool any = false;
        for (const Sample* s : train)
            if (s->cls[group] == c)
                for (int i = 0; i < 256; ++i) mean[size_t(i)] += s->v[i], any = true;
        if (!any) continue;
        Unit(mean);
        p.of[size_t(c)].push_back(mean);
    }
    struct Miss {
        float gap;
        const Sample* s;
    };
    for (int pass = 0; pass < 12; ++pass) {
        /* the worst misread samples of each class join its prototypes, no
         * two of them alike */
        std::vector<std::vector<Miss>> misses(static_cast<size_t>(classes));
        for (const Sample* s : train) {
            const int c = s->cls[group];
            if (int(p.of[size_t(c)].size()) >= kPrototypes) continue;
            const Prototypes::Match m = p.Best(s->v, c);
            if (m.cls != c) misses[size_t(c)].push_back({m.score - m.own, s});
        }
        bool added = false;
        for (int c = 1; c < classes; ++c) {
            std::vector<Miss>& list = misses[size_t(c)];
            std::stable_sort(list.begin(), list.end(), [](const Miss& x, const Miss& y) { return x.gap > y.gap; });
            std::vector<std::vector<float>>& own = p.of[size_t(c)];
            const size_t before = own.size();
            for (const Miss& m : list) {
                if (own.size() >= before + kAddedPerPass || own.size() >= size_t(kPrototypes)) break;
                bool alike = false;
                for (size_t k = before; k < own.size() && !alike; ++k) alike = Dot(m.s->v, own[k].data()) > 0.9f;
                if (alike) continue;
                own.emplace_back(m.s->v, m.s->v + 256);
                added = true;
            }
        }
        if (!added) break;
    }
    for (int check = 0; check < 4; ++check) {
        std::vector<const Sample*> hard;
        for (const Sample* s : train) {
            const Prototypes::Match m = p.Best(s->v, s->cls[group]);
            if (m.ownProto >= 0 && m.own - m.rival < kHard) hard.push_back(s);
        }
        int moved = 0;
        for (int epoch = 0; epoch < 4; ++epoch) {
            const float rate = 0.05f / float(1 + check * 4 + epoch);
            for (const Sample* s : hard) {
                const int c = s->cls[group];
                const Prototypes::Match m = p.Best(s->v, c);
                if (m.ownProto < 0 || m.own - m.rival >= kMargin) continue;
                ++moved;
                std::vector<float>& own = p.of[size_t(c)][size_t(m.ownProto)];
                for (int i = 0; i < 256; ++i) own[size_t(i)] += rate * s->v[i];
                Unit(own);
                /* the rival: the best prototype of another class */
                int rc = -1, rk = -1;
                float best = -2;
                for (size_t oc = 1; oc < p.of.size(); ++oc)
                    for (size_t k = 0; k < p.of[oc].size() && int(oc) != c; ++k) {
                        const float sc = Dot(s->v, p.of[oc][k].data());
                        if (sc > best) best = sc, rc = int(oc), rk = int(k);
                    }
                if (rc < 0) continue;
                std::vector<float>& rival = p.of[size_t(rc)][size_t(rk)];
                for (int i = 0; i < 256; ++i) rival[size_t(i)] -= rate * s->v[i];
                Unit(rival);
            }
        }
        if (!moved) break;
    }
    return p;
}

void I32(FILE* f, int32_t v) {
    uint8_t b[4];
    for (int k = 0; k < 4; ++k) b[k] = uint8_t(uint32_t(v) >> (8 * k));
    fwrite(b, 1, 4, f);
}

void F64(FILE* f, double v) {
    uint64_t u;
    memcpy(&u, &v, 8);
    uint8_t b[8];
    for (int k = 0; k < 8; ++k) b[k] = uint8_t(u >> (8 * k));
    fwrite(b, 1, 8, f);
}

void Header(FILE* f, std::initializer_list<int32_t> h) {
    for (int32_t x : h) I32(f, x);
}

/* One block: a linear layer matches every prototype of every character, a
 * maximum over each character's prototypes keeps its best, and a softmax
 * layer gives the classes. */
void WriteBlock(FILE* f, const Prototypes& p) {
    const int32_t n = int32_t(p.of.size()), units = n * kPrototypes;
    fwrite("cnn", 1, 3, f);
    I32(f, 0);
    I32(f, 3);
    Header(f, {0x4000, 256, 1, 1, 256, units, 1, 1, units});
    I32(f, 0);
    /* The network sees white as 1: a weight w on ink is -w on the input,
     * and the prototypes' zero mean makes the white part cancel. */
    for (int32_t c = 0; c < n; ++c)
        for (int k = 0; k < kPrototypes; ++k) {
            const bool used = c > 0 && k < int(p.of[size_t(c)].size());
            for (int i = 0; i < 256; ++i) F64(f, used ? -kScale * double(p.of[size_t(c)][size_t(k)][size_t(i)]) / 8 : 0);
        }
    for (int32_t c = 0; c < n; ++c)
        for (int k = 0; k < kPrototypes; ++k) F64(f, c == 0 ? kRejectBias : 0);
    Header(f, {0x2000, units, 1, 1, 0, 0, 0, 0, 0});
    Header(f, {int32_t(imva::kMRDPoolMax), kPrototypes, 1});
    Header(f, {0x4000, n, 1, 1, n, n, 1, 1, n});
    I32(f, int32_t(imva::kMRDActSoftmax));
    for (int32_t o = 0; o < n; ++o)
        for (int32_t i = 0; i < n; ++i) F64(f, o == i ? 1.0 : 0.0);
    for (int32_t c = 0; c < n; ++c) F64(f, 0);
    for (int32_t c = 0; c < n; ++c) I32(f, c);
}

/* The first networks, which the zone location needs before any sample
 * exists: one prototype a character, its glyph alone in its ink box. */
bool Bootstrap(const std::string& font, std::vector<Prototypes>* nets) {
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib)) return false;
    if (FT_New_Face(lib, font.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, 32);
    nets->assign(size_t(kGroups * kNetworks), Prototypes());
    for (int g = 0; g < kGroups; ++g) {
        const char* alphabet = imva::kMRDAlphabets[g];
        Prototypes p;
        p.of.resize(strlen(alphabet));
        for (size_t c = 1; c < p.of.size(); ++c) {
            if (FT_Load_Char(face, FT_ULong(uint8_t(alphabet[c])), FT_LOAD_RENDER)) continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            const int w = int(b.width) + 8, h = int(b.rows) + 8;
            std::vector<uint8_t> gray(size_t(w) * h, 235);
            int box[4] = {w, h, -1, -1};
            for (unsigned r = 0; r < b.rows; ++r)
                for (unsigned x = 0; x < b.width; ++x) {
                    const int ink = b.buffer[r * b.pitch + x], X = int(x) + 4, Y = int(r) + 4;
                    gray[size_t(Y) * w + X] = uint8_t(235 - ink * 210 / 255);
                    if (ink >= 128)
                        box[0] = std::min(box[0], X), box[1] = std::min(box[1], Y), box[2] = std::max(box[2], X),
                        box[3] = std::max(box[3], Y);
                }
            Sample s{};
            if (box[2] >= 0 && Take(gray.data(), w, h, box[0], box[1], box[2], box[3], &s))
                p.of[c].emplace_back(s.v, s.v + 256);
        }
        for (int k = 0; k < kNetworks; ++k) (*nets)[size_t(g * kNetworks + k)] = p;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return true;
}

/* The 15 networks learnt from the samples, apart from each other, one a
 * thread; network k of a group leaves out the pages whose number is k
 * modulo 5. */
std::vector<Prototypes> LearnAll(const std::vector<Sample>& samples) {
    std::vector<Prototypes> nets(size_t(kGroups * kNetworks));
#pragma omp parallel for schedule(dynamic)
    for (int j = 0; j < kGroups * kNetworks; ++j) {
        const int group = j / kNetworks, net = j % kNetworks;
        std::vector<const Sample*> train;
        for (const Sample& s : samples)
            if (s.cls[group] && s.page % kNetworks == net) train.push_back(&s);
        nets[size_t(j)] = Learn(train, group, int(strlen(imva::kMRDAlphabets[group])));
    }
    return nets;
}

bool Write(const std::string& path, const std::vector<Prototypes>& nets) {
    const std::string tmp = path + ".part";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    for (const Prototypes& p : nets) WriteBlock(f, p);
    return fclose(f) == 0 && rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

/* Two rounds: the glyphs' networks locate the zones of the first round,
 * whose networks locate them again as the built database will. */
int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: vexo-mrd-database FONT OUTPUT\n");
        return 2;
    }
    std::vector<Prototypes> nets;
    if (!Bootstrap(argv[1], &nets)) {
        fprintf(stderr, "vexo-mrd-database: cannot open the font %s\n", argv[1]);
        return 1;
    }
    const std::string round = std::string(argv[2]) + ".round";
    for (int r = 0; r < 2; ++r) {
        imva::MRDDatabaseRelease();
        if (!Write(round, nets) || imva::MRDDatabaseLoad(round.c_str()) != 0) {
            fprintf(stderr, "vexo-mrd-database: cannot write and load %s\n", round.c_str());
            return 1;
        }
        const std::vector<Sample> samples = r == 0 ? Samples(argv[1], kBootPages, 0) : Samples(argv[1], kPages, kJitters);
        if (samples.empty()) {
            fprintf(stderr, "vexo-mrd-database: no zone found on the rendered pages\n");
            return 1;
        }
        nets = LearnAll(samples);
    }
    imva::MRDDatabaseRelease();
    remove(round.c_str());
    if (!Write(argv[2], nets)) {
        fprintf(stderr, "vexo-mrd-database: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
