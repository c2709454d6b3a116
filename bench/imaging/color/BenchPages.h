/* A4 form pages for the colour and filter benchmarks: labelled forms whose
 * text is rendered by ImageMagick in DejaVu Sans, so Tesseract can read it
 * back, and the helpers to time outside tools. */
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FormPages.h"

namespace colourbench {

/* The text, one line a ruling pitch pair, as the form places its strokes. */
inline const std::vector<std::string>& Lines() {
    static const std::vector<std::string> lines = {
        "Invoice 2024-117 for 38 items delivered to the warehouse in March",
        "Total amount due 1482.50 EUR within thirty days of this notice",
        "The quick brown fox jumps over the lazy dog near the river bank",
        "Please keep this page for your records and quote the number above",
        "Every stroke dot and comma has to survive the colour dropout step",
        "Signed and stamped by the clerk of the regional tax office today",
    };
    return lines;
}

inline std::string Truth() {
    std::string t;
    for (const auto& l : Lines()) t += l + "\n";
    return t;
}

/* A text mask of the form's size: ImageMagick draws the lines at the
 * places where the form's strokes would sit. */
inline std::vector<uint8_t> TextMask(const pagegen::FormSpec& s) {
    const double u = s.dpi / 100.0;
    const int left = int(60 * u) + int(20 * u), top = int(80 * u), pitch = int(30 * u);
    std::string cmd = "convert -size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                      " xc:white -font DejaVu-Sans -pointsize " + std::to_string(int(11.0 * s.dpi / 72)) +
                      " -fill black";
    for (size_t k = 0; k < Lines().size(); ++k)
        cmd += " -annotate +" + std::to_string(left) + "+" + std::to_string(top + pitch * int(1 + 2 * k) - int(2 * u)) +
               " '" + Lines()[k] + "'";
    cmd += " -depth 8 gray:-";
    std::vector<uint8_t> mask;
    FILE* p = popen(cmd.c_str(), "r");
    uint8_t buf[65536];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) mask.insert(mask.end(), buf, buf + n);
    if (p) pclose(p);
    if (mask.size() != size_t(s.width) * s.height) mask.assign(size_t(s.width) * s.height, 255);
    return mask;
}

/* A4 at a resolution. */
inline pagegen::FormSpec A4(int dpi) {
    pagegen::FormSpec s;
    s.dpi = dpi, s.width = 827 * dpi / 100, s.height = 1169 * dpi / 100;
    return s;
}

/* Seconds of a shell command, or -1 when it failed. */
inline double TimeCommand(const std::string& cmd) {
    const auto t0 = std::chrono::steady_clock::now();
    const int r = std::system((cmd + " > /dev/null 2>&1").c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r == 0 ? s : -1;
}

inline void WritePpm(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
    FILE* f = fopen(path.c_str(), "wb");
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    fwrite(rgb.data(), 1, rgb.size(), f);
    fclose(f);
}

inline std::vector<uint8_t> ReadPnm(const std::string& path, int channels) {
    std::vector<uint8_t> data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return data;
    char magic[3] = {};
    int w = 0, h = 0, max = 0;
    if (fscanf(f, "%2s %d %d %d", magic, &w, &h, &max) == 4) {
        fgetc(f);
        data.resize(size_t(w) * h * channels);
        if (fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
    }
    fclose(f);
    return data;
}

}  // namespace colourbench
