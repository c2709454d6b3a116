/* The scanner model base class: one object per connected device, asked by
 * the driver for the model's features, the device-side scan parameters of a
 * request, the window descriptor, the raster stage chains that undo the
 * difference, and a handful of model numbers. Model classes derive from it,
 * pass their catalogue row and override the preparations that differ. */
#ifndef OVRLLD_CSCANNER_H
#define OVRLLD_CSCANNER_H

#include <atomic>
#include <cstdint>

#include "CImageProcessParameters.h"
#include "DeviceFeatures.h"
#include "ModelCatalogue.h"
#include "OvrLLDTypes.h"
#include "ovrobj.h"

namespace ovrlld {

using namespace ovrshared;

constexpr uint32_t kWindowDescriptorSize = 71;
constexpr uint32_t kWindowHeaderSize = 8;

/* The SET WINDOW descriptor, numbers big-endian. */
struct Ovr_WindowDescription {
    uint8_t bytes[kWindowDescriptorSize];
};

/* A chain of stage entries whose records live in the scanner object. */
struct StageChain {
    static constexpr uint32_t kCapacity = 16;
    uint32_t count = 0;
    CImageProcess_InitializeParameter entries[kCapacity] = {};

    void Clear() { count = 0; }
    /* Entries beyond the capacity are dropped (no selection comes near it). */
    void Append(uint32_t id, const void* record) {
        if (count < kCapacity) entries[count++] = {id, record};
    }
};

/* A cut record of the per-side models: pixels left and right, lines at the top. */
struct CutRecord {
    uint32_t left = 0;
    uint32_t right = 0;
    uint32_t top = 0;
    uint32_t spare = 0;
};

class CScanner : public OvrObj {
public:
    /* An object without features. */
    CScanner();
    /* Features from a 0-terminated list (null: none) and the base defaults. */
    explicit CScanner(const int32_t* features);
    /* The model's features and defaults from its catalogue row. */
    explicit CScanner(const ModelRow& row);
    /* Virtual, so that a model object deleted through a CScanner pointer is
     * destroyed whole. */
    virtual ~CScanner();
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

    /* Index 0 front page, 1 rear page, 2 front background, 3 rear background;
     * other indexes give 0 and null. */
    virtual void GetImageProcessVariable(uint32_t index, uint32_t* count, CImageProcess_InitializeParameter** list);
    virtual void SetNvmData(const NVMDATA* nvm);
    virtual void SetQualityMode(bool quality);
    virtual uint32_t GetTransferSize();
    virtual bool GetFeature(uint32_t id) const;
    virtual bool GetQualityMode() const;
    virtual bool IsKv9EOPStyle();
    virtual uint32_t GetLineBoundary();
    virtual uint32_t GetDuplexMultiFeedStyle();
    virtual void GetDeMuxDuplexInformation(uint8_t* interlaced, uint32_t* lines);
    virtual uint32_t GetDuplexMode(const SCANPARAMETER* parameter);
    virtual uint32_t GetFlashRAMCCDType();
    virtual uint32_t GetEndorserErrorCancelLevel();
    virtual void AdjustSendingGammaTable(uint8_t* table, uint8_t number, const SCANPARAMETER* parameter);
    virtual void InitializeNewScanParameter();
    virtual void InitializeImageVariables();
    virtual uint32_t InitializeBackgroundVariables();

    /* Stores the request, then prepares the device parameters, the page chains
     * and the background chains, in this order. */
    void SetScanParameter(const SCANPARAMETER* parameter);
    void GetSaveScanParameter(SCANPARAMETER* parameter) const;
    void GetNewScanParameter(SCANPARAMETER* parameter) const;
    /* The descriptor of the device-side parameters. */
    void GetWindowDescriptor(Ovr_WindowDescription* descriptor) const;
    static void GetWindowDescriptor(Ovr_WindowDescription* descriptor, const SCANPARAMETER* parameter);
    /* Pixel multiple the device needs for a line. */
    static uint32_t GetPixelBoundaryFWSide(const SCANPARAMETER* parameter);
    /* Pixel multiple the driver demands of the application's request. */
    static uint32_t GetPixelBoundaryAPSide(const SCANPARAMETER* parameter);

    /* Empty chains and record pools, before a chain is built again. */
    void ClearImageStages();
    void ClearBackgroundStages();

    /* The model's row; null for an object built from a bare feature list. */
    const ModelRow* Row() const { return row_; }

    SCANPARAMETER m_SaveScanParameter;
    SCANPARAMETER m_NewScanParameter;
    NVMDATA m_NvmData;
    std::atomic<bool> m_bQualityMode;
    uint32_t m_dwTransferSize;
    uint32_t m_dwDuplexMode;
    uint32_t m_dwDuplexMultiFeedStyle;
    uint32_t m_dwScanLines;
    uint32_t m_dwScanLength;
    bool m_bNeedResize;
    uint32_t m_dwExtraLines;
    bool m_bGrayForBinary;
    int32_t m_nRearLeadingEdgeDiff;
    int32_t m_nRearSideEdgeDiff;
    uint32_t m_dwCutLeftPixels;
    uint32_t m_dwCutRightPixels;
    uint32_t m_dwCutTopLines;
    /* Override of the transfer size from the debug configuration (0: none). */
    uint32_t m_dwTransferSizeOverride;

    /* Page chains (front, and rear when the model builds its own) and
     * background chains (front, and rear likewise). */
    StageChain m_ImageStages;
    StageChain m_RearStages;
    StageChain m_BackgroundStages;
    StageChain m_RearBackgroundStages;
    bool m_bOwnRearStages;
    bool m_bOwnRearBackgroundStages;

protected:
    /* A cleared record for the page chains; all are released by
     * ClearImageStages. Null once the pool is used up. */
    template <class Record>
    Record* NewImageRecord() {
        return static_cast<Record*>(NewRecord(imageRecords_, imageRecordsUsed_, kImageRecords));
    }
    template <class Record>
    Record* NewBackgroundRecord() {
        return static_cast<Record*>(NewRecord(backgroundRecords_, backgroundRecordsUsed_, kBackgroundRecords));
    }
    friend struct ChainBuilder;

private:
    static constexpr uint32_t kImageRecords = 24;
    static constexpr uint32_t kBackgroundRecords = 12;
    void InitObject(const int32_t* features);
    static void* NewRecord(CImageProcess_AnyParameter* pool, uint32_t& used, uint32_t size);

    const ModelRow* row_ = nullptr;
    uint8_t* m_pFeatureBits = nullptr;
    CImageProcess_AnyParameter imageRecords_[kImageRecords];
    uint32_t imageRecordsUsed_ = 0;
    CImageProcess_AnyParameter backgroundRecords_[kBackgroundRecords];
    uint32_t backgroundRecordsUsed_ = 0;
};

}  // namespace ovrlld

#endif
