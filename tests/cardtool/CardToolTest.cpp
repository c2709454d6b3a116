/* The card-reading tool run from a copy of the install tree, against the
 * emulated terminal on a pseudo-terminal (and on USB HID for the reader it
 * opens first): the bytes it prints per mode. */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>

#include "CardData.h"
#include "IdCardSupport.h"

namespace {

using namespace cardeon_test;
namespace emu = vexo_card_emu;

struct ToolRun {
    std::string out, err;
    int status = -1;
};

/* The tree's tool with the emulated terminal on the serial port that
 * "Cardeon.ini" names. */
struct Tool {
    FrontTree tree;
    std::unique_ptr<PtyTerminal> terminal;
    explicit Tool(emu::CardSetup cards = {}, bool withTerminal = true) {
        tree.Write("Cardeon.ini", SerialSection(1));
        Sysroot();
        if (!withTerminal) return;
        emu::TerminalOptions o;
        o.cards = std::move(cards);
        terminal = std::make_unique<PtyTerminal>(o);
    }
    ToolRun Start(const std::string& arguments) const {
        ToolRun r;
        vexo_test::TempDir dir;
        const std::string tool = "'" + tree.root() + "/VexoReadSSCard' ";
        r.out = vexo_test::RunCommand(tool + arguments + " 2>'" + dir.file("err") + "'", &r.status);
        r.err = vexo_test::ReadFile(dir.file("err"));
        return r;
    }
};

emu::CardSetup IdCard(const emu::IdHolder& holder, const Bytes& photo) {
    emu::CardSetup c;
    c.holder = holder;
    c.photo = photo;
    return c;
}

/* The line SS1 must print for a holder: name, gender, nation, birth date,
 * address, number, office, validity, photo. */
std::string Ss1Line(const emu::IdHolder& holder, const std::string& jpeg) {
    const std::vector<std::string> f = ExpectedTextFields(holder);
    std::string b64(jpeg.size() * 2, '\0');
    b64.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&b64[0]),
                                      reinterpret_cast<const unsigned char*>(jpeg.data()), int(jpeg.size()))));
    return f[1] + "|" + f[3] + "|" + f[5] + "|" + f[7] + "|" + f[8] + "|" + f[9] + "|" + f[10] + "|" + f[11] + "|" +
           f[12] + "|" + b64;
}

TEST(CardTool, Ss1PrintsTheTenFieldsOfEachKindWithThePhoto) {
    for (const emu::IdHolder& holder : {emu::ResidentHolder(), emu::ForeignerHolder(), emu::HmtHolder()}) {
        SCOPED_TRACE(holder.name);
        Tool tool(IdCard(holder, PortraitMessage()));
        const ToolRun r = tool.Start("SS1");
        EXPECT_EQ(r.status, 1);
        const std::string jpeg = ExpectedPhotoJpeg(PortraitMessage(), tool.tree.lib("libWelkor.so"));
        ASSERT_FALSE(jpeg.empty());
        EXPECT_EQ(r.out, Ss1Line(holder, jpeg));
    }
}

TEST(CardTool, Ss5PrintsTheWholeRecordAndSs6TheSecurityModule) {
    Tool tool(IdCard(emu::ResidentHolder(), NoisyMessage()));
    const ToolRun whole = tool.Start("SS5");
    EXPECT_EQ(whole.status, 1);
    const std::vector<std::string> fields = SplitRecord(whole.out);
    ASSERT_EQ(fields.size(), 16u);
    EXPECT_EQ(fields[1], emu::kIdName);
    // A photo whose JPEG is larger than the 7,677 bytes a 10,240-byte record
    // area could carry arrives whole.
    const std::string jpeg = ExpectedPhotoJpeg(NoisyMessage(), tool.tree.lib("libWelkor.so"));
    EXPECT_GT(jpeg.size(), 7677u);
    EXPECT_EQ(Unbase64(fields[14]), jpeg);
    EXPECT_EQ(tool.Start("SS6").out, emu::kSamIdText);
}

TEST(CardTool, Ss3PrintsTheBankCardNumberAndSs4TheStripe) {
    Tool tool;
    const ToolRun bank = tool.Start("SS3");
    EXPECT_EQ(bank.out, emu::kDebitPan);
    EXPECT_EQ(bank.status, 1);
    EXPECT_EQ(tool.Start("SS4").out, std::string(emu::kTrack1) + "|" + emu::kTrack2 + "|");
}

