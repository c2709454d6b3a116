/* The JFIF writer of the driver interface library writes its lines into the
 * driver log: "[file:line] function " and the entry, argument, error and
 * result lines. */
#include <gtest/gtest.h>

#include <string>

#include "ExportSession.h"
#include "OvrJFIFWriter.h"

using namespace ovrdrv_test;
using namespace ovrshared;

namespace {

/* Whether the log has a writer line of `function` ending in `message`. */
bool HasLine(const std::string& log, const std::string& function, const std::string& message) {
    // The space after the name keeps OvrJFIFGetQuantTb from matching OvrJFIFGetQuantTbQuality, and
    // the line end keeps "In" from matching "In: pJFIF->nDRI=0".
    const std::string tail = "] " + function + " " + message + "\r\n";
    for (size_t at = log.find(tail); at != std::string::npos; at = log.find(tail, at + 1)) {
        const size_t open = log.rfind("[OvrJFIFWriter.cpp:", at);
        // rfind may land on the prefix of an earlier line. The prefix counts only if the first
        // line break after it comes behind the match, so that both stand on one line.
        if (open != std::string::npos && log.find('\n', open) > at) return true;
    }
    return false;
}

}  // namespace

TEST(JfifWriterLog, EveryFunctionLogsItsCallAndResult) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    JFIF j = {};
    EXPECT_EQ(OvrJFIFWrite(&j, nullptr, 0, 1), JTJMSG_WrongCallingSequence);
    // Starting from 7, the logged "pnDRI[0]=0" shows that the refused call still set the value to
    // 0.
    int dri = 7;
    EXPECT_EQ(OvrJFIFGetDRI(0, 1, 800, 16, &dri), JTJMSG_NotSupport);
    uint8_t luma[64], chroma[64];
    EXPECT_EQ(OvrJFIFGetQuantTb(6, 3, 3, 100, 100, luma, chroma), JTJMSG_Ok);
    EXPECT_EQ(OvrJFIFGetQuantTbQuality(101, 0, 3, luma, chroma), JTJMSG_WrongArg);
    OvrJFIFFree(&j);
    // The log is read once, after the last call, so it holds the lines of all five functions.
    const std::string log = s.served.DriverLogText();
    EXPECT_TRUE(HasLine(log, "OvrJFIFWrite", "In"));
    EXPECT_TRUE(HasLine(log, "OvrJFIFWrite", "In: pJFIF->nDRI=0"));
    EXPECT_TRUE(HasLine(log, "OvrJFIFWrite", "In: pJFIF->in.nRSTCount=0"));
    EXPECT_TRUE(HasLine(log, "OvrJFIFWrite", "Error!! Wrong calling sequence."));
    EXPECT_TRUE(HasLine(log, "OvrJFIFWrite", "Out: pJFIF->nJFIFSize=0"));
    EXPECT_TRUE(HasLine(log, "OvrJFIFWrite", "Out: MSGOut: -4"));
    EXPECT_TRUE(HasLine(log, "OvrJFIFGetDRI", "Error!! Function not support!"));
    EXPECT_TRUE(HasLine(log, "OvrJFIFGetDRI", "Out: pnDRI[0]=0"));
    EXPECT_TRUE(HasLine(log, "OvrJFIFGetDRI", "Out: MSGOut: -3"));
    EXPECT_TRUE(HasLine(log, "OvrJFIFGetQuantTb", "Out: pLumaTable: "));
    EXPECT_TRUE(HasLine(log, "OvrJFIFGetQuantTb", "Out: pChromaTable: "));
    // The expected row comes from the table the caller got back. Each value is right-aligned to
    // four characters with a space after it: 9 gives "   9 ", 16 gives "  16 ", 255 gives " 255 ".
    // The last space stays, since HasLine compares up to the line end.
    std::string row;
    for (int k = 0; k < 8; ++k) row += std::string(luma[k] < 10 ? "   " : luma[k] < 100 ? "  " : " ") +
                                       std::to_string(luma[k]) + " ";
    EXPECT_TRUE(HasLine(log, "OvrJFIFGetQuantTb", row)) << row;
    EXPECT_TRUE(HasLine(log, "OvrJFIFGetQuantTbQuality", "Error!! Wrong parameters."));
    EXPECT_TRUE(HasLine(log, "OvrJFIFFree", "In"));
}
