/* The serial data phase on a scripted line with its own clock: the data
 * packages joined up to the end package, and the limit of 101 ticks from
 * the start, which the feature upload (-4) and the information page (-2)
 * keep and the image upload does not, also when the last package is late;
 * and the length that the feature upload reports. */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "ScriptedSource.h"
#include "WmkBulk.h"
#include "WmkProtocol.h"

namespace {

using namespace pelo_test;

TEST(JoinPackages, TheLimitIsReachedAtOneHundredAndOneTicks) {
    const struct {
        const char* what;
        int before, first, second;  /* ticks before the first, the second and the third package */
        bool thirdIsData;           /* a fourth, the end package, follows at once */
        int limitCode, result, length;
    } cases[] = {
        {"the end at 100 ticks", 0, 60, 40, false, -4, 0, 300},
        {"the end at 101 ticks: all data came, too late", 0, 60, 41, false, -4, -4, -1},
        {"a data package at 101 ticks", 0, 60, 41, true, -4, -4, -1},
        {"a data package at 100 ticks", 0, 60, 40, true, -4, 0, 400},
        {"the information page at 100 ticks", 0, 50, 50, false, -2, 0, 300},
        {"the information page at 101 ticks", 0, 50, 51, false, -2, -2, -1},
        {"the first package counts from the start", 50, 30, 21, false, -4, -4, -1},
        {"the first package counts from the start, within the limit", 50, 30, 20, false, -4, 0, 300},
        {"the image has no overall limit", 100, 100, 100, true, 0, 0, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script s;
        s.Pauses(c.before);
        s.Add(Reply(1, DATA, Bytes(100, 0x11)));
        s.Pauses(c.first);
        s.Add(Reply(1, DATA, Bytes(100, 0x22)));
        s.Pauses(c.second);
        s.Add(Reply(1, c.thirdIsData ? DATA : ENDDATA, Bytes(100, 0x33)));
        if (c.thirdIsData) s.Add(Reply(1, ENDDATA, Bytes(100, 0x44)));
        Bytes out(512, 0);
        int length = -1;
        EXPECT_EQ(JoinPackages(s.Source(), out.data(), int(out.size()), &length, -3, c.limitCode), c.result);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(out[250], 0x33);
    }
}

TEST(JoinPackages, AnErrorAcknowledgeOrTooMuchDataInTheTrain) {
    {
        /* An acknowledge with a code other than 0: its data joins the rest,
         * and the phase ends with the caller's code at the end package. */
        Script s;
        s.Add(Reply(1, DATA, Bytes(10, 0x11)));
        s.Add(Reply(1, RESPONSE, {0x01, 0x55}));
        s.Add(Reply(1, ENDDATA, Bytes(10, 0x33)));
        Bytes out(64, 0);
        int length = -1;
        EXPECT_EQ(JoinPackages(s.Source(), out.data(), int(out.size()), &length, -3, -4), -3);
        EXPECT_EQ(length, 22);
        EXPECT_EQ(out[10], 0x01);
        EXPECT_EQ(out[11], 0x55);
        EXPECT_EQ(out[12], 0x33);
    }
    for (const int capacity : {200, 199}) {
        Script s;
        s.Add(Reply(1, DATA, Bytes(100, 0x11)));
        s.Add(Reply(1, ENDDATA, Bytes(100, 0x22)));
        Bytes out(200, 0);
        int length = -1;
        EXPECT_EQ(JoinPackages(s.Source(), out.data(), capacity, &length, -3, -4), capacity == 200 ? 0 : -2) << capacity;
        EXPECT_EQ(length, capacity == 200 ? 200 : -1) << capacity;
    }
}

/* The feature upload on a pseudo-terminal whose module side plays the
 * answers once the 13-byte command package has come: the end package sets
 * the length also when an error acknowledge spoilt the train (-3) or no
 * feature byte came (-5). A feature length of 0 is no bad argument: the
 * module is asked all the same. */
TEST(UpChar, TheEndPackageSetsTheLengthOfASpoiltOrEmptyUpload) {
    const struct {
        std::vector<Bytes> train;
        int result, length;
        int charlen = 512;
    } cases[] = {
        {{Reply(1, DATA, Bytes(10, 0x11)), Reply(1, RESPONSE, {0x01, 0x55}), Reply(1, ENDDATA, Bytes(10, 0x33))}, -3, 22},
        {{Reply(1, ENDDATA, {})}, -5, 0},
        {{Reply(1, DATA, Bytes(10, 0x11)), Reply(1, ENDDATA, Bytes(10, 0x33))}, 0, 20},
        {{Reply(1, ENDDATA, {})}, -5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " at feature length " + std::to_string(c.charlen));
        PeloSetCharLen(c.charlen);
        int master = -1, slave = -1;
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        ASSERT_EQ(PeloOpenDeviceEx(nullptr, 1, name, 6, 2), 0);
        std::thread module([&] {
            unsigned char command[13];
            size_t got = 0;
            pollfd p = {master, POLLIN, 0};
            while (got < sizeof command && poll(&p, 1, 10000) > 0) {
                const ssize_t n = read(master, command + got, sizeof command - got);
                if (n <= 0) return;
                got += size_t(n);
            }
            if (got < sizeof command) return;
            Bytes answer = Reply(1, RESPONSE, {0x00});
            for (const Bytes& package : c.train) answer.insert(answer.end(), package.begin(), package.end());
            if (write(master, answer.data(), answer.size()) != ssize_t(answer.size())) return;
        });
        Bytes out(512, 0);
        int length = -1;
        EXPECT_EQ(PeloUpChar(0, 1, 1, out.data(), &length), c.result);
        EXPECT_EQ(length, c.length);
        module.join();
        PeloCloseDeviceEx(0);
        close(master);
        close(slave);
    }
    PeloSetCharLen(512);
}

}  // namespace
