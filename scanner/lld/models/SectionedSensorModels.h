/* The models whose contact image sensor delivers the whole line in four
 * interleaved sections (CKt230, CKt240, CTz240, CWq120, CTz220): gray and
 * colour are scanned over the full sensor width at 300 or 600 dpi, and the
 * image chain puts the sections in order, cuts their unused pixels, mirrors
 * and takes the window out, shifted by the NVM side edges. */
#ifndef OVRLLD_SECTIONEDSENSORMODELS_H
#define OVRLLD_SECTIONEDSENSORMODELS_H

#include "Kt180Jx4Models.h"

namespace ovrlld {

class CSectionedSensorModel : public CKt180Jx4 {
public:
    void InitializeNewScanParameter() override;
    void InitializeImageVariables() override;

    uint16_t m_wCisPixels300 = 0;
    uint16_t m_wCisPixels600 = 0;
    bool m_bCisReorderSection = true;
    bool m_bCisCutSection = true;
    /* CWq120's one mirror switch; CKt230's per paper path. */
    bool m_bCisReverse = true;
    bool m_bCisReverseFlatbed = true;
    bool m_bCisReverseUADFUpward = false;
    bool m_bCisReverseUADFDownward = false;
    int32_t m_nSideEdgeFlatbed = 0;
    int32_t m_nSideEdgeFront = 0;
    int32_t m_nSideEdgeRear = 0;
    int32_t m_nSideShiftFront = 0;
    int32_t m_nSideShiftRear = 0;
    /* The signed tune-scan lengths of portions 2 and 3. */
    int32_t m_nTuneScanLength2 = 0;
    int32_t m_nTuneScanLength3 = 0;

protected:
    enum class Sensor { Kt230, Kt240, Wq120 };
    CSectionedSensorModel(const ModelRow& row, Sensor sensor) : CKt180Jx4(row, Form::Family), sensor_(sensor) {}

private:
    Sensor sensor_;
};

class CKt230 : public CSectionedSensorModel {
public:
    CKt230() : CSectionedSensorModel(CatalogueRow(ModelId::CKt230), Sensor::Kt230) {}
    static CScanner* Create() { return new CKt230(); }

protected:
    using CSectionedSensorModel::CSectionedSensorModel;
};

/* CKt230 with a rear chain of its own. */
class CKt240 : public CKt230 {
public:
    CKt240() : CKt230(CatalogueRow(ModelId::CKt240), Sensor::Kt240) {}
    static CScanner* Create() { return new CKt240(); }

protected:
    using CKt230::CKt230;
};

class CTz240 : public CKt240 {
public:
    CTz240() : CKt240(CatalogueRow(ModelId::CTz240), Sensor::Kt240) {}
    static CScanner* Create() { return new CTz240(); }
};

class CWq120 : public CSectionedSensorModel {
public:
    CWq120() : CSectionedSensorModel(CatalogueRow(ModelId::CWq120), Sensor::Wq120) {}
    static CScanner* Create() { return new CWq120(); }

protected:
    using CSectionedSensorModel::CSectionedSensorModel;
};

class CTz220 : public CWq120 {
public:
    CTz220() : CWq120(CatalogueRow(ModelId::CTz220), Sensor::Wq120) {}
    static CScanner* Create() { return new CTz220(); }
};

}  // namespace ovrlld

#endif
