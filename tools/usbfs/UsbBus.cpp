#include "UsbBus.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <utility>

#include "ChildRun.h"

namespace vexo_usbfs {
namespace {

struct Urb {
    UMockdevIoctlClient* client = nullptr;  // one of the connections
    uint64_t addr = 0;                      // the URB's address in the client
    Transfer t;
};

void Finish(UMockdevIoctlClient* client, long result, int error) {
    umockdev_ioctl_client_complete(client, result, error);
}

std::runtime_error UmockdevError(const char* what, GError*& error) {
    std::runtime_error e(std::string("umockdev: ") + what + ": " + (error ? error->message : "?"));
    g_clear_error(&error);
    return e;
}

Bytes StringDescriptor(const std::string& text) {
    Bytes d = {uint8_t(2 + 2 * text.size()), 3};
    for (char c : text) {
        d.push_back(uint8_t(c));
        d.push_back(0);
    }
    return d;
}

/* Writes value where the ioctl argument points and completes the call. */
template <class T>
bool Answer(UMockdevIoctlClient* client, UMockdevIoctlData* arg, const T& value) {
    UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof value, nullptr);
    if (!d) return false;
    std::memcpy(d->data, &value, sizeof value);
    Finish(client, 0, 0);
    g_object_unref(d);
    return true;
}

/* Reads the unsigned int an ioctl argument points to. */
bool ArgValue(UMockdevIoctlData* arg, unsigned& value) {
    UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), nullptr);
    if (!d) return false;
    std::memcpy(&value, d->data, sizeof value);
    g_object_unref(d);
    return true;
}

}  // namespace

/* The node below /dev: bus/usb/BBB/DDD unless the device names its own. */
std::string NodeName(const DeviceInfo& info) {
    if (!info.nodeName.empty()) return info.nodeName;
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/%03d/%03d", info.busnum, info.devnum);
    return node;
}

/* The device's sysfs path below /sys. */
std::string DevicePath(const DeviceInfo& info) {
    const std::string bus = std::to_string(info.busnum);
    return "/devices/pci0000:00/0000:00:14.0/usb" + bus + "/" + bus + "-" + std::to_string(info.port);
}

std::string TestbedText(const DeviceInfo& info) {
    std::string hex;
    char b[16];
    for (uint8_t v : info.descriptors) {
        std::snprintf(b, sizeof b, "%02X", v);
        hex += b;
    }
    char ids[32];
    std::snprintf(ids, sizeof ids, "%04x %04x %03d %03d", info.vendorId(), info.productId(), info.devnum, info.busnum);
    const std::string vid(ids, 4), pid(ids + 5, 4), num(ids + 10, 3), bus(ids + 14, 3);
    const std::string node = NodeName(info);
    const std::string busText = std::to_string(info.busnum);
    std::string text =
        "P: " + DevicePath(info) + "\n"
        "N: " + node + (info.seekableNode ? "=" + hex : "") + "\n"
        "E: DEVNAME=/dev/" + node + "\n"
        "E: DEVTYPE=usb_device\n"
        "E: SUBSYSTEM=usb\n"
        "E: BUSNUM=" + bus + "\n"
        "E: DEVNUM=" + num + "\n"
        "E: PRODUCT=" + vid + "/" + pid + "/100\n"
        "A: busnum=" + busText + "\n"
        "A: devnum=" + std::to_string(info.devnum) + "\n"
        "A: speed=" + std::to_string(info.speed) + "\n"
        "A: idVendor=" + vid + "\n"
        "A: idProduct=" + pid + "\n"
        "A: bConfigurationValue=1\n"
        "A: bNumConfigurations=1\n";
    static const char* const kStringAttrs[] = {"manufacturer", "product", "serial"};
    for (size_t i = 0; i < info.strings.size() && i < 3; ++i)
        text += std::string("A: ") + kStringAttrs[i] + "=" + info.strings[i] + "\n";
    return text + "H: descriptors=" + hex + "\n";
}

