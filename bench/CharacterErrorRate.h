/* How well a page was read back: the edit distance between two texts, and
 * the character error rate of a recognised text against its truth (the
 * distance between their code points, white space left out, over the
 * truth's length). Shared by the benchmarks that read pages back. */
#ifndef VEXO_BENCH_CHARACTER_ERROR_RATE_H
#define VEXO_BENCH_CHARACTER_ERROR_RATE_H

#include <algorithm>
#include <string>
#include <vector>

namespace benchtext {

/* The UTF-8 text's code points without blanks, tabs and line ends. */
inline std::u32string CodePoints(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
        i += size_t(n);
        if (cp != ' ' && cp != '\n' && cp != '\t' && cp != '\r') out.push_back(cp);
    }
    return out;
}

/* Insertions, deletions and substitutions that turn a into b. */
template <class Text>
size_t EditDistance(const Text& a, const Text& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
            diag = up;
        }
    }
    return row[b.size()];
}

inline double CharacterErrorRate(const std::string& truth, const std::string& read) {
    const std::u32string a = CodePoints(truth), b = CodePoints(read);
    return a.empty() ? 0.0 : double(EditDistance(a, b)) / double(a.size());
}

}  // namespace benchtext

#endif
