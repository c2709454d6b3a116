/*
 * Holds the one shared mutex, built on the first call; being recursive, it may be locked again by
 * the thread that holds it.
 */
#include "AOLock.h"

namespace imva {

std::recursive_mutex& AOEngineLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace imva
