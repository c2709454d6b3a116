/* The multi-document crop-deskew of A4 300-dpi colour flatbed pages with
 * four documents on the dark lid (a card, a receipt, a photo and an A6
 * sheet, each at its own angle), against what a user would script instead
 * on the same pages: OpenCV (threshold, findContours, minAreaRect and
 * warpAffine per document) and ImageMagick (-deskew and -trim on each
 * document's region). The engine and the OpenCV script are paired in the
 * same iterations, on one thread a side and on eight; ImageMagick runs
 * beside them. Each reports the time for the three pages, the documents
 * missed and the angle error against the pages' ground truth (the OpenCV
 * script's with "peer_"). */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <string>
#include <unistd.h>
#include <vector>

#include "../../OpenCvThreads.h"
#include "../../PairedRun.h"
#include "MCD/MCDInternal.h"
#include "ScanGenerator.h"

namespace {

constexpr int kDpi = 300;

struct Truth {
    double width, height, angle; /* inches, degrees as the generator turns them */
};

struct Corpus {
    std::vector<scangen::Page> pages;
    std::vector<std::vector<Truth>> truth;
    Corpus() {
        /* size (inches), centre (inches) of the four documents; the angles per page */
        const double docs[4][4] = {{3.37, 2.13, 2.1, 1.6}, {2.4, 5.0, 6.5, 3.3}, {4.0, 3.0, 2.4, 4.7},
                                   {5.8, 4.1, 4.1, 9.05}};
        const double angles[3][4] = {{2.5, -4.0, 1.2, -6.5}, {-1.5, 3.0, -7.5, 0.6}, {5.5, -0.8, 3.7, -2.2}};
        for (int page = 0; page < 3; ++page) {
            std::vector<scangen::PageSpec> specs;
            std::vector<Truth> t;
            for (int k = 0; k < 4; ++k) {
                scangen::PageSpec s;
                s.docWidth = docs[k][0], s.docHeight = docs[k][1];
                s.centreX = docs[k][2], s.centreY = docs[k][3];
                s.angle = angles[page][k];
                specs.push_back(s);
                t.push_back({docs[k][0], docs[k][1], angles[page][k]});
            }
            scangen::PageSpec p = specs[0];
            p.dpi = kDpi, p.channels = 3, p.backing = scangen::Backing::Dark;
            p.scanWidth = 8.27, p.scanHeight = 11.69;
            p.seed = uint32_t(page + 1);
            p.more.assign(specs.begin() + 1, specs.end());
            pages.push_back(scangen::Render(p));
            truth.push_back(t);
        }
    }
};

const Corpus& Pages() {
    static const Corpus corpus;
    return corpus;
}

/* A found document: its deskewed size in pixels and its measured skew, in
 * the generator's sense. */
struct Found {
    double width, height, angle;
};

/* Matches every found document to the truth of its size and collects the
 * angle errors; a truth without a found document within 0.3 inch of its
 * size counts as missed (not found, merged with another or cut badly). */
void Score(const std::vector<Found>& found, const std::vector<Truth>& truth, std::vector<double>* errors,
           int* missed) {
    std::vector<bool> used(found.size(), false);
    for (const Truth& t : truth) {
        int best = -1;
        double bestD = 0.3 * kDpi;  /* a size within 0.3 inch */
        for (size_t i = 0; i < found.size(); ++i) {
            if (used[i]) continue;
            const double a = std::hypot(found[i].width - t.width * kDpi, found[i].height - t.height * kDpi);
            const double b = std::hypot(found[i].width - t.height * kDpi, found[i].height - t.width * kDpi);
            const double d = std::min(a, b);
            if (d < bestD) bestD = d, best = int(i);
        }
        if (best < 0) {
            ++*missed;
            continue;
        }
        used[size_t(best)] = true;
        errors->push_back(std::fabs(found[size_t(best)].angle - t.angle));
    }
}

void Report(benchmark::State& state, const std::vector<double>& errors, int missed, int pages) {
    double sum = 0, worst = 0;
    for (double e : errors) sum += e, worst = std::max(worst, e);
    state.counters["angle_err_mean_deg"] = errors.empty() ? 0 : sum / double(errors.size());
    state.counters["angle_err_max_deg"] = worst;
    state.counters["docs_missed"] = missed; /* of 4 a page, none found within 0.3 inch of its size */
    state.counters["pages"] = pages; /* the time shown is for all of them */
}

/* The engine's option 0 on one page: every document cut out and deskewed. */
std::vector<Found> EngineDocuments(const scangen::Page& page) {
    NIDATA ni{};
    ni.InImage.ScanMode = 4;
    ni.InImage.XRes = ni.InImage.YRes = kDpi;
    ni.OutImage.OutMode = 4;
    uint8_t** images = nullptr;
    unsigned long *widths = nullptr, *heights = nullptr;
    float* angles = nullptr;
    long *xs = nullptr, *ys = nullptr;
    int count = 0, read = 0;
    const long r = imva::MultiCropDeskew(page.width, page.height, page.pixels.data(), 4, kDpi, kDpi, 0, 255, 255, 255,
                                         255, nullptr, nullptr, nullptr, 128, 0, 2.0, 2.0, 2.0, 2.0, 12.7, 0, &images,
                                         &widths, &heights, &count, &read, &angles, 0, 0, 0, 0, &ni, &xs, &ys, 0,
                                         nullptr, 0);
    std::vector<Found> found;
    for (int i = 0; r == 0 && i < count; ++i) found.push_back({double(widths[i]), double(heights[i]), -double(angles[i])});
    imva::MCDFreeBufferList(&images, count);
    imva::MCDFreeBuffer(&widths);
    imva::MCDFreeBuffer(&heights);
    imva::MCDFreeBuffer3(&angles);
    imva::MCDFreeBuffer2(&xs);
    imva::MCDFreeBuffer2(&ys);
    return found;
}

/* The OpenCV script: Otsu threshold of the gray page, outer contours, a
 * minimum-area rectangle per contour of at least a square inch, and each
 * document cut out by warpAffine turned by its rectangle's angle. */
std::vector<Found> OpenCvDocuments(const scangen::Page& page, std::vector<cv::RotatedRect>* rects = nullptr) {
    const cv::Mat rgb(page.height, page.width, CV_8UC3, const_cast<uint8_t*>(page.pixels.data()), page.stride);
    cv::Mat gray, mask;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::threshold(gray, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<Found> found;
    for (const auto& contour : contours) {
        if (cv::contourArea(contour) < kDpi * kDpi) continue;
        cv::RotatedRect box = cv::minAreaRect(contour);
        /* the smallest turn that makes the rectangle upright */
        if (box.angle > 45) box.angle -= 90, std::swap(box.size.width, box.size.height);
        const cv::Mat turn = cv::getRotationMatrix2D(box.center, box.angle, 1.0);
        cv::Mat m = turn.clone();
        m.at<double>(0, 2) += box.size.width / 2 - box.center.x;
        m.at<double>(1, 2) += box.size.height / 2 - box.center.y;
        cv::Mat doc;
        cv::warpAffine(rgb, doc, m, cv::Size(int(box.size.width), int(box.size.height)), cv::INTER_LINEAR,
                       cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
        benchmark::DoNotOptimize(doc.data);
        /* OpenCV turns clockwise by a positive rectangle angle (image rows down). */
        found.push_back({box.size.width, box.size.height, -double(box.angle)});
        if (rects) rects->push_back(box);
    }
    return found;
}

/* The engine and the OpenCV script on the three pages in the same iterations. */
void Paired(benchmark::State& state, Sides sides) {
    const OpenCvThreads cvThreads(sides.peer);
    const Corpus& c = Pages();
    std::vector<double> errors, peerErrors;
    int missed = 0, peerMissed = 0;
    PairedRun(
        state, sides, [] {},
        [&] {
            errors.clear(), missed = 0;
            for (size_t n = 0; n < c.pages.size(); ++n) Score(EngineDocuments(c.pages[n]), c.truth[n], &errors, &missed);
        },
        [&] {
            peerErrors.clear(), peerMissed = 0;
            for (size_t n = 0; n < c.pages.size(); ++n)
                Score(OpenCvDocuments(c.pages[n]), c.truth[n], &peerErrors, &peerMissed);
        });
    Report(state, errors, missed, int(c.pages.size()));
    double sum = 0;
    for (double e : peerErrors) sum += e;
    state.counters["peer_angle_err_mean_deg"] = peerErrors.empty() ? 0 : sum / double(peerErrors.size());
    state.counters["peer_docs_missed"] = peerMissed;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/* The ImageMagick script: each document's upright region (the OpenCV
 * script's boxes, found before the clock runs) written out and given to
 * convert -deskew 40% -trim, which prints the angle it turned by. The time
 * is convert's, less a plain read and write of the same region. */
void BM_ImageMagick(benchmark::State& state) {
    const Corpus& c = Pages();
    const std::string dir = "/tmp/vexo_mcd_bench_" + std::to_string(getpid());
    if (std::system(("mkdir -p " + dir).c_str()) != 0) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<double> errors;
    int missed = 0;
    for (auto _ : state) {
        errors.clear();
        missed = 0;
        double total = 0;
        for (size_t n = 0; n < c.pages.size(); ++n) {
            const scangen::Page& page = c.pages[n];
            std::vector<cv::RotatedRect> rects;
            const std::vector<Found> boxes = OpenCvDocuments(page, &rects);
            const cv::Mat rgb(page.height, page.width, CV_8UC3, const_cast<uint8_t*>(page.pixels.data()),
                              page.stride);
            std::vector<Found> found;
            for (size_t i = 0; i < rects.size(); ++i) {
                const cv::Rect r = rects[i].boundingRect() & cv::Rect(0, 0, page.width, page.height);
                const cv::Mat region = rgb(r).clone();
                const std::string in = dir + "/doc.ppm";
                FILE* f = fopen(in.c_str(), "wb");
                fprintf(f, "P6\n%d %d\n255\n", region.cols, region.rows);
                for (int y = 0; y < region.rows; ++y) fwrite(region.ptr(y), 1, size_t(region.cols) * 3, f);
                fclose(f);
                auto t0 = std::chrono::steady_clock::now();
                if (std::system(("convert " + in + " ppm:/dev/null").c_str()) != 0) {
                    state.SkipWithError("ImageMagick failed");
                    return;
                }
                const double io = Seconds(t0);
                t0 = std::chrono::steady_clock::now();
                FILE* out = popen(("convert " + in +
                                   " -background black -deskew 40% -print '%[deskew:angle]\\n' -trim +repage "
                                   "ppm:/dev/null 2>/dev/null")
                                      .c_str(),
                                  "r");
                double angle = 0;
                const bool ok = out && fscanf(out, "%lf", &angle) == 1;
                if (out) pclose(out);
                total += std::max(Seconds(t0) - io, 1e-6);
                /* convert turns by the angle it prints (clockwise positive). */
                if (ok) found.push_back({boxes[i].width, boxes[i].height, -angle});
            }
            Score(found, c.truth[n], &errors, &missed);
        }
        state.SetIterationTime(total);
    }
    std::system(("rm -rf " + dir).c_str());
    Report(state, errors, missed, int(c.pages.size()));
}

const bool kRegistered = [] {
    for (Sides sides : {Sides{1, 1}, Sides{8, 8}})
        RegisterPaired("BM_MultiCropDeskew_Paired", sides, [=](benchmark::State& s) { Paired(s, sides); });
    return true;
}();

BENCHMARK(BM_ImageMagick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace
