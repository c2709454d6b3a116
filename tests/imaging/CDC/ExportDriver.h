/* Drives the library's strip-wise crop-deskew exports (DeskewCropCont and
 * GetDeskewCropContImage) on a private copy of libImvara.so, as a scanner
 * front end does: strip by strip, each found document read back with the
 * lines that follow it. */
#ifndef CDC_TEST_EXPORT_DRIVER_H
#define CDC_TEST_EXPORT_DRIVER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ImvaRecords.h"
#include "ScanGenerator.h"

namespace cdctest {

struct Document {
    long msg = 0, status = 0;         /* of the input call */
    long readMsg = 0, readStatus = 0; /* of the output call (not run without a document) */
    float angle = 0;                  /* as the library reports it (the engine's angle negated) */
    int badColumns = 0;
    long requestLines = 0;
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> image;
    bool found() const { return msg == 0 && status == 0 && readMsg == 0; }
};

/* A scan to feed: one side's lines, contiguous. */
struct Scan {
    int width = 0, height = 0, channels = 3, dpi = 300;
    std::vector<uint8_t> pixels;
};

Scan FromPage(const scangen::Page& page, int dpi);
/* Several pages one below the other, as a continuous feed delivers them. */
Scan Concatenate(const std::vector<scangen::Page>& pages, int dpi);

class CropLibrary {
public:
    /* iniText: the content of "Imvara.ini" (its section, keys) or empty. */
    explicit CropLibrary(const std::string& iniText = "");
    ~CropLibrary();
    CropLibrary(const CropLibrary&) = delete;
    CropLibrary& operator=(const CropLibrary&) = delete;

    NIDATA Record(const Scan& scan, uint8_t scanType, uint16_t curPages) const;
    /* One input call on lines [first, first + lines) of the scan, then, when it
     * found a document, the output call with the lines it asks for. *consumed
     * receives the lines used (the strip and the requested lines). */
    Document Feed(const Scan& scan, int first, int lines, NIDATA* ni, int* consumed);
    /* Feeds a whole scan in strips of the given heights (the last strip takes
     * the rest), side 1 (front) unless rear, on the route autoCrop names,
     * returning what every call gave. */
    std::vector<Document> FeedStrips(const Scan& scan, const std::vector<int>& strips, uint8_t scanType = 1,
                                     uint8_t autoCrop = 0x11);
    /* The whole scan through the one-call export DeskewCrop. */
    Document OneCall(const Scan& scan, NIDATA* ni);
    /* The whole scan through SwitchBackground. */
    Document SwitchBackground(const Scan& scan, NIDATA* ni);
    /* Merge2Side of a front and a rear scan of the same size. */
    Document Merge(const Scan& front, const Scan& rear, NIDATA* ni);
    long Reset();
    /* The library's debug word and folder (SetDebugMode). */
    long Debug(uint32_t word, const std::string& folder);
    long Initialize();
    long Terminate();

private:
    void TakeImage(Document* d, uint8_t* out, const NIDATA& ni, int channels);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/* An A5 document on a scan of 7.4 x 9.6 inches. */
scangen::PageSpec A5(double angle, scangen::Backing backing, int dpi, int channels);
/* Expects the document of the spec, found, cropped and deskewed: the angle,
 * the size and the fiducials within the engine's tolerances. */
/* `slack` (inches) widens the width and fiducial tolerances: the carrier-sheet
 * route keeps its side points as the top search moved them along the border,
 * rounded toward zero, which may leave a side one sample further out. */
void ExpectDocument(const Document& d, const scangen::PageSpec& spec, const std::string& what, double slack = 0);

/* Centroid of the dark pixels within r pixels of (x, y); false without any. */
bool DarkCentroid(const Document& d, double x, double y, int r, double* cx, double* cy);
/* The largest distance between the expected fiducial centres (in the
 * output) and the dark centroids found near them, in pixels. */
double FiducialError(const Document& d, const scangen::Truth& truth, int dpi);

}  // namespace cdctest

#endif
