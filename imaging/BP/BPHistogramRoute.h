/* The histogram route of the blank-page decisions (blank_page2 and, with an
 * infrared page, blank_page_IR): the page is reduced to gray at about 50 dpi;
 * the paper, background and valley levels come from its histogram; the
 * background around the paper is painted white; the contrast points left
 * are grouped and the groups judged on the full-size page.
 *
 * Steps run in three groups: levels (BPblankLevels), fill and points
 * (BPblankFill), verdict (BPblankVerdict). Every region the steps name is
 * clipped to the working image, so small images are never left. */
#ifndef BP_HISTOGRAM_ROUTE_H
#define BP_HISTOGRAM_ROUTE_H

#include <cstdint>

#include "ImvaRecords.h"

namespace imva {

/* The page a decision judges. */
struct BlankInput {
    const uint8_t* image;
    int bytesPerLine, width, height, resolution;
    uint8_t bpp;
    NIDATA* ni;
    double t;
    int bg;      /* the rounded InImage.BackgroundColor */
    int counter; /* the decision's call number */
    /* The infrared page of blank_page_IR (8-bit, rows irWidth apart), or null. */
    const uint8_t* ir;
    int irWidth, irHeight;
};

/* One stored contrast point and one group of them. */
struct InfoPoint {
    int32_t cls, x, y, unused[4];
};
struct InfoClass {
    int32_t count, seedX, seedY, minX, minY, maxX, maxY;
};

class HistogramRoute {
public:
    explicit HistogramRoute(const BlankInput& in);
    ~HistogramRoute();
    HistogramRoute(const HistogramRoute&) = delete;
    HistogramRoute& operator=(const HistogramRoute&) = delete;

    /* 1 blank, 0 not blank, -4001 out of memory, -4000 no usable levels. */
    int Run();

    /* Values the tests read after a run. */
    int paperLevel() const { return paper_; }
    int backLevel() const { return back_; }
    int valleyLevel() const { return valley_; }
    int numInfo() const { return numInfo_; }
    int levelPoints() const { return levelPoints_; } /* of the level image; 0 when not judged on it */
    int borderMargin() const { return borderMargin_; }
    bool afterGrayQuality() const { return afterGQ_; }
    int irThreshold() const { return irThreshold_; }
    int scale() const { return scale_; }
    int firstPeak() const { return first_; }
    int secondPeak() const { return second_; }

private:
    static constexpr int kContinue = 100;
    static constexpr int kUnsettled = 101;

    /* The paper, background and valley levels of the working image. */
    int Prepare();
    int Infrared();
    void EdgeBands();
    int Levels();
    void ConditionHistogram();
    void SearchPeaks();
    int MergePeaks();
    int TrimBottom();
    int RouteLevels();
    int ColumnTest();
    /* The background around the paper whitened, then the contrast points. */
    int Fill();
    void DarkEdgeBands(uint8_t* mask);
    int Opening(uint8_t* mask);
    void RowFill(const uint8_t* mask);
    void ColumnFill(const uint8_t* mask);
    void TrimTopBottom();
    void Margin();
    int Points();
    void Symmetry();
    /* The verdict: on the level image, or on the classes of points. */
    int Verdict();
    int LevelVerdict(int n);
    int PointVerdict();
    int Group(int n, bool cleanUp);
    struct Box;
    Box FullSizeBox(const InfoClass& c) const;
    void Edges(Box& b, int limit) const;
    bool TextLike(const Box& b) const;
    int Judge(const Box& b);

    uint8_t& At(uint8_t* img, int x, int y) const { return img[int64_t(y) * W_ + x]; }
    void Dump(const uint8_t* img, int dpi, const char* name) const;

    BlankInput in_;
    bool ir_, irNoneCropped_;
    /* Parameters of the threshold t. */
    int gradation_ = 0, edgeTH_ = 0, infoDiffTH_ = 0, densityTH_ = 0, areaTH_ = 0, densityScale_ = 0;
    int numInfoMax_ = 0, minWidth_ = 0, width20mm_ = 0;
    /* Working images and lists. */
    uint8_t* work_ = nullptr;
    uint8_t* irWork_ = nullptr;
    uint8_t* info_ = nullptr;
    uint8_t* level_ = nullptr;
    InfoPoint* points_ = nullptr;
    InfoClass* classes_ = nullptr;
    int W_ = 0, H_ = 0, newHeight_ = 0, scale_ = 1, newWidth1_ = 0, newHeight1_ = 0, fullBytes_ = 0;
    int fullOffset_ = 0; /* first sample byte of a 32-bit pixel */
    int32_t hist_[256] = {};
    uint64_t start_ = 0;
    /* Levels and flags. */
    int backgroundPeak_ = 255, peakTH_ = 0, first_ = 0, second_ = 0, third_ = 0;
    int firstNum_ = 0, secondNum_ = 0, thirdNum_ = 0, numOfPeak_ = 0, valley_ = 0;
    int maxHistValue_ = 0, maxHistIndex_ = 0, numberOfExtreme_ = 0;
    bool afterGQ_ = false, darkEdgeFound_ = false, darkEdgeAtTop_ = false;
    int topEdgeLevel_ = 0, bottomEdgeLevel_ = 0;
    int paper_ = 0, back_ = 0;
    bool confirmed_ = false, tentative_ = false;
    int irThreshold_ = -1;
    /* Points and classes. */
    int levelPoints_ = 0;
    int borderMargin_ = 9, numInfo_ = 0, histPeakLevel_ = 0, numClasses_ = 0, largest_ = 0, highest_ = 0;
};

}  // namespace imva

#endif
