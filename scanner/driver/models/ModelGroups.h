/* The four groups of model classes, by what they override:
 *   group 1  the base device-parameter step;
 *   group 2  resolution table T7 without JPEG transfer;
 *   group 3  the resolution-snapping models with JPEG transfer;
 *   group 4  the ultraviolet models, which capture infrared and ultraviolet
 *            as colour and build lists of their own.
 * One class serves them all and reads its model's catalogue row (ModelSpec). */
#ifndef OVRDRV_MODELS_MODELGROUPS_H
#define OVRDRV_MODELS_MODELGROUPS_H

#include "CScanner.h"
#include "ModelSpec.h"

namespace ovrdrv {

class CModelGroup : public CScanner {
public:
    explicit CModelGroup(const ModelSpec& spec);
    const ModelSpec& spec() const { return spec_; }

    uint32_t GetJPEGSizeBoundary() override;
    uint8_t GetFlashRAMCCDType() override;
    void GetDeMuxDuplexInformation(uint8_t* type, uint32_t* count) override;
    void AdjustSendingGammaTable(uint8_t* table, uint8_t number, uint32_t length, SCANPARAMETER_UNION* p) override;
#ifdef OVRDRV_EARLIER_BUILD
    bool SetInquiryData(const uint8_t* data) override;
#else
    bool SetInquiryData(const uint8_t* data, const uint8_t* ext) override;
#endif
    void InitializeNewScanParameter() override;
    void InitializeImageVariables(void* item) override;
    void InitializeBackgroundVariables(void* item) override;

private:
    /* The snapping steps 1 to 3 and 5 to 7, with the JPEG step between them
     * for group 3. */
    void SnappingStep(bool jpeg);
    /* Group 4: infrared and ultraviolet captured as colour. */
    void UltravioletStep();
    void UltravioletImageLists(void* item);
    void UltravioletBackgroundList(void* item);
    /* Step 3: halftone and error diffusion done by the host. */
    bool HostHalftone();
    /* Step 4: JPEG transfer when the device can and neither the job
     * (blRawTransfer) nor the debug settings ask for raw data. */
    bool JpegTransfer();
    /* Step 6: a line whose pixel count is realigned to the boundary b. */
    void Realign(uint32_t b, bool changed, bool rightCutOnly);

    const ModelSpec& spec_;
};

/* Whether the debug settings ask for the device's raw data instead of JPEG
 * ("LLDScanRealRaw" non-zero). */
bool DebugConfAsksRawData();

}  // namespace ovrdrv

#endif
