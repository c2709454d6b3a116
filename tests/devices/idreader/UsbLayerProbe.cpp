/* idreader-usb-layer-probe [--out FILE] CALL...: calls the ID-card reader
 * library's own USB layer (linked in: it is not exported) on the first
 * device of ids VVVV:PPPP and prints one line per call (to FILE when
 * given), "NAME RESULT @0", for tests under umockdev-wrapper. Calls:
 *   open:VVVV:PPPP  claim  detach  hiddesc  reportdesc */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "UsbDevices.h"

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
        } else {
            return 2;
        }
        std::fprintf(out, "%s %d @0\n", call.substr(0, call.find(':')).c_str(), result);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
