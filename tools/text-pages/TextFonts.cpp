/*
 * Keeps a fixed catalogue of font faces and turns single code points into 8-bit coverage bitmaps.
 * A renderer looks its key up in the catalogue, then opens the matching face through FreeType or,
 * where the entry has an empty path, samples built-in digit polygons instead. The catalogue and
 * the polygons are built once on first use and shared, while each renderer owns its FreeType
 * library and face. A renderer that couldn't load its face stays not ok, and its glyph queries
 * then return false.
 */
#include "TextFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace textpages {
namespace {

constexpr const char* kTT = "/usr/share/fonts/truetype/";
constexpr const char* kOT = "/usr/share/fonts/opentype/";

// The entries hold bare pointers, so the path strings need a home that outlives this call: the
// static vector. The function must run just once, as Faces() ensures; a second run would append to
// the same vector, break the match by index and could move strings that earlier entries point to.
std::vector<FaceInfo> MakeFaces() {
    static std::vector<std::string> paths;
    std::vector<FaceInfo> f;
    auto add = [&](const char* key, std::string path, const char* family, const char* style) {
        paths.push_back(std::move(path));
        // The path stays null for now, because the vector of strings may still grow and move its
        // contents.
        f.push_back(FaceInfo{key, nullptr, family, style});
    };
    add("sans", std::string(kTT) + "liberation/LiberationSans-Regular.ttf", "", "");
    add("sans-bold", std::string(kTT) + "liberation/LiberationSans-Bold.ttf", "", "");
    add("sans-narrow", std::string(kTT) + "liberation/LiberationSansNarrow-Regular.ttf", "", "");
    add("sans-narrow-bold", std::string(kTT) + "liberation/LiberationSansNarrow-Bold.ttf", "", "");
    add("serif", std::string(kTT) + "liberation/LiberationSerif-Regular.ttf", "", "");
    add("serif-bold", std::string(kTT) + "liberation/LiberationSerif-Bold.ttf", "", "");
    add("mono", std::string(kTT) + "liberation/LiberationMono-Regular.ttf", "", "");
    add("dejavu-sans", std::string(kTT) + "dejavu/DejaVuSans.ttf", "", "");
    add("dejavu-sans-bold", std::string(kTT) + "dejavu/DejaVuSans-Bold.ttf", "", "");
    add("dejavu-condensed-bold", std::string(kTT) + "dejavu/DejaVuSansCondensed-Bold.ttf", "", "");
    add("dejavu-serif", std::string(kTT) + "dejavu/DejaVuSerif.ttf", "", "");
    // Several keys can share one collection file; the family name then picks the face inside it.
    // Single-face files leave the name empty, which matches whatever face comes first.
    add("noto-sans-sc", std::string(kOT) + "noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", "");
    add("noto-sans-sc-bold", std::string(kOT) + "noto/NotoSansCJK-Bold.ttc", "Noto Sans CJK SC", "");
    add("noto-sans-tc", std::string(kOT) + "noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK TC", "");
    add("noto-sans-tc-bold", std::string(kOT) + "noto/NotoSansCJK-Bold.ttc", "Noto Sans CJK TC", "");
    add("noto-sans-jp", std::string(kOT) + "noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "");
    add("noto-sans-jp-bold", std::string(kOT) + "noto/NotoSansCJK-Bold.ttc", "Noto Sans CJK JP", "");
    add("noto-sans-kr", std::string(kOT) + "noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "");
    add("noto-serif-sc", std::string(kOT) + "noto/NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC", "");
    add("noto-serif-sc-bold", std::string(kOT) + "noto/NotoSerifCJK-Bold.ttc", "Noto Serif CJK SC", "");
    add("noto-serif-tc", std::string(kOT) + "noto/NotoSerifCJK-Regular.ttc", "Noto Serif CJK TC", "");
    add("noto-serif-jp", std::string(kOT) + "noto/NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "");
    add("noto-serif-kr", std::string(kOT) + "noto/NotoSerifCJK-Regular.ttc", "Noto Serif CJK KR", "");
    add("wqy-zenhei", std::string(kTT) + "wqy/wqy-zenhei.ttc", "WenQuanYi Zen Hei", "");
    add("uming", std::string(kTT) + "arphic/uming.ttc", "AR PL UMing CN", "");
    add("uming-tw", std::string(kTT) + "arphic/uming.ttc", "AR PL UMing TW", "");
    add("ukai", std::string(kTT) + "arphic/ukai.ttc", "AR PL UKai CN", "");
    add("ukai-tw", std::string(kTT) + "arphic/ukai.ttc", "AR PL UKai TW", "");
    add("ipa-gothic", std::string(kOT) + "ipafont-gothic/ipag.ttf", "", "");
    add("ipa-pgothic", std::string(kOT) + "ipafont-gothic/ipagp.ttf", "", "");
    add("ipa-mincho", std::string(kOT) + "ipafont-mincho/ipam.ttf", "", "");
    add("ipa-pmincho", std::string(kOT) + "ipafont-mincho/ipamp.ttf", "", "");
    add("nanum-gothic", std::string(kTT) + "nanum/NanumGothic.ttf", "", "");
    add("nanum-gothic-bold", std::string(kTT) + "nanum/NanumGothicBold.ttf", "", "");
    add("nanum-myeongjo", std::string(kTT) + "nanum/NanumMyeongjo.ttf", "", "");
    add("nanum-myeongjo-bold", std::string(kTT) + "nanum/NanumMyeongjoBold.ttf", "", "");
    add("nanum-barun", std::string(kTT) + "nanum/NanumBarunGothic.ttf", "", "");
    add("nanum-square", std::string(kTT) + "nanum/NanumSquareR.ttf", "", "");
    add("nanum-coding", std::string(kTT) + "nanum/NanumGothicCoding.ttf", "", "");
    add("un-batang", std::string(kTT) + "unfonts-core/UnBatang.ttf", "", "");
    add("un-batang-bold", std::string(kTT) + "unfonts-core/UnBatangBold.ttf", "", "");
    add("un-dotum", std::string(kTT) + "unfonts-core/UnDotum.ttf", "", "");
    add("un-dotum-bold", std::string(kTT) + "unfonts-core/UnDotumBold.ttf", "", "");
    add("un-gungseo", std::string(kTT) + "unfonts-core/UnGungseo.ttf", "", "");
    add("un-graphic", std::string(kTT) + "unfonts-core/UnGraphic.ttf", "", "");
    add("un-dinaru", std::string(kTT) + "unfonts-core/UnDinaru.ttf", "", "");
    // The empty path marks the built-in outlines, and FaceInstalled() and the renderer's
    // constructor both test for it.
    add("micr", "", "", "");
    // No more strings are added after this point, so the pointers stay valid.
    for (size_t i = 0; i < f.size(); ++i) f[i].path = paths[i].c_str();
    return f;
}

/* Even-odd coverage of the rings at (x, y) in the 0..99 box. */
bool InsideRings(const MicrDigit& d, double x, double y) {
    bool inside = false;
    for (const auto& ring : d.rings) {
        const size_t n = ring.size();
        // Starting j at the last point closes the ring, so the tables needn't repeat their first
        // point.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = ring[i].first, yi = ring[i].second, xj = ring[j].first, yj = ring[j].second;
            // Counts the edges that a ray to the right crosses. The half-open comparison counts a
            // shared corner once and skips horizontal edges, so the division never meets zero. In
            // digit 6, the point (50, 70) crosses the hole's edge at 75 and the outline's at 99:
            // two crossings, so it is outside the ink. The point (90, 70) crosses just one and is
            // inside.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
    }
    return inside;
}

}  // namespace

const std::vector<FaceInfo>& Faces() {
    static const std::vector<FaceInfo> faces = MakeFaces();
    return faces;
}

const FaceInfo* FindFace(const std::string& key) {
    for (const FaceInfo& f : Faces())
        if (key == f.key) return &f;
    return nullptr;
}

bool FaceInstalled(const std::string& key) {
    const FaceInfo* f = FindFace(key);
    // An empty path needs no file and counts as installed; otherwise the file must be readable by
    // this process. An unknown key gives false.
    return f && (!f->path[0] || access(f->path, R_OK) == 0);
}

const std::vector<MicrDigit>& MicrDigits() {
    using R = std::vector<std::pair<int, int>>;
    static const std::vector<MicrDigit> digits = {
        {'1', {R{{15, 0}, {62, 0}, {62, 75}, {99, 75}, {99, 99}, {0, 99}, {0, 75}, {38, 75}, {38, 20}, {15, 20}}}},
        {'2', {R{{20, 0}, {99, 0}, {99, 56}, {30, 56}, {30, 80}, {80, 80}, {80, 99}, {0, 99}, {0, 38}, {70, 38},
                 {70, 19}, {20, 19}}}},
        {'3', {R{{10, 0}, {99, 0}, {99, 99}, {10, 99}, {10, 80}, {70, 80}, {70, 58}, {30, 58}, {30, 40}, {70, 40},
                 {70, 20}, {10, 20}}}},
        {'4', {R{{0, 0}, {25, 0}, {25, 45}, {60, 45}, {60, 25}, {85, 25}, {85, 45}, {99, 45}, {99, 65}, {85, 65},
                 {85, 99}, {60, 99}, {60, 65}, {0, 65}}}},
        {'5', {R{{0, 0}, {85, 0}, {85, 20}, {30, 20}, {30, 40}, {99, 40}, {99, 99}, {15, 99}, {15, 80}, {70, 80},
                 {70, 60}, {0, 60}}}},
        {'6', {R{{0, 0}, {70, 0}, {70, 20}, {25, 20}, {25, 40}, {99, 40}, {99, 99}, {0, 99}},
               R{{25, 58}, {75, 58}, {75, 80}, {25, 80}}}},
        {'7', {R{{0, 0}, {99, 0}, {99, 30}, {65, 50}, {65, 99}, {40, 99}, {40, 45}, {70, 22}, {0, 22}}}},
        {'8', {R{{14, 0}, {85, 0}, {85, 46}, {99, 54}, {99, 99}, {0, 99}, {0, 58}, {12, 46}},
               R{{30, 14}, {69, 14}, {69, 36}, {30, 36}}, R{{17, 62}, {82, 62}, {82, 85}, {17, 85}}}},
        {'9', {R{{0, 0}, {99, 0}, {99, 99}, {50, 99}, {50, 60}, {0, 60}}, R{{24, 18}, {75, 18}, {75, 42}, {24, 42}}}},
    };
    return digits;
}

// With ok_ set, a null face means the built-in digits; HasGlyph() and Render() branch on that.
struct GlyphRenderer::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const MicrDigit* Micr(uint32_t cp) const {
        for (const MicrDigit& d : MicrDigits())
            if (uint32_t(d.digit) == cp) return &d;
        return nullptr;
    }
};

// Each early return leaves ok_ false, except the one for the built-in outlines. Whatever was
// opened by then is released by the destructor.
GlyphRenderer::GlyphRenderer(const std::string& key) : impl_(new Impl), key_(key) {
    const FaceInfo* info = FindFace(key);
    if (!info) return;
    if (!info->path[0]) {
        ok_ = true;
        return;
    }
    if (FT_Init_FreeType(&impl_->library)) return;
    FT_Face probe = nullptr;
    // Index -1 opens the file just to learn how many faces it holds.
    if (FT_New_Face(impl_->library, info->path, -1, &probe)) return;
    const long faces = probe->num_faces;
    FT_Done_Face(probe);
    for (long i = 0; i < faces; ++i) {
        FT_Face face = nullptr;
        // FreeType returns nonzero on failure; a face that won't open is passed over and the
        // search goes on.
        if (FT_New_Face(impl_->library, info->path, i, &face)) continue;
        const bool family = !info->family[0] || (face->family_name && strcmp(face->family_name, info->family) == 0);
        const bool style = !info->style[0] || (face->style_name && strcmp(face->style_name, info->style) == 0);
        if (family && style) {
            // The face now belongs to impl_, so it isn't closed here like the ones that don't
            // match.
            impl_->face = face;
            ok_ = true;
            return;
        }
        FT_Done_Face(face);
    }
}

GlyphRenderer::~GlyphRenderer() {
    // The face goes first: closing the library also destroys its faces, and releasing one
    // afterwards would touch freed memory.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

bool GlyphRenderer::HasGlyph(uint32_t cp) {
    if (!ok_) return false;
    if (!impl_->face) return impl_->Micr(cp) != nullptr;
    // Index 0 is the font's missing-glyph slot, so it counts as having no glyph.
    return FT_Get_Char_Index(impl_->face, cp) != 0;
}

// On failure, out is left untouched. The built-in digits ignore embolden.
bool GlyphRenderer::Render(uint32_t cp, int pixelSize, Glyph* out, int embolden) {
    if (!ok_ || pixelSize < 2) return false;
    if (!impl_->face) {
        const MicrDigit* d = impl_->Micr(cp);
        if (!d) return false;
        // At pixelSize 50 a digit is 34 high and 27 wide, starts 4 pixels right of the pen and
        // advances it by 39. Since top equals the height, it stands on the baseline.
        const int h = std::max(2, int(std::lround(pixelSize * 0.68)));
        const int w = std::max(2, int(std::lround(h * 0.78)));
        out->width = w;
        out->height = h;
        out->left = std::max(1, pixelSize / 12);
        out->top = h;
        out->advance = w + std::max(2, pixelSize / 4);
        out->coverage.assign(size_t(w) * h, 0);
        constexpr int kSub = 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int hits = 0;
                for (int sy = 0; sy < kSub; ++sy)
                    for (int sx = 0; sx < kSub; ++sx)
                        hits += InsideRings(*d, ((x + (sx + 0.5) / kSub) * 99.0) / w,
                                            ((y + (sy + 0.5) / kSub) * 99.0) / h);
                out->coverage[size_t(y) * w + x] = uint8_t(hits * 255 / (kSub * kSub));
            }
        return true;
    }
    FT_Face face = impl_->face;
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    // A width of 0 tells FreeType to use the same size as the height.
    if (!index || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize))) return false;
    // Embedded bitmaps are refused, so scalable faces render from their outlines, and without
    // hinting the shapes aren't bent to the pixel grid.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING)) return false;
    // This must come before rasterising. It thickens the outline alone; the advance read below
    // doesn't grow with it.
    if (embolden && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&face->glyph->outline, embolden);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) return false;
    const FT_Bitmap& b = face->glyph->bitmap;
    out->width = int(b.width);
    out->height = int(b.rows);
    out->left = face->glyph->bitmap_left;
    out->top = face->glyph->bitmap_top;
    // The advance is in 1/64 pixel, and adding 32 rounds it to nearest: 672, or 10.5 pixels, gives
    // 11.
    out->advance = int((face->glyph->advance.x + 32) >> 6);
    out->coverage.assign(size_t(out->width) * out->height, 0);
    // Copies row by row because FreeType's rows may be longer than the width, while coverage is
    // packed tightly. The copy is needed since the next glyph loaded reuses the slot. A blank
    // glyph such as a space has no rows, so nothing is copied.
    for (int y = 0; y < out->height; ++y)
        memcpy(&out->coverage[size_t(y) * out->width], b.buffer + ptrdiff_t(y) * b.pitch, size_t(out->width));
    return true;
}

}  // namespace textpages
