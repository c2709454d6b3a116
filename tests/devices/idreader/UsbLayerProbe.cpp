/* idreader-usb-layer-probe [--out FILE] CALL...: calls the ID-card reader
 * library's own USB layer (linked in: it is not exported) on the first
 * device of ids VVVV:PPPP and prints one line per call (to FILE when
 * given), "NAME RESULT @MS", for tests under umockdev-wrapper. Calls:
 *   open:VVVV:PPPP  claim  detach  hiddesc  reportdesc
 *   config:N (configuration descriptor N; data: the bytes read and what
 *   the call printed on standard output, in hex, "-" for nothing)
 *   read:EE:LENGTH:TIMEOUT (a bulk read of endpoint EE, hex, with its
 *   time-out in ms) */
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "UsbDevices.h"

namespace {

/* The configuration descriptor call with its standard output caught. */
int Config(UsbHandle* handle, int index, std::string& data) {
    std::fflush(stdout);
    FILE* caught = std::tmpfile();
    if (!caught) return -1000;
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(caught), STDOUT_FILENO);
    unsigned char buffer[200];
    int got = 0;
    const int result = fqx::libusb_get_config_descriptor(handle->fd, index, buffer, sizeof buffer, &got);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string printed;
    std::rewind(caught);
    for (int c; (c = std::fgetc(caught)) != EOF;) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", c);
        printed += hex;
    }
    std::fclose(caught);
    data = " " + std::to_string(got) + " " + (printed.empty() ? "-" : printed);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    FILE* out = stdout;
    if (argc > 2 && std::string(argv[1]) == "--out") {
        out = std::fopen(argv[2], "w");
        if (!out) return 1;
        first = 3;
    }
    UsbHandle* handle = nullptr;
    for (int i = first; i < argc; ++i) {
        const std::string call = argv[i];
        int result = 0;
        std::string data;
        const auto start = std::chrono::steady_clock::now();
        if (call.rfind("open:", 0) == 0) {
            const auto vendor = uint16_t(std::strtoul(call.substr(5, 4).c_str(), nullptr, 16));
            const auto product = uint16_t(std::strtoul(call.substr(10, 4).c_str(), nullptr, 16));
            handle = fqx::libusb_open_device_with_vid_pid(nullptr, vendor, product, 0);
            result = handle ? 0 : -1;
        } else if (!handle) {
            return 1;
        } else if (call == "claim") {
            result = fqx::libusb_claim_interface(handle, 0);
        } else if (call == "detach") {
            result = fqx::libusb_detach_kernel_driver(handle, 0);
        } else if (call == "hiddesc") {
            result = fqx::hid_prepare_hid_descriptor(handle);
        } else if (call == "reportdesc") {
            result = fqx::hid_prepare_report_descriptor(handle);
        } else if (call.rfind("config:", 0) == 0) {
            result = Config(handle, std::atoi(call.c_str() + 7), data);
        } else if (call.rfind("read:", 0) == 0) {
            const int endpoint = int(std::strtol(call.c_str() + 5, nullptr, 16));
            const size_t second = call.find(':', 5), third = call.find(':', second + 1);
            unsigned char buffer[512];
            const int length = std::min(std::atoi(call.c_str() + second + 1), int(sizeof buffer));
            result = fqx::usb_bulk_read(handle, endpoint, buffer, length, std::atoi(call.c_str() + third + 1));
        } else {
            return 2;
        }
        const long ms = long(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        std::fprintf(out, "%s %d%s @%ld\n", call.substr(0, call.find(':')).c_str(), result, data.c_str(), ms);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
