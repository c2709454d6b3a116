/* The model classes. Each has a static Create() for the device table, a
 * constructor that passes its own catalogue row up, and one that takes the
 * row of a class built on it. The device table of the later build names
 * CSentrelD110, that of the earlier build CRm120_DPI200with300X200; the
 * others are kept ready for a table row. The earlier build has the fourteen
 * classes of groups 2 to 4 without the three resolution variants added later. */
#ifndef OVRDRV_MODELS_MODELCLASSES_H
#define OVRDRV_MODELS_MODELCLASSES_H

#include "CDeviceDescription.h"
#include "ModelGroups.h"

namespace ovrdrv {

#define OVRDRV_MODEL_CLASS(Name, Base)                       \
    class Name : public Base {                               \
    public:                                                  \
        Name();                                              \
        explicit Name(const ModelSpec& spec) : Base(spec) {} \
        static CScanner* Create();                           \
    }

#ifndef OVRDRV_EARLIER_BUILD
/* Group 1. */
OVRDRV_MODEL_CLASS(CRm160, CModelGroup);
OVRDRV_MODEL_CLASS(CQwn110, CRm160);
OVRDRV_MODEL_CLASS(CYv110, CRm160);
OVRDRV_MODEL_CLASS(CRm160_TalvioColorDrop, CRm160);
OVRDRV_MODEL_CLASS(CKt170H_OneStackOfPaperPerJob, CRm160);
#endif
/* Group 2. */
OVRDRV_MODEL_CLASS(CRm110S, CModelGroup);
OVRDRV_MODEL_CLASS(CZsk, CRm110S);
/* Group 3. */
OVRDRV_MODEL_CLASS(CRm120, CModelGroup);
OVRDRV_MODEL_CLASS(CTz260, CModelGroup);
OVRDRV_MODEL_CLASS(CSentrelD110, CModelGroup);
OVRDRV_MODEL_CLASS(CTz110i, CRm120);
OVRDRV_MODEL_CLASS(CRm120_DPI200with300X200, CRm120);
OVRDRV_MODEL_CLASS(CZfr, CRm120_DPI200with300X200);
OVRDRV_MODEL_CLASS(CRm170GF, CRm120_DPI200with300X200);
OVRDRV_MODEL_CLASS(CMj110, CModelGroup);
OVRDRV_MODEL_CLASS(CRm110, CMj110);
OVRDRV_MODEL_CLASS(CRm150Xol, CRm120);
#ifndef OVRDRV_EARLIER_BUILD
OVRDRV_MODEL_CLASS(CRm170GF_DPI200with300X300, CRm120_DPI200with300X200);
OVRDRV_MODEL_CLASS(CSentrelD110_DPI300with200X200, CModelGroup);
OVRDRV_MODEL_CLASS(CRm120_DPI300with300X200, CRm120);
#endif
/* Group 4. */
OVRDRV_MODEL_CLASS(CRm130UV, CRm120);
OVRDRV_MODEL_CLASS(CKt110CK, CRm120);

#undef OVRDRV_MODEL_CLASS

/* A model class's Create by its name, or null. */
CreateScannerFunction FindModelFactory(const char* name);

}  // namespace ovrdrv

#endif
