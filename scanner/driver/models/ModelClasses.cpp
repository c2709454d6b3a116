/* The model catalogue: one row per model class, and the classes' factories. */
#include "ModelClasses.h"

#include <cstring>
#include <new>

#include "BuildGeneration.h"

namespace ovrdrv {

namespace {

/* Feature lists, each ended by 0. */
#ifndef OVRDRV_EARLIER_BUILD
const Device_Features kRm160Features[] = {8, 10, 12, 19, 36, 37, 48, 59, 60, 0};
// These lists sit under the same build condition as the rows that use them. Compared with
// kRm160Features this one adds 9, 61 and 62.
const Device_Features kQwn110Features[] = {8, 9, 10, 12, 19, 36, 37, 48, 59, 60, 61, 62, 0};
// Adds 9 and 61 to kRm160Features and leaves out 59.
const Device_Features kYv110Features[] = {8, 9, 10, 12, 19, 36, 37, 48, 60, 61, 0};
// Adds 9 and 27 to kRm160Features.
const Device_Features kColorDropFeatures[] = {8, 9, 10, 12, 19, 36, 37, 48, 27, 59, 60, 0};
// Adds 69 to kRm160Features.
const Device_Features kOneStackFeatures[] = {8, 10, 12, 19, 36, 37, 48, 59, 60, 69, 0};
#endif
// Stays outside the build condition because CRm110S and CZsk exist in both builds.
const Device_Features kRm110SFeatures[] = {8, 9, 10, 12, 19, 36, 37, 48, 59, 60, 67, 68, 61, 0};
// Shared by many rows of group 3, so a change here reaches each of those models. A feature for a
// single model needs a list of its own, as the next ones show.
const Device_Features kListL[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 65, 28, 0};
const Device_Features kListLWithout65[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 28, 0};
// kListL with 30 added.
const Device_Features kTz110iFeatures[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 30, 61, 67, 64, 65, 28, 0};
// kListL with 30 and 59 added.
const Device_Features kRm150XolFeatures[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 30, 61, 59, 67, 64, 65, 28, 0};
// kListL without 64 and 65, but with 38 and 63 added.
const Device_Features kUltravioletFeatures[] = {9, 8, 19, 38, 12, 60, 10, 25, 29, 61, 67, 28, 63, 15, 0};

using RT = ResolutionTable;
constexpr uint32_t kJpeg422 = 0x4000004, kJpeg444 = 0x5000004;

// Makes a constant named k plus the class name and stores the same name as text, so CZfr yields
// kCZfr with "CZfr" as its first field. The other arguments go in by position, and two of them are
// plain booleans, so their order needs care.
#define ROW(name, group, features, table, jpeg, cut, roundDown, gamma, filter) \
    const ModelSpec k##name = {#name, group, features, table, jpeg, cut, roundDown, gamma, filter}

#ifndef OVRDRV_EARLIER_BUILD
ROW(CRm160, 1, kRm160Features, RT::None, 0, CutSide::Right, false, GammaShaping::None, false);
ROW(CQwn110, 1, kQwn110Features, RT::None, 0, CutSide::Right, false, GammaShaping::None, false);
ROW(CYv110, 1, kYv110Features, RT::None, 0, CutSide::Right, false, GammaShaping::None, false);
ROW(CRm160_TalvioColorDrop, 1, kColorDropFeatures, RT::None, 0, CutSide::Right, false, GammaShaping::ColorDrop,
    false);
ROW(CKt170H_OneStackOfPaperPerJob, 1, kOneStackFeatures, RT::None, 0, CutSide::Right, false, GammaShaping::None,
    false);
#endif
// This row and the next differ in their last fields alone: CRm110S sets roundDown, CZsk sets
// filter.
ROW(CRm110S, 2, kRm110SFeatures, RT::T7, 0, CutSide::Right, true, GammaShaping::None, false);
ROW(CZsk, 2, kRm110SFeatures, RT::T7, 0, CutSide::Right, false, GammaShaping::None, true);
// This row and the two after it are equal except for the name.
ROW(CRm120, 3, kListL, RT::T1, kJpeg422, CutSide::Right, false, GammaShaping::None, false);
ROW(CTz260, 3, kListL, RT::T1, kJpeg422, CutSide::Right, false, GammaShaping::None, false);
ROW(CSentrelD110, 3, kListL, RT::T1, kJpeg422, CutSide::Right, false, GammaShaping::None, false);
// The one row that asks for shaping of the odd bytes. ColorDrop, the other shaping, is used by
// CRm160_TalvioColorDrop.
ROW(CTz110i, 3, kTz110iFeatures, RT::T1, kJpeg422, CutSide::Right, false, GammaShaping::ColorDropOddBytes, false);
// Differs from CRm120 in the resolution table alone. A model that handles resolutions differently
// is thus a class and row of its own, not a switch at run time.
ROW(CRm120_DPI200with300X200, 3, kListL, RT::T2, kJpeg422, CutSide::Right, false, GammaShaping::None, false);
ROW(CZfr, 3, kListLWithout65, RT::T2, kJpeg422, CutSide::Right, false, GammaShaping::None, false);
// The same settings as the class it derives from, CRm120_DPI200with300X200, except for the JPEG
// format.
ROW(CRm170GF, 3, kListL, RT::T2, kJpeg444, CutSide::Right, false, GammaShaping::None, false);
/* The earlier build's CMj110 keeps 200, 300 and 600 dpi as CRm120 does, and
 * its CRm110 cuts nothing more from a line it scales. */
ROW(CMj110, 3, kListL, kEarlierBuild ? RT::T1 : RT::T4, kJpeg422, CutSide::LeftOnFeeder, false, GammaShaping::None,
    false);
// With CMj110 this is the only model whose cut side is not plain Right, and the choice here also
// depends on the build.
ROW(CRm110, 3, kListL, RT::T2, kJpeg422, kEarlierBuild ? CutSide::LeftOnFeeder : CutSide::LeftOnFeederAndScaled,
    false, GammaShaping::None, false);
ROW(CRm150Xol, 3, kRm150XolFeatures, RT::T3, kJpeg422, CutSide::Right, false, GammaShaping::None, false);
#ifndef OVRDRV_EARLIER_BUILD
// The class derives from CRm120_DPI200with300X200 and not from CRm170GF, so the 4:4:4 format has
// to be given again here. Nothing is inherited between rows.
ROW(CRm170GF_DPI200with300X300, 3, kListL, RT::T4, kJpeg444, CutSide::Right, false, GammaShaping::None, false);
ROW(CSentrelD110_DPI300with200X200, 3, kListL, RT::T5, kJpeg422, CutSide::Right, false, GammaShaping::None,
    false);
ROW(CRm120_DPI300with300X200, 3, kListL, RT::T6, kJpeg422, CutSide::Right, false, GammaShaping::None, false);
#endif
// The two classes of group 4 derive from CRm120, whose row is in group 3. The group comes from the
// row passed up, not from the base class.
ROW(CRm130UV, 4, kUltravioletFeatures, RT::T7, 0, CutSide::Right, false, GammaShaping::None, false);
ROW(CKt110CK, 4, kUltravioletFeatures, RT::T7, 0, CutSide::Right, false, GammaShaping::None, false);

#undef ROW

}  // namespace

/* The named constructor of a class passes its row up through its base. */
#ifndef OVRDRV_EARLIER_BUILD
CRm160::CRm160() : CModelGroup(kCRm160) {}
// Plain new is used, so a lack of memory throws and does not return null. The caller receives a
// raw pointer.
CScanner* CRm160::Create() { return new CRm160(); }
CSentrelD110_DPI300with200X200::CSentrelD110_DPI300with200X200() : CModelGroup(kCSentrelD110_DPI300with200X200) {}
CScanner* CSentrelD110_DPI300with200X200::Create() { return new CSentrelD110_DPI300with200X200(); }
// Calls the base constructor that takes a row. The default constructor of CRm160 would install
// kCRm160, and the object would then carry the settings of the wrong model.
CQwn110::CQwn110() : CRm160(kCQwn110) {}
CScanner* CQwn110::Create() { return new CQwn110(); }
CYv110::CYv110() : CRm160(kCYv110) {}
CScanner* CYv110::Create() { return new CYv110(); }
CRm160_TalvioColorDrop::CRm160_TalvioColorDrop() : CRm160(kCRm160_TalvioColorDrop) {}
CScanner* CRm160_TalvioColorDrop::Create() { return new CRm160_TalvioColorDrop(); }
CKt170H_OneStackOfPaperPerJob::CKt170H_OneStackOfPaperPerJob() : CRm160(kCKt170H_OneStackOfPaperPerJob) {}
CScanner* CKt170H_OneStackOfPaperPerJob::Create() { return new CKt170H_OneStackOfPaperPerJob(); }
CRm170GF_DPI200with300X300::CRm170GF_DPI200with300X300() : CRm120_DPI200with300X200(kCRm170GF_DPI200with300X300) {}
CScanner* CRm170GF_DPI200with300X300::Create() { return new CRm170GF_DPI200with300X300(); }
CRm120_DPI300with300X200::CRm120_DPI300with300X200() : CRm120(kCRm120_DPI300with300X200) {}
CScanner* CRm120_DPI300with300X200::Create() { return new CRm120_DPI300with300X200(); }
#endif
CRm110S::CRm110S() : CModelGroup(kCRm110S) {}
CScanner* CRm110S::Create() { return new CRm110S(); }
CRm120::CRm120() : CModelGroup(kCRm120) {}
CScanner* CRm120::Create() { return new CRm120(); }
CTz260::CTz260() : CModelGroup(kCTz260) {}
CScanner* CTz260::Create() { return new CTz260(); }
CSentrelD110::CSentrelD110() : CModelGroup(kCSentrelD110) {}
CScanner* CSentrelD110::Create() { return new CSentrelD110(); }
CMj110::CMj110() : CModelGroup(kCMj110) {}
CScanner* CMj110::Create() { return new CMj110(); }

// From here on the classes derive from another model class, so each hands its own row to that
// base, which passes it further up.
CZsk::CZsk() : CRm110S(kCZsk) {}
CScanner* CZsk::Create() { return new CZsk(); }
CTz110i::CTz110i() : CRm120(kCTz110i) {}
CScanner* CTz110i::Create() { return new CTz110i(); }
CRm120_DPI200with300X200::CRm120_DPI200with300X200() : CRm120(kCRm120_DPI200with300X200) {}
CScanner* CRm120_DPI200with300X200::Create() { return new CRm120_DPI200with300X200(); }
CZfr::CZfr() : CRm120_DPI200with300X200(kCZfr) {}
CScanner* CZfr::Create() { return new CZfr(); }
CRm170GF::CRm170GF() : CRm120_DPI200with300X200(kCRm170GF) {}
CScanner* CRm170GF::Create() { return new CRm170GF(); }
// The row travels through CMj110 up to CModelGroup, so kCRm110 replaces the settings of CMj110
// completely.
CRm110::CRm110() : CMj110(kCRm110) {}
CScanner* CRm110::Create() { return new CRm110(); }
CRm150Xol::CRm150Xol() : CRm120(kCRm150Xol) {}
CScanner* CRm150Xol::Create() { return new CRm150Xol(); }
CRm130UV::CRm130UV() : CRm120(kCRm130UV) {}
CScanner* CRm130UV::Create() { return new CRm130UV(); }
CKt110CK::CKt110CK() : CRm120(kCKt110CK) {}
CScanner* CKt110CK::Create() { return new CKt110CK(); }

// Compares whole names and minds the case, so "CRm120" does not match "CRm120_DPI200with300X200"
// and the order of the entries does not matter. The names are typed by hand: a new class needs an
// entry here besides its row and constructor, under the same build condition.
CreateScannerFunction FindModelFactory(const char* name) {
    static const struct {
        const char* name;
        CreateScannerFunction create;
    } kFactories[] = {
#ifndef OVRDRV_EARLIER_BUILD
        {"CRm160", &CRm160::Create},
        {"CQwn110", &CQwn110::Create},
        {"CYv110", &CYv110::Create},
        {"CRm160_TalvioColorDrop", &CRm160_TalvioColorDrop::Create},
        {"CKt170H_OneStackOfPaperPerJob", &CKt170H_OneStackOfPaperPerJob::Create},
#endif
        {"CRm110S", &CRm110S::Create},
        {"CZsk", &CZsk::Create},
        {"CRm120", &CRm120::Create},
        {"CTz260", &CTz260::Create},
        {"CSentrelD110", &CSentrelD110::Create},
        {"CTz110i", &CTz110i::Create},
        {"CRm120_DPI200with300X200", &CRm120_DPI200with300X200::Create},
        {"CZfr", &CZfr::Create},
        {"CRm170GF", &CRm170GF::Create},
        {"CMj110", &CMj110::Create},
        {"CRm110", &CRm110::Create},
        {"CRm150Xol", &CRm150Xol::Create},
#ifndef OVRDRV_EARLIER_BUILD
        {"CRm170GF_DPI200with300X300", &CRm170GF_DPI200with300X300::Create},
        {"CSentrelD110_DPI300with200X200", &CSentrelD110_DPI300with200X200::Create},
        {"CRm120_DPI300with300X200", &CRm120_DPI300with300X200::Create},
#endif
        {"CRm130UV", &CRm130UV::Create},
        {"CKt110CK", &CKt110CK::Create},
    };
    for (const auto& f : kFactories)
        if (name && std::strcmp(f.name, name) == 0) return f.create;
    // Reached for an unknown name, a null name, and a model that this build leaves out; the caller
    // has to test for null before calling the result.
    return nullptr;
}

}  // namespace ovrdrv
