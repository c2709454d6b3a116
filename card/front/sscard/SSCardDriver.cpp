#include "SSCardDriver.h"

#include <dlfcn.h>

long (*pHsmAuthenticDw)(const char*, const char*, char*) = nullptr;

namespace {
void* hDllHsm = nullptr;
}

bool LoadTelvaneHsm(const char* FileName) {
    FreeTelvaneHsm();
    hDllHsm = FileName ? dlopen(FileName, RTLD_LAZY) : nullptr;
    if (!hDllHsm) return false;
    pHsmAuthenticDw = reinterpret_cast<long (*)(const char*, const char*, char*)>(dlsym(hDllHsm, "HsmAuthenticDw"));
    return true;
}

void FreeTelvaneHsm() {
    pHsmAuthenticDw = nullptr;
    if (hDllHsm) dlclose(hDllHsm);
    hDllHsm = nullptr;
}