class UsbBus::Device {
public:
    Device(std::mutex& mutex, const DeviceInfo& info, UsbFunction& function)
        : mutex_(mutex), info_(info), fn_(function) {
        node_ = "/dev/" + NodeName(info);
        handler_ = umockdev_ioctl_base_new();
        Connect("handle-ioctl", G_CALLBACK(OnIoctl));
        Connect("handle-read", G_CALLBACK(OnRead));
        Connect("client-connected", G_CALLBACK(OnConnected));
        Connect("client-vanished", G_CALLBACK(OnVanished));
    }

    /* umockdev's worker thread serves the clients even after the handler is
     * detached (a client that closed is told of by "client-vanished"): the
     * handlers are disconnected first, and the device waits for a call
     * already made to return before it goes. */
    ~Device() {
        g_signal_handlers_disconnect_by_data(handler_, this);
        {
            std::unique_lock<std::mutex> lock(Toggles().mutex);
            Toggles().handlersGone.wait(lock, [this] { return handlers_ == 0; });
        }
        std::lock_guard<std::mutex> lock(mutex_);
        for (UMockdevIoctlClient* c : connections_) g_object_remove_toggle_ref(G_OBJECT(c), OnToggle, nullptr);
        {
            std::lock_guard<std::mutex> toggles(Toggles().mutex);
            for (UMockdevIoctlClient* c : connections_) Unreleased(c);
        }
        g_object_unref(handler_);
    }

    const std::string& node() const { return node_; }
    const DeviceInfo& info() const { return info_; }
    UMockdevIoctlBase* handler() const { return handler_; }
    UsbFunction& function() const { return fn_; }
    /* The device left the bus for good (it may come back as another one):
     * every call fails with ENODEV, pending transfers end with ESHUTDOWN. */
    void Unplug() {
        unplugged_ = true;
        Progress();
    }
    bool unplugged() const { return unplugged_; }
    /* It is back on the bus as another device. */
    void Replaced() { replaced_ = true; }
    bool replaced() const { return replaced_; }

private:
    /* A standard request on endpoint 0; false when it stalls. */
    bool Standard(Transfer& t) {
        const Setup s = Setup::Of(t);
        const uint8_t kind = uint8_t(s.value >> 8), index = uint8_t(s.value);
        Bytes in;
        if (s.requestType == 0x80 && s.request == 6) {  // GET_DESCRIPTOR
            if (kind == 1) in = info_.deviceDescriptor();
            else if (kind == 2 && index == 0) in = info_.configDescriptor();
            else if (kind == 3 && index == 0 && !info_.strings.empty()) in = {4, 3, 0x09, 0x04};
            else if (kind == 3 && index >= 1 && index <= info_.strings.size()) in = StringDescriptor(info_.strings[index - 1]);
            else return false;
        } else if (s.requestType == 0x80 && s.request == 0) {  // GET_STATUS
            in = {0, 0};
        } else if (s.requestType == 0x80 && s.request == 8) {  // GET_CONFIGURATION
            in = {1};
        } else if (s.requestType == 0x02 && s.request == 1) {  // CLEAR_FEATURE(ENDPOINT_HALT)
            fn_.ClearHalt(uint8_t(s.index));
        } else if (!((s.requestType == 0x00 && s.request == 9) || (s.requestType == 0x01 && s.request == 11))) {
            return false;  // SET_CONFIGURATION and SET_INTERFACE pass
        }
        if (in.size() > s.length) in.resize(s.length);
        t.Reply(std::move(in));
        return true;
    }

    /* false: the transfer stays pending. */
    bool Control(Transfer& t) {
        switch (fn_.Control(t)) {
        case ControlAnswer::Done: return true;
        case ControlAnswer::Wait: return false;
        case ControlAnswer::Standard: break;
        }
        if (!Standard(t)) t.Fail(-EPIPE);
        return true;
    }

    bool Gone() const { return unplugged_ || fn_.Gone(); }

