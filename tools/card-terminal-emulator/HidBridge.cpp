/* The usbfs side of the emulated HID devices. The URB bookkeeping follows the
 * scanner emulator's USB bridge (submit, reap without delay, discard). */
#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <cstdlib>

#include "CardTerminal.h"
#include "ChildProcess.h"

namespace vexo_card_emu {
namespace {

constexpr uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page (vendor)
    0x09, 0x01,        // usage
    0xA1, 0x01,        // collection (application)
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, kHidReportSize,
    0x09, 0x01, 0x81, 0x02,  // input report
    0x09, 0x01, 0x91, 0x02,  // output report
    0xC0};

std::vector<uint8_t> DeviceDescriptor(uint16_t vid, uint16_t pid) {
    return {18, 1, 0x00, 0x02, 0, 0, 0, 64, uint8_t(vid), uint8_t(vid >> 8), uint8_t(pid), uint8_t(pid >> 8),
            0x00, 0x01, 1, 2, 0, 1};
}

std::vector<uint8_t> ConfigDescriptor() {
    const uint8_t r = sizeof kReportDescriptor;
    return {9, 2, 41, 0, 1, 1, 0, 0x80, 50,
            9, 4, 0, 0, 2, 3, 0, 0, 0,
            9, 0x21, 0x11, 0x01, 0, 1, 0x22, r, 0,
            7, 5, kHidInEndpoint, 3, kHidReportSize, 0, 1,
            7, 5, kHidOutEndpoint, 3, kHidReportSize, 0, 1};
}

struct Urb {
    UMockdevIoctlClient* client = nullptr;
    uint64_t addr = 0;
    uint8_t type = 0;
    uint8_t endpoint = 0;
    uint32_t length = 0;
    Bytes out;  // host data (control: the setup packet first)
    Bytes in;   // device data
    int status = 0;
    uint32_t actual = 0;
};

void Finish(UMockdevIoctlClient* client, long result, int error) {
    umockdev_ioctl_client_complete(client, result, error);
}

}  // namespace

struct HidBridge::Impl {
    struct Device {
        Impl* owner = nullptr;
        CardTerminal* terminal = nullptr;
        uint16_t vid = 0, pid = 0;
        int devnum = 0;
        std::string node;
        UMockdevIoctlBase* handler = nullptr;
        std::deque<Bytes> reports;  // input reports waiting for the host
        std::deque<Urb> pending;    // IN transfers waiting for a report
        std::deque<Urb> done;
        bool gone = false;
        Counts counts;
    };

    std::mutex mutex;
    UMockdevTestbed* testbed = nullptr;
    std::string root;
    std::deque<Device> devices;

    /* Moves what the terminal has written by now into input reports. */
    void Pump(Device& d) {
        for (Output& o : d.terminal->Due(Clock::now())) {
            if (o.hangup) {
                d.gone = true;
                continue;
            }
            if (d.reports.size() > 256) continue;  // the host stopped reading: drop
            for (size_t at = 0; at < o.bytes.size(); at += kHidReportSize) {
                Bytes r(kHidReportSize, 0);
                std::copy(o.bytes.begin() + long(at),
                          o.bytes.begin() + long(std::min(o.bytes.size(), at + kHidReportSize)), r.begin());
                d.reports.push_back(std::move(r));
            }
        }
        while (!d.pending.empty() && (!d.reports.empty() || d.gone)) {
            Urb u = std::move(d.pending.front());
            d.pending.pop_front();
            if (d.gone) {
                u.status = -ESHUTDOWN;
            } else {
                const size_t offset = u.type == USBDEVFS_URB_TYPE_CONTROL ? 8 : 0;
                const size_t room = u.length > offset ? u.length - offset : 0;
                Bytes& r = d.reports.front();
                u.in.assign(r.begin(), r.begin() + long(std::min(room, r.size())));
                u.actual = uint32_t(u.in.size());
                d.reports.pop_front();
            }
            d.done.push_back(std::move(u));
        }
    }

