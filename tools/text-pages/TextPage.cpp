/*
 * Builds synthetic RGB pages from a seed and then turns, mixes or packs them. For text, words are
 * first laid out as ink coverage on an upright canvas, and a second step skews, colours and adds
 * noise while writing the page; other content is painted straight into the RGB buffer. One random
 * state runs by reference through these steps, so adding or moving a draw changes whatever comes
 * after it. Pages hold three bytes per pixel in rows without padding, and the turning, mixing and
 * packing code indexes them on that basis.
 */
#include "TextPage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "TextFonts.h"

namespace textpages {
namespace {

// A xorshift generator: state 1 becomes 270369. A state of 0 would stay 0 for good, so callers
// must start from a nonzero one, which RenderPage() sees to.
uint32_t Next(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Uses the top 24 bits divided by 2^24, so the result can be 0 but never reaches 1.
double Uniform(uint32_t& s) { return (Next(s) >> 8) * (1.0 / 16777216.0); }

/* Approximately normal: the sum of four uniforms, scaled to unit variance. */
double Normal(uint32_t& s) { return (Uniform(s) + Uniform(s) + Uniform(s) + Uniform(s) - 2.0) * 1.7320508; }

// Decodes well-formed, zero-terminated UTF-8 and doesn't check for malformed sequences. A sequence
// cut short by the terminator ends there instead of reading on.
std::u32string Utf32(const char* utf8) {
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Strips the length marker from the lead byte. For the bytes E7 9A 84, extra is 2, the
        // mask 0x0F leaves 7, and the two following bytes bring it to U+7684.
        if (extra) c &= (0x3F >> extra);
        while (extra-- > 0 && *p) c = (c << 6) | (*p++ & 0x3F);
        out.push_back(char32_t(c));
    }
    return out;
}

// Characters are drawn evenly by position, so one that is listed more than once, such as 要, turns
// up more often.
const char* kIdeographs =
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而"
    "能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意"
    "进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口"
    "使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数"
    "件安表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉"
    "望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传"
    "近留红治决周保达办运武半候七必城父强步完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒"
    "未持取设始版双历越史商千片容研像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组"
    "造落视济喜离虽坐集编宝谈府拉黑且随格尽讲布杀微怕母调局根曾准团段终乐切级克精哪官示冷域丁銀页银期要用书";
const char* kKana =
    "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんがぎぐげござじずぜぞだで"
    "どばびぶべぼぱぴぷぺぽアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンガ"
    "ギグゲゴザジズゼゾダデドバビブベボパピプペポ人";
const char* kHangul =
    "가나다라마바사아자차카타파하거너더러머버서어저처커터퍼허고노도로모보소오조초코토포호구누두루무부수우주추쿠투푸후그느드"
    "르므브스으즈츠크트프흐기니디리미비시이지치키티피히며한국대학교람간생각문제회경정는을에의를은이가로서도고한다있습니";

}  // namespace

// The pools are built on the first call and live until the program ends, so callers may keep the
// reference.
const std::u32string& CharacterPool(Script script) {
    // Repeating letters weights the draw: an even pick from this string gives e far more often
    // than z, which stands in it once.
    static const std::u32string latin = Utf32(
        "eeeeeeeeeeeettttttttttaaaaaaaaooooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrrddddllllccccuuummmwwffggyyppbbvkjxqz");
    static const std::u32string capitals = Utf32("ABCDEFGHIJKLMNOPRSTUVWY");
    static const std::u32string digits = Utf32("0123456789");
    // There is no 0, because MicrDigits() has no outline for it.
    static const std::u32string micr = Utf32("123456789");
    static const std::u32string ideographs = Utf32(kIdeographs);
    static const std::u32string kana = Utf32(kKana);
    static const std::u32string hangul = Utf32(kHangul);
    switch (script) {
        case Script::Latin: return latin;
        case Script::Digits: return digits;
        case Script::Micr: return micr;
        case Script::Ideographs: return ideographs;
        case Script::Kana: return kana;
        case Script::Hangul: return hangul;
    }
    (void)capitals;
    // Reached just for a value outside the listed scripts.
    return latin;
}

std::u32string RandomWord(Script script, uint32_t& s) {
    static const std::u32string capitals = Utf32("ABCDEFGHIJKLMNOPRSTUVWY");
    const std::u32string& pool = CharacterPool(script);
    const bool wide = script == Script::Ideographs || script == Script::Kana || script == Script::Hangul;
    // Lengths run from 2 to 6 for the wide scripts, 4 to 9 for Micr and 2 to 9 for the rest. No
    // word is empty, which the access to word[0] below relies on.
    const int length = wide ? 2 + int(Next(s) % 5) : script == Script::Micr ? 4 + int(Next(s) % 6)
                                                                          : 2 + int(Next(s) % 8);
    std::u32string word;
    for (int i = 0; i < length; ++i) word.push_back(pool[Next(s) % pool.size()]);
    if (script == Script::Latin) {
        // Of ten equally likely kinds, 0 and 1 capitalise the first letter, 2 capitalises the
        // whole word, 3 turns it into digits, and the other six leave it in lower case.
        const uint32_t kind = Next(s) % 10;
        if (kind < 2)
            word[0] = capitals[Next(s) % capitals.size()];
        else if (kind == 2)
            for (char32_t& c : word) c = capitals[Next(s) % capitals.size()];
        else if (kind == 3)
            for (char32_t& c : word) c = U'0' + Next(s) % 10;
    }
    return word;
}

// The result can be empty, and LayOutText() then leaves the page without text. Since faces are
// picked by a random number modulo this list's size, the same seed can give different pages on
// machines with different fonts installed.
std::vector<std::string> DefaultFaces(Script script) {
    std::vector<std::string> wanted;
    switch (script) {
        case Script::Latin:
        case Script::Digits: wanted = {"sans", "serif"}; break;
        case Script::Micr: wanted = {"micr"}; break;
        case Script::Ideographs: wanted = {"noto-sans-sc", "noto-serif-sc", "wqy-zenhei", "uming", "ukai"}; break;
        case Script::Kana: wanted = {"ipa-gothic", "ipa-mincho", "noto-sans-jp", "noto-serif-jp"}; break;
        case Script::Hangul: wanted = {"nanum-gothic", "nanum-myeongjo", "un-batang", "un-dotum"}; break;
    }
    std::vector<std::string> installed;
    for (const std::string& f : wanted)
        if (FaceInstalled(f)) installed.push_back(f);
    return installed;
}

namespace {

// The ink is coverage before any skew or colour. Blocks are merely recorded here; Compose()
// inverts the colours inside them.
struct Canvas {
    int w, h;
    std::vector<uint8_t> ink;
    std::vector<Rect> blocks;
};

// Opens one renderer per face and keeps a glyph for each face, code point and size, so repeated
// letters aren't rasterised again.
class GlyphCache {
public:
    const Glyph* Get(const std::string& face, uint32_t cp, int px) {
        auto key = std::make_tuple(face, cp, px);
        auto it = glyphs_.find(key);
        // A stored glyph with neither width nor advance stands for a failed render and comes back
        // as null. A space has an advance and is still returned.
        if (it != glyphs_.end()) return it->second.width > 0 || it->second.advance > 0 ? &it->second : nullptr;
        auto& r = renderers_[face];
        if (!r) r.reset(new GlyphRenderer(face));
        Glyph g;
        if (!r->ok() || !r->Render(cp, px, &g)) g = Glyph{};
        // Failures are stored too, so they aren't tried again. Map entries don't move when others
        // are added, so pointers handed out earlier stay valid as long as the cache.
        auto& stored = glyphs_[key] = std::move(g);
        return stored.width > 0 || stored.advance > 0 ? &stored : nullptr;
    }

private:
    std::map<std::tuple<std::string, uint32_t, int>, Glyph> glyphs_;
    std::map<std::string, std::unique_ptr<GlyphRenderer>> renderers_;
};

void Blit(Canvas& c, const Glyph& g, int penX, int baseline) {
    const int x0 = penX + g.left, y0 = baseline - g.top;
    for (int y = 0; y < g.height; ++y) {
        const int cy = y0 + y;
        if (cy < 0 || cy >= c.h) continue;
        for (int x = 0; x < g.width; ++x) {
            const int cx = x0 + x;
            if (cx < 0 || cx >= c.w) continue;
            uint8_t& dst = c.ink[size_t(cy) * c.w + cx];
            // Keeps the darker value where glyph boxes overlap, so an empty corner can't erase a
            // neighbour and sums can't overflow a byte.
            dst = std::max(dst, g.coverage[size_t(y) * g.width + x]);
        }
    }
}

void LayOutText(const PageSpec& spec, Canvas& c, uint32_t& s) {
    std::vector<std::string> faces = spec.faces.empty() ? DefaultFaces(spec.script) : spec.faces;
    if (faces.empty()) return;
    GlyphCache cache;
    // 10 points at 300 dpi are 41.7 pixels, so em is 42, the line step 67 and the gap between
    // words 14, or 21 for the wide scripts.
    const int em = std::max(4, int(std::lround(spec.pointSize * spec.dpi / 72.0)));
    const int margin = int(0.8 * spec.dpi);
    int top = margin, bottom = c.h - margin, left = margin, right = c.w - margin;
    // Confines the text to the middle third of the height and the middle half of the width.
    if (spec.textBlock) {
        top = c.h / 3;
        bottom = 2 * c.h / 3;
        left = c.w / 4;
        right = 3 * c.w / 4;
    }
    const int lineStep = int(em * 1.6);
    const bool wide = spec.script == Script::Ideographs || spec.script == Script::Kana || spec.script == Script::Hangul;
    const int space = wide ? em / 2 : em / 3;
    for (int baseline = top + em; baseline < bottom; baseline += lineStep) {
        const std::string& face = faces[Next(s) % faces.size()];
        /* Paragraph breaks: now and then an empty or short line. */
        const uint32_t shape = Next(s) % 12;
        // One line in twelve is left blank on average, and another one in twelve stops at a third
        // of the width. The face has already been drawn by then, so a blank line uses up two
        // random numbers.
        if (shape == 0) continue;
        const int lineRight = shape == 1 ? left + (right - left) / 3 : right;
        int x = left;
        while (x < lineRight) {
            const std::u32string word = RandomWord(spec.script, s);
            // Measures the whole word before placing it, so no word is cut at the right edge. A
            // missing glyph must count em / 2 both here and in the drawing loop below, or the fit
            // test would no longer match what is drawn.
            int width = 0;
            for (char32_t cp : word) {
                const Glyph* g = cache.Get(face, uint32_t(cp), em);
                width += g ? g->advance : em / 2;
            }
            // The word that doesn't fit is dropped, not carried to the next line.
            if (x + width > lineRight) break;
            for (char32_t cp : word) {
                const Glyph* g = cache.Get(face, uint32_t(cp), em);
                if (!g) {
                    x += em / 2;
                    continue;
                }
                Blit(c, *g, x, baseline);
                x += g->advance;
            }
            x += space;
        }
    }
    for (int i = 0; i < spec.darkBlocks; ++i) {
        const int bw = (right - left) / 3, bh = std::max(lineStep * 3, (bottom - top) / 6);
        // The lower bound of 1 keeps the modulus positive when a block is as large as the text
        // area.
        const int bx = left + int(Next(s) % uint32_t(std::max(1, right - left - bw)));
        const int by = top + int(Next(s) % uint32_t(std::max(1, bottom - top - bh)));
        c.blocks.push_back(Rect{bx, by, bw, bh});
    }
}

// Limits the value before rounding, so noise can't wrap round from white to black.
uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

// Walks over the output pixels and looks up where each comes from on the canvas, so the rotation
// leaves no holes.
void Compose(const PageSpec& spec, const Canvas& c, Page& page, uint32_t& s) {
    page.width = c.w;
    page.height = c.h;
    page.rgb.assign(size_t(c.w) * c.h * 3, 0);
    const double a = spec.skew * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
    const double cx = c.w / 2.0, cy = c.h / 2.0;
    const bool skewed = spec.skew != 0;
    for (int y = 0; y < c.h; ++y) {
        uint8_t* row = &page.rgb[size_t(y) * c.w * 3];
        for (int x = 0; x < c.w; ++x) {
            double sx = x, sy = y;
            if (skewed) {
                /* The text turns counter-clockwise on the page (y down). */
                const double dx = x - cx, dy = y - cy;
                // Turns about the page centre. At a skew of 90 degrees, a pixel 10 to the right of
                // the centre would read the ink 10 below it.
                sx = cx + ca * dx - sa * dy;
                sy = cy + sa * dx + ca * dy;
            }
            double cover = 0;
            if (skewed) {
                // Floor, not a plain cast, because positions left of or above the canvas are
                // negative: -0.5 must give cell -1 and fraction 0.5. The four neighbours are then
                // blended by distance, with those outside the canvas counting as no ink.
                const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
                const double fx = sx - ix, fy = sy - iy;
                auto at = [&](int px, int py) {
                    return px < 0 || py < 0 || px >= c.w || py >= c.h ? 0.0 : double(c.ink[size_t(py) * c.w + px]);
                };
                cover = (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
                        (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
            } else {
                cover = c.ink[size_t(y) * c.w + x];
            }
            bool inBlock = false;
            // Tests the position on the canvas, not on the page, so the blocks tilt along with the
            // text. Overlapping blocks invert once, not twice.
            for (const Rect& b : c.blocks)
                if (sx >= b.x && sx < b.x + b.w && sy >= b.y && sy < b.y + b.h) inBlock = true;
            const Colour ground = inBlock ? spec.ink : spec.paper, fore = inBlock ? spec.paper : spec.ink;
            const double t = cover / 255.0;
            // One noise value is shared by the three channels, so it changes brightness without
            // adding colour specks. It costs four random numbers per pixel, and none when noise is
            // off.
            const double n = spec.noise > 0 ? Normal(s) * spec.noise : 0;
            // Blends from ground to fore by coverage: white paper, black ink and a coverage of 128
            // give 127.
            row[3 * x] = Clamp(ground.r + (fore.r - ground.r) * t + n);
            row[3 * x + 1] = Clamp(ground.g + (fore.g - ground.g) * t + n);
            row[3 * x + 2] = Clamp(ground.b + (fore.b - ground.b) * t + n);
        }
    }
}

// Expects the page's size to be set and its buffer allocated. The result is grey, with the same
// value in the three channels.
void NonText(const PageSpec& spec, Page& page, uint32_t& s) {
    const int w = page.width, h = page.height;
    // At 300 dpi a screen cell is 5 pixels, so the 4 by 4 pattern repeats every 20.
    const int cell = std::max(3, spec.dpi / 60);
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The waves span 0.3 to 0.7 of the page width and 0.2 to 0.5 of its height. Both numbers are
    // drawn whatever the content is.
    const double f1 = 2 * M_PI / (w * (0.3 + Uniform(s) * 0.4)), f2 = 2 * M_PI / (h * (0.2 + Uniform(s) * 0.3));
    const int ruleStep = spec.dpi / 3, ruleWidth = std::max(2, spec.dpi / 100);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = &page.rgb[size_t(y) * w * 3];
        for (int x = 0; x < w; ++x) {
            double v = (spec.paper.r + spec.paper.g + spec.paper.b) / 3.0;
            switch (spec.content) {
                case Content::Noise: v = 128 + Normal(s) * 60; break;
                case Content::Halftone: {
                    /* A smooth "photograph" printed as an ordered-dither screen. */
                    const double tone = 0.5 + 0.25 * std::sin(x * f1) + 0.25 * std::cos(y * f2 + x * f1 * 0.5);
                    const int bx = (x / cell) % 4, by = (y / cell) % 4;
                    // Compares the tone with the cell's threshold: at 0.5, the value 8 exceeds
                    // thresholds 0 to 7, so half of the 16 cells come out light.
                    v = tone * 16 > bayer[by][bx] + 0.5 ? 240 : 30;
                    break;
                }
                case Content::Rules: {
                    const bool inside = x > w / 8 && x < 7 * w / 8 && y > h / 8 && y < 7 * h / 8;
                    // At 300 dpi the horizontal rules are 3 pixels thick and 100 apart, the
                    // vertical ones 200 apart, within a frame of an eighth of the page on each
                    // side.
                    if (inside && ((y - h / 8) % ruleStep < ruleWidth || (x - w / 8) % (2 * ruleStep) < ruleWidth))
                        v = spec.ink.r;
                    break;
                }
                default: break;
            }
            // Noise content already carries its own variation, so none is added to it.
            const uint8_t g = Clamp(v + (spec.content == Content::Noise ? 0 : Normal(s) * spec.noise));
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = g;
        }
    }
}

}  // namespace

Page RenderPage(const PageSpec& spec) {
    uint32_t s = spec.seed * 2654435761u + 12345u;
    // Zero is the one state the generator can't leave.
    if (s == 0) s = 1;
    Canvas c;
    c.w = int(std::lround(spec.widthInches * spec.dpi));
    c.h = int(std::lround(spec.heightInches * spec.dpi));
    Page page;
    // The canvas ink isn't allocated on this path; just its size is used.
    if (spec.content != Content::Text) {
        page.width = c.w;
        page.height = c.h;
        page.rgb.assign(size_t(c.w) * c.h * 3, 0);
        NonText(spec, page, s);
        return page;
    }
    c.ink.assign(size_t(c.w) * c.h, 0);
    LayOutText(spec, c, s);
    Compose(spec, c, page, s);
    return page;
}

// Turns clockwise in quarters. Negative counts work too: -1 becomes 3, a quarter turn the other
// way.
Page Turn(const Page& page, int quarters) {
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0) return page;
    Page out;
    const int w = page.width, h = page.height;
    out.width = quarters == 2 ? w : h;
    out.height = quarters == 2 ? h : w;
    out.rgb.resize(page.rgb.size());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx, sy;
            // For one quarter, the output's top left pixel comes from the source's bottom left.
            if (quarters == 1) {
                sx = y;
                sy = h - 1 - x;
            } else if (quarters == 2) {
                sx = w - 1 - x;
                sy = h - 1 - y;
            } else {
                sx = w - 1 - y;
                sy = x;
            }
            const uint8_t* p = &page.rgb[(size_t(sy) * w + sx) * 3];
            uint8_t* q = &out.rgb[(size_t(y) * out.width + x) * 3];
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
    return out;
}

// Keeps the upright page inside the area, surrounds it with a band of plain paper gutter pixels
// wide, and fills the rest from a second page turned upside down.
Page AreaPage(const PageSpec& spec, Rect area, int gutter) {
    Page upright = RenderPage(spec);
    PageSpec other = spec;
    other.seed = spec.seed + 7919;
    // A half turn keeps width and height, so both pages can be indexed with the same row length.
    const Page turned = Turn(RenderPage(other), 2);
    for (int y = 0; y < upright.height; ++y)
        for (int x = 0; x < upright.width; ++x) {
            const bool inside = x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
            const bool margin = x >= area.x - gutter && x < area.x + area.w + gutter && y >= area.y - gutter &&
                                y < area.y + area.h + gutter;
            uint8_t* p = &upright.rgb[(size_t(y) * upright.width + x) * 3];
            // Must come before the margin test, which is also true inside the area when gutter
            // isn't negative.
            if (inside) continue;
            if (margin) {
                p[0] = spec.paper.r;
                p[1] = spec.paper.g;
                p[2] = spec.paper.b;
            } else {
                const uint8_t* q = &turned.rgb[(size_t(y) * upright.width + x) * 3];
                p[0] = q[0];
                p[1] = q[1];
                p[2] = q[2];
            }
        }
    return upright;
}

int BitsOf(Layout layout) {
    switch (layout) {
        case Layout::Bits1: return 1;
        case Layout::Gray8: return 8;
        case Layout::Rgb24: return 24;
        case Layout::Rgbx32: return 32;
    }
    return 8;
}

// The padding applies to the 1-bit layout alone; the other layouts have rows of exactly the pixel
// bytes, with no alignment.
Packed Pack(const Page& page, Layout layout, int padBytes, int threshold) {
    Packed out;
    out.layout = layout;
    out.width = page.width;
    out.height = page.height;
    out.bitsPerPixel = BitsOf(layout);
    const int w = page.width;
    switch (layout) {
        case Layout::Bits1: out.bytesPerLine = uint32_t((w + 7) / 8 + padBytes); break;
        case Layout::Gray8: out.bytesPerLine = uint32_t(w); break;
        case Layout::Rgb24: out.bytesPerLine = uint32_t(3 * w); break;
        case Layout::Rgbx32: out.bytesPerLine = uint32_t(4 * w); break;
    }
    out.data.assign(size_t(out.bytesPerLine) * page.height, layout == Layout::Bits1 ? 0 : 0);
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* src = &page.rgb[size_t(y) * w * 3];
        uint8_t* dst = &out.data[size_t(y) * out.bytesPerLine];
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = src + 3 * x;
            // The weights 3, 6 and 1 add up to 10, so white stays 255, and pure green gives 153.
            const int gray = (3 * p[0] + 6 * p[1] + p[2]) / 10;
            switch (layout) {
                case Layout::Bits1:
                    // A set bit is white, with the leftmost pixel in the top bit. For a width of
                    // 10, the last six bits of the second byte remain 0.
                    if (gray >= threshold) dst[x / 8] |= uint8_t(0x80 >> (x % 8));
                    break;
                case Layout::Gray8: dst[x] = uint8_t(gray); break;
                case Layout::Rgb24:
                    dst[3 * x] = p[0];
                    dst[3 * x + 1] = p[1];
                    dst[3 * x + 2] = p[2];
                    break;
                case Layout::Rgbx32:
                    // The fourth byte isn't written and keeps the 0 from the allocation.
                    dst[4 * x] = p[0];
                    dst[4 * x + 1] = p[1];
                    dst[4 * x + 2] = p[2];
                    break;
            }
        }
        // Fills the whole padding bytes with mixed bits, so a reader that takes them for pixels
        // sees neither plain white nor plain black.
        if (layout == Layout::Bits1)
            for (int b = (w + 7) / 8; b < int(out.bytesPerLine); ++b) dst[b] = 0x5A;
    }
    return out;
}

}  // namespace textpages
