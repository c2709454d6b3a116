/*
 * Turns a recognition result into lines of text and measures how far a text is from the known one.
 * Blocks are ordered by one corner, and the error rate compares decoded code points, so a
 * character of several bytes counts once and line breaks do not count.
 */
#include "PageScore.h"

#include <algorithm>
#include <fstream>

namespace vexo_ocr_pages {

namespace {

// UTF-8 to code points, white space left out.
std::u32string CodePoints(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The shifted mask strips the length bits of the lead byte: C3 A9 gives 3, then 3 << 6 |
        // 0x29 = 0xE9. Malformed bytes are not rejected, and a sequence cut off by the end of the
        // text yields what it has.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + size_t(k) < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        i += size_t(extra) + 1;
        if (cp != U' ' && cp != U'\n' && cp != U'\t' && cp != U'\r' && cp != 0x3000) out.push_back(cp);
    }
    return out;
}

}  // namespace

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> LinesInReadingOrder(const OcrResult& result, bool turned) {
    std::vector<const TextBlock*> blocks;
    for (const TextBlock& b : result.textBlocks) blocks.push_back(&b);
    // Blocks of equal height keep the result's own order, as the sort is stable.
    std::stable_sort(blocks.begin(), blocks.end(), [turned](const TextBlock* a, const TextBlock* b) {
        return turned ? a->boxPoint[0].y > b->boxPoint[0].y : a->boxPoint[0].y < b->boxPoint[0].y;
    });
    std::vector<std::string> lines;
    for (const TextBlock* b : blocks) lines.push_back(b->text);
    return lines;
}

double CharErrorRate(const std::string& truth, const std::string& got) {
    const std::u32string a = CodePoints(truth), b = CodePoints(got);
    // Two rows are enough for the edit distance: row[j] is the cost of turning the truth's first i
    // characters into the first j of got.
    std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        next[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        row.swap(next);
    }
    // Extra characters can push the rate above 1: "ab" against "abcde" gives 3 / 2 = 1.5. An empty
    // truth would divide by zero and is settled apart.
    return a.empty() ? (b.empty() ? 0.0 : 1.0) : double(row[b.size()]) / double(a.size());
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

}  // namespace vexo_ocr_pages
