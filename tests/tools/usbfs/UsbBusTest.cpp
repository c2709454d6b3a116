/* The emulated USB bus's teardown while umockdev's worker thread still
 * serves clients: the bus goes right after its client exits, as every
 * emulator test ends, while the worker may still be dropping the client's
 * connections. */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "UsbBus.h"

namespace {

/* Each connection keeps the worker busy for a moment, so that it is still
 * behind when the client has exited. */
class SlowToConnect : public vexo_usbfs::UsbFunction {
public:
    bool Gone() const override { return false; }
    bool Accept(const vexo_usbfs::Transfer&) override { return false; }
    bool Complete(vexo_usbfs::Transfer&) override { return false; }
    void Connected() override { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
};

vexo_usbfs::DeviceInfo Info() {
    vexo_usbfs::DeviceInfo info;
    info.descriptors = {0x12, 0x01, 0x00, 0x02, 0, 0, 0, 0x40, 0x34, 0x12, 0x78, 0x56, 0, 1, 0, 0, 0, 1,
                        0x09, 0x02, 0x09, 0x00, 0x00, 0x01, 0x00, 0x80, 0x32};
    return info;
}

TEST(UsbBus, GoesWhileTheWorkerStillServesClients) {
    SlowToConnect function;
    for (int i = 0; i < 20; ++i) {
        vexo_usbfs::UsbBus bus;
        const std::string node = bus.Add(Info(), function);
        /* The client opens the node again and again and exits at once. */
        ASSERT_EQ(bus.Run({"sh", "-c", "for i in 1 2 3 4 5 6 7 8; do exec 3<" + node + "; done"}, {}, 60000), 0);
    }
}

}  // namespace
