/* vexo-card-emu: runs a command against the emulated card terminal. Usage()
 * lists the options and card settings (--help prints it); README.md beside
 * this file has the rest. The exit status is the command's, 125 when the
 * emulator itself fails and 128 + signal when the command died by a signal. */
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "CardTerminal.h"
#include "ChildRun.h"

namespace {

using namespace vexo_card_emu;

// main returns this for every std::exception it catches, whether from a bad option or from setting
// up the transports.
constexpr int kEmulatorFailure = 125;

/* Every option Parse() and every card setting ApplyCard() take. */
constexpr const char* kUsage =
    "usage: vexo-card-emu [OPTION]... -- COMMAND ARGS...\n"
    "Runs COMMAND against the emulated card terminal and exits with its status (125 when\n"
    "the emulator itself fails, 128 + signal when the command died by one).\n"
    "\n"
    "  --transport pty|hid|pty,hid  a pseudo-terminal (VEXO_SYSROOT/dev/ttyUSB0, the default),\n"
    "                        USB HID under umockdev (4C4A:0101, PIN pad 4C4A:0102), or both\n"
    "  --protocol framed|apdu  the terminal's protocol (framed)\n"
    "  --serial-path PATH    where the pseudo-terminal is linked below VEXO_SYSROOT (/dev/ttyUSB0)\n"
    "  --sysroot DIR         the VEXO_SYSROOT folder (default a new temporary folder)\n"
    "  --log FILE            append every request received to FILE, one line of hex each\n"
    "  --usb-id VVVVPPPP     the terminal's USB vendor and product id on HID\n"
    "  --fault KIND[:ARG]@TRIGGER  a reply fault (repeatable); KIND noise[:N] split[:N] short[:N]\n"
    "                        bad-crc bad-xor bad-echo bad-start silence trailing[:N]\n"
    "                        long-length[:N] huge-length[:N] endless-noise status:HH hangup;\n"
    "                        TRIGGER N, all or cmd=HEX[#K]\n"
    "  --card SETTING        what lies on the terminal (repeatable), one of:\n"
    "      no-id, no-id-app, no-contact, no-rf-a, no-rf-b, no-m1, no-m0\n"
    "      swipe=MS|never, qr=MS|never, key=MS|never, pin=TEXT, qr-text=TEXT\n"
    "      photo=FILE (a 1,024-byte photo message), id-kind=resident|foreigner|hmt,\n"
    "      id-name=TEXT, id-address=TEXT\n"
    "      long-atr=N       the contact card's answer to reset is N bytes long\n"
    "      long-record=N    the payment cards' record 1 of SFI 1 is N bytes long\n"
    "      long-quick-answer  the quick contactless GET PROCESSING OPTIONS answer takes the long\n"
    "                       length form (template 77 of more than 127 bytes)\n"
    "      ss=contact|rf    a social-security card in the contact slot or the field, in place of\n"
    "                       the bank cards, and its PSAM in contact slot index 1; with it:\n"
    "      ss-version=TEXT  its specification version record (4 characters, 2.00)\n"
    "      ss-region=DIGITS its region, the first 6 digits of its identification code (330100)\n"
    "      ss-env=N         its algorithm environment 1, 2 or 3 (2); ss-no-fci86: not named in its FCI\n"
    "      ss-card-pin=DIGITS  its PIN (123456); ss-balance=FEN its purse (10000)\n"
    "      ss-refuse=NAME   SELECT of the file NAME (SSSEEF06, DF04EF08) answers 6A 82, or with\n"
    "                       two hexadecimal digits READ RECORD of that tag answers 6A 83 (repeatable)\n"
    "      ss-chain=N       answers to commands with data leave by GET RESPONSE, N bytes a part\n"
    "      ss-wrong-le      a READ whose Le is not the data's length answers 6C xx\n"
    "      no-psam, psam-env=LIST (its applications, 1,2,3), psam-levels=LIST (its key levels, 6,4,2),\n"
    "      psam-terminal=DIGITS (its terminal number, 12 digits), psam-no-0016, psam-refuse-mac2\n"
    "  --timeout-ms N        kill COMMAND after N milliseconds (0: never)\n"
    "  --help                print this text and exit\n";

/* Whether --help (or -h) stands among the options, before "--". */
bool AsksForHelp(int argc, char** argv) {
    // The scan stops at "--", so a --help meant for the command reaches the command. Option values
    // are not skipped: "--log --help" counts as a request for help too.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

// What Parse gathers and Serve consumes. An empty sysroot tells Serve to make a temporary folder,
// whose path it then stores here. pty and hid may both be set, but at least one is, since Parse
// refuses an unknown transport.
struct Options {
    bool pty = true, hid = false;
    TerminalOptions terminal;
    std::string serialPath = kDefaultSerialPath;
    std::string sysroot;
    int timeoutMs = 0;
    std::vector<std::string> command;
};

int Milliseconds(const std::string& value) {
    // "never" becomes -1, a value that no typed number can give because negative ones are refused
    // below.
    if (value == "never") return -1;
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    // Empty text needs its own test: strtol returns 0 for it with end on the terminator, which
    // would pass as a valid 0. The test of *end refuses trailing text such as "50ms".
    if (value.empty() || *end || v < 0) throw std::invalid_argument("bad time '" + value + "'");
    return int(v);
}

/* A decimal count from min to max. */
int Count(const std::string& value, long min, long max, const std::string& what) {
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    // The range is tested on the long, before the cast, so the cast cannot change the value as
    // long as max fits an int. On overflow strtol gives the largest or smallest long, which these
    // bounds also refuse.
    if (value.empty() || *end || v < min || v > max)
        throw std::invalid_argument("bad " + what + " '" + value + "' (" + std::to_string(min) + " to " +
                                    std::to_string(max) + ")");
    return int(v);
}

/* A photo message from a file, e.g. one the photo decoder's test encoder wrote. */
Bytes PhotoFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration. A file that did not open yields an empty vector and is refused below with the
    // same message as one of the wrong size.
    Bytes photo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || photo.size() != size_t(kIdPhotoSize))
        throw std::invalid_argument("photo '" + path + "' is not a " + std::to_string(kIdPhotoSize) + "-byte file");
    return photo;
}

