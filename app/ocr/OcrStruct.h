/* Records of the text recognition engine: the detector's input scale, the
 * detected boxes, the orientation and recognition result of each line, and
 * the result of one page. Times are milliseconds (getCurrentTime). */
#ifndef VEXO_APP_OCR_OCRSTRUCT_H
#define VEXO_APP_OCR_OCRSTRUCT_H

#include <opencv2/core.hpp>
#include <string>
#include <vector>

/* How the padded page was scaled into the detector's input. */
struct ScaleParam {
    int srcWidth;
    int srcHeight;
    int dstWidth;   // a multiple of 32, at least 32
    int dstHeight;  // a multiple of 32, at least 32
    float ratioWidth;
    float ratioHeight;
};

/* One detected line: corners top-left, top-right, bottom-right, bottom-left
 * in the padded page's pixels, and the mean text probability inside it. */
struct TextBox {
    std::vector<cv::Point> boxPoint;
    float score;
};

/* Orientation of one line: index -1 (not classified), 0 (upside down) or 1. */
struct Angle {
    int index;
    float score;
    double time;
};

struct TextLine {
    std::string text;
    std::vector<float> charScores;  // one per emitted character
    double time;
};

/* One line of the page, in the caller's image coordinates. */
struct TextBlock {
    std::vector<cv::Point> boxPoint;
    float boxScore;
    int angleIndex;
    float angleScore;
    double angleTime;
    std::string text;
    std::vector<float> charScores;
    double crnnTime;
    double blockTime;
};

struct OcrResult {
    double dbNetTime;
    std::vector<TextBlock> textBlocks;
    cv::Mat boxImg;  // BGR copy of the page with every box outlined
    double detectTime;
    std::string strRes;  // every block's text followed by a line feed
};

#endif
