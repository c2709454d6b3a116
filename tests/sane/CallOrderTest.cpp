/* SANE calls out of order, as a careless front end makes them: a start
 * before the page handed out is read, calls on a closed handle, an action
 * that is none of SANE's, and a second thread on a handle while a call runs
 * on it. Each is answered with a status, and no page is lost. The closed
 * handle and the action go straight to the backend's own entry points (the
 * front-end library frees its own record of a closed handle). */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "LoadedLibrary.h"
#include "SaneEnv.h"
#include "SaneFrontEnd.h"
#include "ScanExpect.h"

using namespace vexo_test;

namespace {

const char kNet[] = "vexo_adv:netscan:2E4B:2C73";
/* The same scanner as the backend itself names it (the front-end library takes the prefix off). */
const char kOwnName[] = "netscan:2E4B:2C73";

/* The stub's pages at 150 dpi in gray: its 300 pixels cut to the pixel boundary of 8, and 450 lines. */
constexpr uint32_t kPixels = 296, kLines = 450;

void ExpectSide(const Page& p, uint32_t side) {
    ASSERT_EQ(p.params.pixels_per_line, (SANE_Int)kPixels);
    ASSERT_EQ(p.data.size(), (size_t)kPixels * kLines) << "side " << side;
    for (uint32_t y = 0; y < kLines; y += 7)
        for (uint32_t x = 0; x < kPixels; ++x)
            ASSERT_EQ(p.data[(size_t)y * kPixels + x], ExpectedByte(x, y, side, 0)) << "side " << side;
}

/* A call that must wait for the one running on the handle: not back 200 ms after it began. */
template <class T>
bool StillWaits(std::future<T>& call) {
    return call.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
}

/* The hang guard of a call that returns without waiting: false, with a
 * failure, when it is still running after 20 s. */
template <class T>
bool ReturnsAtOnce(std::future<T>& call, const char* what) {
    if (call.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
    ADD_FAILURE() << what << " has not returned after 20 s";
    return false;
}

/* Waits up to a minute for the driver to log `line`. */
bool DriverLogs(const SaneEnv& env, const char* line) {
    for (int i = 0; i < 6000 && env.DriverLog().find(line) == std::string::npos; ++i) usleep(10000);
    return env.DriverLog().find(line) != std::string::npos;
}

void OpenGray(SaneFrontEnd& fe, const char* source, int dpi) {
    ASSERT_EQ(fe.Open(kNet), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("source", source), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("mode", "Gray"), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("resolution", dpi), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.SetWord("autocropdeskew", SANE_FALSE), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.Set("gray_doc_type", "Normal"), SANE_STATUS_GOOD);
}

/* A second start before the page is read to its end is refused as busy: the
 * page stays, its reading goes on where it was, and the batch of five duplex
 * sheets gives all ten pages in order. */
TEST(SaneCallOrder, AStartBeforeThePageIsReadIsBusyAndLosesNoPage) {
    SaneEnv env;
    env.Driver("sides", "10");
    env.Apply();
    SaneFrontEnd fe;
    OpenGray(fe, "ADF Duplex", 150);
    ASSERT_EQ(sane_start(fe.handle()), SANE_STATUS_GOOD);
    EXPECT_EQ(sane_start(fe.handle()), SANE_STATUS_DEVICE_BUSY);
    Page first;
    sane_get_parameters(fe.handle(), &first.params);
    std::vector<SANE_Byte> buf(20000);
    SANE_Int len = 0;
    ASSERT_EQ(sane_read(fe.handle(), buf.data(), (SANE_Int)buf.size(), &len), SANE_STATUS_GOOD);
    first.data.assign(buf.begin(), buf.begin() + len);
    /* half read: still busy */
    EXPECT_EQ(sane_start(fe.handle()), SANE_STATUS_DEVICE_BUSY);
    SANE_Status st;
    while ((st = sane_read(fe.handle(), buf.data(), (SANE_Int)buf.size(), &len)) == SANE_STATUS_GOOD)
        first.data.insert(first.data.end(), buf.begin(), buf.begin() + len);
    EXPECT_EQ(st, SANE_STATUS_EOF);
    ExpectSide(first, 0);
    SANE_Status end;
    const std::vector<Page> rest = fe.Batch(&end);
    EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
    ASSERT_EQ(rest.size(), 9u);
    for (uint32_t i = 0; i < rest.size(); ++i) ExpectSide(rest[i], i + 1);
}

/* The image library keeps a block of its set-up when unloaded (see SaneFrontEnd). */
void KeepTheImageLibraryLoaded() {
    static void* keep = dlopen(IMVARA_SO_PATH, RTLD_LAZY | RTLD_NODELETE);
    (void)keep;
}

/* The backend's own entry points, as a front end linked against it calls them. */
struct Backend {
    using ControlFn = SANE_Status(SANE_Handle, SANE_Int, int, void*, SANE_Int*); /* the action as a plain int */
    explicit Backend(const SaneEnv& env)
        : lib((KeepTheImageLibraryLoaded(), env.Root() + "/lib/libsane-vexo_adv.so.1")) {
        init = lib.Fn<SANE_Status(SANE_Int*, SANE_Auth_Callback)>("sane_vexo_adv_init");
        exit = lib.Fn<void()>("sane_vexo_adv_exit");
        open = lib.Fn<SANE_Status(SANE_String_Const, SANE_Handle*)>("sane_vexo_adv_open");
        close = lib.Fn<void(SANE_Handle)>("sane_vexo_adv_close");
        descriptor = lib.Fn<const SANE_Option_Descriptor*(SANE_Handle, SANE_Int)>("sane_vexo_adv_get_option_descriptor");
        control = lib.Fn<ControlFn>("sane_vexo_adv_control_option");
        parameters = lib.Fn<SANE_Status(SANE_Handle, SANE_Parameters*)>("sane_vexo_adv_get_parameters");
        start = lib.Fn<SANE_Status(SANE_Handle)>("sane_vexo_adv_start");
        read = lib.Fn<SANE_Status(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*)>("sane_vexo_adv_read");
        cancel = lib.Fn<void(SANE_Handle)>("sane_vexo_adv_cancel");
        ioMode = lib.Fn<SANE_Status(SANE_Handle, SANE_Bool)>("sane_vexo_adv_set_io_mode");
        selectFd = lib.Fn<SANE_Status(SANE_Handle, SANE_Int*)>("sane_vexo_adv_get_select_fd");
    }
    /* Starts the backend and opens the stub's scanner: the handle, null on a failure. */
    SANE_Handle StartAndOpen() {
        SANE_Handle h = nullptr;
        EXPECT_EQ(init(nullptr, nullptr), SANE_STATUS_GOOD);
        EXPECT_EQ(open(kOwnName, &h), SANE_STATUS_GOOD);
        return h;
    }
    /* Reads the page of the last start to its end: the status that ended
     * the reads; *bytes, the bytes read. */
    SANE_Status ReadPage(SANE_Handle h, size_t* bytes) {
        std::vector<SANE_Byte> buf(65536);
        SANE_Int len = 0;
        SANE_Status st;
        *bytes = 0;
        while ((st = read(h, buf.data(), (SANE_Int)buf.size(), &len)) == SANE_STATUS_GOOD) *bytes += size_t(len);
        return st;
    }
    /* The option's index by name, -1 when there is none. */
    int Find(SANE_Handle h, const std::string& name) {
        for (int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = descriptor(h, i);
            if (!d) return -1;
            if (d->name && name == d->name) return i;
        }
    }
    LoadedLibrary lib;
    SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback);
    void (*exit)();
    SANE_Status (*open)(SANE_String_Const, SANE_Handle*);
    void (*close)(SANE_Handle);
    const SANE_Option_Descriptor* (*descriptor)(SANE_Handle, SANE_Int);
    ControlFn* control;
    SANE_Status (*parameters)(SANE_Handle, SANE_Parameters*);
    SANE_Status (*start)(SANE_Handle);
    SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
    void (*cancel)(SANE_Handle);
    SANE_Status (*ioMode)(SANE_Handle, SANE_Bool);
    SANE_Status (*selectFd)(SANE_Handle, SANE_Int*);
};

/* A driver of twelve sides whose first page never comes: a start waits in
 * it until it is cancelled. */
void HangTheFirstPage(SaneEnv& env) {
    env.Driver("sides", "12");
    env.Driver("fault", "hang@0");
    env.Apply();
}

/* Starts a scan on `h` from a thread of its own and waits until the driver
 * scans the first page, where the start then waits. */
std::future<SANE_Status> StartAWaitingScan(const SaneEnv& env, Backend& be, SANE_Handle h) {
    std::future<SANE_Status> waiting = std::async(std::launch::async, [&be, h] { return be.start(h); });
    EXPECT_TRUE(DriverLogs(env, "OvrStartScan side=0"));
    return waiting;
}

/* A closed handle (closed once or twice, or the handle of an earlier open
 * after the device is open again) is no handle: every call on it is refused
 * as invalid and touches nothing, and the open handle goes on working. */
TEST(SaneCallOrder, ACallOnAClosedHandleIsInvalid) {
    SaneEnv env;
    env.Driver("sides", "4");
    env.Apply();
    Backend be(env);
    SANE_Handle first = be.StartAndOpen(), second = nullptr;
    ASSERT_NE(first, nullptr);
    be.close(first);
    be.close(first);
    ASSERT_EQ(be.open(kOwnName, &second), SANE_STATUS_GOOD);
    EXPECT_NE(second, first);
    be.close(first);
    SANE_Word word = 0;
    SANE_Int info = 0, len = 0, fd = 0;
    SANE_Parameters params{};
    SANE_Byte byte = 0;
    EXPECT_EQ(be.start(first), SANE_STATUS_INVAL);
    EXPECT_EQ(be.control(first, 1, SANE_ACTION_GET_VALUE, &word, &info), SANE_STATUS_INVAL);
    EXPECT_EQ(be.parameters(first, &params), SANE_STATUS_INVAL);
    EXPECT_EQ(be.read(first, &byte, 1, &len), SANE_STATUS_INVAL);
    EXPECT_EQ(be.descriptor(first, 0), nullptr);
    EXPECT_EQ(be.ioMode(first, SANE_FALSE), SANE_STATUS_INVAL);
    EXPECT_EQ(be.selectFd(first, &fd), SANE_STATUS_INVAL);
    be.cancel(first);
    /* the open handle scans */
    const int mode = be.Find(second, "mode");
    ASSERT_GT(mode, 0);
    char gray[32] = "Gray";
    EXPECT_EQ(be.control(second, mode, SANE_ACTION_SET_VALUE, gray, &info), SANE_STATUS_GOOD);
    ASSERT_EQ(be.start(second), SANE_STATUS_GOOD);
    std::vector<SANE_Byte> buf(65536);
    SANE_Status st;
    size_t bytes = 0;
    while ((st = be.read(second, buf.data(), (SANE_Int)buf.size(), &len)) == SANE_STATUS_GOOD) bytes += size_t(len);
    EXPECT_EQ(st, SANE_STATUS_EOF);
    EXPECT_GT(bytes, 0u);
    be.cancel(second);
    be.close(second);
    be.close(second);
    EXPECT_EQ(be.start(second), SANE_STATUS_INVAL);
    be.exit();
}

/* An action that is none of SANE's three is refused as invalid. */
TEST(SaneCallOrder, AnActionOutsideSanesIsInvalid) {
    SaneEnv env;
    env.Apply();
    Backend be(env);
    SANE_Handle h = be.StartAndOpen();
    ASSERT_NE(h, nullptr);
    const int resolution = be.Find(h, "resolution");
    ASSERT_GT(resolution, 0);
    SANE_Word before = 0;
    ASSERT_EQ(be.control(h, resolution, SANE_ACTION_GET_VALUE, &before, nullptr), SANE_STATUS_GOOD);
    for (int action : {3, 7, -1, 0x7FFFFFFF}) {
        SANE_Word value = 300;
        SANE_Int info = -1;
        EXPECT_EQ(be.control(h, resolution, action, &value, &info), SANE_STATUS_INVAL) << action;
        EXPECT_EQ(info, 0) << action;
    }
    SANE_Word after = 0;
    ASSERT_EQ(be.control(h, resolution, SANE_ACTION_GET_VALUE, &after, nullptr), SANE_STATUS_GOOD);
    EXPECT_EQ(after, before);
    be.close(h);
    be.exit();
}

/* While one thread's start waits for a page on a handle, a second thread's
 * calls on that handle wait for it to return (they would work on the option
 * copy and the buffers that the first call frees when the job ends); a
 * cancel reaches the waiting start, and the waiting calls are then served. */
TEST(SaneCallOrder, ASecondThreadsCallsWaitForTheRunningCall) {
    SaneEnv env;
    env.Driver("sides", "12");
    env.Driver("fault", "hang@1");
    env.Apply();
    SaneFrontEnd fe;
    OpenGray(fe, "ADF Front", 1200); /* one transfer buffer: the second page hangs in the driver */
    Page p;
    ASSERT_EQ(fe.ScanOne(&p), SANE_STATUS_GOOD);
    std::future<SANE_Status> waiting = std::async(std::launch::async, [&] { return sane_start(fe.handle()); });
    ASSERT_TRUE(DriverLogs(env, "OvrStartScan side=1"));
    std::future<SANE_Status> set = std::async(std::launch::async, [&] { return fe.SetWord("resolution", 300); });
    SANE_Parameters params{};
    std::future<SANE_Status> parameters =
        std::async(std::launch::async, [&] { return sane_get_parameters(fe.handle(), &params); });
    /* descriptors are the handle's own and stay readable */
    EXPECT_NE(fe.Descriptor("resolution"), nullptr);
    usleep(200000);
    sane_cancel(fe.handle());
    EXPECT_EQ(waiting.get(), SANE_STATUS_CANCELLED);
    EXPECT_EQ(set.get(), SANE_STATUS_GOOD);
    EXPECT_EQ(parameters.get(), SANE_STATUS_GOOD);
    ASSERT_EQ(fe.ScanOne(&p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.params.pixels_per_line, (SANE_Int)(600 / 8 * 8)); /* the new resolution, 300 dpi */
}

/* A front end's progress timer asks for the parameters every 2 ms from its
 * own thread while the reading thread reads a batch of five duplex sheets:
 * no call of either thread is refused, and every page arrives whole. */
TEST(SaneCallOrder, AProgressTimersCallsLeaveTheReadingThreadsPagesWhole) {
    SaneEnv env;
    env.Driver("sides", "10");
    env.Apply();
    SaneFrontEnd fe;
    OpenGray(fe, "ADF Duplex", 150);
    std::atomic<bool> done{false};
    std::atomic<int> refused{0}, asked{0};
    std::thread timer([&] {
        while (!done) {
            SANE_Parameters params{};
            const SANE_Status st = sane_get_parameters(fe.handle(), &params);
            if (st != SANE_STATUS_GOOD) ++refused;
            ++asked;
            usleep(2000);
        }
    });
    SANE_Status end;
    const std::vector<Page> pages = fe.Batch(&end);
    done = true;
    timer.join();
    EXPECT_EQ(end, SANE_STATUS_NO_DOCS);
    EXPECT_EQ(refused, 0) << "of " << asked;
    ASSERT_EQ(pages.size(), 10u);
    for (uint32_t i = 0; i < pages.size(); ++i) ExpectSide(pages[i], i);
}

/* sane_exit from a second thread while a start waits for a page: the exit
 * cancels the job, waits for the start to return and only then closes the
 * handle and the driver; the backend can then be started and opened again. */
TEST(SaneCallOrder, AnExitDuringACallWaitsForIt) {
    SaneEnv env;
    HangTheFirstPage(env);
    Backend be(env);
    SANE_Handle h = be.StartAndOpen();
    ASSERT_NE(h, nullptr);
    const int resolution = be.Find(h, "resolution");
    ASSERT_GT(resolution, 0);
    SANE_Word dpi = 1200; /* one transfer buffer: the first page hangs in the driver */
    ASSERT_EQ(be.control(h, resolution, SANE_ACTION_SET_VALUE, &dpi, nullptr), SANE_STATUS_GOOD);
    std::future<SANE_Status> waiting = StartAWaitingScan(env, be, h);
    std::future<void> exiting = std::async(std::launch::async, [&] { be.exit(); });
    if (!ReturnsAtOnce(exiting, "sane_exit, which cancels the start,")) be.cancel(h);
    exiting.get();
    EXPECT_EQ(waiting.get(), SANE_STATUS_CANCELLED);
    EXPECT_NE(env.DriverLog().find("OvrTerminateDriver"), std::string::npos);
    EXPECT_EQ(be.start(h), SANE_STATUS_INVAL); /* the handle went with the exit */
    SANE_Handle before = nullptr;
    EXPECT_EQ(be.open(kOwnName, &before), SANE_STATUS_INVAL) << "the backend is not started again";
    h = be.StartAndOpen();
    ASSERT_NE(h, nullptr);
    SANE_Parameters params{};
    EXPECT_EQ(be.parameters(h, &params), SANE_STATUS_GOOD);
    be.close(h);
    be.exit();
}

/* A close and an exit from two more threads while a start waits for a page:
 * both cancel it and wait for it to return, one of them closes the handle,
 * and neither waits longer than the start. */
TEST(SaneCallOrder, ACloseAndAnExitDuringACallBothWaitForIt) {
    SaneEnv env;
    HangTheFirstPage(env);
    Backend be(env);
    SANE_Handle h = be.StartAndOpen();
    ASSERT_NE(h, nullptr);
    std::future<SANE_Status> waiting = StartAWaitingScan(env, be, h);
    std::future<void> closing = std::async(std::launch::async, [&] { be.close(h); });
    std::future<void> exiting = std::async(std::launch::async, [&] { be.exit(); });
    const bool closed = ReturnsAtOnce(closing, "sane_close beside sane_exit");
    const bool exited = ReturnsAtOnce(exiting, "sane_exit beside sane_close");
    if (!closed || !exited) be.cancel(h);
    EXPECT_EQ(waiting.get(), SANE_STATUS_CANCELLED);
    closing.get();
    exiting.get();
    const std::string log = env.DriverLog();
    EXPECT_NE(log.find("OvrStopJob"), std::string::npos) << log;
    EXPECT_NE(log.find("OvrTerminateDriver"), std::string::npos) << log;
    EXPECT_EQ(be.start(h), SANE_STATUS_INVAL);
    h = be.StartAndOpen();
    ASSERT_NE(h, nullptr);
    be.close(h);
    be.exit();
}

/* Calls on a closed handle while a start waits for a page on the open one
 * are refused at once: they neither wait for that start nor end it, and a
 * call on the open handle after them still waits for it. */
TEST(SaneCallOrder, CallsOnAClosedHandleNeitherWaitForNorEndTheOpenHandlesCall) {
    SaneEnv env;
    HangTheFirstPage(env);
    Backend be(env);
    SANE_Handle closed = be.StartAndOpen(), h = nullptr;
    ASSERT_NE(closed, nullptr);
    be.close(closed);
    ASSERT_EQ(be.open(kOwnName, &h), SANE_STATUS_GOOD);
    std::future<SANE_Status> waiting = StartAWaitingScan(env, be, h);
    std::future<std::vector<SANE_Status>> refused = std::async(std::launch::async, [&] {
        SANE_Parameters params{};
        SANE_Word word = 0;
        SANE_Int len = 0, fd = 0;
        SANE_Byte byte = 0;
        std::vector<SANE_Status> st = {be.parameters(closed, &params), be.read(closed, &byte, 1, &len),
                                       be.control(closed, 1, SANE_ACTION_GET_VALUE, &word, nullptr),
                                       be.start(closed), be.ioMode(closed, SANE_FALSE), be.selectFd(closed, &fd),
                                       be.parameters(nullptr, &params)};
        be.close(closed);
        be.cancel(closed);
        return st;
    });
    if (ReturnsAtOnce(refused, "a call on the closed handle")) {
        const std::vector<SANE_Status> st = refused.get();
        for (size_t i = 0; i < st.size(); ++i) EXPECT_EQ(st[i], SANE_STATUS_INVAL) << "call " << i;
    }
    EXPECT_TRUE(StillWaits(waiting)) << "a call on the closed handle ended the start";
    SANE_Parameters params{};
    std::future<SANE_Status> parameters = std::async(std::launch::async, [&] { return be.parameters(h, &params); });
    EXPECT_TRUE(StillWaits(parameters)) << "sane_get_parameters ran beside the start";
    be.cancel(h);
    EXPECT_EQ(waiting.get(), SANE_STATUS_CANCELLED);
    if (ReturnsAtOnce(parameters, "sane_get_parameters after the start returned")) {
        EXPECT_EQ(parameters.get(), SANE_STATUS_GOOD);
    }
    if (refused.valid()) refused.get();
    be.close(h);
    be.exit();
}

/* A cancel from another thread (a front end's Cancel button) while the
 * driver holds the job's first commands, which sane_start sends from a
 * thread of the job: the start has the driver stop them and ends as
 * cancelled. */
TEST(SaneCallOrder, ACancelFromAnotherThreadReachesTheJobsFirstCommands) {
    SaneEnv env;
    env.Driver("start_job_wait", "30");
    env.Apply();
    SaneFrontEnd fe;
    OpenGray(fe, "ADF Front", 150);
    std::future<SANE_Status> start = std::async(std::launch::async, [&] { return sane_start(fe.handle()); });
    ASSERT_TRUE(DriverLogs(env, "OvrStartJob"));
    sane_cancel(fe.handle());
    if (ReturnsAtOnce(start, "sane_start, cancelled in the job's first commands,")) {
        EXPECT_EQ(start.get(), SANE_STATUS_CANCELLED);
    }
    EXPECT_NE(env.DriverLog().find("OvrStopScan control=1"), std::string::npos) << env.DriverLog();
}

/* A close after the page is read to its end, while no call runs, ends the
 * job without a cancel: the scan of the next page, which the reader had
 * begun, is stopped as a page's end. */
TEST(SaneCallOrder, ACloseAfterAPageReadToItsEndIsNoCancel) {
    SaneEnv env;
    env.Driver("sides", "12");
    env.Driver("fault", "hang@1");
    env.Apply();
    SaneFrontEnd fe;
    OpenGray(fe, "ADF Front", 1200); /* one transfer buffer: the second page is begun once the first is taken */
    Page p;
    ASSERT_EQ(fe.ScanOne(&p), SANE_STATUS_GOOD);
    ASSERT_TRUE(DriverLogs(env, "OvrStartScan side=1"));
    const size_t before = env.DriverLog().size();
    fe.Close();
    const std::string after = env.DriverLog().substr(before);
    EXPECT_NE(after.find("OvrStopScan control=0"), std::string::npos) << after;
    EXPECT_EQ(after.find("OvrStopScan control=1"), std::string::npos) << after;
    EXPECT_NE(after.find("OvrStopJob"), std::string::npos) << after;
}

}  // namespace
