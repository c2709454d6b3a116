/* Reading payment applications: selection, processing options, the AFL
 * walk and the TagLetterList, with the exact commands the cards received. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "BankSupport.h"
#include "CardData.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

const std::string kDebit = emu::kDebitAid, kCredit = emu::kCreditAid;
/* GET PROCESSING OPTIONS with the contact PDOL's data: 9F7A 00, an empty
 * amount, the currency 0156. */
const std::string kContactGpo = "80A800000B8309000000000000000156";

std::string Item(char letter, const std::string& value) {
    char head[8];
    std::snprintf(head, sizeof head, "%c%03d", letter, int(value.size()));
    return head + value;
}

TEST(BankRead, TheCardNumberByContactWithTheCommandsTheCardSaw) {
    Bank bank;
    int r = -1;
    EXPECT_EQ(bank.CardInfo(2, "", "A", &r), Item('A', emu::kDebitPan));
    EXPECT_EQ(r, 0);
    // Selection, processing options, then records until the card number and
    // both CDOLs are in: SFI 3 and the log's SFI 11 are not read.
    EXPECT_EQ(bank.Apdus(), (std::vector<std::string>{SelectApdu(kDebit), kContactGpo, ReadRecordApdu(1, 1),
                                                       ReadRecordApdu(2, 1), ReadRecordApdu(1, 2)}));
    EXPECT_EQ(bank.terminal->Commands().back(), "1204") << "the card is powered off at the end";
}

TEST(BankRead, AnswersLongerThanTheResponseBufferAreRefused) {
    /* Record 1 of SFI 1 holds the track 2 data (K); the module's response
     * buffers take 1,024 bytes, the answer's data and its status word. */
    const struct {
        int recordBytes, atrBytes;
        bool track2;
    } cases[] = {{0, 0, true}, {1022, 0, true}, {1023, 0, false}, {6000, 0, false}, {0, 300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.recordBytes) + " " + std::to_string(c.atrBytes));
        emu::CardSetup cards;
        cards.bank.longRecord = c.recordBytes;
        cards.contactAtrLength = c.atrBytes;
        Bank bank(cards);
        int r = -1;
        const std::string track2 = c.track2 ? "6200000000000001D30122010000000000" : "";
        EXPECT_EQ(bank.CardInfo(0, "", "AK", &r), Item('A', emu::kDebitPan) + Item('K', track2));
        EXPECT_EQ(r, 0);
        const std::vector<std::string> apdus = bank.Apdus();
        EXPECT_EQ(std::count(apdus.begin(), apdus.end(), ReadRecordApdu(1, 1)), 1) << "asked once, not again";
    }
}

TEST(BankRead, EachLetterByItsStorageRule) {
    Bank bank;
    int r = -1;
    const std::string text = bank.CardInfo(0, "", "ABCDIJKLYZEFGHO3", &r);
    EXPECT_EQ(r, 0);
    const std::string expected =
        Item('A', emu::kDebitPan) + Item('B', emu::kBankHolder) + Item('C', "00") + Item('D', emu::kIdNumber) +
        Item('I', emu::kBankExpiry) + Item('J', "01") + Item('K', "6200000000000001D30122010000000000") +
        Item('L', HexOf("0000000000000000")) + Item('Y', kDebit) + Item('Z', "7C00") + Item('E', emu::kEcBalance) +
        Item('F', emu::kEcLimit) + Item('G', emu::kEcSingleLimit) + Item('H', "") + Item('O', "") +
        Item('3', std::string("\x9F\x02\x06\x9F\x03\x06\x9F\x1A\x02\x95\x05\x5F\x2A\x02\x9A\x03\x9C\x01\x9F\x37\x04"
                              "\x9F\x21\x03\x9F\x4E\x14"));
    EXPECT_EQ(text, expected);
    // The balances come by GET DATA, in the order they were asked for.
    const std::vector<std::string> apdus = bank.Apdus();
    ASSERT_GE(apdus.size(), 5u);
    EXPECT_EQ(apdus[2], "80CA9F7900");
    EXPECT_EQ(apdus[3], "80CA9F7700");
    EXPECT_EQ(apdus[4], "80CA9F7800");
    // O (9F13) is in no record, so the whole AFL is walked, without SFI 11.
    EXPECT_EQ(std::vector<std::string>(apdus.begin() + 5, apdus.end()),
              (std::vector<std::string>{ReadRecordApdu(1, 1), ReadRecordApdu(2, 1), ReadRecordApdu(1, 2),
                                        ReadRecordApdu(1, 3)}));
}

