#include "CDriverSetting.h"

#include <cstdlib>
#include <cstring>

namespace ovrdrv {

namespace {

/* A copy of the folder name without one trailing separator; null on failure. */
char* CopyFolder(const char* folder) {
    size_t length = std::strlen(folder);
    if (length > 0 && (folder[length - 1] == '/' || folder[length - 1] == '\\')) --length;
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, folder, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace

CDriverSetting::~CDriverSetting() { Free(); }

void CDriverSetting::Free() {
    if (!copy_) return;
    std::free(copy_->pSavePath);
    std::free(copy_->pCachePath);
    std::free(copy_->pGrantDevFd);
    std::free(copy_);
    copy_ = nullptr;
}

bool CDriverSetting::Initialize(const DRIVERSETTING_VER200* record) {
    if (!record || record->Version != 200 || record->Size < sizeof(DRIVERSETTING_VER200) || !record->pSavePath)
        return false;
    if (record->nGrantDevCount < 0 || (record->nGrantDevCount > 0 && !record->pGrantDevFd)) return false;
    Free();
    copy_ = static_cast<DRIVERSETTING_VER200*>(std::calloc(1, sizeof(DRIVERSETTING_VER200)));
    if (!copy_) return false;
    copy_->Version = record->Version;
    copy_->Size = record->Size;
    copy_->nGrantDevCount = record->nGrantDevCount;
    bool ok = (copy_->pSavePath = CopyFolder(record->pSavePath)) != nullptr;
    if (ok && record->pCachePath) ok = (copy_->pCachePath = CopyFolder(record->pCachePath)) != nullptr;
    if (ok && record->nGrantDevCount > 0) {
        const size_t bytes = size_t(record->nGrantDevCount) * sizeof(int32_t);
        copy_->pGrantDevFd = static_cast<int32_t*>(std::malloc(bytes));
        ok = copy_->pGrantDevFd != nullptr;
        if (ok) std::memcpy(copy_->pGrantDevFd, record->pGrantDevFd, bytes);
    }
    if (!ok) Free();
    return ok;
}

const char* CDriverSetting::GetSavePath() const { return copy_ ? copy_->pSavePath : nullptr; }

const char* CDriverSetting::GetCachePath() const { return copy_ ? copy_->pCachePath : nullptr; }

int CDriverSetting::GetGrantDevCount() const { return copy_ ? copy_->nGrantDevCount : 0; }

int CDriverSetting::GetGrantDevFd(int i) const {
    if (!copy_ || i < 0 || i >= copy_->nGrantDevCount) return -1;
    return copy_->pGrantDevFd[i];
}

}  // namespace ovrdrv
