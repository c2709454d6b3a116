/* The earlier build's companion-service client, with the test in the
 * service's place: the open makes the queues and the five regions it does
 * not find, at their sizes; the waiting interrupt read marks a request as
 * waiting only when the service says the data is pending; a reply longer
 * than the message body is cut. The regions have fixed names, so these
 * cases hold the service lock and take what they made away again. */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CNvkIO.h"
#include "DriverTestSupport.h"
#include "Gen2Profile.h"
#include "NuvikDeviceFile.h"
#include "OvrDrv.h"

using namespace ovrdrv;
using namespace ovrdrv_test;

namespace {

constexpr DWORD kApp = 191145;

const char* const kRegions[] = {"NuvikServiceSHM_ControlIn", "NuvikServiceSHM_ControlOut", "NuvikServiceSHM_BulkIn",
                                "NuvikServiceSHM_BulkOut", "NuvikServiceSHM_InterruptIn"};

/* A HOME with the device file and a private runtime folder, the driver
 * started for its log; no service. What the client made goes with it. */
struct Home {
    explicit Home(bool deviceFile = true) {
        Remove();
        setenv("HOME", dir.path().c_str(), 1);
        std::filesystem::create_directories(dir.file("run"));
        chmod(dir.file("run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
        EnableDriverLog(dir);
        if (deviceFile) vexo_emu::gen2::WriteNuvikFile(dir.path(), vexo_emu::gen2::Rm120Dpi200(), 0);
        file = NuvikDeviceFilePath();
        OvrInitializeDriver(kApp);
    }
    ~Home() {
        OvrTerminateDriver(kApp);
        Remove();
    }
    void Remove() {
        for (const char* name : kRegions) shm_unlink(name);
        if (file.empty()) return;
        for (int id : {'M', 'N'}) {
            const int queue = msgget(ftok(file.c_str(), id), 0);
            if (queue >= 0) msgctl(queue, IPC_RMID, nullptr);
        }
    }
    int Queue(int id) const { return msgget(ftok(file.c_str(), id), 0); }
    std::string Log() const { return DriverLog(dir); }

    vexo_test::TempDir dir;
    std::string file;
};

/* The service's side of the link: its replies and the InterruptIn area. */
struct FakeService {
    explicit FakeService(const Home& home) : requests(home.Queue('M')), replies(home.Queue('N')) {
        fd = shm_open(kRegions[4], O_RDWR, 0600);
        void* a = fd >= 0 ? mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        area = a == MAP_FAILED ? nullptr : static_cast<uint8_t*>(a);
    }
    ~FakeService() {
        if (area) munmap(area, 64);
        if (fd >= 0) close(fd);
    }
    /* An interrupt reply; extra bytes make the body longer than 16. */
    void Reply(uint32_t status, uint32_t size, size_t extra = 0) {
        struct {
            long type;
            uint32_t words[4 + 4];
        } m = {10, {0, 0, status, size}};
        ASSERT_EQ(msgsnd(replies, &m, 16 + extra, IPC_NOWAIT), 0);
    }
    /* The interrupt requests waiting for the service: their wait flag and
     * length. */
    std::vector<std::pair<uint32_t, uint32_t>> Requests() {
        std::vector<std::pair<uint32_t, uint32_t>> got;
        msgNvk m = {};
        while (msgrcv(requests, &m, kMsgTextSize, 5, IPC_NOWAIT) >= 0) got.push_back({m.wordA, m.lengthOrStatus});
        return got;
    }

    int requests, replies, fd = -1;
    uint8_t* area = nullptr;
};

using Requests = std::vector<std::pair<uint32_t, uint32_t>>;

}  // namespace

TEST(EarlierCompanion, TheOpenMakesTheQueuesAndRegionsItDoesNotFind) {
    Home home;
    OvraDrvDeviceInformation* records = nullptr;
    uint32_t count = 0;
    CNvkIO::GetDeviceList(&records, &count);
    ASSERT_EQ(count, 1u) << home.Log();
    EXPECT_EQ(std::string(records[0].szLockName), home.dir.file("run/.lockfile_06382D2ARM120EMU0001"));
    IoObject* io = CNvkIO::Create(records);
    delete[] records;
    ASSERT_NE(io, nullptr) << home.Log();
    const uint32_t sizes[] = {64, 64, 131072, 131072, 64};
    for (int i = 0; i < 5; ++i) {
        const int fd = shm_open(kRegions[i], O_RDONLY, 0);
        ASSERT_GE(fd, 0) << kRegions[i];
        struct stat st = {};
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(uint32_t(st.st_size), sizes[i]) << kRegions[i];
        EXPECT_EQ(st.st_mode & 0777, 0600u) << kRegions[i];
        close(fd);
    }
    for (int id : {'M', 'N'}) {
        struct msqid_ds ds = {};
        ASSERT_EQ(msgctl(home.Queue(id), IPC_STAT, &ds), 0);
        EXPECT_EQ(ds.msg_perm.mode & 0777, 0600u);
    }
    delete io;
    const std::string log = home.Log();
    EXPECT_NE(log.find("=>CNvkIO::GetDeviceList"), std::string::npos);
    EXPECT_EQ(log.find("LockName"), std::string::npos);
    EXPECT_NE(log.find("=>CNvkIO::InitializeDevice"), std::string::npos);
    EXPECT_NE(log.find("<=CNvkIO::InitializeDevice\r\n"), std::string::npos) << log;
}

/* A region or queue that another user made first under the fixed names, or
 * one open to others, is refused: the open fails, and the region is not
 * resized or written. */
TEST(EarlierCompanion, ARegionOrQueueOfAnotherUserOrOpenToOthersIsRefused) {
    for (const PlantedServiceObject& c : kPlantedServiceObjects) {
        SCOPED_TRACE(c.what);
        if (!CanPlant(c)) continue;
        Home home;
        if (c.queue) {
            const int queue = msgget(ftok(home.file.c_str(), 'N'), IPC_CREAT | 0600);
            ASSERT_GE(queue, 0);
            PlantQueue(queue, c);
        } else {
            const int fd = shm_open(kRegions[2], O_RDWR | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, 1), 0);
            PlantRegion(fd, c);
            close(fd);
        }
        CNvkClient client(1);
        EXPECT_FALSE(client.InitMsgQueue() && client.InitSharedMemory());
        if (!c.queue) {
            const int fd = shm_open(kRegions[2], O_RDONLY, 0);
            struct stat st = {};
            ASSERT_EQ(fstat(fd, &st), 0);
            EXPECT_EQ(st.st_size, 1);
            close(fd);
        }
        EXPECT_NE(home.Log().find(c.foreign ? " refused: owner 65534, mode 0600" : ", mode 0666 (the user's own"),
                  std::string::npos)
            << home.Log();
    }
}

TEST(EarlierCompanion, EitherOutputOfTheListMayBeLeftOut) {
    Home home;
    uint32_t count = 0;
    CNvkIO::GetDeviceList(nullptr, &count);
    EXPECT_EQ(count, 1u);
    OvraDrvDeviceInformation* records = nullptr;
    CNvkIO::GetDeviceList(&records, nullptr);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records[0].Info.Address.Usb.wPID, 0x2D2A);
    delete[] records;
}