TEST(CardTool, Ss3ReadsACardWhoseAnswersOutgrowTheResponseBuffers) {
    // A 6,000-byte record (the one with the track data) and a 300-byte
    // answer to reset: the record is refused, the card number still read.
    emu::CardSetup longRecord, longAtr;
    longRecord.bank.longRecord = 6000;
    longAtr.contactAtrLength = 300;
    for (const emu::CardSetup& cards : {longRecord, longAtr}) {
        Tool tool(cards);
        const ToolRun r = tool.Start("SS3");
        EXPECT_EQ(r.out, emu::kDebitPan);
        EXPECT_EQ(r.status, 1);
    }
}

TEST(CardTool, Ss2PrintsTheSixFieldsOfTheSocialSecurityCard) {
    /* Card number, social-security number, name, gender, nation and the
     * birth date out of the social-security number; a gender other than 1
     * and 2 names none. */
    const struct {
        emu::SsPlace place;
        std::string version, gender;
        uint8_t nation;
        std::string line;
    } cases[] = {
        {emu::SsPlace::Contact, "2.00", "1", 0x01, "A00000001|330102199003071234|张三|男|汉|19900307"},
        {emu::SsPlace::Contactless, "3.00", "2", 0x13, "A00000001|330102199003071234|张三|女|瑶|19900307"},
        {emu::SsPlace::Contact, "1.00", "3", 0x36, "A00000001|330102199003071234|张三||毛难|19900307"},
        {emu::SsPlace::Contact, "2.00", "", 0xFF, "A00000001|330102199003071234|张三||未知|19900307"},
        {emu::SsPlace::Contact, "2.00", "1", 0x58, "A00000001|330102199003071234|张三|男|未知|19900307"},  // 58: past the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        emu::CardSetup cards;
        cards.ss.place = c.place;
        cards.ss.version = c.version;
        cards.ss.environment = c.version[0] == '3' ? 3 : 2;
        cards.ss.gender = c.gender;
        cards.ss.nation = c.nation;
        Tool tool(cards);
        const ToolRun r = tool.Start("SS2");
        EXPECT_EQ(r.out, c.line);
        EXPECT_EQ(r.status, 1);
    }
    emu::CardSetup noPsam;
    noPsam.ss.place = emu::SsPlace::Contact;
    noPsam.ss.version = "3.00";
    noPsam.ss.psam = false;
    EXPECT_EQ(Tool(noPsam).Start("SS2").out, "0") << "a version-3 card needs the PSAM";
}

TEST(CardTool, TheReaderIsClosedAfterTheRead) {
    // With "log.txt" beside it the protocol library logs each call it serves.
    Tool tool;
    tool.tree.Write("log.txt", "");
    EXPECT_EQ(tool.Start("SS6").out, emu::kSamIdText);
    const std::string log = vexo_test::ReadFile(tool.tree.lib("log.txt"));
    const size_t close = log.rfind("===========[CloseDevice()]===========");
    ASSERT_NE(close, std::string::npos) << log;
    EXPECT_GT(close, log.rfind("===========[SamGetIdStr")) << "closed after the read";
}

TEST(CardTool, CardTextIsPrintedAsItIs) {
    emu::IdHolder holder = emu::ResidentHolder();
    holder.name = "%s|%d";
    holder.address = "北京市|A:B路";
    Tool tool(IdCard(holder, emu::IdPhoto()));
    const ToolRun r = tool.Start("SS1");
    // The ":" inside the address moves the later fields one place on; the
    // "|" and "%" pass unchanged; the photo that does not decode is empty.
    EXPECT_EQ(r.out, "%s|%d|男|汉|19900307|北京市|A|B路|110101199003071233|北京市公安局东城分局|20200101|");
}

TEST(CardTool, FailureReplies) {
    {
        emu::CardSetup c;
        c.idCard = false;
        Tool noCard(c);
        EXPECT_EQ(noCard.Start("SS1").out, "-1");
        EXPECT_EQ(noCard.Start("SS5").out, "-1");
    }
    Tool noReader({}, false);
    for (const char* mode : {"SS1", "SS2", "SS3", "SS4", "SS5", "SS6"}) {
        const ToolRun r = noReader.Start(mode);
        EXPECT_EQ(r.out, "0") << mode;
        EXPECT_EQ(r.err, "") << mode;
        EXPECT_EQ(r.status, 1) << mode;
    }
    /* An argument that names no mode, or none: no reply, the usage on
     * standard error (the desktop application reads standard output only). */
    for (const char* other : {"ss1", "SS7", "", "SS1X", "--help"}) {
        const ToolRun r = noReader.Start(other);
        EXPECT_EQ(r.out, "") << other;
        EXPECT_EQ(r.err.rfind("usage: VexoReadSSCard SS1|SS2|SS3|SS4|SS5|SS6\n", 0), 0u) << other << ": " << r.err;
        EXPECT_NE(r.err.find("SS6  the security module's identity"), std::string::npos) << other;
        EXPECT_EQ(r.status, 1) << other;
    }

    Tool noLibrary;
    noLibrary.tree.Remove("libCardeon.so");
    EXPECT_EQ(noLibrary.Start("SS1").out, "0");
}

