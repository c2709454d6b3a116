/* A small libusb-1.0 client of the emulated scanner, run under the USB bridge.
 *
 *   vexo_scanner_usb_client OUTFILE VID PID STEP...
 *   serial          read the serial string        -> "serial RC TEXT"
 *   out HEX [MS]    bulk OUT to 0x02              -> "out RC COUNT"
 *   in N [MS]       bulk IN of N bytes from 0x81  -> "in RC MILLISECONDS HEX"
 *   intr N MS       interrupt IN from 0x83        -> "intr RC MILLISECONDS HEX"
 *   clear EP        clear a halt (hex endpoint)   -> "clear RC"
 *   claim, release  claim or release interface 0  -> "claim RC", "release RC"
 *   other           claim interface 0 through a second open file of the
 *                   device                        -> "other RC"
 *   die             end at once, as a killed program does: nothing
 *                   released or closed but by the kernel
 *   address         the bus and device number    -> "address BUS DEVICE"
 *   listed [MS]     the devices of VID:PID a new libusb context lists; with
 *                   MS, lists again every 50 ms until none is listed or MS
 *                   have passed (a transfer fails when the device is cut
 *                   off, a little before the bus stops listing it)
 *                                                 -> "listed COUNT"
 *   replug [MS]     wait for the device to come back under another number
 *                   (in a new libusb context), open and claim it; the old
 *                   one is kept                   -> "replug RC"
 *   gone HEX        bulk OUT on the device replug left -> "gone RC"
 * RC is OK or the libusb error name. One line per step goes to OUTFILE. */
#include <libusb.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "HexText.h"

