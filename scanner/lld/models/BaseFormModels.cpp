#include "BaseFormModels.h"

namespace ovrlld {

BaseFormOptions BaseFormOptionsOf(ModelId id) {
    using R = BaseFormOptions::Resolution;
    using C = BaseFormOptions::Cap;
    BaseFormOptions o;
    switch (id) {
    case ModelId::CKt170NoBatch:
        o.pageCountBySide = true;
        break;
    case ModelId::CKt170SC:
        o.backgroundNeedsInquiry = false;
        o.resolution = R::Ceiling200;
        o.cap = C::Always;
        break;
    case ModelId::CKt180SC:
        o.backgroundNeedsInquiry = o.backgroundNeedsFeeder = false;
        o.backgroundAbove6 = true;
        o.resolution = R::Ceiling200;
        o.halftonePatternLimit = false;
        o.binaryAsGray = false;
        o.resizeWhenEqual = true;
        o.cap = C::None;
        break;
    case ModelId::CTz190:
    case ModelId::CVelo7:
        o.backgroundNeedsInquiry = o.backgroundNeedsFeeder = false;
        o.backgroundMode12 = true;
        o.resolution = R::Binary100;
        o.halftonePatternLimit = false;
        o.binaryAsGray = false;
        o.resizeWhenEqual = true;
        o.cap = C::None;
        o.evenCountsMode12 = true;
        break;
    case ModelId::CHn110:
    case ModelId::CGp110:
    case ModelId::CGp120:
        o.backgroundNeedsInquiry = o.backgroundNeedsFeeder = false;
        o.resolution = id == ModelId::CHn110 ? R::Hn110 : id == ModelId::CGp110 ? R::Gp110 : R::Gp120;
        o.cap = C::None;
        break;
    default:
        break;
    }
    return o;
}

}  // namespace ovrlld
