/* The check of a scan parameter record against the device's inquiry record
 * and the model's features: scan mode, paper path, resolutions, pixel
 * boundary, line count and eject direction. */
#ifndef OVRDRV_SCANPARAMETERCHECK_H
#define OVRDRV_SCANPARAMETERCHECK_H

#include "CScanner.h"

namespace ovrdrv {

/* True when the record fits the device; else false and the log line
 * "Check Scan Parameter error = %s" with the failed check's text. */
bool CheckScanParameter(CScanner& model, const SCANPARAMETER_VER200& p);
/* The text of the first check that fails, null when all pass. */
const char* FirstFailedCheck(CScanner& model, const SCANPARAMETER_VER200& p);

}  // namespace ovrdrv

#endif
