#include "UsbBridge.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vexo_emu {
namespace {

constexpr char kDevNode[] = "/dev/bus/usb/001/002";
constexpr int kBusNum = 1, kDevNum = 2;
constexpr uint16_t kMaxPacket = 512;

std::vector<uint8_t> DeviceDescriptor(const ModelProfile& p) {
    return {18, 1, 0x00, 0x02, 0, 0, 0, 64,
            uint8_t(p.vendorId), uint8_t(p.vendorId >> 8),
            uint8_t(p.productId), uint8_t(p.productId >> 8),
            0x00, 0x01, 1, 2, 3, 1};
}

std::vector<uint8_t> ConfigDescriptor() {
    const uint8_t lo = uint8_t(kMaxPacket), hi = uint8_t(kMaxPacket >> 8);
    return {9, 2, 39, 0, 1, 1, 0, 0xC0, 50,
            9, 4, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0,
            7, 5, kBulkInEndpoint, 2, lo, hi, 0,
            7, 5, kBulkOutEndpoint, 2, lo, hi, 0,
            7, 5, kInterruptEndpoint, 3, kButtonReportSize, 0, 10};
}

std::vector<uint8_t> StringDescriptor(const std::string& text) {
    std::vector<uint8_t> d = {uint8_t(2 + 2 * text.size()), 3};
    for (char c : text) {
        d.push_back(uint8_t(c));
        d.push_back(0);
    }
    return d;
}

struct Urb {
    UMockdevIoctlClient* client = nullptr;
    uint64_t addr = 0;
    uint8_t type = 0;
    uint8_t endpoint = 0;
    uint32_t length = 0;
    std::vector<uint8_t> out;  // host data (control: setup packet first)
    std::vector<uint8_t> in;   // device data
    int status = 0;
    uint32_t actual = 0;
};

}  // namespace

std::vector<uint8_t> UsbDescriptors(const ModelProfile& profile) {
    std::vector<uint8_t> d = DeviceDescriptor(profile), c = ConfigDescriptor();
    d.insert(d.end(), c.begin(), c.end());
    return d;
}

struct UsbBridge::Impl {
    Scanner& scanner;
    std::mutex mutex;
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    std::string root;
    std::string node = kDevNode;
    std::deque<Urb> pending;  // submitted, not yet completed
    std::deque<Urb> done;     // completed, waiting to be reaped
    std::deque<UMockdevIoctlClient*> reapers;  // blocked in REAPURB
    bool abandoned = false;  // the host gave up a transfer of the hung exchange

    explicit Impl(Scanner& s) : scanner(s) {}

    bool Gone() const { return scanner.phase() == Phase::Gone; }

    /* A standard request on the control endpoint; -errno or the data length. */
    int Control(const uint8_t* setup, std::vector<uint8_t>& in) {
        const uint8_t type = setup[0], request = setup[1];
        const uint16_t value = uint16_t(setup[2] | setup[3] << 8);
        const uint16_t length = uint16_t(setup[6] | setup[7] << 8);
        const ModelProfile& p = scanner.profile();
        in.clear();
        if (type == 0x80 && request == 6) {
            const uint8_t kind = uint8_t(value >> 8), index = uint8_t(value);
            if (kind == 1) in = DeviceDescriptor(p);
            else if (kind == 2 && index == 0) in = ConfigDescriptor();
            else if (kind == 3 && index == 0) in = {4, 3, 0x09, 0x04};
            else if (kind == 3 && index == 1) in = StringDescriptor(p.manufacturer);
            else if (kind == 3 && index == 2) in = StringDescriptor(p.product);
            else if (kind == 3 && index == 3) in = StringDescriptor(p.serial);
            else return -EPIPE;
        } else if (type == 0x80 && request == 0) {
            in = {0, 0};
        } else if (type == 0x80 && request == 8) {
            in = {1};
        } else if ((type == 0x00 && request == 9) || (type == 0x01 && request == 11)) {
        } else if (type == 0x02 && request == 1) {
            scanner.ClearHalt();
        } else {
            return -EPIPE;
        }
        if (in.size() > length) in.resize(length);
        return int(in.size());
    }

