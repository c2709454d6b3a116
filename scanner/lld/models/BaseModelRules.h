/* The base rules of the model family, with the options by which the model
 * classes that keep the base design vary them: the scan-parameter
 * preparation, the page chain, the background chain and the small rules. */
#ifndef OVRLLD_BASEMODELRULES_H
#define OVRLLD_BASEMODELRULES_H

#include <cstdint>

namespace ovrlld {

class CScanner;

/* The transfer size for JPEG scans of the models that keep a size of their own. */
constexpr uint32_t kJpegTransferSize = 131072;

uint32_t GetGCD(uint32_t a, uint32_t b);
/* a / gcd × b in 32 bits; 0 when both are 0. */
uint32_t GetLCM(uint32_t a, uint32_t b);

uint32_t BaseTransferSize(CScanner& scanner, uint32_t size);
uint32_t BaseLineBoundary(CScanner& scanner);

/* How a model's preparation differs from the base steps. */
struct BaseFormOptions {
    /* Background lines: the inquiry bit and a feeder method are asked for;
     * mode 12 gets 2 lines like mode 6; every mode above 6 gets 1. */
    bool backgroundNeedsInquiry = true;
    bool backgroundNeedsFeeder = true;
    bool backgroundMode12 = false;
    bool backgroundAbove6 = false;
    /* The resolution step (the base's lowest resolution and halftone step,
     * or a model's native resolutions). */
    enum class Resolution : uint8_t { Base, Ceiling200, Binary100, Kt120C2L, Hn110, Gp110, Gp120 };
    Resolution resolution = Resolution::Base;
    /* The halftone test of feature 39 (else only feature 31 is asked). */
    bool halftonePatternLimit = true;
    /* Step 6, binary as gray. */
    bool binaryAsGray = true;
    /* A recomputed pixel count equal to the request also resizes. */
    bool resizeWhenEqual = false;
    /* The 600-dpi feeder length cap: asked of feature 55, always, or never. */
    enum class Cap : uint8_t { Feature55, Always, None };
    Cap cap = Cap::Feature55;
    /* Even counts for mode 12 as for mode 6. */
    bool evenCountsMode12 = false;
    /* The page count of the request: 2 for duplex, 1 otherwise. */
    bool pageCountBySide = false;
};

void PrepareBaseForm(CScanner& scanner, const BaseFormOptions& options);

/* Background lines of a record: 0 becomes 2 for the YCC modes, 1 below 6
 * (and above 6 when `above6`), more than 100 becomes 100. */
void SettleBackgroundLines(uint8_t& lines, uint8_t mode, bool mode12AsYcc, bool above6);
/* Step 4: a rear-only request scanned as duplex with feature 15. */
void RearByDuplex(CScanner& scanner);
/* Step 9: one alignment unit of pixels beyond each side of the window. */
void EdgeMargin(CScanner& scanner, uint32_t alignment);
/* Both resolutions 75 when either is below 75 (binary requests then as gray
 * when `binary`); true when it applied. */
bool Floor75(CScanner& scanner, bool binary, bool& changed);
/* Step 5's halftone test: feature 31, else (with `patternLimit`) feature 39
 * against the device's pattern count. */
void HalftoneRule(CScanner& scanner, bool patternLimit, bool& changed);
/* Step 10: YCC 4:2:0 for colour where the model may, RGB for YCC where it may not. */
void YccOrRgb(CScanner& scanner);
/* Step 11: a continuous request scanned as the feeder's maximum length. */
void ContinuousByLength(CScanner& scanner);
/* Step 12: the line count made a multiple of the line boundary. */
void LineBoundaryStep(CScanner& scanner);
/* Step 14: even line and background counts for the YCC transfers. */
void EvenCounts(CScanner& scanner, bool mode12);
/* Step 15: the 32-bit counts written into the 16-bit fields. */
void WriteBack(CScanner& scanner);

/* The base page chain into m_ImageStages, which serves both sides. */
void BuildBaseImageChain(CScanner& scanner);

/* How a model's background chain differs from the base. */
struct BackgroundOptions {
    /* The device's JPEG modes count as colour and gray (the Rm models). */
    bool jpegModesAsClasses = false;
    /* The colour pack of inquiry byte 94. */
    bool colourPack = true;
    /* A rear chain of its own with a software-gamma stage per side. */
    bool rearGamma = false;
    /* The sensor pack of the side-cropping models: the colour transfer type
     * of the last preparation, the front side cuts, and whether a full-width
     * colour line is packed to the sensor width less the cuts. */
    bool cisPack = false;
    int32_t colourType = 0;
    uint32_t cutLeft = 0;
    uint32_t cutRight = 0;
    bool packToSensorWidth = false;
};
uint32_t BuildBaseBackgroundChain(CScanner& scanner, const BackgroundOptions& options);

}  // namespace ovrlld

#endif