namespace {

constexpr unsigned kDefaultTimeout = 2000;
constexpr unsigned kReplugWait = 10000;

const char* Rc(int r) { return r == 0 ? "OK" : libusb_error_name(r); }

long Since(std::chrono::steady_clock::time_point t) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

/* The devices of VID:PID a new libusb context lists. */
int Listed(unsigned vid, unsigned pid) {
    libusb_context* now = nullptr;
    if (libusb_init(&now) != 0) return 0;
    int listed = 0;
    libusb_device** devices = nullptr;
    const ssize_t n = libusb_get_device_list(now, &devices);
    for (ssize_t k = 0; k < n; ++k) {
        libusb_device_descriptor d;
        listed += libusb_get_device_descriptor(devices[k], &d) == 0 && d.idVendor == vid && d.idProduct == pid;
    }
    if (n >= 0) libusb_free_device_list(devices, 1);
    libusb_exit(now);
    return listed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 2;
    const unsigned vid = unsigned(std::stoul(argv[2], nullptr, 16)), pid = unsigned(std::stoul(argv[3], nullptr, 16));

    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0) return 3;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(ctx, &list);
    libusb_device_handle* h = nullptr;
    libusb_device* device = nullptr;
    unsigned char serialIndex = 0;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor d;
        if (libusb_get_device_descriptor(list[i], &d) == 0 && d.idVendor == vid && d.idProduct == pid) {
            int r = libusb_open(list[i], &h);
            std::fprintf(out, "open %s\n", Rc(r));
            serialIndex = d.iSerialNumber;
            device = libusb_ref_device(list[i]);
            break;
        }
    }
    libusb_free_device_list(list, 1);
    libusb_device_handle* other = nullptr;
    libusb_device_handle* gone = nullptr;
    libusb_context* again = nullptr;
    if (!h) {
        std::fprintf(out, "open NOT_FOUND\n");
        std::fclose(out);
        libusb_exit(ctx);
        return 4;
    }
    std::fprintf(out, "claim %s\n", Rc(libusb_claim_interface(h, 0)));

    for (int i = 4; i < argc; ++i) {
        const std::string step = argv[i];
        auto arg = [&](unsigned fallback) {
            return i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9' ? unsigned(std::stoul(argv[++i]))
                                                                                   : fallback;
        };
        if (step == "serial") {
            unsigned char text[128] = {};
            int r = libusb_get_string_descriptor_ascii(h, serialIndex, text, sizeof text - 1);
            std::fprintf(out, "serial %s %s\n", Rc(r < 0 ? r : 0), r > 0 ? (const char*)text : "");
        } else if (step == "out") {
            std::vector<unsigned char> data = vexo_emu::Bytes(argv[++i]);
            unsigned timeout = arg(kDefaultTimeout);
            int done = 0;
            int r = libusb_bulk_transfer(h, 0x02, data.data(), int(data.size()), &done, timeout);
            std::fprintf(out, "out %s %d\n", Rc(r), done);
        } else if (step == "in" || step == "intr") {
            unsigned n = unsigned(std::stoul(argv[++i]));
            unsigned timeout = arg(kDefaultTimeout);
            std::vector<unsigned char> data(n ? n : 1);
            int done = 0;
            auto t = std::chrono::steady_clock::now();
            int r = step == "in" ? libusb_bulk_transfer(h, 0x81, data.data(), int(n), &done, timeout)
                                 : libusb_interrupt_transfer(h, 0x83, data.data(), int(n), &done, timeout);
            std::fprintf(out, "%s %s %ld %s\n", step.c_str(), Rc(r), Since(t), vexo_emu::Hex(data.data(), size_t(done)).c_str());
        } else if (step == "claim") {
            std::fprintf(out, "claim %s\n", Rc(libusb_claim_interface(h, 0)));
        } else if (step == "release") {
            std::fprintf(out, "release %s\n", Rc(libusb_release_interface(h, 0)));
        } else if (step == "other") {
            int r = other ? 0 : libusb_open(device, &other);
            std::fprintf(out, "other %s\n", Rc(r ? r : libusb_claim_interface(other, 0)));
        } else if (step == "die") {
            std::fclose(out);
            _exit(0);
        } else if (step == "address") {
            libusb_device* d = libusb_get_device(h);
            std::fprintf(out, "address %d %d\n", libusb_get_bus_number(d), libusb_get_device_address(d));
        } else if (step == "listed") {
            const unsigned wait = arg(0);
            int listed = Listed(vid, pid);
            for (auto t = std::chrono::steady_clock::now(); listed > 0 && Since(t) < long(wait);) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                listed = Listed(vid, pid);
            }
            std::fprintf(out, "listed %d\n", listed);
        } else if (step == "replug") {
            const unsigned wait = arg(kReplugWait);
            const uint8_t was = libusb_get_device_address(libusb_get_device(h));
            libusb_device_handle* back = nullptr;
            int r = LIBUSB_ERROR_NOT_FOUND;
            for (auto t = std::chrono::steady_clock::now(); !back && Since(t) < long(wait);) {
                if (libusb_init(&again) != 0) break;
                libusb_device** devices = nullptr;
                const ssize_t n = libusb_get_device_list(again, &devices);
                for (ssize_t k = 0; k < n && !back; ++k) {
                    libusb_device_descriptor d;
                    if (libusb_get_device_descriptor(devices[k], &d) == 0 && d.idVendor == vid &&
                        d.idProduct == pid && libusb_get_device_address(devices[k]) != was)
                        r = libusb_open(devices[k], &back);
                }
                if (n >= 0) libusb_free_device_list(devices, 1);
                if (back) break;
                libusb_exit(again);
                again = nullptr;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (back) {
                r = libusb_claim_interface(back, 0);
                gone = h;
                h = back;
            }
            std::fprintf(out, "replug %s\n", Rc(r));
        } else if (step == "gone") {
            std::vector<unsigned char> data = vexo_emu::Bytes(argv[++i]);
            int done = 0;
            const int r = gone ? libusb_bulk_transfer(gone, 0x02, data.data(), int(data.size()), &done, kDefaultTimeout)
                               : LIBUSB_ERROR_NOT_FOUND;
            std::fprintf(out, "gone %s\n", Rc(r));
        } else if (step == "clear") {
            unsigned char ep = (unsigned char)std::stoul(argv[++i], nullptr, 16);
            std::fprintf(out, "clear %s\n", Rc(libusb_clear_halt(h, ep)));
        } else {
            std::fprintf(out, "unknown %s\n", step.c_str());
        }
        std::fflush(out);
    }
    libusb_release_interface(h, 0);
    libusb_close(h);
    if (other) libusb_close(other);
    if (gone) libusb_close(gone);
    if (again) libusb_exit(again);
    if (device) libusb_unref_device(device);
    libusb_exit(ctx);
    std::fclose(out);
    return 0;
}