    /* Tries to finish a bulk or interrupt transfer; false while it waits. */
    bool Complete(Urb& u) {
        if (Gone()) {
            u.status = -ESHUTDOWN;  // the kernel's status of URBs killed by a disconnect
            return true;
        }
        if (u.endpoint == kInterruptEndpoint) {
            std::optional<ButtonReport> report = scanner.TakeButton();
            if (!report) return false;
            u.in.assign(report->begin(), report->begin() + std::min<size_t>(u.length, report->size()));
            u.actual = uint32_t(u.in.size());
            return true;
        }
        const Phase phase = scanner.phase();
        if (phase == Phase::Stalled) {
            u.status = -EPIPE;
            return true;
        }
        if (u.endpoint == kBulkOutEndpoint) {
            /* A hung exchange takes nothing more, not even its data, until
             * the host gives up a transfer: then a new command block starts. */
            if (phase == Phase::Idle || (phase == Phase::Hung && abandoned)) {
                if (u.out.size() != kBlockSize) {
                    u.status = -EPIPE;  // not a command block
                    return true;
                }
                abandoned = false;
                scanner.Command(u.out.data(), u.out.size());
                u.actual = uint32_t(kBlockSize);
                return true;
            }
            if (phase == Phase::DataOut) {
                u.actual = uint32_t(scanner.WriteData(u.out.data(), u.out.size()));
                return true;
            }
            return false;
        }
        if (u.endpoint == kBulkInEndpoint) {
            if (phase == Phase::DataIn) {
                u.in = scanner.ReadData(u.length);
                u.actual = uint32_t(u.in.size());
                return true;
            }
            if (phase == Phase::Status && u.length > 0) {
                u.in = {scanner.ReadStatus()};
                u.actual = 1;
                return true;
            }
        }
        return false;
    }

    /* Completes what the device can answer now, in submission order per endpoint. */
    void Progress() {
        for (bool moved = true; moved;) {
            moved = false;
            std::vector<uint8_t> blocked;
            for (auto it = pending.begin(); it != pending.end();) {
                if (std::find(blocked.begin(), blocked.end(), it->endpoint) == blocked.end() && Complete(*it)) {
                    done.push_back(std::move(*it));
                    it = pending.erase(it);
                    moved = true;
                } else {
                    blocked.push_back(it->endpoint);
                    ++it;
                }
            }
        }
        while (!reapers.empty() && HasDone(reapers.front())) {
            UMockdevIoctlClient* c = reapers.front();
            reapers.pop_front();
            Reap(c);
            g_object_unref(c);
        }
    }

    bool HasDone(UMockdevIoctlClient* c) const {
        return std::any_of(done.begin(), done.end(), [c](const Urb& u) { return u.client == c; });
    }

    static void Finish(UMockdevIoctlClient* client, long result, int error) {
        umockdev_ioctl_client_complete(client, result, error);
    }

