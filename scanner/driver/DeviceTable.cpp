/* The supported-device table of this model build: one row for the model the
 * build is made for (OVRDRV_MODEL with OVRDRV_PRODUCT_ID, set by the build;
 * the default model of the build otherwise: CSentrelD110 in the later build,
 * CRm120_DPI200with300X200 in the earlier), and the terminator. */
#include "CDeviceDescription.h"
#include "OvrVendor.h"
#include "models/ModelClasses.h"

#if !defined(OVRDRV_MODEL) && defined(OVRDRV_EARLIER_BUILD)
#define OVRDRV_MODEL CRm120_DPI200with300X200
#define OVRDRV_PRODUCT_ID 0x2D2A
#elif !defined(OVRDRV_MODEL)
#define OVRDRV_MODEL CSentrelD110
#define OVRDRV_PRODUCT_ID 0x2D2B
#endif
#define OVRDRV_TEXT(x) #x
#define OVRDRV_NAME(x) OVRDRV_TEXT(x)

namespace ovrdrv {

const CDeviceDescription DeviceConfigurationArray[] = {
    CDeviceDescription(LINK_USB, OVRDRV_NAME(OVRDRV_MODEL), &OVRDRV_MODEL::Create, kOvrVendorId, OVRDRV_PRODUCT_ID),
    CDeviceDescription(),
};

}  // namespace ovrdrv