    bool HasDone(UMockdevIoctlClient* c) const {
        return std::any_of(done_.begin(), done_.end(), [c](const Urb& u) { return u.client == c; });
    }

    /* Completes what the device can answer now, in submission order per
     * endpoint, and wakes the clients waiting in REAPURB. */
    void Progress() {
        for (bool moved = true; moved;) {
            moved = false;
            if (!unplugged_) fn_.Poll();
            std::vector<uint8_t> blocked;
            for (auto it = pending_.begin(); it != pending_.end();) {
                const uint8_t ep = it->t.endpoint;
                bool finished = false;
                if (std::find(blocked.begin(), blocked.end(), ep) == blocked.end()) {
                    if (Gone()) {
                        it->t.Fail(-ESHUTDOWN);  // the kernel's status of URBs killed by a disconnect
                        finished = true;
                    } else {
                        finished = fn_.Complete(it->t);
                    }
                }
                if (finished) {
                    done_.push_back(std::move(*it));
                    it = pending_.erase(it);
                    moved = true;
                } else {
                    blocked.push_back(ep);
                    ++it;
                }
            }
        }
        while (!reapers_.empty() && HasDone(reapers_.front())) {
            UMockdevIoctlClient* c = reapers_.front();
            reapers_.pop_front();
            Reap(c);
        }
    }

