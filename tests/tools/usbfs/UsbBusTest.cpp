/* The emulated USB bus's teardown while umockdev's worker thread still
 * serves clients: the bus goes right after its client exits, as every
 * emulator test ends, while the worker may still be dropping the client's
 * connections, and while the worker is held inside a call it has begun. */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "UsbBus.h"

namespace {

/* Each connection keeps the worker busy for a moment, so that it is still
 * behind when the client has exited. It counts the calls that began and
 * ended, and those that began after its bus had gone. */
class SlowToConnect : public vexo_usbfs::UsbFunction {
public:
    bool Gone() const override { return false; }
    bool Accept(const vexo_usbfs::Transfer&) override { return false; }
    bool Complete(vexo_usbfs::Transfer&) override { return false; }
    void Connected() override {
        ++entered;
        if (busGone) ++late;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++served;
    }
    /* Holds the worker at the start of the next call, once asked to, until
     * let go (30 s at most). */
    void Entering() override {
        if (!holdNext.exchange(false)) return;
        held = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!release && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> busGone{false}, holdNext{false}, held{false}, release{false};
    std::atomic<int> entered{0}, served{0}, late{0};
};

vexo_usbfs::DeviceInfo Info() {
    vexo_usbfs::DeviceInfo info;
    info.descriptors = {0x12, 0x01, 0x00, 0x02, 0, 0, 0, 0x40, 0x34, 0x12, 0x78, 0x56, 0, 1, 0, 0, 0, 1,
                        0x09, 0x02, 0x09, 0x00, 0x00, 0x01, 0x00, 0x80, 0x32};
    return info;
}

TEST(UsbBus, GoesWhileTheWorkerStillServesClients) {
    /* Each round's device function outlives its bus, so that a call the
     * worker makes into a device after the bus has gone is counted rather
     * than landing in freed memory; none may come, and no call may still be
     * running when the bus has gone. */
    std::vector<std::unique_ptr<SlowToConnect>> functions;
    for (int i = 0; i < 20; ++i) {
        functions.push_back(std::make_unique<SlowToConnect>());
        SlowToConnect& function = *functions.back();
        {
            vexo_usbfs::UsbBus bus;
            const std::string node = bus.Add(Info(), function);
            /* The client opens the node again and again and exits at once. */
            ASSERT_EQ(bus.Run({"sh", "-c", "for i in 1 2 3 4 5 6 7 8; do exec 3<" + node + "; done"}, {}, 60000),
                      0);
        }
        function.busGone = true;
        EXPECT_EQ(function.entered, function.served) << "a call into the device was still running in round " << i;
    }
    /* A call whose worker has begun it but not yet taken the bus lock when
     * the bus goes: a client in the background, its output elsewhere so
     * that the run ends without it, opens the node while the worker is held
     * at the start of the connection. The bus may go only once the call has
     * ended. */
    functions.push_back(std::make_unique<SlowToConnect>());
    SlowToConnect& held = *functions.back();
    auto bus = std::make_unique<vexo_usbfs::UsbBus>();
    const std::string node = bus->Add(Info(), held);
    held.holdNext = true;
    ASSERT_EQ(bus->Run({"sh", "-c", "(exec 3<" + node + ") >/dev/null 2>&1 &"}, {}, 60000), 0);
    for (int i = 0; i < 30000 && !held.held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(held.held) << "the background client never reached the worker";
    std::atomic<bool> gone{false};
    std::thread teardown([&] {
        bus.reset();
        gone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const bool goneWhileHeld = gone;
    held.release = true;
    teardown.join();
    held.busGone = true;
    EXPECT_FALSE(goneWhileHeld) << "the bus went while a call into its device had begun";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int served = 0;
    for (size_t i = 0; i < functions.size(); ++i) {
        EXPECT_EQ(functions[i]->late, 0) << "round " << i;
        served += functions[i]->served;
    }
    /* The worker did serve the clients' connections. */
    EXPECT_GT(served, 0);
}

}  // namespace