// Returns a complete holder, which ApplyCard puts in place of the current one. id-kind therefore
// has to come before id-name and id-address on the command line; given later, it discards them.
IdHolder IdKindHolder(const std::string& kind) {
    if (kind == "resident") return ResidentHolder();
    if (kind == "foreigner") return ForeignerHolder();
    if (kind == "hmt") return HmtHolder();
    throw std::invalid_argument("unknown ID card kind '" + kind + "' (resident, foreigner, hmt)");
}

/* The 8 hexadecimal digits of a vendor and product id. */
void UsbId(const std::string& text, TerminalOptions& o) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    // Eight digits are two 16-bit halves: 4C4A0101 gives vendor 4C4A and product 0101. The length
    // test also refuses short forms such as 4C4A101, whose halves would be split in the wrong
    // place.
    if (text.size() != 8 || *end) throw std::invalid_argument("bad USB id '" + text + "' (VVVVPPPP)");
    o.usbVendorId = uint16_t(v >> 16);
    o.usbProductId = uint16_t(v);
}

// SsPlace::None cannot be asked for: it is the default and holds until an ss setting is given. The
// other ss- settings fill their own fields and do not place the card by themselves.
SsPlace SsPlaceOf(const std::string& value) {
    if (value == "contact") return SsPlace::Contact;
    if (value == "rf") return SsPlace::Contactless;
    throw std::invalid_argument("ss=" + value + ": contact or rf");
}

std::string Exactly(const std::string& value, size_t n, const std::string& key) {
    // The size is counted in bytes, so a character that takes three bytes in UTF-8 counts as
    // three.
    if (value.size() != n) throw std::invalid_argument(key + " takes " + std::to_string(n) + " characters");
    return value;
}