    /* Standard requests and the HID class requests on endpoint 0. Returns
     * false when the transfer waits for an input report. */
    bool Control(Device& d, Urb& u) {
        const uint8_t* s = u.out.data();
        const uint8_t type = s[0], request = s[1];
        const uint16_t value = uint16_t(s[2] | s[3] << 8), length = uint16_t(s[6] | s[7] << 8);
        Bytes in;
        if (type == 0x21 && request == 0x09) {  // SET_REPORT
            ++d.counts.setReports;
            d.terminal->Receive(u.out.data() + 8, u.out.size() - 8, Clock::now(), true);
            u.actual = uint32_t(u.out.size() - 8);
            return true;
        }
        if (type == 0xA1 && request == 0x01) {  // GET_REPORT: waits for the next input report
            ++d.counts.getReports;
            return false;
        }
        if (type == 0x80 && request == 6) {
            const uint8_t kind = uint8_t(value >> 8);
            if (kind == 1) in = DeviceDescriptor(d.vid, d.pid);
            else if (kind == 2) in = ConfigDescriptor();
            else u.status = -EPIPE;
        } else if (type == 0x81 && request == 6 && (value >> 8) == 0x22) {
            in.assign(kReportDescriptor, kReportDescriptor + sizeof kReportDescriptor);
        } else if (type == 0x80 && request == 0) {
            in = {0, 0};
        } else if (!((type == 0x00 && request == 9) || (type == 0x21 && request == 0x0A))) {
            u.status = -EPIPE;  // SET_CONFIGURATION and SET_IDLE pass, the rest stalls
        }
        if (in.size() > length) in.resize(length);
        u.in = in;
        u.actual = uint32_t(in.size());
        return true;
    }

