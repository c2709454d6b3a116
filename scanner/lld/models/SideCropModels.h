/* The side-cropping models: the device may scan the whole sensor width, in
 * 24-bit colour or YCC 4:2:2 as the debug configuration's transfer type
 * asks, and the image chain unpacks the sensor line and cuts the window out
 * again, shifted by the NVM side edges and padded where a shift needs more
 * than the line holds. */
#ifndef OVRLLD_SIDECROPMODELS_H
#define OVRLLD_SIDECROPMODELS_H

#include "CScanner.h"

namespace ovrlld {

/* The colour transfer types of a class and its heirs: process-wide. */
struct ColourTransferTypes {
    int32_t ColorInputDataType_300DPI = 0;
    int32_t ColorInputDataType_600DPI = 0;
    int32_t ColorInputDataType_Current = 0;
};

class CSideCropModel : public CScanner {
public:
    enum class Design { Kt130, QualityDefaults, Pyh110, Kt140, Tz140, Quell, Kt200, Kt210 };

    void InitializeNewScanParameter() override;
    void InitializeImageVariables() override;
    uint32_t InitializeBackgroundVariables() override;

    /* The types shared by the classes of one design's base class. */
    ColourTransferTypes& Types() const;
    static ColourTransferTypes& TypesOf(Design design);

    double m_fCutTop = 0.0;
    int32_t m_nCutPixels[4] = {};     // front left, front right, rear left, rear right
    int32_t m_nPaddingBytes[4] = {};  // same order
    int32_t m_nSideEdgeFront = 0;
    int32_t m_nSideEdgeRear = 0;
    int32_t m_nSideEdgeFlatbed = 0;

protected:
    CSideCropModel(const ModelRow& row, Design design) : CScanner(row), design_(design) {}

private:
    void Resolution(bool& changed);
    void ColourTransfer();
    void SideCuts();
    Design design_;
};

template <ModelId Id, CSideCropModel::Design D>
class CCropModel : public CSideCropModel {
public:
    CCropModel() : CSideCropModel(CatalogueRow(Id), D) {}
    static CScanner* Create() { return new CCropModel(); }
};

using CKt130PLUS = CCropModel<ModelId::CKt130PLUS, CSideCropModel::Design::Kt130>;
using CKt140PLUS = CCropModel<ModelId::CKt140PLUS, CSideCropModel::Design::Kt140>;
using CLc110 = CCropModel<ModelId::CLc110, CSideCropModel::Design::QualityDefaults>;
using CPyh110 = CCropModel<ModelId::CPyh110, CSideCropModel::Design::Pyh110>;
using CTz140 = CCropModel<ModelId::CTz140, CSideCropModel::Design::Tz140>;
using CQuellBrakk = CCropModel<ModelId::CQuellBrakk, CSideCropModel::Design::Quell>;
using CQuellJORVO110S2 = CCropModel<ModelId::CQuellJORVO110S2, CSideCropModel::Design::Quell>;
using CKt200 = CCropModel<ModelId::CKt200, CSideCropModel::Design::Kt200>;
using CKt190 = CCropModel<ModelId::CKt190, CSideCropModel::Design::Kt200>;
using CTz150 = CCropModel<ModelId::CTz150, CSideCropModel::Design::Kt200>;
using CKt210 = CCropModel<ModelId::CKt210, CSideCropModel::Design::Kt210>;
using CTz160nw = CCropModel<ModelId::CTz160nw, CSideCropModel::Design::Kt210>;
using CTz170 = CCropModel<ModelId::CTz170, CSideCropModel::Design::Kt210>;

}  // namespace ovrlld

#endif