std::string Digits(const std::string& value, size_t n, const std::string& key) {
    // Length and content are tested together, so both mistakes give the same message. Signs,
    // blanks and decimal points are refused as well, which keeps the text usable as a string of
    // digits with its leading zeros.
    if (value.size() != n || value.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument(key + "=" + value + ": not the digits it takes");
    return value;
}

/* A comma-separated list of one-digit numbers out of allowed. */
std::set<int> Levels(const std::string& value, const std::string& allowed, const std::string& key) {
    std::set<int> out;
    // Digits stand at even positions and commas at odd ones, hence the step of two. "1,3" gives
    // {1, 3}; "13" fails because position 1 is not a comma. A repeated number is kept once, and an
    // empty value gives an empty set, meaning no applications or no key levels.
    for (size_t at = 0; at < value.size(); at += 2) {
        if (allowed.find(value[at]) == std::string::npos || (at + 1 < value.size() && value[at + 1] != ','))
            throw std::invalid_argument(key + "=" + value + ": a list of " + allowed);
        out.insert(value[at] - '0');
    }
    return out;
}

void Refuse(const std::string& value, SsSetup& ss) {
    // The length decides: "0A" becomes tag 10, while "SSSEEF06" with its 8 characters is taken as
    // a file name, without a check that such a file exists. The casts are needed because isxdigit
    // is undefined for negative char values. Repeated settings add up in the sets.
    if (value.size() == 2 && std::isxdigit((unsigned char)value[0]) && std::isxdigit((unsigned char)value[1]))
        ss.refusedTags.insert(int(std::stoul(value, nullptr, 16)));
    else if (value.size() == 8)
        ss.refusedFiles.insert(value);
    else
        throw std::invalid_argument("ss-refuse=" + value + ": a file name or a tag");
}

void ApplyCard(const std::string& s, CardSetup& c) {
    const size_t eq = s.find('=');
    // Only the first '=' separates, so "qr-text=a=b" sets the text "a=b". Without one, find gives
    // npos, substr takes the whole text as the key and the value is empty. Settings that are plain
    // switches ignore a value. Settings apply in the order given, so for a single-valued one the
    // last wins.
    const std::string key = s.substr(0, eq), value = eq == std::string::npos ? "" : s.substr(eq + 1);
    if (key == "no-id") c.idCard = false;
    else if (key == "no-id-app") c.idAppMsg = false;
    else if (key == "no-contact") c.contactCard = false;
    else if (key == "no-rf-a") c.rfA = false;
    else if (key == "no-rf-b") c.rfB = false;
    else if (key == "no-m1") c.m1 = false;
    else if (key == "no-m0") c.m0 = false;
    else if (key == "swipe") c.swipeAfterMs = Milliseconds(value);
    else if (key == "qr") c.qrAfterMs = Milliseconds(value);
    else if (key == "key") c.keyAfterMs = Milliseconds(value);
    else if (key == "pin") c.pin = value;
    else if (key == "qr-text") c.qr = value;
    else if (key == "photo") c.photo = PhotoFile(value);
    else if (key == "id-kind") c.holder = IdKindHolder(value);
    else if (key == "id-name") c.holder.name = value;
    else if (key == "id-address") c.holder.address = value;
    else if (key == "long-atr") c.contactAtrLength = Count(value, 4, 1024, key);
    else if (key == "long-record") c.bank.longRecord = Count(value, 1, 65535, key);
    else if (key == "long-quick-answer") c.bank.longQuickAnswer = true;
    else if (key == "ss") c.ss.place = SsPlaceOf(value);
    else if (key == "ss-version") c.ss.version = Exactly(value, 4, key);
    else if (key == "ss-region") c.ss.region = Digits(value, 6, key);
    else if (key == "ss-env") c.ss.environment = Count(value, 1, 3, key);
    else if (key == "ss-no-fci86") c.ss.fci86 = false;
    else if (key == "ss-card-pin") c.ss.pin = Digits(value, value.size() < 4 || value.size() > 16 ? 0 : value.size(), key);
    else if (key == "ss-balance") c.ss.balance = uint32_t(Count(value, 0, 2000000000, key));
    else if (key == "ss-refuse") Refuse(value, c.ss);
    else if (key == "ss-chain") c.ss.chainPart = Count(value, 1, 255, key);
    else if (key == "ss-wrong-le") c.ss.wrongLe = true;
    else if (key == "no-psam") c.ss.psam = false;
    else if (key == "psam-env") c.ss.psamEnvironments = Levels(value, "123", key);
    else if (key == "psam-levels") c.ss.psamLevels = Levels(value, "246", key);
    else if (key == "psam-terminal") c.ss.terminal = Digits(value, 12, key);
    else if (key == "psam-no-0016") c.ss.terminalReadable = false;
    else if (key == "psam-refuse-mac2") c.ss.refuseMac2 = true;
    else throw std::invalid_argument("unknown card setting '" + s + "'");
}

Options Parse(int argc, char** argv) {
    Options o;
    int i = 1;
    // Captures i by reference and moves it onto the value; the loop's own ++i then steps past it.
    // The next argument is taken whatever it looks like, so "--log --" uses up the separator as a
    // file name.
    auto value = [&](const std::string& name) -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(name + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            // Steps over "--" so that i stands on the command's first word for the copy after the
            // loop.
            ++i;
            break;
        }
        if (a == "--transport") {
            const std::string t = value(a);
            // Both flags are worked out from the whole text, so an unknown name leaves both false,
            // and that is what the test below detects. Each --transport replaces the choice of an
            // earlier one.
            o.pty = t == "pty" || t == "pty,hid" || t == "hid,pty";
            o.hid = t == "hid" || t == "pty,hid" || t == "hid,pty";
            if (!o.pty && !o.hid) throw std::invalid_argument("unknown transport '" + t + "'");
        } else if (a == "--protocol") {
            const std::string p = value(a);
            if (p == "framed") o.terminal.protocol = Protocol::Framed;
            else if (p == "apdu") o.terminal.protocol = Protocol::Apdu;
            else throw std::invalid_argument("unknown protocol '" + p + "'");
        } else if (a == "--serial-path") {
            o.serialPath = value(a);
        } else if (a == "--sysroot") {
            o.sysroot = value(a);
        } else if (a == "--usb-id") {
            UsbId(value(a), o.terminal);
        } else if (a == "--log") {
            o.terminal.logPath = value(a);
        } else if (a == "--fault") {
            o.terminal.faults.push_back(ParseFault(value(a)));
        } else if (a == "--card") {
            // Each --card changes the same setup, so settings build on one another from left to
            // right.
            ApplyCard(value(a), o.terminal.cards);
        } else if (a == "--timeout-ms") {
            o.timeoutMs = Milliseconds(value(a));
        } else {
            throw std::invalid_argument("unknown option '" + a + "'");
        }
    }
    // If no "--" was found, i already equals argc, nothing is copied and the error below follows.
    for (; i < argc; ++i) o.command.push_back(argv[i]);
    if (o.command.empty()) throw std::invalid_argument("no command given (after --)");
    return o;
}

