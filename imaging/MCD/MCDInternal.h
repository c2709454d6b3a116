/* The operations of the multi-document engine, one source file each, and the
 * records that join them: the document-candidate record of boundary
 * following and the inputs of boundary following and of the edge partition.
 * Used by MultiCropDeskew and by the engine's tests. */
#ifndef IMVA_MCD_INTERNAL_H
#define IMVA_MCD_INTERNAL_H

#include <cstdint>

#include "MCD.h"

namespace imva {

/* Scales a gray image down to 100 dpi (ratio resolution / 100 in each
 * direction above 100 dpi, else 1). A null *pDst is allocated here and its
 * size added to *pMemorySize. 0, or kMcdNoMemory when the target cannot be
 * allocated. */
long MCDScaleImage(const uint8_t* src, long width, long height, uint16_t XRes, uint16_t YRes, uint8_t** pDst,
                   long* dstWidth, long* dstHeight, double* Ratio_X, double* Ratio_Y, long* pMemorySize);
/* The same resampling to a size and ratios the caller gives (the 300-dpi reduction). */
long MCDScaleImage_300dpi(const uint8_t* src, long width, long height, uint16_t XRes, uint16_t YRes, uint8_t** pDst,
                          long dstWidth, long dstHeight, double Ratio_X, double Ratio_Y, long* pMemorySize);

/* Colour (InImage.ScanMode 4, 8 or 16) to the engine's gray: the brightest
 * channel, dark coloured pixels lifted by 20; for option 20 on a light
 * background (InImage.BackgroundColor 200 or more) the darkest channel. From
 * src (width x height) or, with BandNum above 0, from the bands. */
long MCDRGBToGray(const uint8_t* src, long width, long height, uint8_t* pGray, const NIDATA* pNi, int option,
                  const MULTIBANDIMAGE* pMultiBand, long BandNum);

/* Copies the image less four margins (mm at the given resolution) into a
 * (w + 2) x (h + 2) buffer (allocated when *pDst is null). 0; -1 when the
 * margins do not fit (nothing written); kMcdNoMemory without memory. */
long MCDReduceTestArea(const uint8_t* src, long width, long height, uint8_t** pDst, long* Reduce_width,
                       long* Reduce_height, int XRes, int YRes, double up_reduce_mm, double down_reduce_mm,
                       double left_reduce_mm, double right_reduce_mm, double* pLeft, double* pTop, double* pRight,
                       double* pBottom);

/* Marks background (0) and documents (255) of the gray test area into the
 * framed mark image. 0, or 1 when no dark background was found. */
long MCDMarkBackground(const uint8_t* src, long width, long height, uint8_t* pMark, int nDebugLevel,
                       int IsIDCardFlag, int* pThreshold, const NIDATA* pNi, int* mean_background_upper,
                       int* mean_background_lower, int nReserved);

/* The border test after the marking: the means of four lines of the mark
 * buffer, read from its first byte as W x H rows of W bytes (not in its
 * framed layout), all above 250; the page is then taken as covered by its
 * documents. An empty area gives means of 0. */
bool MCDDocumentsFillTestArea(const uint8_t* mark, long W, long H);

/* The frame that holds a w x h page turned by theta (radians): its size,
 * truncated, and the offsets (0 or negative, truncated toward zero) that
 * move the turned page's smallest corner coordinates to 0. */
struct MCDFrame {
    unsigned long width, height;
    int offX, offY;
};
MCDFrame MCDRotatedFrame(unsigned long w, unsigned long h, double theta);

/* Four-neighbour dilation and horizontal erosion of a framed mark image. */
long MCDDilation(const uint8_t* src, long width, long height, uint8_t* dst);
long MCDErosion(const uint8_t* src, long width, long height, uint8_t* dst);

/* The document-candidate record: parallel per-document arrays (four entries
 * a document for the corners and edge lines) and their count. Boundary
 * following allocates a null array and reuses a present one; the caller
 * owns them afterwards (MCDReleaseCandidates). */
struct MCDCandidates {
    int* area_color = nullptr;
    int* min_x = nullptr;
    int* min_y = nullptr;
    int* max_x = nullptr;
    int* max_y = nullptr;
    int* str_x = nullptr;
    int* str_y = nullptr;
    int* end_x = nullptr;
    int* end_y = nullptr;
    double* theta = nullptr;
    double* point_x = nullptr;
    double* point_y = nullptr;
    double* slope = nullptr;
    double* intercept = nullptr;
    int count = 0;
};
void MCDReleaseCandidates(MCDCandidates& c);

/* What boundary following reads besides the record. Coordinates of the
 * label image include its one-pixel frame. */
struct MCDBoundaryInputs {
    const uint8_t* erosion = nullptr; /* 255 document, 0 background */
    int label_width = 0, label_height = 0;
    uint8_t* label_image = nullptr; /* filled here */
    double ratio_x = 1, ratio_y = 1; /* gray-image pixels per label pixel */
    int option = 0;
    double margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0; /* of the test area */
    uint16_t resolution_x = 0, resolution_y = 0;                                /* of the gray image */
    double between_two_doc_dist_mm = 0;
    const uint8_t* gray = nullptr; /* the gray image, xsize x ysize */
    int xsize = 0, ysize = 0;
    long* memory = nullptr;
    long* max_memory = nullptr;
    unsigned long debug = 0;
    uint8_t background_in = 0;
    uint8_t single_doc = 0;
    const uint8_t* scale_image = nullptr;
    int scale_width = 0, scale_height = 0;
    int adj_top = 0, adj_bottom = 0, adj_left = 0, adj_right = 0;
    int id_card_flag = 0;
    int mark_threshold = 0;
    int is_id_card = 0;
    const NIDATA* ni = nullptr;
    int bg_upper = 0, bg_lower = 0;
    int mode300 = 0;
    int angle_only = 0;
    double ratio300_x = 0, ratio300_y = 0;
};

/* Traces, labels, boxes, measures and consolidates the documents. 0 found,
 * 1 none ("Didn't find out any doc!:"), kMcdNoMemory; on 1 and 2 every
 * record array is released. */
int MCDBoundaryFollowingAlgorithm(const MCDBoundaryInputs& in, MCDCandidates& out);
/* The variant for option 20 on a light background. */
int MCDBoundaryFollowingAlgorithm_ForWhiteBackground(const MCDBoundaryInputs& in, MCDCandidates& out);

/* What the edge partition reads besides the record. */
struct MCDEdgeInputs {
    const uint8_t* label_image = nullptr;
    int label_width = 0, label_height = 0;
    double ratio_x = 1, ratio_y = 1;
    int option = 0;
    double margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
    uint16_t resolution_x = 0, resolution_y = 0;
    const uint8_t* raw_image = nullptr;
    int raw_width = 0, raw_height = 0;
    uint8_t background_in = 0;
    uint8_t whole_mask = 0;
    int id_card_flag = 0;
    int background_level = 0;
    int is_id_card = 0;
    const NIDATA* ni = nullptr;
    int diff_gradient_upper = 0, diff_gradient = 0;
    int angle_only = 0;
};

/* Measures document serial_num of the record: edges, skew angle, corners and
 * crop range. 0, or -1 when a contact point is missing (the range is then
 * -1000, -1000, -10000, -10000). */
int MCDDetectEdgePartition(const MCDEdgeInputs& in, MCDCandidates& c, int serial_num);

/* One straight line through up to 30 edge samples; returns the slope (1000
 * marks a vertical line x = *b), writes the intercept and the fit error and
 * may pull the two bounding corners onto the line. */
double MCDLeastSquare(const int* vec_x, const int* vec_y, int count, double* b, double* error, int* first_x,
                      int* first_y, int* last_x, int* last_y);
/* One of three values with a tolerance (see the edge placing). */
int MCDPickOfThree(int a, int b, int c, int tolerance);

/* Cuts the window [x0, x1) x [y0, y1) of the document's deskewed frame out of
 * the page by fixed-point bilinear resampling; window pixels off the page
 * get the fill colour. 0, or -4002 for a null page. */
int MCDDeskew(const uint8_t* input_image, unsigned long width, unsigned long height, int x0, int y0, int x1, int y1,
              int docCount, double angle, uint8_t* output_image, int docIndex, int bytesPerPixel, uint8_t back_R,
              uint8_t back_G, uint8_t back_B, uint8_t back_gray_out, NIDATA* pNi);
/* MCDDeskew of documents k < n of one page (window x0[k], y0[k], x1[k],
 * y1[k], angle[k]) into output[k], in one thread team. */
int MCDDeskewDocuments(const uint8_t* input_image, unsigned long width, unsigned long height, int n, const int* x0,
                       const int* y0, const int* x1, const int* y1, const double* angle, uint8_t* const* output,
                       int bytesPerPixel, uint8_t back_R, uint8_t back_G, uint8_t back_B, uint8_t back_gray_out,
                       NIDATA* pNi);
/* The same into a canvas the caller painted, shifted by the offsets; pixels
 * off the page stay as they are. */
int MCDDeskewOnly(const uint8_t* input_image, unsigned long width, unsigned long height, int x0, int y0, int x1,
                  int y1, double angle, uint8_t* output_image, int bytesPerPixel, int offX, int offY, NIDATA* pNi);
/* Copies the page rectangle [x0, x1) x [y0, y1) into its own image. */
int MCDCropOnly(const uint8_t* page, unsigned long width, unsigned long height, int x0, int y0, int x1, int y1,
                int docCount, uint8_t* output_image, int docIndex, int bytesPerPixel);
/* Copies the page pixels under a document window of its deskewed frame into
 * a canvas of the page's size. */
int MCDChangeBackground(const uint8_t* page, unsigned long width, unsigned long height, int x0, int y0, int x1, int y1,
                        int docCount, double angle, uint8_t* canvas, int docIndex, int bytesPerPixel);

/* The three turns of a w x h image of pixels of bpp bytes into out. */
enum class MCDTurn { None, QuarterCounterClockwise, QuarterClockwise, Half };
void MCDTurnImage(const uint8_t* src, long w, long h, int bpp, MCDTurn turn, uint8_t* out);

}  // namespace imva

#endif
