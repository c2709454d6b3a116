/* The log profile of the driver interface library (both builds): its name,
 * wall-clock stamps and the start-of-log banner. */
#ifndef OVRDRV_DRIVERLOG_H
#define OVRDRV_DRIVERLOG_H

#include "dbg.h"

namespace ovrdrv {

extern const ovrshared::DbgProfile kDrvDbgProfile;

}  // namespace ovrdrv

#endif
