/* Demo of the low-level driver: finds the attached scanner through the
 * driver's legacy interface, reads its abilities and NVM counters and writes
 * them as a small report. Run under the scanner emulator by scripts/demo. */
#include <cstdio>
#include <cstring>
#include <string>

#include "OvrLLD.h"

namespace {

// A field filled to its last byte has no terminator, so the length is bounded by the field's size;
// a shorter text ends at its first zero byte.
std::string Text(const void* field, size_t size) {
    const char* p = static_cast<const char*>(field);
    return std::string(p, strnlen(p, size));
}

// The status is read before the driver is shut down. The returned 1 becomes the exit code of main.
int Fail(const char* step) {
    int64_t status = 0;
    GetLastStatusCode(nullptr, &status);
    fprintf(stderr, "%s failed, status %lld\n", step, static_cast<long long>(status));
    TerminateDriver();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printf("usage: ovrlld_scanner_report [FILE]\n"
               "Finds the attached scanner through the low-level driver, reads its abilities and\n"
               "NVM counters and writes them as a report to FILE (standard output).\n"
               "  --help   print this text and exit\n");
        return 0;
    }
    // Opened before the scanner is contacted, so a bad path ends the run early; an existing file
    // is emptied even if a later step fails.
    FILE* out = argc > 1 ? fopen(argv[1], "w") : stdout;
    // The driver is not started yet, so this leaves without Fail and with its own exit code, 2.
    if (!out) return 2;
    if (!InitializeDriver()) return Fail("InitializeDriver");
    if (!InitializeScanner()) return Fail("InitializeScanner");

    // Zeroed, so the report shows an empty name if the call leaves the buffer untouched.
    char name[256] = {};
    GetOperatingDeviceName(name, sizeof name);
    SCANNERABILITYEX ability{};
    if (!GetScannerAbilityEx(&ability)) return Fail("GetScannerAbilityEx");
    NVMDATA nvm{};
    if (!ReadNVMData(&nvm)) return Fail("ReadNVMData");

    fprintf(out, "device      %s\n", name);
    fprintf(out, "vendor      %s\n", Text(ability.VendorName, sizeof ability.VendorName).c_str());
    fprintf(out, "model       %s\n", Text(ability.ModelName, sizeof ability.ModelName).c_str());
    fprintf(out, "firmware    %s\n", Text(ability.FirmwareVersion, sizeof ability.FirmwareVersion).c_str());
    fprintf(out, "port        %s %s\n", Text(ability.PortType, sizeof ability.PortType).c_str(),
            Text(ability.PortAddress, sizeof ability.PortAddress).c_str());
    // The braces give %u the unsigned it expects and refuse to compile if a field's type could
    // lose values.
    fprintf(out, "optical     %u dpi\n", unsigned{ability.OpticalRes});
    fprintf(out, "serial      %s\n", Text(nvm.SN, sizeof nvm.SN).c_str());
    fprintf(out, "pages       ADF simplex %u, duplex %u, flatbed %u\n", unsigned{nvm.ADFSingleModeScanCount},
            unsigned{nvm.ADFDuplexModeScanCount}, unsigned{nvm.FlatbedScanCount});
    fprintf(out, "rollers     %u pages\n", unsigned{nvm.RollerCount});
    // Standard output was not opened here and is left to the normal exit, which flushes it.
    if (out != stdout) fclose(out);
    TerminateDriver();
    return 0;
}
