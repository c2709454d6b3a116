/* Each model's Create by catalogue id. */
#include "BaseFormModels.h"
#include "Kt120Models.h"
#include "Kt180Jx4Models.h"
#include "ModelCatalogue.h"
#include "RmModels.h"
#include "SectionedSensorModels.h"
#include "SideCropModels.h"

namespace ovrlld {

// Gives a new scanner object of the class that belongs to the id, so that a caller needs none of
// the model headers. The Create functions of the Rm and sectioned-sensor classes return a plain
// new, which makes whoever receives the pointer its owner.
CScanner* CreateModel(ModelId id) {
    using M = ModelId;
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point out an id added to ModelId without a case here.
    switch (id) {
    // The three Rm classes share the code of CRmModel; their constructors differ in catalogue row
    // and Variant.
    case M::CRm120: return CRm120::Create();
    case M::CRm140: return CRm140::Create();
    case M::CRm150: return CRm150::Create();
    case M::CKt120: return CKt120::Create();
    case M::CKt120C2: return CKt120C2::Create();
    case M::CKt160H: return CKt160H::Create();
    case M::CKt170G: return CKt170G::Create();
    case M::CKt220U: return CKt220U::Create();
    case M::CYv120: return CYv120::Create();
    case M::Vb110: return Vb110::Create();
    case M::CLx110: return CLx110::Create();
    case M::CKt120C2L: return CKt120C2L::Create();
    case M::CTz110: return CTz110::Create();
    case M::CKt130PLUS: return CKt130PLUS::Create();
    case M::CKt140PLUS: return CKt140PLUS::Create();
    case M::CLc110: return CLc110::Create();
    case M::CPyh110: return CPyh110::Create();
    case M::CKt200: return CKt200::Create();
    case M::CKt190: return CKt190::Create();
    case M::CTz150: return CTz150::Create();
    case M::CKt210: return CKt210::Create();
    case M::CTz170: return CTz170::Create();
    case M::CTz160nw: return CTz160nw::Create();
    case M::CTz140: return CTz140::Create();
    case M::CQuellBrakk: return CQuellBrakk::Create();
    case M::CQuellJORVO110S2: return CQuellJORVO110S2::Create();
    case M::CKt180Jx4: return CKt180Jx4::Create();
    case M::CKt150: return CKt150::Create();
    case M::CTz250: return CTz250::Create();
    case M::CKt150_600WITH300: return CKt150_600WITH300::Create();
    case M::CKt170Jx4: return CKt170Jx4::Create();
    case M::CKt170Jx4MPlus: return CKt170Jx4MPlus::Create();
    case M::CTz180: return CTz180::Create();
    case M::CTz200: return CTz200::Create();
    case M::CTz210: return CTz210::Create();
    case M::CTz230: return CTz230::Create();
    case M::CWq110E: return CWq110E::Create();
    case M::CWq140E: return CWq140E::Create();
    // Each derived class needs its own case and its own static Create: CTz240 inherits from
    // CKt240, and without a Create of its own the call would silently resolve to CKt240::Create
    // and build an object with the wrong catalogue row.
    case M::CKt230: return CKt230::Create();
    case M::CKt240: return CKt240::Create();
    case M::CTz240: return CTz240::Create();
    case M::CWq120: return CWq120::Create();
    case M::CTz220: return CTz220::Create();
    case M::CKt180Jx4MPlus: return CKt180Jx4MPlus::Create();
    case M::CTz190: return CTz190::Create();
    case M::CVelo7: return CVelo7::Create();
    case M::CKt170: return CKt170::Create();
    case M::CKt170C2_35: return CKt170C2_35::Create();
    case M::CKt170C2MPlus: return CKt170C2MPlus::Create();
    case M::CKt170NoBatch: return CKt170NoBatch::Create();
    case M::CKt170Plus: return CKt170Plus::Create();
    case M::CKt170SC: return CKt170SC::Create();
    case M::CKt180: return CKt180::Create();
    case M::CKt180Plus: return CKt180Plus::Create();
    case M::CKt180SC: return CKt180SC::Create();
    case M::CWq130E: return CWq130E::Create();
    case M::Tz120i: return Tz120i::Create();
    case M::Tz130: return Tz130::Create();
    case M::CHn110: return CHn110::Create();
    case M::CGp110: return CGp110::Create();
    case M::CGp120: return CGp120::Create();
    case M::CNetworkMFP: return CNetworkMFP::Create();
    // Count names no class; its case only keeps the list of enumerators complete.
    case M::Count: break;
    }
    // Reached for Count and for a number cast to ModelId that matches no case, so the result must
    // be tested before use.
    return nullptr;
}

}  // namespace ovrlld