/* The emulated terminal as the GA 467 reader on USB HID. */
emu::TerminalOptions Ga467UsbReader() {
    emu::TerminalOptions o;
    o.pieceSize = emu::kHidReportSize;
    o.usbVendorId = emu::kGa467ReaderVendorId;
    o.usbProductId = emu::kGa467ReaderProductId;
    return o;
}

/* The tool's standard output for the mode, run over the bridge's reader. */
std::string RunOverUsb(emu::HidBridge& bridge, const FrontTree& tree, const std::string& mode,
                       const std::vector<std::string>& env = {}) {
    vexo_test::TempDir out;
    EXPECT_EQ(bridge.Run({"/bin/sh", "-c", "'" + tree.root() + "/VexoReadSSCard' " + mode + " > '" + out.file("out.txt") + "'"},
                         env, 60000),
              1);
    return vexo_test::ReadFile(out.file("out.txt"));
}

TEST(CardTool, TheGa467ReaderOnUsbIsOpenedFirst) {
    FrontTree tree;
    tree.Remove("Cardeon.ini");
    emu::TerminalOptions o = Ga467UsbReader();
    o.cards.photo = PortraitMessage();
    emu::CardTerminal terminal(o);
    emu::HidBridge bridge(terminal);
    const std::string jpeg = ExpectedPhotoJpeg(PortraitMessage(), tree.lib("libWelkor.so"));
    EXPECT_EQ(RunOverUsb(bridge, tree, "SS1"), Ss1Line(emu::ResidentHolder(), jpeg));
    // The GA 467 commands: find, select, read.
    std::vector<std::string> commands;
    for (const std::string& r : terminal.Requests()) commands.push_back(r.substr(0, 10) + r.substr(14, 4));
    EXPECT_EQ(commands, (std::vector<std::string>{"AAAAAA96692001", "AAAAAA96692002", "AAAAAA96693001"}));
}

/* The seed under which the C library's first draw after srand() gives the
 * USB HID port library a handle (it draws rand() % 255 + 1). */
unsigned SeedForHandle(int handle) {
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (std::rand() % 255 + 1 == handle) return seed;
    }
}

/* The tool's environment that makes the port library draw the handle. */
std::vector<std::string> HandleSeed(int handle) {
    return {std::string("LD_PRELOAD=") + CARDTOOL_SEED_PRELOAD, "VEXO_TEST_RAND_SEED=" + std::to_string(SeedForHandle(handle))};
}

TEST(CardTool, TheUsbReaderIsReadWhateverHandleItsPortLibraryDraws) {
    /* The handle is valid from 1 on: the lowest, the next and the highest
     * that the port library can draw each give the card's line. */
    for (const int handle : {1, 2, 255}) {
        SCOPED_TRACE(handle);
        FrontTree tree;
        tree.Remove("Cardeon.ini");
        emu::TerminalOptions o = Ga467UsbReader();
        o.cards.photo = PortraitMessage();
        emu::CardTerminal terminal(o);
        emu::HidBridge bridge(terminal);
        const std::string jpeg = ExpectedPhotoJpeg(PortraitMessage(), tree.lib("libWelkor.so"));
        EXPECT_EQ(RunOverUsb(bridge, tree, "SS1", HandleSeed(handle)), Ss1Line(emu::ResidentHolder(), jpeg));
    }
}

TEST(CardTool, EveryModeReadsOverTheUsbReaderOfHandleOne) {
    /* The handle is valid from 1 on in every mode (the social-security card
     * takes the contact slot of the bank card). */
    const struct {
        const char* mode;
        emu::SsPlace place;
        std::string reply;
    } cases[] = {
        {"SS2", emu::SsPlace::Contact, "A00000001|330102199003071234|张三|男|汉|19900307"},
        {"SS3", emu::SsPlace::None, emu::kDebitPan},
        {"SS4", emu::SsPlace::None, std::string(emu::kTrack1) + "|" + emu::kTrack2 + "|"},
        {"SS6", emu::SsPlace::None, emu::kSamIdText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FrontTree tree;
        tree.Remove("Cardeon.ini");
        emu::TerminalOptions o = Ga467UsbReader();
        o.cards.ss.place = c.place;
        emu::CardTerminal terminal(o);
        emu::HidBridge bridge(terminal);
        EXPECT_EQ(RunOverUsb(bridge, tree, c.mode, HandleSeed(1)), c.reply);
    }
}

}  // namespace
