/* The model base: construction from a feature list or a catalogue row, the
 * feature test, the two scan-parameter records and the small operations,
 * which follow the rules the catalogue row names. */
#include "CScanner.h"

#include <cstring>
#include <new>

#include "BaseModelRules.h"
#include "GammaShaping.h"
#include "ModelCommon.h"
#include "ModelConfig.h"
#include "OvrDriverState.h"
#include "dbg.h"

namespace ovrlld {

using namespace ovrshared;

using model::Inq;

CScanner::CScanner() : CScanner(static_cast<const int32_t*>(nullptr)) {}

CScanner::CScanner(const int32_t* features) { InitObject(features); }

// InitObject sets the defaults and builds the feature bits first; the row's values then overwrite
// those defaults and would be lost in the opposite order. GetFeature needs the finished bits, and
// inside this constructor the call resolves to CScanner's own version, not to a derived override.
CScanner::CScanner(const ModelRow& row) : row_(&row) {
    InitObject(row.features);
    m_dwTransferSize = row.transferSize;
    m_bQualityMode = row.qualityMode;
    m_dwDuplexMode = row.duplexMode;
    if (row.multiFeedStyle2WithFeature && GetFeature(DF_DUPLEX_MULTIFEED_STYLE2)) m_dwDuplexMultiFeedStyle = 2;
    if (row.key != TransferKey::None) {
        /* A value that is not a positive number keeps the default: a transfer
         * size of 0 would stall every image read. */
        const int32_t value = ModelKeyNumber(ReadModelKeys(), "QX771TransferSize", 0);
        if (value > 0) {
            // Under the Override key the value is kept apart, and GetTransferSize uses it under
            // TransferRule::Override; under another key it replaces the row's size directly.
            if (row.key == TransferKey::Override) m_dwTransferSizeOverride = uint32_t(value);
            else m_dwTransferSize = uint32_t(value);
        }
    }
}

CScanner::~CScanner() { delete[] m_pFeatureBits; }

// The delete[] below works on the first call because the member initializer has made the pointer
// null. With a null list or a failed allocation the bitmap stays null, and GetFeature then answers
// false for every id.
void CScanner::InitObject(const int32_t* features) {
    std::memset(&m_SaveScanParameter, 0, sizeof m_SaveScanParameter);
    std::memset(&m_NewScanParameter, 0, sizeof m_NewScanParameter);
    std::memset(&m_NvmData, 0, sizeof m_NvmData);
    m_dwTransferSize = 65536;
    m_dwDuplexMode = 0;
    m_bQualityMode = true;
    m_bNeedResize = false;
    m_bGrayForBinary = false;
    m_dwDuplexMultiFeedStyle = 0;
    m_dwScanLines = 0;
    m_dwScanLength = 0;
    m_dwExtraLines = 0;
    m_nRearLeadingEdgeDiff = 0;
    m_nRearSideEdgeDiff = 0;
    m_dwCutLeftPixels = m_dwCutRightPixels = m_dwCutTopLines = 0;
    m_dwTransferSizeOverride = 0;
    m_bOwnRearStages = m_bOwnRearBackgroundStages = false;
    delete[] m_pFeatureBits;
    m_pFeatureBits = nullptr;
    if (!features) return;
    m_pFeatureBits = new (std::nothrow) uint8_t[9]();
    if (!m_pFeatureBits) return;
    // Nine bytes hold ids 1 to 71; other ids are ignored. A 0 ends the list, so the list must
    // contain one. Id 13 sets bit 5 of byte 1.
    for (const int32_t* id = features; *id; ++id)
        if (*id > 0 && *id < 72) m_pFeatureBits[*id / 8] |= uint8_t(1u << (*id % 8));
}

bool CScanner::GetFeature(uint32_t id) const {
    return m_pFeatureBits && id < 72 && (m_pFeatureBits[id / 8] >> (id % 8) & 1);
}

// The three preparations are virtual, so a model's overrides run here. The page chain comes after
// the device parameters because it takes its widths, cuts and resize flag from them. The pointer
// is read unchecked and must not be null.
void CScanner::SetScanParameter(const SCANPARAMETER* parameter) {
    std::memcpy(&m_SaveScanParameter, parameter, sizeof m_SaveScanParameter);
    InitializeNewScanParameter();
    InitializeImageVariables();
    InitializeBackgroundVariables();
}

void CScanner::GetSaveScanParameter(SCANPARAMETER* parameter) const {
    std::memcpy(parameter, &m_SaveScanParameter, sizeof *parameter);
}

void CScanner::GetNewScanParameter(SCANPARAMETER* parameter) const {
    std::memcpy(parameter, &m_NewScanParameter, sizeof *parameter);
}

void CScanner::SetNvmData(const NVMDATA* nvm) { std::memcpy(&m_NvmData, nvm, sizeof m_NvmData); }
void CScanner::SetQualityMode(bool quality) { m_bQualityMode = quality; }
bool CScanner::GetQualityMode() const { return m_bQualityMode; }
bool CScanner::IsKv9EOPStyle() { return GetFeature(DF_KV9_EOP_STYLE); }
uint32_t CScanner::GetDuplexMultiFeedStyle() { return m_dwDuplexMultiFeedStyle; }

// Without a row the base rule applies. Plain returns the stored size as it is, while the other
// rules pass a size through BaseTransferSize, except for JPEG modes under the Jpeg rule, which get
// a fixed size.
uint32_t CScanner::GetTransferSize() {
    const TransferRule rule = row_ ? row_->transfer : TransferRule::Base;
    const uint32_t base = m_dwTransferSize;
    switch (rule) {
    case TransferRule::Plain: return base;
    case TransferRule::Override: return BaseTransferSize(*this, m_dwTransferSizeOverride ? m_dwTransferSizeOverride : base);
    case TransferRule::Jpeg:
        if (model::JpegMode(m_NewScanParameter.ScanMode)) return kJpegTransferSize;
        return BaseTransferSize(*this, base);
    case TransferRule::Base: break;
    }
    return BaseTransferSize(*this, base);
}

// Under Four and Jx4 a non-zero inquiry word is combined with 4 when ScanMethod is 4 and the mode
// qualifies: a word of 6 gives 12. In the remaining cases, a word of 0 included, the answer is
// plain 4.
uint32_t CScanner::GetLineBoundary() {
    const SCANPARAMETER& n = m_NewScanParameter;
    const uint32_t word = model::InqWord(142);
    switch (row_ ? row_->line : LineRule::Base) {
    case LineRule::Sixteen: return 16;
    case LineRule::Four: {
        const uint8_t m = n.ScanMode;
        const bool listed = m <= 4 || m == 6 || m == 12;
        return n.ScanMethod == 4 && listed ? (word ? GetLCM(word, 4) : 4) : 4;
    }
    case LineRule::Jx4:
        return Inq(91) == 8 && n.ScanMethod == 4 && n.ScanMode < 5 ? (word ? GetLCM(word, 4) : 4) : 4;
    case LineRule::Base: break;
    }
    return BaseLineBoundary(*this);
}

void CScanner::GetDeMuxDuplexInformation(uint8_t* interlaced, uint32_t* lines) {
    switch (row_ ? row_->deMux : DeMuxRule::None) {
    case DeMuxRule::None:
        *interlaced = 0;
        *lines = 0;
        return;
    case DeMuxRule::One:
        *interlaced = 1;
        *lines = 1;
        return;
    // A word of 0 counts as 1, so the line count does not become 0. Mode 6 in either the request
    // or the device parameters makes the count even: 3 becomes 6.
    case DeMuxRule::Word: {
        const uint32_t word = model::InqWord(142);
        uint32_t value = word ? word : 1;
        if (m_SaveScanParameter.ScanMode == 6 || m_NewScanParameter.ScanMode == 6) value = GetLCM(value, 2);
        *interlaced = 1;
        *lines = value;
        return;
    }
    }
}

// JpegFive looks at the parameter passed in, not at the stored records; a null parameter falls
// back to the stored mode.
uint32_t CScanner::GetDuplexMode(const SCANPARAMETER* parameter) {
    if (row_ && row_->duplex == DuplexRule::JpegFive && parameter && model::JpegMode(parameter->ScanMode)) return 5;
    return m_dwDuplexMode;
}

uint32_t CScanner::GetFlashRAMCCDType() { return row_ ? row_->flashCcdType : 0; }
uint32_t CScanner::GetEndorserErrorCancelLevel() { return row_ ? row_->endorserCancelLevel : 1; }

// Works on the table in place. It stays as it was when there is no row, no parameter or no curve
// set for the row's id. The second argument has no influence.
void CScanner::AdjustSendingGammaTable(uint8_t* table, uint8_t, const SCANPARAMETER* parameter) {
    if (!row_ || !parameter) return;
    if (const GammaCurves* curves = FindGammaCurves(row_->id)) ShapeGammaTable(*curves, table, *parameter);
}

void CScanner::InitializeNewScanParameter() { PrepareBaseForm(*this, BaseFormOptions{}); }
void CScanner::InitializeImageVariables() { BuildBaseImageChain(*this); }
uint32_t CScanner::InitializeBackgroundVariables() { return BuildBaseBackgroundChain(*this, BackgroundOptions{}); }

// The rear indexes fall back to the front chain unless the matching own flag is set, which is how
// one base chain serves both pages. The returned list points into this object, so the next
// SetScanParameter rewrites it.
void CScanner::GetImageProcessVariable(uint32_t index, uint32_t* count, CImageProcess_InitializeParameter** list) {
    StageChain* chain = nullptr;
    switch (index) {
    case 0: chain = &m_ImageStages; break;
    case 1: chain = m_bOwnRearStages ? &m_RearStages : &m_ImageStages; break;
    case 2: chain = &m_BackgroundStages; break;
    case 3: chain = m_bOwnRearBackgroundStages ? &m_RearBackgroundStages : &m_BackgroundStages; break;
    default: break;
    }
    *count = chain ? chain->count : 0;
    *list = chain ? chain->entries : nullptr;
}

// The chains hold pointers into the record pool, so chains and counter are reset together.
// Resetting the counter alone would let new records overwrite ones that a chain still refers to.
void CScanner::ClearImageStages() {
    m_ImageStages.Clear();
    m_RearStages.Clear();
    imageRecordsUsed_ = 0;
}

void CScanner::ClearBackgroundStages() {
    m_BackgroundStages.Clear();
    m_RearBackgroundStages.Clear();
    backgroundRecordsUsed_ = 0;
}

void* CScanner::NewRecord(CImageProcess_AnyParameter* pool, uint32_t& used, uint32_t size) {
    /* No selection comes near the pool's size; a full pool reuses its last record. */
    CImageProcess_AnyParameter* record = &pool[used < size ? used++ : size - 1];
    // Pool slots are used again for the next request. Clearing the whole slot lets the fill
    // functions leave the fields they do not need untouched.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    return record;
}

}  // namespace ovrlld
