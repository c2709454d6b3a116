/* The models that keep the base preparation, unchanged or with the options
 * of their own (background lines, native resolutions, ceilings). */
#ifndef OVRLLD_BASEFORMMODELS_H
#define OVRLLD_BASEFORMMODELS_H

#include "BaseModelRules.h"
#include "CScanner.h"

namespace ovrlld {

/* The base preparation with the options of the model. */
BaseFormOptions BaseFormOptionsOf(ModelId id);

template <ModelId Id>
class CBaseFormModel : public CScanner {
public:
    CBaseFormModel() : CScanner(CatalogueRow(Id)) {}
    static CScanner* Create() { return new CBaseFormModel(); }
    void InitializeNewScanParameter() override { PrepareBaseForm(*this, BaseFormOptionsOf(Id)); }
};

using CKt170 = CBaseFormModel<ModelId::CKt170>;
using CKt170C2_35 = CBaseFormModel<ModelId::CKt170C2_35>;
using CKt170C2MPlus = CBaseFormModel<ModelId::CKt170C2MPlus>;
using CKt170NoBatch = CBaseFormModel<ModelId::CKt170NoBatch>;
using CKt170Plus = CBaseFormModel<ModelId::CKt170Plus>;
using CKt170SC = CBaseFormModel<ModelId::CKt170SC>;
using CKt180 = CBaseFormModel<ModelId::CKt180>;
using CKt180Plus = CBaseFormModel<ModelId::CKt180Plus>;
using CKt180SC = CBaseFormModel<ModelId::CKt180SC>;
using CWq130E = CBaseFormModel<ModelId::CWq130E>;
using Tz120i = CBaseFormModel<ModelId::Tz120i>;
using Tz130 = CBaseFormModel<ModelId::Tz130>;
using CTz190 = CBaseFormModel<ModelId::CTz190>;
using CVelo7 = CBaseFormModel<ModelId::CVelo7>;
using CHn110 = CBaseFormModel<ModelId::CHn110>;
using CGp110 = CBaseFormModel<ModelId::CGp110>;
using CGp120 = CBaseFormModel<ModelId::CGp120>;
using CNetworkMFP = CBaseFormModel<ModelId::CNetworkMFP>;

}  // namespace ovrlld

#endif
