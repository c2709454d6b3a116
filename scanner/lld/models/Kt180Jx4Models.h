/* The Kt180Jx4 family: binary requests at 100 dpi or less scanned as 100-dpi
 * gray, pixel counts rounded down, YCC 4:2:2 treated as YCC 4:2:0, and the
 * variants with a 300-dpi ceiling, with ceilings from the inquiry data or
 * without the binary-as-gray step. CWq140E keeps the base preparation. */
#ifndef OVRLLD_KT180JX4MODELS_H
#define OVRLLD_KT180JX4MODELS_H

#include "CScanner.h"

namespace ovrlld {

class CKt180Jx4 : public CScanner {
public:
    enum class Form { Family, NoBinaryAsGray, Ceiling300, InquiryCeilings, Base };

    CKt180Jx4() : CKt180Jx4(CatalogueRow(ModelId::CKt180Jx4), Form::Family) {}
    static CScanner* Create() { return new CKt180Jx4(); }

    void InitializeNewScanParameter() override;

protected:
    CKt180Jx4(const ModelRow& row, Form form) : CScanner(row), form_(form) {}
    /* The family form up to and including the rounding of the pixel count. */
    void PrepareFamilyForm();

private:
    Form form_;
};

/* A class of the family that adds nothing but its row and form. */
template <ModelId Id, CKt180Jx4::Form F = CKt180Jx4::Form::Family>
class CJx4Model : public CKt180Jx4 {
public:
    CJx4Model() : CKt180Jx4(CatalogueRow(Id), F) {}
    static CScanner* Create() { return new CJx4Model(); }
};

using CKt150 = CJx4Model<ModelId::CKt150>;
using CTz250 = CJx4Model<ModelId::CTz250>;
using CKt150_600WITH300 = CJx4Model<ModelId::CKt150_600WITH300, CKt180Jx4::Form::Ceiling300>;
using CKt170Jx4 = CJx4Model<ModelId::CKt170Jx4>;
using CKt170Jx4MPlus = CJx4Model<ModelId::CKt170Jx4MPlus>;
using CTz180 = CJx4Model<ModelId::CTz180>;
using CTz200 = CJx4Model<ModelId::CTz200, CKt180Jx4::Form::InquiryCeilings>;
using CTz210 = CJx4Model<ModelId::CTz210>;
using CWq110E = CJx4Model<ModelId::CWq110E>;
using CWq140E = CJx4Model<ModelId::CWq140E, CKt180Jx4::Form::Base>;
using CKt180Jx4MPlus = CJx4Model<ModelId::CKt180Jx4MPlus, CKt180Jx4::Form::NoBinaryAsGray>;

/* CTz200's preparation, with a page and background chain per side. */
class CTz230 : public CKt180Jx4 {
public:
    CTz230() : CKt180Jx4(CatalogueRow(ModelId::CTz230), Form::InquiryCeilings) {}
    static CScanner* Create() { return new CTz230(); }

    void InitializeImageVariables() override;
    uint32_t InitializeBackgroundVariables() override;
};

}  // namespace ovrlld

#endif