    void Submit(Device& d, UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        Urb u;
        std::memcpy(&u.addr, arg->data, sizeof u.addr);
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (!data) return Finish(client, -1, EFAULT);
        const auto* urb = reinterpret_cast<const usbdevfs_urb*>(data->data);
        u.type = urb->type;
        u.endpoint = urb->endpoint;
        u.length = urb->buffer_length > 0 ? uint32_t(urb->buffer_length) : 0;
        const bool control = u.type == USBDEVFS_URB_TYPE_CONTROL;
        if (control || (!(u.endpoint & 0x80) && u.length)) {
            UMockdevIoctlData* buf = umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer), u.length, nullptr);
            if (!buf) {
                g_object_unref(data);
                return Finish(client, -1, EFAULT);
            }
            u.out.assign(buf->data, buf->data + u.length);
            g_object_unref(buf);
        }
        g_object_unref(data);
        if (control && u.out.size() < 8) return Finish(client, -1, EINVAL);
        u.client = client;
        g_object_ref(client);
        if (control) {
            if (Control(d, u)) d.done.push_back(std::move(u));
            else d.pending.push_back(std::move(u));
        } else if (u.endpoint == kHidOutEndpoint) {
            ++d.counts.outTransfers;
            d.terminal->Receive(u.out.data(), u.out.size(), Clock::now(), true);
            u.actual = u.length;
            d.done.push_back(std::move(u));
        } else if (u.endpoint == kHidInEndpoint) {
            ++d.counts.inTransfers;
            d.pending.push_back(std::move(u));
        } else {
            g_object_unref(client);
            return Finish(client, -1, ENOENT);
        }
        Finish(client, 0, 0);
        Pump(d);
    }

    void Reap(Device& d, UMockdevIoctlClient* client) {
        auto it = std::find_if(d.done.begin(), d.done.end(), [client](const Urb& u) { return u.client == client; });
        if (it == d.done.end()) return Finish(client, -1, EAGAIN);
        Urb u = std::move(*it);
        d.done.erase(it);
        g_object_unref(u.client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        if (!slot) return Finish(client, -1, EFAULT);
        std::memcpy(slot->data, &u.addr, sizeof u.addr);
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(slot, 0, sizeof(usbdevfs_urb), nullptr);
        if (!data) {
            g_object_unref(slot);
            return Finish(client, -1, EFAULT);
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(data->data);
        urb->status = u.status;
        urb->actual_length = int(u.actual);
        const size_t offset = u.type == USBDEVFS_URB_TYPE_CONTROL ? 8 : 0;
        if (!u.in.empty() && u.length > offset) {
            UMockdevIoctlData* buf = umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer), u.length, nullptr);
            if (buf) {
                std::memcpy(buf->data + offset, u.in.data(), std::min<size_t>(u.in.size(), u.length - offset));
                g_object_unref(buf);
            }
        }
        Finish(client, 0, 0);
        g_object_unref(data);
        g_object_unref(slot);
    }

    void Discard(Device& d, UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        uint64_t addr = 0;
        std::memcpy(&addr, arg->data, sizeof addr);
        auto it = std::find_if(d.pending.begin(), d.pending.end(),
                               [&](const Urb& u) { return u.client == client && u.addr == addr; });
        if (it == d.pending.end()) return Finish(client, -1, EINVAL);
        it->status = -ENOENT;
        it->actual = 0;
        it->in.clear();
        d.done.push_back(std::move(*it));
        d.pending.erase(it);
        Finish(client, 0, 0);
    }

    gboolean Ioctl(Device& d, UMockdevIoctlClient* client) {
        std::lock_guard<std::mutex> lock(mutex);
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        Pump(d);
        const bool reap = request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB;
        const bool hasDone = std::any_of(d.done.begin(), d.done.end(), [client](const Urb& u) { return u.client == client; });
        if (d.gone && !(reap && hasDone) && request != USBDEVFS_RELEASEINTERFACE) {
            Finish(client, -1, ENODEV);
            return TRUE;
        }
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* v = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
            if (!v) break;
            const uint32_t caps = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
            std::memcpy(v->data, &caps, sizeof caps);
            Finish(client, 0, 0);
            g_object_unref(v);
            return TRUE;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE: {
            UMockdevIoctlData* v = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), nullptr);
            if (!v) break;
            unsigned which = 0;
            std::memcpy(&which, v->data, sizeof which);
            g_object_unref(v);
            Finish(client, which == 0 ? 0 : -1, which == 0 ? 0 : EINVAL);
            return TRUE;
        }
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_RESETEP:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESET:
            Finish(client, 0, 0);
            return TRUE;
        case USBDEVFS_CONNECTINFO: {
            UMockdevIoctlData* v = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_connectinfo), nullptr);
            if (!v) break;
            usbdevfs_connectinfo info{};
            info.devnum = unsigned(d.devnum);
            std::memcpy(v->data, &info, sizeof info);
            Finish(client, 0, 0);
            g_object_unref(v);
            return TRUE;
        }
        case USBDEVFS_GETDRIVER:
        case USBDEVFS_IOCTL:
            Finish(client, -1, ENODATA);  // no kernel driver bound
            return TRUE;
        case USBDEVFS_SUBMITURB:
            Submit(d, client, arg);
            return TRUE;
        case USBDEVFS_REAPURBNDELAY:
        case USBDEVFS_REAPURB:
            Reap(d, client);
            return TRUE;
        case USBDEVFS_DISCARDURB:
            Discard(d, client, arg);
            return TRUE;
        default:
            Finish(client, -1, ENOTTY);
            return TRUE;
        }
        Finish(client, -1, EFAULT);
        return TRUE;
    }

    void Vanished(Device& d, UMockdevIoctlClient* client) {
        std::lock_guard<std::mutex> lock(mutex);
        for (std::deque<Urb>* q : {&d.pending, &d.done}) {
            for (auto it = q->begin(); it != q->end();) {
                if (it->client == client) {
                    g_object_unref(it->client);
                    it = q->erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer device) {
        Device* d = static_cast<Device*>(device);
        return d->owner->Ioctl(*d, client);
    }
    static void OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer device) {
        Device* d = static_cast<Device*>(device);
        d->owner->Vanished(*d, client);
    }

    void Add(CardTerminal& terminal, uint16_t vid, uint16_t pid, int devnum) {
        devices.emplace_back();
        Device& d = devices.back();
        d.owner = this;
        d.terminal = &terminal;
        d.vid = vid;
        d.pid = pid;
        d.devnum = devnum;
        char buf[64];
        std::snprintf(buf, sizeof buf, "/dev/bus/usb/001/%03d", devnum);
        d.node = buf;
        std::string hex;
        std::vector<uint8_t> desc = DeviceDescriptor(vid, pid), config = ConfigDescriptor();
        desc.insert(desc.end(), config.begin(), config.end());
        for (uint8_t v : desc) {
            std::snprintf(buf, sizeof buf, "%02X", v);
            hex += buf;
        }
        char ids[32];
        std::snprintf(ids, sizeof ids, "%04x %04x %03d", vid, pid, devnum);
        const std::string v(ids, 4), p(ids + 5, 4), n(ids + 10, 3);
        const std::string text =
            "P: /devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(devnum) + "\n"
            "N: bus/usb/001/" + n + "\n"
            "E: DEVNAME=" + d.node + "\n"
            "E: DEVTYPE=usb_device\n"
            "E: SUBSYSTEM=usb\n"
            "E: BUSNUM=001\n"
            "E: DEVNUM=" + n + "\n"
            "E: PRODUCT=" + v + "/" + p + "/100\n"
            "A: busnum=1\n"
            "A: devnum=" + std::to_string(devnum) + "\n"
            "A: speed=12\n"
            "A: idVendor=" + v + "\n"
            "A: idProduct=" + p + "\n"
            "A: bConfigurationValue=1\n"
            "A: bNumConfigurations=1\n"
            "H: descriptors=" + hex + "\n";
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(testbed, text.c_str(), &error)) {
            std::string what = std::string("umockdev: cannot add the device: ") + (error ? error->message : "?");
            g_clear_error(&error);
            throw std::runtime_error(what);
        }
        d.handler = umockdev_ioctl_base_new();
        g_signal_connect(d.handler, "handle-ioctl", G_CALLBACK(OnIoctl), &d);
        g_signal_connect(d.handler, "client-vanished", G_CALLBACK(OnVanished), &d);
        if (!umockdev_testbed_attach_ioctl(testbed, d.node.c_str(), d.handler, &error)) {
            std::string what = std::string("umockdev: cannot attach the handler: ") + (error ? error->message : "?");
            g_clear_error(&error);
            throw std::runtime_error(what);
        }
    }

    void Release() {
        for (Device& d : devices) {
            if (!d.handler) continue;
            umockdev_testbed_detach_ioctl(testbed, d.node.c_str(), nullptr);
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (Urb& u : d.pending) g_object_unref(u.client);
                for (Urb& u : d.done) g_object_unref(u.client);
            }
            g_signal_handlers_disconnect_by_data(d.handler, &d);
            g_object_unref(d.handler);
        }
        g_object_unref(testbed);
    }
};

