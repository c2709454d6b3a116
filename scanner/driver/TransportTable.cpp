/* The transports the device manager asks for devices, in this order. The
 * companion-service transport (CNvkIO) is complete but not listed. */
#include "CNvkIODirectLink.h"
#include "CScannerManager.h"
#include "CUsbIO.h"

namespace ovrdrv {

const IoObjectEntry IoObjects[] = {
    {&CUsbIO::GetDeviceList, &CUsbIO::Create},
    {&CNvkIO_DIRECTLINK::GetDeviceList, &CNvkIO_DIRECTLINK::Create},
    {nullptr, nullptr},
};

}  // namespace ovrdrv
