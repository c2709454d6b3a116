/* Generated flatbed pages for the engine's tests: a dark lid with light
 * documents at known positions and angles, their edges antialiased. */
#ifndef TESTS_MCD_FLATBED_PAGE_H
#define TESTS_MCD_FLATBED_PAGE_H

#include <opencv2/imgproc.hpp>
#include <vector>

namespace mcdtest {

inline cv::Mat FlatbedPage(int w, int h, const std::vector<cv::RotatedRect>& docs, uint32_t seed,
                           uint8_t lid = 12, uint8_t paper = 225) {
    cv::Mat page(h, w, CV_8U, cv::Scalar(lid));
    cv::RNG rng(seed);
    cv::Mat noise(h, w, CV_8U);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 6);
    page += noise;
    for (const cv::RotatedRect& r : docs) {
        cv::Point2f p[4];
        r.points(p);
        std::vector<cv::Point> poly;
        for (auto q : p) poly.push_back(cv::Point(cvRound(q.x * 16), cvRound(q.y * 16)));
        cv::fillConvexPoly(page, poly, cv::Scalar(paper), cv::LINE_AA, 4);
    }
    return page;
}

}  // namespace mcdtest

#endif