TEST(EarlierCompanion, WithoutTheDeviceFileTheOpenFailsQuietly) {
    Home home(false);
    OvraDrvDeviceInformation record = {};
    EXPECT_EQ(CNvkIO::Create(&record), nullptr);
    const std::string log = home.Log();
    EXPECT_EQ(log.find("InitMsgQueue:"), std::string::npos) << log;
    EXPECT_NE(log.find("<=CNvkIO::InitializeDevice\r\n"), std::string::npos) << log;
}

TEST(EarlierCompanion, TheWaitingReadSendsAgainAfterATimeOut) {
    Home home;
    CNvkClient client(1);
    ASSERT_TRUE(client.InitMsgQueue());
    ASSERT_TRUE(client.InitSharedMemory());
    FakeService service(home);
    uint8_t buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    /* No answer: a time-out is a success without data, and nothing is marked
     * as waiting, so the next call asks again. */
    ASSERT_TRUE(client.InterruptIn(true, 1, buffer, 8));
    ASSERT_TRUE(client.InterruptIn(true, 1, buffer, 8));
    EXPECT_EQ(service.Requests(), (Requests{{1, 8}, {1, 8}}));
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_NE(home.Log().find(" 1 sec timeout..."), std::string::npos);
}

TEST(EarlierCompanion, APendingAnswerMakesTheNextReadOnlyWait) {
    Home home;
    CNvkClient client(1);
    ASSERT_TRUE(client.InitMsgQueue());
    ASSERT_TRUE(client.InitSharedMemory());
    FakeService service(home);
    ASSERT_NE(service.area, nullptr);
    uint8_t buffer[8] = {};
    service.Reply(0x40000000, 0);
    ASSERT_TRUE(client.InterruptIn(true, 1, buffer, 8));
    EXPECT_EQ(service.Requests(), (Requests{{1, 8}}));
    EXPECT_NE(home.Log().find("data is pending..."), std::string::npos);
    /* The data of the waiting request; the reply body is longer than the
     * message's and is cut. */
    for (int i = 0; i < 8; ++i) service.area[i] = uint8_t(0x30 + i);
    service.Reply(0, 8, 8);
    ASSERT_TRUE(client.InterruptIn(true, 1, buffer, 8));
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_EQ(buffer[7], 0x37);
    /* Done: the next read asks again. */
    service.Reply(0, 8);
    ASSERT_TRUE(client.InterruptIn(true, 1, buffer, 8));
    EXPECT_EQ(service.Requests(), (Requests{{1, 8}}));
}

TEST(EarlierCompanion, WrongSizesAndStatuses) {
    Home home;
    CNvkClient client(1);
    ASSERT_TRUE(client.InitMsgQueue());
    ASSERT_TRUE(client.InitSharedMemory());
    FakeService service(home);
    ASSERT_NE(service.area, nullptr);
    uint8_t buffer[8] = {};
    std::memset(service.area, 0x44, 8);
    service.Reply(0, 4);
    EXPECT_FALSE(client.InterruptIn(true, 1, buffer, 8));
    EXPECT_NE(home.Log().find("return wrong data size = 4"), std::string::npos);
    /* Without waiting the size is not compared. */
    std::memset(buffer, 0, sizeof buffer);
    service.Reply(0, 4);
    EXPECT_TRUE(client.InterruptIn(false, 1, buffer, 8));
    EXPECT_EQ(buffer[3], 0x44);
    EXPECT_EQ(buffer[4], 0);
    service.Reply(5, 0);
    EXPECT_FALSE(client.InterruptIn(true, 1, buffer, 8));
    EXPECT_NE(home.Log().find("return status = 5"), std::string::npos);
    EXPECT_EQ(service.Requests().size(), 3u);
}
