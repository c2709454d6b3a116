/* A private copy of the caller's driver settings (DRIVERSETTING_VER200): the
 * log folder, the cache folder and the granted device descriptors. */
#ifndef OVRDRV_CDRIVERSETTING_H
#define OVRDRV_CDRIVERSETTING_H

#include "OvrDrvTypes.h"

namespace ovrdrv {

class CDriverSetting {
public:
    CDriverSetting() = default;
    ~CDriverSetting();
    CDriverSetting(const CDriverSetting&) = delete;
    CDriverSetting& operator=(const CDriverSetting&) = delete;

    /* False when the version is not 200, the size below 282, the save path
     * null, or a copy cannot be made. One trailing '/' or '\' of each folder
     * is removed. */
    bool Initialize(const DRIVERSETTING_VER200* record);
    const char* GetSavePath() const;
    const char* GetCachePath() const;
    int GetGrantDevCount() const;
    /* Descriptor i (0 <= i < count); -1 outside. */
    int GetGrantDevFd(int i) const;

private:
    void Free();
    DRIVERSETTING_VER200* copy_ = nullptr;
};

}  // namespace ovrdrv

#endif
