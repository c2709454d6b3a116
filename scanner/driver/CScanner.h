/* The model object of one device: the device's inquiry and NVM records, the
 * scan parameter the caller asked for (the application parameter) and the
 * one sent to the device (the device parameter), the hardware
 * image-processing parameters of both sides, the model's feature set, and
 * the stage lists that turn the device's raster back into what the caller
 * asked for. TransformScanParameter derives the device parameter and the
 * lists; GetWindowDescriptor builds the SET WINDOW data. The model classes
 * (models/) override a few steps. No locks: the engine calls it before its
 * worker threads start. */
#ifndef OVRDRV_CSCANNER_H
#define OVRDRV_CSCANNER_H

#include <cstdint>

#include "BuildGeneration.h"
#include "IoObject.h"
#include "OvrDrvTypes.h"
#include "StageParameters.h"

namespace ovrdrv {

using Device_Features = uint32_t;

union SCANPARAMETER_UNION {
    uint16_t Version;
    SCANPARAMETER_VER200 v200;
};
union HWIMAGEPROCPARAMETER_UNION {
    uint16_t Version;
    HWIMAGEPROCPARAMETER_VER200 v200;
};
static_assert(sizeof(SCANPARAMETER_UNION) == 116 && sizeof(HWIMAGEPROCPARAMETER_UNION) == 132, "unions");

constexpr uint32_t kInquirySize = 1157;
constexpr uint32_t kInquiryExtSize = 7;
constexpr uint32_t kWindowSize = 96;
constexpr uint32_t kWorkBufferSize = 3488;
constexpr uint32_t kNvm100Size = 132;
constexpr uint32_t kNvm200Kept = 261;
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

class CScanner : public OvrObj {
public:
    /* list: feature ids ended by 0, or null for none. Throws std::bad_alloc
     * when the work buffer cannot be made. */
    explicit CScanner(const Device_Features* list = nullptr);
    virtual ~CScanner();
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

#ifdef OVRDRV_EARLIER_BUILD
    /* Only inquiry version 2; keeps at most 1157 bytes. */
    virtual bool SetInquiryData(const uint8_t* data);
#else
    /* Only inquiry version 2; keeps at most 1157 bytes and the 7-byte table. */
    virtual bool SetInquiryData(const uint8_t* data, const uint8_t* ext);
#endif
    /* Kinds 0, 1: the page list; 2, 3: the background list; others none. */
    virtual uint32_t GetImageProcessVariable(uint32_t kind, uint32_t* count, CImageProcess_InitializeParameter** list);
    virtual uint32_t GetIRUVImageProcessVariable(uint32_t* count, CImageProcess_InitializeParameter** list);
    virtual void SetQualityMode(bool on);
    virtual uint32_t GetJPEGSizeBoundary();
    virtual uint32_t GetTransferSize();
    virtual bool GetFeature(Device_Features id);
    virtual bool GetQualityMode();
    virtual bool IsKv9EOPStyle();
    virtual uint32_t GetLineBoundary();
    virtual uint32_t GetDuplexMultiFeedStyle();
    virtual void SetDuplexMultiFeedStyle(uint32_t style);
    virtual void SetDeMuxDuplex(uint16_t value);
    virtual void GetDeMuxDuplexInformation(uint8_t* type, uint32_t* count);
    virtual void SetDuplexMode(uint32_t mode);
    virtual uint32_t GetDuplexMode();
    virtual uint8_t GetFlashRAMCCDType();
    virtual void AdjustSendingGammaTable(uint8_t* table, uint8_t number, uint32_t length, SCANPARAMETER_UNION* p);
    virtual void InitializeNewScanParameter();
    virtual void InitializeImageVariables(void* item);
    virtual void InitializeBackgroundVariables(void* item);

    void GetInquiryData(uint8_t* out) const;
    /* The extended ability table (7 bytes, zero where absent): the copy the
     * later build keeps from its inquiry; the earlier build reads it from
     * the inquiry record itself (at most 6 bytes). */
    void GetInquiryDataEAT(uint8_t* out) const;
    const uint8_t* inquiry() const { return inquiry_; }
    /* version x 100; 1 keeps up to 132 bytes, 2 and above up to 261. */
    bool SetNVMData(const uint8_t* data, uint8_t version, uint16_t size);
    uint8_t GetNVMVersion() const { return nvmVersion_; }
    void SetAPScanParameter(const SCANPARAMETER_UNION* p);
    void GetAPScanParameter(SCANPARAMETER_UNION* out) const;
    void GetNewScanParameter(SCANPARAMETER_UNION* out) const;
    /* side 0 both, 1 front, 2 rear. */
    void SetAPHWImageProcParm(const HWIMAGEPROCPARAMETER_UNION* p, int side);
    /* side 0 front, 1 rear. */
    void GetAPHWImageProcParm(HWIMAGEPROCPARAMETER_UNION* out, int side) const;
    void TransformScanParameter(void* item);
    void GetWindowDescriptor(void* item, uint8_t* out) const;
    static void GetWindowDescriptor(void* item, uint8_t* out, const SCANPARAMETER_UNION* p);
    static uint32_t GetPixelBoundaryFWSide(void* item, const SCANPARAMETER_UNION* p);
    static uint32_t GetPixelBoundaryAPSide(void* item, const SCANPARAMETER_UNION* p);

