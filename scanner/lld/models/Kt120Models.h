/* The Kt120 family: native resolutions, binary requests as gray, and duplex
 * scans whose rear image is lined up with the front by the NVM edge offsets,
 * with a cut per page side; four of them also scan 600-dpi gray as colour and
 * correct the colour channels' line difference. CKt120C2L keeps the base
 * preparation with native resolutions and cuts both sides alike. */
#ifndef OVRLLD_KT120MODELS_H
#define OVRLLD_KT120MODELS_H

#include "CScanner.h"

namespace ovrlld {

class CKt120 : public CScanner {
public:
    /* How a class of the family differs from CKt120. */
    struct Variant {
        bool resolutionsOf150To300As200 = false;  // the Vb110 table of native resolutions
        bool gray600AsColour = false;
        const int32_t* filterCorrection = nullptr;  // per colour filter 0 to 3, then 4 and above
        bool lineDifference = false;
        bool lineDifferenceFrontLate = false;  // front skips 2d, d, 0 (else 0, d, 2d)
        bool leadingEdgesOnly = false;         // the side edges are neither checked nor used
        bool nearestWhenEnlarging = false;
    };

    CKt120() : CKt120(CatalogueRow(ModelId::CKt120), Variant{}) {}
    static CScanner* Create() { return new CKt120(); }

    void InitializeNewScanParameter() override;
    void InitializeImageVariables() override;

    CutRecord m_FrontCut;
    CutRecord m_RearCut;
    uint32_t m_dwColorLineDifference = 0;

protected:
    CKt120(const ModelRow& row, const Variant& variant) : CScanner(row), variant_(variant) {}

private:
    Variant variant_;
};

class CKt120C2 : public CKt120 {
public:
    CKt120C2() : CKt120(CatalogueRow(ModelId::CKt120C2), Variant{}) {}
    static CScanner* Create() { return new CKt120C2(); }
};

class Vb110 : public CKt120 {
public:
    Vb110();
    static CScanner* Create() { return new Vb110(); }
};

class CLx110 : public CKt120 {
public:
    CLx110();
    static CScanner* Create() { return new CLx110(); }
};

class CKt160H : public CKt120 {
public:
    CKt160H();
    static CScanner* Create() { return new CKt160H(); }
};

class CYv120 : public CKt120 {
public:
    CYv120();
    static CScanner* Create() { return new CYv120(); }
};

class CKt170G : public CKt120 {
public:
    CKt170G();
    static CScanner* Create() { return new CKt170G(); }
};

class CKt220U : public CKt120 {
public:
    CKt220U();
    static CScanner* Create() { return new CKt220U(); }
};

class CKt120C2L : public CScanner {
public:
    CKt120C2L() : CKt120C2L(CatalogueRow(ModelId::CKt120C2L)) {}
    static CScanner* Create() { return new CKt120C2L(); }

    void InitializeNewScanParameter() override;
    void InitializeImageVariables() override;

protected:
    explicit CKt120C2L(const ModelRow& row) : CScanner(row) {}
};

class CTz110 : public CKt120C2L {
public:
    CTz110() : CKt120C2L(CatalogueRow(ModelId::CTz110)) {}
    static CScanner* Create() { return new CTz110(); }
};

}  // namespace ovrlld

#endif
