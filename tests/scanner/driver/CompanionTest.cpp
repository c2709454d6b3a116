/* The companion-service transport against the fake service in a child
 * process: bulk transfers cut to the regions' size, the queues and lock
 * files kept to the user, and a service that is not there. */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "CNvkIO.h"
#include "ExportSession.h"
#include "NuvikDeviceFile.h"

using namespace ovrdrv;
using namespace ovrdrv_test;

namespace {

std::vector<uint8_t> Block(uint8_t op, uint16_t code, uint32_t length) {
    return {op, 0, 0, uint8_t(code >> 8), uint8_t(code), 0, 0, uint8_t(length >> 24), uint8_t(length >> 16),
            uint8_t(length >> 8), uint8_t(length), 0};
}

/* The service's requests as "TYPE LENGTH" lines, after it stopped. A
 * command request carries the vendor setup packet in its last eight bytes,
 * so its length word reads 0x0440 (1088). */
std::vector<std::string> Requests(const vexo_test::TempDir& dir) {
    std::vector<std::string> lines;
    for (const auto& words : vexo_test::ReadWordLines(dir.file("service.log.requests")))
        if (words.size() == 2) lines.push_back(words[0] + " " + words[1]);
    return lines;
}

/* A HOME with the device file and the driver's log, and a private runtime
 * folder for the lock files. */
struct Home {
    Home() {
        setenv("HOME", dir.path().c_str(), 1);
        std::filesystem::create_directories(dir.file("run"));
        chmod(dir.file("run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
        EnableDriverLog(dir);
        vexo_emu::gen2::WriteNuvikFile(dir.path(), vexo_emu::gen2::SentrelD110(), 0);
    }
    vexo_test::TempDir dir;
};

}  // namespace

TEST(Companion, BulkInIsRequestedInRegionSizedPieces) {
    Home home;
    {
        vexo_emu::gen2::CompanionService service(vexo_emu::gen2::SentrelD110(), home.dir.path(),
                                                 home.dir.file("service.log"));
        CNvkClient client(5);
        ASSERT_TRUE(client.InitMsgQueue());
        ASSERT_TRUE(client.InitSharedMemory());
        std::vector<uint8_t> block = Block(0xA8, 0x009A, 300000);
        ASSERT_TRUE(client.Io(kMsgCommand, block.data(), 12));
        std::vector<uint8_t> data(300000);
        ASSERT_TRUE(client.Io(kMsgBulkIn, data.data(), uint32_t(data.size())));
        EXPECT_EQ(data[299999], uint8_t(299999 % 251));
        uint8_t status[3] = {};
        ASSERT_TRUE(client.Io(kMsgBulkIn, status, 3));
        EXPECT_EQ(status[2], 0);
        service.Stop();
    }
    EXPECT_EQ(Requests(home.dir), (std::vector<std::string>{"2 1088", "3 131072", "3 131072", "3 37856", "3 3"}));
}

TEST(Companion, BulkOutSendsEveryPiece) {
    Home home;
    {
        vexo_emu::gen2::CompanionService service(vexo_emu::gen2::SentrelD110(), home.dir.path(),
                                                 home.dir.file("service.log"));
        CNvkClient client(5);
        ASSERT_TRUE(client.InitMsgQueue());
        ASSERT_TRUE(client.InitSharedMemory());
        std::vector<uint8_t> block = Block(0xAA, 0x00B0, 200000);
        ASSERT_TRUE(client.Io(kMsgCommand, block.data(), 12));
        std::vector<uint8_t> data(200000, 0x5A);
        ASSERT_TRUE(client.Io(kMsgBulkOut, data.data(), uint32_t(data.size())));
        uint8_t status[3] = {};
        ASSERT_TRUE(client.Io(kMsgBulkIn, status, 3));
        EXPECT_EQ(status[2], 0);
        service.Stop();
    }
    EXPECT_EQ(Requests(home.dir), (std::vector<std::string>{"2 1088", "4 131072", "4 68928", "3 3"}));
}

TEST(Companion, QueuesAndLockFilesAreTheUsers) {
    Home home;
    vexo_emu::gen2::CompanionService service(vexo_emu::gen2::SentrelD110(), home.dir.path(),
                                             home.dir.file("service.log"));
    CNvkClient client(5);
    ASSERT_TRUE(client.InitMsgQueue());
    ASSERT_TRUE(client.InitSharedMemory());
    const std::string file = NuvikDeviceFilePath();
    for (int id : {'M', 'N'}) {
        const int queue = msgget(ftok(file.c_str(), id), 0);
        ASSERT_GE(queue, 0);
        struct msqid_ds ds = {};
        ASSERT_EQ(msgctl(queue, IPC_STAT, &ds), 0);
        EXPECT_EQ(ds.msg_perm.mode & 0777, 0600u);
    }
    for (const char* name : {".NuvikServicelockfile_ControlOut", ".NuvikServicelockfile_BulkIn"}) {
        struct stat st = {};
        ASSERT_EQ(stat(home.dir.file(std::string("run/") + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        EXPECT_EQ(st.st_uid, geteuid());
    }
    /* The device record's lock name lies in the same folder. */
    OvraDrvDeviceInformation* records = nullptr;
    uint32_t count = 0;
    CNvkIO::GetDeviceList(&records, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(std::string(records[0].szLockName), home.dir.file("run/.lockfile_06382D2BD110EMU0001"));
    delete[] records;
}

TEST(Companion, WithoutTheServiceThereIsNoTransport) {
    Home home;
    OvraDrvDeviceInformation* records = nullptr;
    uint32_t count = 0;
    CNvkIO::GetDeviceList(&records, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(CNvkIO::Create(records), nullptr);
    delete[] records;
    /* The client made the queues it did not find: take them away again. */
    const std::string file = NuvikDeviceFilePath();
    for (int id : {'M', 'N'}) {
        const int queue = msgget(ftok(file.c_str(), id), 0);
        if (queue >= 0) msgctl(queue, IPC_RMID, nullptr);
    }
}

/* The service's regions and queues have names anyone can compute: one that
 * is open to others, or not the user's own, is refused, and the set-up
 * fails. */
TEST(Companion, ARegionOrQueueOfAnotherUserOrOpenToOthersIsRefused) {
    for (const PlantedServiceObject& c : kPlantedServiceObjects) {
        SCOPED_TRACE(c.what);
        if (!CanPlant(c)) continue;
        Home home;
        vexo_emu::gen2::CompanionService service(vexo_emu::gen2::SentrelD110(), home.dir.path(),
                                                 home.dir.file("service.log"));
        if (c.queue) {
            const int queue = msgget(ftok(NuvikDeviceFilePath().c_str(), 'M'), 0);
            ASSERT_GE(queue, 0);
            PlantQueue(queue, c);
        } else {
            const int fd = shm_open(ServiceRegionName(kBulkIn), O_RDWR, 0);
            ASSERT_GE(fd, 0);
            PlantRegion(fd, c);
            close(fd);
        }
        CNvkClient client(5);
        EXPECT_FALSE(client.InitMsgQueue() && client.InitSharedMemory());
        service.Stop();
    }
}

/* A queue another user made first under the fixed key and handed to the
 * user: its owner and mode are those of the user's own, but its creator can
 * still read it and take it back, so the set-up refuses it. */
TEST(Companion, AQueueAnotherUserMadeAndHandedOverIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "not root: no queue of another user can be made";
    Home home;
    const int queue = HandedOverQueue(ftok(NuvikDeviceFilePath().c_str(), 'N'));
    ASSERT_GE(queue, 0);
    struct msqid_ds ds = {};
    ASSERT_EQ(msgctl(queue, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.msg_perm.uid, geteuid());
    EXPECT_EQ(ds.msg_perm.mode & 0777, 0600u);
    EXPECT_EQ(ds.msg_perm.cuid, 65534u);
    OvrInitializeDriver(kApp); /* for the driver's log */
    {
        vexo_emu::gen2::CompanionService service(vexo_emu::gen2::SentrelD110(), home.dir.path(),
                                                 home.dir.file("service.log"));
        CNvkClient client(5);
        EXPECT_FALSE(client.InitMsgQueue());
        service.Stop();
    }
    OvrTerminateDriver(kApp);
    msgctl(queue, IPC_RMID, nullptr);
    const std::string log = DriverLog(home.dir);
    EXPECT_NE(log.find(" refused: made by user 65534"), std::string::npos) << log;
}

TEST(Companion, ARuntimeFolderOpenToOthersIsNotUsed) {
    Home home;
    chmod(home.dir.file("run").c_str(), 0777);
    const std::string folder = UserRuntimeFolder();
    EXPECT_NE(folder, home.dir.file("run"));
    if (!folder.empty()) {
        struct stat st = {};
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 0077, 0u);
    }
}

TEST(Companion, ButtonsWithoutAReport) {
    Session s(Link::Service);
    ASSERT_EQ(s.opened, 0);
    READBUTTONINDEX_VER200* b = nullptr;
    ASSERT_EQ(OvrReadPushButton(kApp, &s.handle, &b), 0);
    EXPECT_EQ(b->PressState, 0);
    OvrMemFree(kApp, b);
    /* The transport clears all eight bytes of the state it was given. */
    std::vector<uint8_t> out(8, 0xEE);
    ASSERT_TRUE(s.item()->pIo->GetButtonStatus(out.data()));
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0));
}

/* The command-line emulator's service front, with the model build's client:
 * the client's transport table has no companion-service entry, so it lists
 * no device, and the service answers nothing. */
TEST(Companion, TheEmulatorsServiceFront) {
    vexo_test::TempDir dir;
    EnableDriverLog(dir);
    int status = -1;
    vexo_test::RunCommand(std::string(EMU_RUNNER) + " --generation 2 --front service --log " + dir.file("emu.log") +
                              " -- " + OVRDRV_USB_CLIENT + " " + OVRDRV_SO_PATH + " " + dir.file("out.txt") +
                              " start list stop 2>&1",
                          &status);
    EXPECT_EQ(status, 0);
    const auto lines = vexo_test::ReadWordLines(dir.file("out.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], (std::vector<std::string>{"start", "0"}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{"list", "0", "0"}));
}