    void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        Urb u;
        std::memcpy(&u.addr, arg->data, sizeof u.addr);
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (!data) return Finish(client, -1, EFAULT);
        const auto* urb = reinterpret_cast<const usbdevfs_urb*>(data->data);
        Transfer& t = u.t;
        t.type = TransferType(urb->type);
        t.endpoint = urb->endpoint;
        t.length = urb->buffer_length > 0 ? uint32_t(urb->buffer_length) : 0;
        const bool control = t.type == TransferType::Control;
        if (control || (!t.isIn() && t.length)) {
            UMockdevIoctlData* buf =
                umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer), t.length, nullptr);
            if (!buf) {
                g_object_unref(data);
                return Finish(client, -1, EFAULT);
            }
            t.out.assign(buf->data, buf->data + t.length);
            g_object_unref(buf);
        }
        g_object_unref(data);
        if (control && t.out.size() < 8) return Finish(client, -1, EINVAL);
        const bool known = t.type == TransferType::Bulk || t.type == TransferType::Interrupt;
        if (!control && (!known || !fn_.Accept(t))) return Finish(client, -1, ENOENT);

        u.client = client;
        if (control && Control(t)) done_.push_back(std::move(u));
        else pending_.push_back(std::move(u));
        Finish(client, 0, 0);
        Progress();
    }

    /* Hands the oldest finished URB of the client back through *arg. */
    void Reap(UMockdevIoctlClient* client) {
        auto it = std::find_if(done_.begin(), done_.end(), [client](const Urb& u) { return u.client == client; });
        Urb u = std::move(*it);
        done_.erase(it);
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
        const Transfer& t = u.t;
        urb->status = t.status;
        urb->actual_length = int(t.actual);
        const size_t offset = t.type == TransferType::Control ? 8 : 0;
        if (!t.in.empty() && t.length > offset) {
            UMockdevIoctlData* buf =
                umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer), t.length, nullptr);
            if (buf) {
                std::memcpy(buf->data + offset, t.in.data(), std::min<size_t>(t.in.size(), t.length - offset));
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
        auto it = std::find_if(pending_.begin(), pending_.end(),
                               [&](const Urb& u) { return u.client == client && u.addr == addr; });
        if (it == pending_.end()) return Finish(client, -1, EINVAL);
        fn_.Discarded(it->t);
        it->t.Fail(-ENOENT);
        done_.push_back(std::move(*it));
        pending_.erase(it);
        Finish(client, 0, 0);
        Progress();
    }

    /* USBDEVFS_CONTROL: a synchronous control transfer. */
    bool SyncControl(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ctrltransfer), nullptr);
        if (!d) return false;
        usbdevfs_ctrltransfer ctrl;
        std::memcpy(&ctrl, d->data, sizeof ctrl);
        Transfer t;
        t.type = TransferType::Control;
        t.length = 8u + ctrl.wLength;
        t.timeoutMs = ctrl.timeout;
        t.out = {ctrl.bRequestType, ctrl.bRequest, uint8_t(ctrl.wValue), uint8_t(ctrl.wValue >> 8),
                 uint8_t(ctrl.wIndex), uint8_t(ctrl.wIndex >> 8), uint8_t(ctrl.wLength), uint8_t(ctrl.wLength >> 8)};
        UMockdevIoctlData* buf =
            ctrl.wLength ? umockdev_ioctl_data_resolve(d, offsetof(usbdevfs_ctrltransfer, data), ctrl.wLength, nullptr)
                         : nullptr;
        if (buf && !(ctrl.bRequestType & 0x80)) t.out.insert(t.out.end(), buf->data, buf->data + ctrl.wLength);
        if (!Control(t)) t.Fail(-ETIMEDOUT);  // nothing to wait on in a synchronous call
        if (buf && !t.in.empty()) std::memcpy(buf->data, t.in.data(), std::min<size_t>(t.in.size(), ctrl.wLength));
        if (buf) g_object_unref(buf);
        g_object_unref(d);
        if (t.status < 0) Finish(client, -1, -t.status);
        else Finish(client, long(t.actual), 0);
        return true;
    }

    /* USBDEVFS_BULK: a synchronous bulk transfer. Like a synchronous control
     * transfer it cannot wait here: what the device cannot finish at once
     * times out at once. */
    bool SyncBulk(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_bulktransfer), nullptr);
        if (!d) return false;
        usbdevfs_bulktransfer bulk;
        std::memcpy(&bulk, d->data, sizeof bulk);
        Transfer t;
        t.type = TransferType::Bulk;
        t.endpoint = uint8_t(bulk.ep);
        t.length = bulk.len;
        UMockdevIoctlData* buf =
            bulk.len ? umockdev_ioctl_data_resolve(d, offsetof(usbdevfs_bulktransfer, data), bulk.len, nullptr)
                     : nullptr;
        if (bulk.len && !buf) {
            g_object_unref(d);
            return false;
        }
        if (!t.isIn() && buf) t.out.assign(buf->data, buf->data + bulk.len);
        if (!fn_.Accept(t)) t.Fail(-ENOENT);
        else if (!fn_.Complete(t)) t.Fail(-ETIMEDOUT);
        if (t.isIn() && buf && !t.in.empty()) std::memcpy(buf->data, t.in.data(), std::min<size_t>(t.in.size(), bulk.len));
        if (buf) g_object_unref(buf);
        g_object_unref(d);
        if (t.status < 0) Finish(client, -1, -t.status);
        else Finish(client, long(t.actual), 0);
        return true;
    }

    gboolean Ioctl(UMockdevIoctlClient* client) {
        std::lock_guard<std::mutex> lock(mutex_);
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        DropClosedConnections();
        Progress();
        /* After a disconnect, finished URBs can still be reaped; all else fails. */
        const bool reap = request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB;
        if (Gone() && !(reap && HasDone(client)) && request != USBDEVFS_RELEASEINTERFACE) {
            Finish(client, -1, ENODEV);
            return TRUE;
        }
        unsigned value = 0;
        switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            uint32_t caps = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
            if (info_.bulkContinuation) caps |= USBDEVFS_CAP_BULK_CONTINUATION;
            if (info_.bulkScatterGather) caps |= USBDEVFS_CAP_BULK_SCATTER_GATHER;
            if (!Answer(client, arg, caps)) break;
            return TRUE;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE: {
            if (!ArgValue(arg, value)) break;
            const bool claim = request == USBDEVFS_CLAIMINTERFACE;
            int answer = unplugged_ ? -1 : fn_.Interface(value, claim);
            const unsigned interfaces = info_.descriptors.size() > 22 ? info_.descriptors[22] : 1;
            if (answer < 0) answer = value < interfaces ? 0 : EINVAL;
            if (answer == 0) answer = claim ? Claim(client, value) : Release(client, value);
            Finish(client, answer ? -1 : 0, answer);
            return TRUE;
        }
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_RESETEP:
            Finish(client, 0, 0);
            return TRUE;
        case USBDEVFS_CLEAR_HALT:
            if (!ArgValue(arg, value)) break;
            fn_.ClearHalt(uint8_t(value));
            Finish(client, 0, 0);
            Progress();
            return TRUE;
        case USBDEVFS_RESET:
            fn_.Reset();
            Finish(client, 0, 0);
            Progress();
            return TRUE;
        case USBDEVFS_CONNECTINFO: {
            usbdevfs_connectinfo info{};
            info.devnum = unsigned(info_.devnum);
            if (!Answer(client, arg, info)) break;
            return TRUE;
        }
        case USBDEVFS_GETDRIVER:
            Finish(client, -1, ENODATA);  // no kernel driver bound
            return TRUE;
        case USBDEVFS_IOCTL: {
            UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
            if (!d) break;
            usbdevfs_ioctl command;
            std::memcpy(&command, d->data, sizeof command);
            g_object_unref(d);
            const int answer = fn_.DriverRequest(unsigned(command.ifno), unsigned(command.ioctl_code));
            Finish(client, answer ? -1 : 0, answer);
            return TRUE;
        }
        case USBDEVFS_CONTROL:
            if (!SyncControl(client, arg)) break;
            return TRUE;
        case USBDEVFS_BULK:
            if (!SyncBulk(client, arg)) break;
            Progress();
            return TRUE;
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
                reapers_.push_back(client);  // answered when a URB finishes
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

    /* An interface belongs to the connection (an open file of the node)
     * that claimed it until that one releases it or closes: another claim
     * meanwhile is refused with EBUSY, as usbfs refuses a second program. */
    int Claim(UMockdevIoctlClient* client, unsigned interface) {
        const auto it = claims_.find(interface);
        if (it != claims_.end() && it->second != client) return EBUSY;
        claims_[interface] = client;
        return 0;
    }

    int Release(UMockdevIoctlClient* client, unsigned interface) {
        const auto it = claims_.find(interface);
        if (it == claims_.end() || it->second != client) return EINVAL;
        claims_.erase(it);
        return 0;
    }

    /* read() on the node (libusb-0.1): the descriptors from the start, one
     * read position per connection. */
    gboolean Read(UMockdevIoctlClient* client) {
        if (info_.seekableNode) return FALSE;  // the node's file answers
        std::lock_guard<std::mutex> lock(mutex_);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        /* The read's size is the buffer's (the request word is 0 for a read). */
        const size_t wanted = arg && arg->data_len > 0 ? size_t(arg->data_len) : 0;
        size_t& at = readPositions_[client];
        const size_t n = std::min(wanted, at < info_.descriptors.size() ? info_.descriptors.size() - at : 0);
        if (n) std::memcpy(arg->data, info_.descriptors.data() + at, n);
        at += n;
        Finish(client, long(n), 0);
        return TRUE;
    }

    /* A connection is an open file of the node. The bus holds it by a
     * toggle reference, which tells when umockdev lets go of it: when the
     * file closes, and also when its program dies in the middle of a call,
     * which umockdev neither marks as a disconnect nor reports with
     * "client-vanished". */
    void Connected(UMockdevIoctlClient* client) {
        std::lock_guard<std::mutex> lock(mutex_);
        DropClosedConnections();
        {
            /* A client of a device already gone may have had this address. */
            std::lock_guard<std::mutex> toggles(Toggles().mutex);
            Unreleased(client);
        }
        g_object_add_toggle_ref(G_OBJECT(client), OnToggle, nullptr);
        connections_.push_back(client);
        readPositions_[client] = 0;
        if (!unplugged_) fn_.Connected();
    }

    /* The connections umockdev let go of, of all devices, and the count of
     * each device's connected signal handlers: they outlive the devices, as
     * GLib may still run a toggle notification whose reference was just
     * removed. */
    struct ToggleState {
        std::mutex mutex;
        std::vector<UMockdevIoctlClient*> released;
        std::condition_variable handlersGone;
    };
    static ToggleState& Toggles() {
        static ToggleState* const state = new ToggleState;  // never destroyed: see above
        return *state;
    }
    /* Under Toggles().mutex. */
    static void Unreleased(UMockdevIoctlClient* client) {
        std::vector<UMockdevIoctlClient*>& r = Toggles().released;
        r.erase(std::remove(r.begin(), r.end(), client), r.end());
    }

    void Connect(const char* signal, GCallback callback) {
        ++handlers_;
        g_signal_connect_data(handler_, signal, callback, this, OnHandlerGone, GConnectFlags(0));
    }
    /* GLib drops a disconnected handler once its last call has returned. */
    static void OnHandlerGone(gpointer self, GClosure*) {
        std::lock_guard<std::mutex> lock(Toggles().mutex);
        --static_cast<Device*>(self)->handlers_;
        Toggles().handlersGone.notify_all();
    }

    /* umockdev may let go of a connection in the middle of a call of the
     * bus: the bus drops it at the next call or connection. */
    static void OnToggle(gpointer, GObject* client, gboolean last) {
        if (!last) return;
        std::lock_guard<std::mutex> lock(Toggles().mutex);
        Toggles().released.push_back(reinterpret_cast<UMockdevIoctlClient*>(client));
    }

    void DropClosedConnections() {
        std::vector<UMockdevIoctlClient*> released;
        {
            std::lock_guard<std::mutex> lock(Toggles().mutex);
            for (UMockdevIoctlClient* c : connections_)
                if (std::find(Toggles().released.begin(), Toggles().released.end(), c) != Toggles().released.end())
                    released.push_back(c);
            for (UMockdevIoctlClient* c : released) Unreleased(c);
        }
        for (UMockdevIoctlClient* c : released) Closed(c);
        for (size_t i = 0; i < connections_.size();) {
            if (umockdev_ioctl_client_get_connected(connections_[i])) ++i;
            else Closed(connections_[i]);
        }
    }

    void Vanished(UMockdevIoctlClient* client) {
        std::lock_guard<std::mutex> lock(mutex_);
        Closed(client);
    }

    /* What the kernel does when a file of the node closes: it kills the
     * file's transfers (the function hears of the pending ones as the host
     * giving them up) and releases the interfaces the file claimed. The
     * device itself learns nothing more: an exchange it is in stays as it
     * is. */
    void Closed(UMockdevIoctlClient* client) {
        const auto known = std::find(connections_.begin(), connections_.end(), client);
        if (known == connections_.end()) return;
        connections_.erase(known);
        for (const Urb& u : pending_)
            if (u.client == client) fn_.Discarded(u.t);
        const auto its = [client](const Urb& u) { return u.client == client; };
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(), its), pending_.end());
        done_.erase(std::remove_if(done_.begin(), done_.end(), its), done_.end());
        reapers_.erase(std::remove(reapers_.begin(), reapers_.end(), client), reapers_.end());
        readPositions_.erase(client);
        for (auto it = claims_.begin(); it != claims_.end();) {
            if (it->second == client) it = claims_.erase(it);
            else ++it;
        }
        g_object_remove_toggle_ref(G_OBJECT(client), OnToggle, nullptr);
    }

    static Device* Entered(gpointer self) {
        Device* d = static_cast<Device*>(self);
        d->fn_.Entering();
        return d;
    }
    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return Entered(self)->Ioctl(client);
    }
    static gboolean OnRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return Entered(self)->Read(client);
    }
    static void OnConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        Entered(self)->Connected(client);
    }
    static void OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        Entered(self)->Vanished(client);
    }

    std::mutex& mutex_;
    const DeviceInfo info_;
    UsbFunction& fn_;
    bool unplugged_ = false;
    bool replaced_ = false;
    std::string node_;
    UMockdevIoctlBase* handler_ = nullptr;
    std::deque<Urb> pending_;                   // submitted, not yet finished
    std::deque<Urb> done_;                      // finished, waiting to be reaped
    std::deque<UMockdevIoctlClient*> reapers_;  // blocked in REAPURB
    std::map<UMockdevIoctlClient*, size_t> readPositions_;
    std::map<unsigned, UMockdevIoctlClient*> claims_;  // interface -> the connection holding it
    std::vector<UMockdevIoctlClient*> connections_;     // each with a toggle reference
    int handlers_ = 0;  // signal handlers GLib has not dropped yet (under Toggles().mutex)
};

