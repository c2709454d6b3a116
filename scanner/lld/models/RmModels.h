/* The Rm models: native resolutions of 300 and 600 dpi (CRm120 and CRm150
 * also 200), binary requests scanned as gray, colour and gray switched to
 * the device's JPEG modes, and a cut per page side. CRm140 is the model of
 * the driver's device table. */
#ifndef OVRLLD_RMMODELS_H
#define OVRLLD_RMMODELS_H

#include "CScanner.h"

namespace ovrlld {

class CRmModel : public CScanner {
public:
    enum class Variant { Rm120, Rm140, Rm150 };

    void InitializeNewScanParameter() override;
    void InitializeImageVariables() override;
    uint32_t InitializeBackgroundVariables() override;

    CutRecord m_FrontCut;
    CutRecord m_RearCut;

protected:
    CRmModel(const ModelRow& row, Variant variant) : CScanner(row), variant_(variant) {}

private:
    bool DeviceJpeg() const;
    Variant variant_;
};

class CRm120 : public CRmModel {
public:
    CRm120() : CRmModel(CatalogueRow(ModelId::CRm120), Variant::Rm120) {}
    static CScanner* Create() { return new CRm120(); }
};

class CRm140 : public CRmModel {
public:
    CRm140() : CRmModel(CatalogueRow(ModelId::CRm140), Variant::Rm140) {}
    static CScanner* Create() { return new CRm140(); }
};

class CRm150 : public CRmModel {
public:
    CRm150() : CRmModel(CatalogueRow(ModelId::CRm150), Variant::Rm150) {}
    static CScanner* Create() { return new CRm150(); }
};

}  // namespace ovrlld

#endif