int Serve(Options& o) {
    std::vector<std::string> env;
    std::string madeRoot;
    // Declared before the link because locals are destroyed in reverse order: the link refers to
    // the terminal and must go first. The HID bridge further down lives in an inner block and so
    // ends before both.
    std::unique_ptr<CardTerminal> terminal, pinPad;
    std::unique_ptr<PtyLink> link;
    TerminalOptions to = o.terminal;
    // The pseudo-terminal decides when both transports are on, because the main terminal is then
    // served there and not on HID.
    to.pieceSize = o.pty ? 256 : size_t(kHidReportSize);
    terminal = std::make_unique<CardTerminal>(to);
    if (o.pty) {
        link = std::make_unique<PtyLink>(*terminal);
        if (o.sysroot.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            // mkdtemp replaces the six X in place, so pattern holds the real path afterwards. An
            // unset and an empty TMPDIR both fall back to /tmp.
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexo-card-emu.XXXXXX";
            if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
            // madeRoot is set only for a folder made here; the cleanup below tests it and so
            // leaves a folder given with --sysroot alone.
            o.sysroot = madeRoot = pattern;
        }
        link->LinkInto(o.sysroot, o.serialPath);
        // These variables tell the command where to look, so the link has to be made before the
        // command runs. With HID alone the list stays empty.
        env.push_back("VEXO_SYSROOT=" + o.sysroot);
        env.push_back("VEXO_CARD_EMU_SERIAL=" + link->slavePath());
    }
    int status;
    if (o.hid) {
        // The PIN pad is a second terminal with the same cards and log path. It speaks the framed
        // protocol even under --protocol apdu, and its faults are cleared so that --fault acts on
        // the main terminal only.
        TerminalOptions po = o.terminal;
        po.protocol = Protocol::Framed;
        po.faults.clear();
        po.pieceSize = size_t(kHidReportSize);
        pinPad = std::make_unique<CardTerminal>(po);
        // Null when the pseudo-terminal is on as well: the bridge then carries just the PIN pad.
        // With HID alone it carries the main terminal and the PIN pad.
        CardTerminal* onUsb = o.pty ? nullptr : terminal.get();
        std::unique_ptr<HidBridge> bridge =
            onUsb ? std::make_unique<HidBridge>(*onUsb, pinPad.get()) : std::make_unique<HidBridge>(*pinPad);
        status = bridge->Run(o.command, env, o.timeoutMs);
    } else {
        status = vexo_usbfs::RunChild(o.command, env, o.timeoutMs);
    }
    if (!madeRoot.empty()) {
        unlink((madeRoot + o.serialPath).c_str());
        // Removes the folders above the link from the deepest up: "/dev/ttyUSB0" gives "/dev",
        // then an empty string that ends the loop. The link must be gone first, since rmdir
        // removes only empty folders; a folder in which the command left files therefore stays.
        for (std::string p = o.serialPath; (p = p.substr(0, p.rfind('/'))).size() > 0;)
            rmdir((madeRoot + p).c_str());
        rmdir(madeRoot.c_str());
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested before Parse, which does not know --help and would refuse it as an unknown option.
    // Help is thus printed even when other options are wrong or no command is given.
    if (AsksForHelp(argc, argv)) {
        std::cout << kUsage;
        return 0;
    }
    try {
        Options o = Parse(argc, argv);
        // Serve returns the command's status, which becomes the exit status unchanged; a command
        // that fails does not by itself lead to the handler below.
        return Serve(o);
    } catch (const std::exception& e) {
        // Goes to standard error, unlike the text of --help, so the command's standard output is
        // not mixed with it.
        std::cerr << "vexo-card-emu: " << e.what() << "\n" << kUsage;
        return kEmulatorFailure;
    }
}
