#include <gtest/gtest.h>

#include <stdexcept>

#include "Faults.h"

using namespace vexo_emu;

TEST(ScannerEmuFaults, ParsesEveryKindAndTrigger) {
    Fault f = ParseFault("check:2,04,01@n=3");
    EXPECT_EQ(f.kind, FaultKind::CheckCondition);
    EXPECT_EQ(f.nth, 3u);
    EXPECT_EQ(f.opcode, -1);
    EXPECT_EQ(f.sense.key, 2);
    EXPECT_EQ(f.sense.asc, 0x04);
    EXPECT_EQ(f.sense.ascq, 0x01);
    EXPECT_EQ(f.sense.information, 0u);

    f = ParseFault("check:0,80,04,1234@op=28/00,k=2");
    EXPECT_EQ(f.sense.asc, 0x80);
    EXPECT_EQ(f.sense.information, 0x1234u);
    EXPECT_EQ(f.nth, 0u);
    EXPECT_EQ(f.opcode, 0x28);
    EXPECT_EQ(f.dataType, 0x00);
    EXPECT_EQ(f.occurrence, 2u);

    f = ParseFault("short:100@op=28");
    EXPECT_EQ(f.kind, FaultKind::ShortTransfer);
    EXPECT_EQ(f.shortBytes, 100u);
    EXPECT_EQ(f.dataType, -1);
    EXPECT_EQ(f.occurrence, 1u);

    EXPECT_EQ(ParseFault("stall@n=1").kind, FaultKind::Stall);
    EXPECT_EQ(ParseFault("timeout@op=12").kind, FaultKind::Timeout);
    f = ParseFault("vanish@op=2A/85");
    EXPECT_EQ(f.kind, FaultKind::Vanish);
    EXPECT_EQ(f.awaySeconds, 2u) << "a pulled cable is put back after two seconds";
    EXPECT_EQ(ParseFault("vanish:0@n=1").awaySeconds, 0u);
    EXPECT_EQ(ParseFault("vanish:3600@n=1").awaySeconds, 3600u);
    f = ParseFault("endless@op=28/00,sheet=2");
    EXPECT_EQ(f.kind, FaultKind::Endless);
    EXPECT_EQ(f.sheet, 2u);
    EXPECT_EQ(f.occurrence, 1u);
    EXPECT_EQ(ParseFault("stall@op=28").sheet, 0u) << "any sheet";
}

TEST(ScannerEmuFaults, RejectsMalformedSpecs) {
    const char* bad[] = {
        "check:2,04,01",          // no trigger
        "check:2,04@n=1",         // sense incomplete
        "check:10,04,01@n=1",     // key above 0x0F
        "check:2,104,01@n=1",     // ASC above a byte
        "short@n=1",              // no byte count
        "stall:5@n=1",            // stall takes no argument
        "vanish:3601@n=1",        // away more than an hour
        "vanish:x@n=1",           // not a number of seconds
        "melt@n=1",               // unknown kind
        "stall@n=0",              // numbers start at 1
        "stall@n=1,op=28",        // two triggers
        "stall@k=2",              // no trigger
        "stall@n=2,k=2",          // k goes with op
        "stall@op=128",           // opcode above a byte
        "stall@op=28/00/01",      // too many parts
        "stall@when=1",           // unknown trigger word
        "endless:1@op=28",        // endless takes no argument
        "stall@op=28,sheet=0",    // sheets start at 1
        "stall@n=2,sheet=2",      // sheet goes with op
    };
    for (const char* spec : bad) EXPECT_THROW(ParseFault(spec), std::invalid_argument) << spec;
}