UsbBus::UsbBus() : testbed_(umockdev_testbed_new()) {
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    root_ = root;
    g_free(root);
}

UsbBus::~UsbBus() {
    for (const std::unique_ptr<Device>& d : devices_)
        umockdev_testbed_detach_ioctl(testbed_, d->node().c_str(), nullptr);
    devices_.clear();
    g_object_unref(testbed_);
}

std::string UsbBus::Add(const DeviceInfo& info, UsbFunction& function) {
    if (info.descriptors.size() < 18 + 9) throw std::invalid_argument("USB device without descriptors");
    /* The handler is attached before the device is listed: a client that
     * opens the node as soon as it sees the device must reach the handler,
     * not a plain file that answers every transfer with ENOTTY. */
    GError* error = nullptr;
    auto device = std::make_unique<Device>(mutex_, info, function);
    if (!umockdev_testbed_attach_ioctl(testbed_, device->node().c_str(), device->handler(), &error))
        throw UmockdevError("cannot attach the handler", error);
    if (!umockdev_testbed_add_from_string(testbed_, TestbedText(info).c_str(), &error)) {
        umockdev_testbed_detach_ioctl(testbed_, device->node().c_str(), nullptr);
        throw UmockdevError("cannot add the device", error);
    }
    devices_.push_back(std::move(device));
    return devices_.back()->node();
}