    /* Set by OvrSetHWProcess, cleared by OvrStartJob. */
    uint8_t blHWProcessSet = 0;
    uint8_t blHWProcessMayDeform = 0;
    /* Set after the calibration start command, cleared by the count read
     * and by a failed step. */
    uint8_t blCalibrationCommandSent = 0;
    /* Set by the job start when the device's duplex transfer mode cannot
     * carry the JPEG sides the model would ask for: the device parameter
     * then asks for the raster. Cleared at every job start. */
    uint8_t blRawTransfer = 0;

    /* The transformation's results, for the model classes and the tests. */
    uint32_t requestedLines() const { return requestedLines_; }
    uint32_t requestedLength() const { return requestedLength_; }
    uint32_t addedLines() const { return addedLines_; }
    uint32_t leftCut() const { return leftCut_; }
    uint32_t rightCut() const { return rightCut_; }
    uint8_t scaleFlag() const { return scale_; }

protected:
    void InitObject(const Device_Features* list);
    /* Steps 1 to 3 of the device-parameter step: copy, keep the requested
     * lines and length, normalise the background lines. */
    void CopyParameterForDevice();
    /* Line alignment and write-back (steps 5 and 6). */
    void AlignLines();
    /* The pixel boundary byte of a mode at a depth (inquiry bytes 70-75). */
    uint32_t PixelBoundaryByte(uint32_t mode, uint8_t bitsPerPixel) const;
    /* A zeroed block of the work buffer; null when it is full. */
    void* NewBlock(uint32_t size);
    bool Append(StageList& list, uint32_t id, void* block);
    /* The scale block of the page list (Algorithm step 2). */
    StageScale* PageScaleBlock(uint32_t sourcePixels, uint8_t bitsPerPixel);
    uint32_t ScaleStageId(uint32_t deviceMode) const;
    /* Halftone stage for a dither index, or nothing when out of range. */
    void AppendHalftone(StageList& list, void* item, uint32_t pixels, uint8_t ditherIndex, bool limitCount);
    void AppendColorToGray(StageList& list, uint32_t id, uint32_t pixels, uint8_t colorFilter);
    void AppendModifyWidth(StageList& list);
    /* Gray 8 to lineart at the threshold 128. */
    void AppendLineart(StageList& list, uint32_t pixels);
    /* Colour 24 to the Kv9 YCC form with the item's luma weights. */
    void AppendKv9Ycc(StageList& list, void* item, uint32_t pixels);
    /* Steps 1 to 3 of every background list: the list emptied, and a
     * nearest scale when the device's background width (at its pixel
     * boundary) is not the caller's. */
    void StartBackgroundList(void* item);

    uint8_t inquiry_[kInquirySize];
#ifndef OVRDRV_EARLIER_BUILD
    uint8_t ext_[8];
#endif
    uint8_t nvmVersion_ = 0;
    uint8_t nvm100_[kNvm100Size];
    uint8_t nvm200_[kNvm200Kept];
    SCANPARAMETER_UNION ap_;
    SCANPARAMETER_UNION device_;
    uint8_t hwOnFront_ = 0, hwOnRear_ = 0;
    HWIMAGEPROCPARAMETER_UNION hwFront_, hwRear_;
    uint8_t qualityMode_ = 1;
    uint8_t eopStyle_ = 0;
    uint32_t transferSizeBase_ = 0x10000;
    uint32_t requestedLines_ = 0;
    uint32_t requestedLength_ = 0;
    uint32_t addedLines_ = 0;
    uint8_t scale_ = 0;
    uint32_t duplexMode_ = 0;
    uint16_t deMuxDuplex_ = 0;
    uint32_t duplexMultiFeedStyle_ = 0;
    uint8_t* work_ = nullptr;
    uint32_t workUsed_ = 0;
    StageList page_, background_, iruv_;
    uint32_t leftCut_ = 0, rightCut_ = 0;
    uint8_t* features_ = nullptr;
};

/* Inquiry record fields the model code reads. */
inline uint32_t InquiryImageType(const uint8_t* q) { return uint32_t(q[51]) << 16 | uint32_t(q[52]) << 8 | q[53]; }
inline uint32_t InquiryMaxWidth(const uint8_t* q) { return uint32_t(q[24]) << 16 | uint32_t(q[25]) << 8 | q[26]; }

}  // namespace ovrdrv

#endif
