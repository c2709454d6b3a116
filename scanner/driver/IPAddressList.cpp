/* The process-wide list of network targets that callers named. */
#include <strings.h>

#include <cstring>
#include <mutex>
#include <new>

#include "CScannerManager.h"

namespace ovrdrv {

namespace {

struct IPAddressEntry {
    char szTarget[256];
    IPAddressEntry* pNext;
};

IPAddressEntry* pIPAddressListHead = nullptr;
std::mutex listMutex;

}  // namespace

void AddInIPAddressList(const char* target) {
    if (!target) return;
    std::lock_guard<std::mutex> lock(listMutex);
    const size_t length = strnlen(target, 255);
    IPAddressEntry** slot = &pIPAddressListHead;
    for (; *slot; slot = &(*slot)->pNext)
        if (strncasecmp((*slot)->szTarget, target, length) == 0) return;
    IPAddressEntry* entry = new (std::nothrow) IPAddressEntry();
    if (!entry) return;
    std::memcpy(entry->szTarget, target, length);
    *slot = entry;
}

void DeleteIPAddressList() {
    std::lock_guard<std::mutex> lock(listMutex);
    while (pIPAddressListHead) {
        IPAddressEntry* next = pIPAddressListHead->pNext;
        delete pIPAddressListHead;
        pIPAddressListHead = next;
    }
}

int IPAddressListCount() {
    std::lock_guard<std::mutex> lock(listMutex);
    int n = 0;
    for (const IPAddressEntry* e = pIPAddressListHead; e; e = e->pNext) ++n;
    return n;
}

}  // namespace ovrdrv
