/* Test helpers of the driver interface library: a transport that runs each
 * exchange in-process against the emulated scanner, and a home folder with
 * the device file of a scanner that the network front serves in-process,
 * with the driver's debug log switched on, and companion-service queues and
 * regions as another user could leave them. */
#ifndef OVRDRV_TESTS_DRIVERTESTSUPPORT_H
#define OVRDRV_TESTS_DRIVERTESTSUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Gen2Scanner.h"
#include "IoObject.h"
#include "NetLinkServer.h"
#include "TempDir.h"

namespace ovrdrv_test {

using vexo_emu::gen2::Bytes;
using vexo_emu::gen2::Phase;
using vexo_emu::gen2::Profile;
using vexo_emu::gen2::Scanner;

class EmulatorIo : public ovrdrv::IoObject {
public:
    explicit EmulatorIo(Scanner& scanner) : scanner_(scanner) { std::strcpy(szInterfaceName, "virtual"); }
    bool DoIo(uint8_t* block, uint8_t* data, uint32_t readLength, uint32_t writeLength) override {
        return Exchange("EmulatorIo", block, data, readLength, writeLength);
    }
    bool GetButtonStatus(uint8_t* out) override {
        std::memset(out, 0, 7);
        if (const auto report = scanner_.TakeButton()) std::memcpy(out, report->data(), 7);
        return true;
    }

protected:
    bool SendCommandBlock(const uint8_t* block) override {
        scanner_.Command(block, ovrdrv::kCommandBlockSize);
        return scanner_.phase() != Phase::Gone && scanner_.phase() != Phase::Hung;
    }
    bool ReadData(uint8_t* data, uint32_t length) override {
        for (uint32_t done = 0; done < length;) {
            const Bytes got = scanner_.ReadData(length - done);
            if (got.empty()) {
                if (scanner_.phase() != Phase::Status || length - done != 3) return false;
                const Bytes status = scanner_.ReadStatus();
                std::memcpy(data + done, status.data(), status.size());
                done += 3;
                continue;
            }
            std::memcpy(data + done, got.data(), got.size());
            done += uint32_t(got.size());
        }
        return true;
    }
    bool WriteData(const uint8_t* data, uint32_t length) override {
        return scanner_.WriteData(data, length) == length;
    }

private:
    Scanner& scanner_;
};

/* The lines a client program wrote, a step each ("open 0 1"). */
struct ClientLines {
    int status = -1;
    std::vector<std::vector<std::string>> lines;
    /* The nth line (0-based) that starts with word; empty when missing. */
    std::vector<std::string> Step(const std::string& word, size_t nth = 0) const {
        for (const auto& l : lines)
            if (!l.empty() && l[0] == word && nth-- == 0) return l;
        return {};
    }
    std::string Text() const {
        std::string s;
        for (const auto& l : lines) {
            for (const auto& w : l) s += w + " ";
            s += "\n";
        }
        return s;
    }
};

/* The driver's debug log into the folder's log/OvrDrv.txt. */
inline void EnableDriverLog(const vexo_test::TempDir& dir) {
    std::filesystem::create_directories(dir.file("tmp/DrvLog"));
    std::filesystem::create_directories(dir.file("log"));
    /* The driver writes its log only into a folder of the user's own with mode 0700. */
    std::filesystem::permissions(dir.file("log"), std::filesystem::perms::owner_all);
    vexo_test::WriteFile(dir.file("tmp/DrvLog/Debug.conf"),
                         "DebugLevel 1\nBufferedLog 0\nSavePath " + dir.path() + "/log/\n");
    setenv("VEXO_SYSROOT", dir.path().c_str(), 1);
}

inline std::string DriverLog(const vexo_test::TempDir& dir) { return vexo_test::ReadFile(dir.file("log/OvrDrv.txt")); }

/* A companion-service queue or region as another user could leave it under
 * its fixed name: open to others (mode 0666), or, as root only, another
 * user's (nobody's, mode 0600). */
struct PlantedServiceObject {
    const char* what;
    bool foreign;  /* another user's */
    bool queue;    /* a queue; else a region */
};
constexpr PlantedServiceObject kPlantedServiceObjects[] = {{"region open to others", false, false},
                                                           {"region of another user", true, false},
                                                           {"queue open to others", false, true},
                                                           {"queue of another user", true, true}};
/* False, with a note, for a case that needs root in a process that is not. */
inline bool CanPlant(const PlantedServiceObject& c) {
    if (!c.foreign || geteuid() == 0) return true;
    std::printf("not root: no region or queue of another user can be made: \"%s\" skipped\n", c.what);
    return false;
}
/* Gives the queue or region (a descriptor) the owner and mode of the case. */
inline void PlantQueue(int queue, const PlantedServiceObject& c) {
    struct msqid_ds ds = {};
    ASSERT_EQ(msgctl(queue, IPC_STAT, &ds), 0);
    ds.msg_perm.mode = c.foreign ? 0600 : 0666;
    if (c.foreign) ds.msg_perm.uid = 65534;
    ASSERT_EQ(msgctl(queue, IPC_SET, &ds), 0);
}
/* As root: the queue of the key made by another user (nobody), who then
 * hands it to this process's user with IPC_SET, owner and mode 0600 as the
 * user's own would be, and stays its creator. The queue, or -1. */
inline int HandedOverQueue(key_t key) {
    const uid_t user = geteuid();
    const pid_t child = fork();
    if (child == 0) {
        struct msqid_ds ds = {};
        int queue = -1;
        const bool made = setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0 &&
                          (queue = msgget(key, IPC_CREAT | IPC_EXCL | 0600)) >= 0 &&
                          msgctl(queue, IPC_STAT, &ds) == 0;
        if (made) ds.msg_perm.uid = user;
        _exit(made && msgctl(queue, IPC_SET, &ds) == 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return msgget(key, 0);
}
inline void PlantRegion(int fd, const PlantedServiceObject& c) {
    ASSERT_EQ(fchmod(fd, c.foreign ? 0600 : 0666), 0);
    if (c.foreign) ASSERT_EQ(fchown(fd, 65534, 65534), 0);
}

/* A scanner served over the direct network link, found through the device
 * file under a temporary HOME. */
struct NetScanner {
    explicit NetScanner(const Profile& p = vexo_emu::gen2::SentrelD110(), std::string greeting = "")
        : scanner(p), server(scanner, std::move(greeting)) {
        vexo_emu::gen2::WriteNuvikFile(dir.path(), p, server.port());
        setenv("HOME", dir.path().c_str(), 1);
        EnableDriverLog(dir);
    }
    std::string Log() const { return DriverLog(dir); }

    vexo_test::TempDir dir;
    Scanner scanner;
    vexo_emu::gen2::NetLinkServer server;
};

}  // namespace ovrdrv_test

#endif