TEST(BankRead, ContactlessWhenNoContactCardAnswers) {
    emu::CardSetup cards;
    cards.contactCard = false;
    Bank bank(cards);
    int r = -1;
    EXPECT_EQ(bank.CardInfo(2, "", "A", &r), Item('A', emu::kCreditPan));
    EXPECT_EQ(r, 0);
    const std::vector<std::string> commands = bank.terminal->Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "1102"), commands.end()) << "APDUs to the type A card";
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "1203"), commands.end());
}

TEST(BankRead, ARefusedIdentifierIsTheEndUnlessTheDirectoryMayDecide) {
    Bank refused;
    int r = 0;
    EXPECT_EQ(refused.CardInfo(0, "A000000333010199", "A", &r), "");
    EXPECT_EQ(r, -14);
    EXPECT_EQ(refused.Apdus(), std::vector<std::string>{SelectApdu("A000000333010199")});
    /* A SELECT carries its identifier's length in one byte: 255 bytes are
     * sent, 256 are not (their length would not read as theirs). */
    for (const size_t bytes : {255u, 256u}) {
        const std::string aid = std::string(2 * bytes, 'A');
        refused.Mark();
        EXPECT_EQ(refused.CardInfo(0, aid.c_str(), "A", &r), "");
        EXPECT_EQ(r, -14);
        EXPECT_EQ(refused.Apdus(), bytes < 256 ? std::vector<std::string>{SelectApdu(aid)} : std::vector<std::string>{})
            << bytes;
    }

    emu::CardSetup cards;
    cards.bank.debitByName = false;
    Bank directory(cards);
    EXPECT_EQ(directory.CardInfo(0, "", "AY", &r), Item('A', emu::kDebitPan) + Item('Y', kCredit));
    EXPECT_EQ(r, 0);
    const std::vector<std::string> apdus = directory.Apdus();
    ASSERT_GE(apdus.size(), 4u);
    EXPECT_EQ(apdus[0], SelectApdu(kDebit));
    EXPECT_EQ(apdus[1], "00A404000E315041592E5359532E4444463031");
    EXPECT_EQ(apdus[2], ReadRecordApdu(1, 1));
    EXPECT_EQ(apdus[3], SelectApdu(kCredit));
}

TEST(BankRead, ABlockedApplicationIsReadAndAnswersTen) {
    emu::CardSetup cards;
    cards.bank.blocked = true;
    Bank bank(cards);
    int r = 0;
    EXPECT_EQ(bank.CardInfo(0, "", "AY", &r), Item('A', emu::kDebitPan) + Item('Y', kDebit));
    EXPECT_EQ(r, 10);
    const std::vector<std::string> apdus = bank.Apdus();
    ASSERT_GE(apdus.size(), 3u);
    EXPECT_EQ(apdus[1], "00C0000000");
    EXPECT_EQ(apdus[2], kContactGpo);
}

TEST(BankRead, FollowsGetResponseAndResendsWithTheCardsLength) {
    emu::CardSetup cards;
    cards.bank.getResponse = true;
    cards.bank.wrongLe = true;
    Bank bank(cards);
    int r = -1;
    EXPECT_EQ(bank.CardInfo(0, "", "A", &r), Item('A', emu::kDebitPan));
    EXPECT_EQ(r, 0);
    const std::vector<std::string> apdus = bank.Apdus();
    ASSERT_GE(apdus.size(), 5u);
    EXPECT_EQ(apdus[0], SelectApdu(kDebit));
    EXPECT_EQ(apdus[1].substr(0, 8), "00C00000");  // GET RESPONSE with the length of 61 xx
    EXPECT_EQ(apdus[3], ReadRecordApdu(1, 1));
    EXPECT_EQ(apdus[4].substr(0, 8), "00B2010C");
    EXPECT_NE(apdus[4].substr(8), "00") << "sent again with the length of 6C xx";
}

TEST(BankRead, ProcessingOptionsWithoutTagEightyAnswerMinusSixteen) {
    emu::CardSetup cards;
    cards.bank.gpoTemplate77 = true;
    Bank bank(cards);
    int r = 0;
    EXPECT_EQ(bank.CardInfo(0, "", "A", &r), "");
    EXPECT_EQ(r, -16);
    EXPECT_EQ(bank.terminal->Commands().back(), "1204");
}