void UsbBus::Replug() {
    /* The testbed changes outside the lock: umockdev's worker thread may be
     * waiting for it to serve a client. */
    std::vector<std::string> unplugged;
    std::vector<std::pair<DeviceInfo, UsbFunction*>> back;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::unique_ptr<Device>& old : devices_) {
            if (old->replaced() || (!old->unplugged() && !old->function().Gone())) continue;
            const Presence where = old->function().Where();
            if (where == Presence::Dead) continue;
            if (!old->unplugged()) {
                unplugged.push_back("/sys" + DevicePath(old->info()));
                old->Unplug();
            }
            if (where != Presence::PluggedIn) continue;
            old->Replaced();
            DeviceInfo next = old->info();
            for (const std::unique_ptr<Device>& d : devices_)
                if (d->info().busnum == next.busnum) next.devnum = std::max(next.devnum, d->info().devnum + 1);
            for (const auto& b : back)
                if (b.first.busnum == next.busnum) next.devnum = std::max(next.devnum, b.first.devnum + 1);
            back.emplace_back(next, &old->function());
        }
    }
    for (const std::string& path : unplugged) umockdev_testbed_remove_device(testbed_, path.c_str());
    for (const auto& b : back) Add(b.first, *b.second);
}

void UsbBus::AddSysfsEntry(const std::string& text) {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, text.c_str(), &error))
        throw UmockdevError("cannot add the entry", error);
}

int UsbBus::Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int timeoutMs) {
    return RunUnderWrapper(root_, argv, extraEnv, timeoutMs, [this] { Replug(); });
}

}  // namespace vexo_usbfs