    void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        if (Gone()) return Finish(client, -1, ENODEV);
        Urb u;
        std::memcpy(&u.addr, arg->data, sizeof u.addr);
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (!data) return Finish(client, -1, EFAULT);
        const auto* urb = reinterpret_cast<const usbdevfs_urb*>(data->data);
        u.type = urb->type;
        u.endpoint = urb->endpoint;
        u.length = urb->buffer_length > 0 ? uint32_t(urb->buffer_length) : 0;
        const bool in = u.endpoint & 0x80;
        if (u.type == USBDEVFS_URB_TYPE_CONTROL || (!in && u.length)) {
            UMockdevIoctlData* buf =
                umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer), u.length, nullptr);
            if (!buf) {
                g_object_unref(data);
                return Finish(client, -1, EFAULT);
            }
            u.out.assign(buf->data, buf->data + u.length);
            g_object_unref(buf);
        }
        g_object_unref(data);

        u.client = client;
        g_object_ref(client);
        if (u.type == USBDEVFS_URB_TYPE_CONTROL) {
            if (u.out.size() < 8) {
                g_object_unref(client);
                return Finish(client, -1, EINVAL);
            }
            int r = Control(u.out.data(), u.in);
            u.status = r < 0 ? r : 0;
            u.actual = r < 0 ? 0 : uint32_t(r);
            done.push_back(std::move(u));
        } else if ((u.type == USBDEVFS_URB_TYPE_BULK &&
                    (u.endpoint == kBulkInEndpoint || u.endpoint == kBulkOutEndpoint)) ||
                   (u.type == USBDEVFS_URB_TYPE_INTERRUPT && u.endpoint == kInterruptEndpoint)) {
            pending.push_back(std::move(u));
        } else {
            g_object_unref(client);
            return Finish(client, -1, ENOENT);
        }
        Finish(client, 0, 0);
        Progress();
    }

    /* Hands the oldest finished URB of the client back through *arg. */
    void Reap(UMockdevIoctlClient* client) {
        auto it = std::find_if(done.begin(), done.end(), [client](const Urb& u) { return u.client == client; });
        Urb u = std::move(*it);
        done.erase(it);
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
        if (!u.in.empty()) {
            UMockdevIoctlData* buf =
                umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer), u.length, nullptr);
            if (buf) {
                std::memcpy(buf->data + offset, u.in.data(), std::min<size_t>(u.in.size(), u.length - offset));
                g_object_unref(buf);
            }
        }
        Finish(client, 0, 0);
        g_object_unref(data);
        g_object_unref(slot);
    }

    void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        uint64_t addr = 0;
        std::memcpy(&addr, arg->data, sizeof addr);
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const Urb& u) { return u.client == client && u.addr == addr; });
        if (it == pending.end()) return Finish(client, -1, EINVAL);
        if (scanner.phase() == Phase::Hung) abandoned = true;
        it->status = -ENOENT;
        it->actual = 0;
        it->in.clear();
        done.push_back(std::move(*it));
        pending.erase(it);
        Finish(client, 0, 0);
        Progress();
    }

    /* Writes value where the ioctl argument points and completes the call. */
    template <class T>
    static bool Answer(UMockdevIoctlClient* client, UMockdevIoctlData* arg, const T& value) {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof value, nullptr);
        if (!d) return false;
        std::memcpy(d->data, &value, sizeof value);
        Finish(client, 0, 0);
        g_object_unref(d);
        return true;
    }

    /* Reads the unsigned int an ioctl argument points to. */
    static bool ArgValue(UMockdevIoctlData* arg, unsigned& value) {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), nullptr);
        if (!d) return false;
        std::memcpy(&value, d->data, sizeof value);
        g_object_unref(d);
        return true;
    }

    gboolean Ioctl(UMockdevIoctlClient* client) {
        std::lock_guard<std::mutex> lock(mutex);
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        /* After a disconnect, finished URBs can still be reaped; all else fails. */
        const bool reap = request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB;
        if (Gone() && !(reap && HasDone(client)) && request != USBDEVFS_RELEASEINTERFACE) {
            Finish(client, -1, ENODEV);
            return TRUE;
        }
        unsigned value = 0;
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            const uint32_t caps =
                USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
            if (!Answer(client, arg, caps)) break;
            return TRUE;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE:
            if (!ArgValue(arg, value)) break;
            Finish(client, value == 0 ? 0 : -1, value == 0 ? 0 : EINVAL);
            return TRUE;
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_RESETEP:
            Finish(client, 0, 0);
            return TRUE;
        case USBDEVFS_CLEAR_HALT:
            if (!ArgValue(arg, value)) break;
            scanner.ClearHalt();
            Finish(client, 0, 0);
            Progress();
            return TRUE;
        case USBDEVFS_RESET:
            scanner.Reset();
            Finish(client, 0, 0);
            Progress();
            return TRUE;
        case USBDEVFS_CONNECTINFO: {
            usbdevfs_connectinfo info{};
            info.devnum = kDevNum;
            if (!Answer(client, arg, info)) break;
            return TRUE;
        }
        case USBDEVFS_GETDRIVER:
        case USBDEVFS_IOCTL:
            Finish(client, -1, ENODATA);  // no kernel driver bound
            return TRUE;
        case USBDEVFS_CONTROL: {
            UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ctrltransfer), nullptr);
            if (!d) break;
            usbdevfs_ctrltransfer ctrl;
            std::memcpy(&ctrl, d->data, sizeof ctrl);
            uint8_t setup[8] = {ctrl.bRequestType, ctrl.bRequest, uint8_t(ctrl.wValue), uint8_t(ctrl.wValue >> 8),
                                uint8_t(ctrl.wIndex), uint8_t(ctrl.wIndex >> 8), uint8_t(ctrl.wLength),
                                uint8_t(ctrl.wLength >> 8)};
            std::vector<uint8_t> in;
            int r = Control(setup, in);
            if (r > 0) {
                UMockdevIoctlData* buf =
                    umockdev_ioctl_data_resolve(d, offsetof(usbdevfs_ctrltransfer, data), ctrl.wLength, nullptr);
                if (buf) {
                    std::memcpy(buf->data, in.data(), in.size());
                    g_object_unref(buf);
                }
            }
            Finish(client, r < 0 ? -1 : r, r < 0 ? -r : 0);
            g_object_unref(d);
            return TRUE;
        }
        case USBDEVFS_SUBMITURB:
            Submit(client, arg);
            return TRUE;
        case USBDEVFS_REAPURBNDELAY:
            if (HasDone(client)) Reap(client);
            else Finish(client, -1, EAGAIN);
            return TRUE;
        case USBDEVFS_REAPURB:
            if (HasDone(client)) {
                Reap(client);
            } else {
                g_object_ref(client);
                reapers.push_back(client);  // answered when a URB finishes
            }
            return TRUE;
        case USBDEVFS_DISCARDURB:
            Discard(client, arg);
            return TRUE;
        default:
            Finish(client, -1, ENOTTY);
            return TRUE;
        }
        Finish(client, -1, EFAULT);
        return TRUE;
    }

    void Vanished(UMockdevIoctlClient* client) {
        std::lock_guard<std::mutex> lock(mutex);
        auto drop = [client](std::deque<Urb>& q) {
            for (auto it = q.begin(); it != q.end();) {
                if (it->client == client) {
                    g_object_unref(it->client);
                    it = q.erase(it);
                } else {
                    ++it;
                }
            }
        };
        drop(pending);
        drop(done);
        for (auto it = reapers.begin(); it != reapers.end();) {
            if (*it == client) {
                g_object_unref(client);
                it = reapers.erase(it);
            } else {
                ++it;
            }
        }
    }

    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return static_cast<Impl*>(self)->Ioctl(client);
    }
    static void OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        static_cast<Impl*>(self)->Vanished(client);
    }
};

