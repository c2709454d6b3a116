/* The item's background raster: what the background reader of the scan
 * engine fills (it comes with the engine); clearing it forgets what it was
 * read for, so the next job reads it again. */
#include "CScannerManagerScannerItem.h"

namespace ovrdrv {

void DoClearBackground(CScannerManagerScannerItem* item) {
    delete[] item->pBackgroundFront;
    delete[] item->pBackgroundRear;
    item->pBackgroundFront = nullptr;
    item->pBackgroundRear = nullptr;
    item->dwBackgroundResolution = item->dwBackgroundMode = item->dwBackgroundMethod = item->dwBackgroundLines =
        0xFFFFFFFF;
    item->blGammaTableChanged = 1;
}

}  // namespace ovrdrv