HidBridge::HidBridge(CardTerminal& terminal, CardTerminal* pinPad) : impl_(std::make_unique<Impl>()) {
    impl_->testbed = umockdev_testbed_new();
    try {
        impl_->Add(terminal, kTerminalVendorId, kTerminalProductId, 2);
        if (pinPad) impl_->Add(*pinPad, kPinPadVendorId, kPinPadProductId, 3);
    } catch (...) {
        impl_->Release();
        throw;
    }
    gchar* root = umockdev_testbed_get_root_dir(impl_->testbed);
    impl_->root = root;
    g_free(root);
}

HidBridge::~HidBridge() { impl_->Release(); }

const std::string& HidBridge::rootDir() const { return impl_->root; }

void HidBridge::Unplug() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->devices.front().gone = true;
}

HidBridge::Counts HidBridge::counts(size_t device) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return device < impl_->devices.size() ? impl_->devices[device].counts : Counts{};
}

int HidBridge::Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int timeoutMs) {
    /* umockdev-wrapper preloads its library ahead of ASan's runtime. */
    std::string asan = "verify_asan_link_order=0";
    if (const char* given = std::getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
    std::vector<std::string> env = {"UMOCKDEV_DIR=" + impl_->root, "ASAN_OPTIONS=" + asan};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> args = {"umockdev-wrapper"};
    args.insert(args.end(), argv.begin(), argv.end());
    return RunChild(args, env, timeoutMs, [] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    });
}

}  // namespace vexo_card_emu