UsbBridge::UsbBridge(Scanner& scanner) : impl_(std::make_unique<Impl>(scanner)) {
    const ModelProfile& p = scanner.profile();
    std::string hex;
    char b[8];
    for (uint8_t v : UsbDescriptors(p)) {
        std::snprintf(b, sizeof b, "%02X", v);
        hex += b;
    }
    char ids[64];
    std::snprintf(ids, sizeof ids, "%04x %04x", p.vendorId, p.productId);
    const std::string vid(ids, 4), pid(ids + 5, 4);
    const std::string device =
        "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
        "N: bus/usb/001/002\n"
        "E: DEVNAME=" + std::string(kDevNode) + "\n"
        "E: DEVTYPE=usb_device\n"
        "E: SUBSYSTEM=usb\n"
        "E: BUSNUM=001\n"
        "E: DEVNUM=002\n"
        "E: PRODUCT=" + vid + "/" + pid + "/100\n"
        "A: busnum=" + std::to_string(kBusNum) + "\n"
        "A: devnum=" + std::to_string(kDevNum) + "\n"
        "A: speed=480\n"
        "A: idVendor=" + vid + "\n"
        "A: idProduct=" + pid + "\n"
        "A: bConfigurationValue=1\n"
        "A: bNumConfigurations=1\n"
        "A: manufacturer=" + p.manufacturer + "\n"
        "A: product=" + p.product + "\n"
        "A: serial=" + p.serial + "\n"
        "H: descriptors=" + hex + "\n";

    impl_->testbed = umockdev_testbed_new();
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(impl_->testbed, device.c_str(), &error)) {
        std::string what = std::string("umockdev: cannot add the device: ") + (error ? error->message : "?");
        g_clear_error(&error);
        g_object_unref(impl_->testbed);
        throw std::runtime_error(what);
    }
    impl_->handler = umockdev_ioctl_base_new();
    g_signal_connect(impl_->handler, "handle-ioctl", G_CALLBACK(Impl::OnIoctl), impl_.get());
    g_signal_connect(impl_->handler, "client-vanished", G_CALLBACK(Impl::OnVanished), impl_.get());
    if (!umockdev_testbed_attach_ioctl(impl_->testbed, kDevNode, impl_->handler, &error)) {
        std::string what = std::string("umockdev: cannot attach the handler: ") + (error ? error->message : "?");
        g_clear_error(&error);
        g_object_unref(impl_->handler);
        g_object_unref(impl_->testbed);
        throw std::runtime_error(what);
    }
    gchar* root = umockdev_testbed_get_root_dir(impl_->testbed);
    impl_->root = root;
    g_free(root);
}

UsbBridge::~UsbBridge() {
    umockdev_testbed_detach_ioctl(impl_->testbed, kDevNode, nullptr);
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        for (Urb& u : impl_->pending) g_object_unref(u.client);
        for (Urb& u : impl_->done) g_object_unref(u.client);
        for (UMockdevIoctlClient* c : impl_->reapers) g_object_unref(c);
    }
    g_signal_handlers_disconnect_by_data(impl_->handler, impl_.get());
    g_object_unref(impl_->handler);
    g_object_unref(impl_->testbed);
}

const std::string& UsbBridge::rootDir() const { return impl_->root; }
const std::string& UsbBridge::devNode() const { return impl_->node; }

int UsbBridge::Run(const std::vector<std::string>& argv, int timeoutMs) {
    if (argv.empty()) throw std::invalid_argument("no command to run");
    std::vector<std::string> env;
    std::string asan = "verify_asan_link_order=0";
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("UMOCKDEV_DIR=", 0) == 0) continue;
        if (v.rfind("ASAN_OPTIONS=", 0) == 0) {
            asan = v.substr(13) + ":" + asan;
            continue;
        }
        env.push_back(v);
    }
    env.push_back("UMOCKDEV_DIR=" + impl_->root);
    env.push_back("ASAN_OPTIONS=" + asan);
    std::vector<std::string> args = {"umockdev-wrapper"};
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<char*> cargs, cenv;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    for (std::string& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        execvpe(cargs[0], cargs.data(), cenv.data());
        _exit(127);
    }
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    for (;;) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        if (timeoutMs > 0 && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace vexo_emu