/* The AIP and AFL are kept in 256 bytes: a tag-80 value of 254 bytes (the
 * AIP and 63 entries) is read, one of 258 is answered as an answer without
 * tag 80 instead of overrunning the buffer. */
TEST(BankRead, AProcessingOptionsValueLongerThanItsBufferIsRefused) {
    for (const auto& c : {std::pair<int, int>{254, 0}, {258, -16}}) {
        SCOPED_TRACE(c.first);
        emu::CardSetup cards;
        cards.bank.gpoBytes = c.first;
        Bank bank(cards);
        int r = 1;
        const std::string text = bank.CardInfo(0, "", "A", &r);
        EXPECT_EQ(r, c.second);
        EXPECT_EQ(text.substr(0, 4), c.second == 0 ? "A016" : "");
    }
}

/* The selection step on its own hands back the AIP, the AFL and the number
 * of its four-byte entries: the contact card's AFL has four. */
TEST(BankRead, TheSelectionStepGivesTheAipAflAndItsEntryCount) {
    Bank bank;
    std::vector<unsigned char> aipAfl(256, 0xEE), logEntry(256, 0), loadLogEntry(256, 0);
    int aflCount = -9, logLength = -9, loadLogLength = -9;
    EXPECT_EQ(bank.tree.Fn<int(int, int, const char*, unsigned char*, int*, unsigned char*, int*, unsigned char*, int*)>(
                  "Krwl_R7q_InitICCardApp")(20, 0, "", aipAfl.data(), &aflCount, logEntry.data(), &logLength,
                                            loadLogEntry.data(), &loadLogLength),
              0);
    EXPECT_EQ(ToHex(aipAfl.data(), 19), "7C00" "08010200" "10010101" "18010100" "58010100" "00");
    EXPECT_EQ(aflCount, 4);
}

TEST(BankRead, NoCardPoweredGivesMinusEleven) {
    emu::CardSetup cards;
    cards.contactCard = false;
    cards.rfA = false;
    Bank bank(cards);
    int r = 0;
    bank.CardInfo(2, "", "A", &r);
    EXPECT_EQ(r, -12) << "power-on answered a status; the first exchange fails at the device";
    emu::CardSetup noDevice;
    FrontTree tree;
    tree.Load();
    std::vector<char> text(64, 0);
    EXPECT_EQ(tree.Fn<CardInfoFn>("IccGetCardInfo")(0, "", "A", text.data()), -11);
}

TEST(BankRead, TheTraceLogMasksCardNumbersAndTrackData) {
    vexo_test::TempDir cwd;
    char previous[4096] = {0};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    vexo_test::WriteFile(cwd.file("icc.txt"), "");
    Bank bank;
    bank.tree.Write("icc.txt", "");
    int r = -1;
    bank.CardInfo(0, "", "AKL", &r);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(chdir(previous), 0);
    const std::string trace = vexo_test::ReadFile(bank.tree.lib("icc.txt"));
    EXPECT_NE(trace.find("libso ver 20151203"), std::string::npos);
    EXPECT_NE(trace.find("Krwl_ICRT_GetICCInfo tagList = AKL"), std::string::npos);
    EXPECT_NE(trace.find("] Krwl_R7q_ICC_APDULcData cApduBuf=00 a4 04 00 08 "), std::string::npos)
        << "commands with data are traced under their own name";
    EXPECT_NE(trace.find("A016620000******0001"), std::string::npos);
    for (const std::string& secret : {std::string(emu::kDebitPan), std::string("62 00 00 00 00 00 00 01"),
                                      std::string("6200000000000001D3012"), HexOf("0000000000000000")})
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
    EXPECT_NE(trace.find("5a 08 62 00 00 ** ** ** 00 01"), std::string::npos) << "the answer's card number, masked";
    EXPECT_TRUE(vexo_test::ReadFile(cwd.file("icc.txt")).empty()) << "the trace goes beside the library";
}

TEST(BankRead, NoTraceWithoutTheFileInTheCurrentDirectory) {
    Bank bank;
    bank.tree.Write("icc.txt", "");
    int r = -1;
    bank.CardInfo(0, "", "A", &r);
    EXPECT_EQ(vexo_test::ReadFile(bank.tree.lib("icc.txt")), "");
}

}  // namespace
