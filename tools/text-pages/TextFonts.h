/* Glyph rendering for the orientation tools, tests and benchmarks: the free
 * fonts installed from Debian (Liberation, DejaVu, Noto CJK, WenQuanYi,
 * AR PL, IPA, Nanum, UnFonts) through FreeType, and the project's own
 * blocky MICR-style digit outlines. A glyph comes back as an 8-bit coverage
 * bitmap (0 paper, 255 full ink). */
#ifndef VEXO_TEXT_FONTS_H
#define VEXO_TEXT_FONTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace textpages {

/* A face of the catalogue. */
struct FaceInfo {
    const char* key;      /* e.g. "sans", "noto-sans-sc-bold", "micr" */
    const char* path;     /* font file; empty for the own MICR outlines */
    const char* family;   /* family name inside a collection file */
    const char* style;    /* style name inside a collection file; empty: any */
};

/* All faces of the catalogue, and one by key (null when unknown). */
const std::vector<FaceInfo>& Faces();
const FaceInfo* FindFace(const std::string& key);
/* True when the face's file is installed (the MICR face always is). */
bool FaceInstalled(const std::string& key);

struct Glyph {
    int width = 0, height = 0; /* bitmap size */
    int left = 0, top = 0;     /* bitmap origin from the pen position: right, up */
    int advance = 0;           /* pen advance in pixels */
    std::vector<uint8_t> coverage;
};

/* Renders glyphs of one face at pixel sizes (the em size). Not thread-safe;
 * one renderer per thread. */
class GlyphRenderer {
public:
    explicit GlyphRenderer(const std::string& key);
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer&) = delete;
    GlyphRenderer& operator=(const GlyphRenderer&) = delete;

    bool ok() const { return ok_; }
    const std::string& key() const { return key_; }
    /* False when the face has no glyph for the code point. `embolden` in
     * 1/64 pixel widens the strokes. */
    bool Render(uint32_t codePoint, int pixelSize, Glyph* out, int embolden = 0);
    bool HasGlyph(uint32_t codePoint);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string key_;
    bool ok_ = false;
};

/* The MICR-style digit outlines (1 to 9): polygons in a 0..99 box, y down,
 * the first ring the outline and the others holes. */
struct MicrDigit {
    char digit;
    std::vector<std::vector<std::pair<int, int>>> rings;
};
const std::vector<MicrDigit>& MicrDigits();

}  // namespace textpages

#endif
