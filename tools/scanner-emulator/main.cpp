/* vexo-scanner-emu: runs a command against an emulated USB scanner. Usage()
 * lists the options (--help prints it); README.md beside this file has the
 * rest. The exit status is the command's, or 125 when the emulator itself
 * fails. */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Faults.h"
#include "ScannerModel.h"
#include "SheetOptions.h"
#include "UsbBridge.h"
#include "gen2/Gen2Runner.h"

namespace {

// Turns the command line and any config files into one Options value, then runs the command under
// the chosen generation's emulator. ParseArgs() hands each option to Apply(), which ReadConfig()
// also calls for its lines, so both sources obey the same rules. For the second generation main()
// copies the shared options into gen2::RunOptions and leaves the rest to gen2::Run(). For the
// first it sets up a Scanner, runs the command through a UsbBridge and writes the stats and log
// once the bridge is gone. Parse errors travel as exceptions, which main() turns into a message
// and the failure status.
constexpr int kEmulatorFailure = 125;

/* Every option Apply() and gen2::ApplyOption() take, with its value. */
constexpr const char* kUsage =
    "usage: vexo-scanner-emu [OPTION VALUE]... -- COMMAND ARGS...\n"
    "Runs COMMAND against an emulated scanner and exits with its status (125 when the\n"
    "emulator itself fails).\n"
    "\n"
    "  --model NAME          the scanner model (first generation:%s; second: %s)\n"
    "  --log FILE            write the command log (one line per command block) to FILE\n"
    "  --stats FILE          write the sheets fed per client connection to FILE, one line\n"
    "                        a connection: \"connection N: K sheets fed\" (USB and net fronts;\n"
    "                        net: and \", R requests\", the requests it made)\n"
    "  --fault SPEC          inject a fault, KIND[:ARGS]@TRIGGER (repeatable):\n"
    "                        KIND check:KEY,ASC,ASCQ[,INFO] stall short:BYTES split:BYTES\n"
    "                        oversize timeout vanish[:SECONDS] ignore endless; TRIGGER n=N\n"
    "                        (the Nth command block) or op=OP[/TYPE][,k=K][,sheet=S] (the Kth\n"
    "                        block of that opcode and data type, hex; first generation: with\n"
    "                        sheet=S counted only while the Sth sheet fed is the last one),\n"
    "                        e.g. endless@op=28/00,sheet=2; endless (first generation): the\n"
    "                        page never ends, every later image READ of it is answered GOOD\n"
    "                        with blank lines; ignore: a command without data is answered\n"
    "                        GOOD and does nothing; a vanished USB device is plugged in again\n"
    "                        SECONDS (2) later, a new device under the next device number\n"
    "  --button HEX          queue one 8-byte button report (16 hex digits) (repeatable)\n"
    "  --config FILE         read options from FILE, one \"name value\" a line, '#' comments\n"
    "  --generation 1|2      the protocol generation (1)\n"
    "  --feeder SHEETS       load the feeder: a comma list of sheet counts, \"sheet\",\n"
    "                        \"multifeed\", \"jam[:PERMILLE]\" (default 500) and, first generation,\n"
    "                        \"length:IN\" (a sheet IN inches long, 1 to 100, whose --document is as\n"
    "                        much longer as the sheet), e.g. 2,multifeed,jam:300,length:14\n"
    "  --document SPEC       a generated document on every sheet:\n"
    "                        angle=DEG,width=IN,height=IN,length=IN,backing=light|dark|striped|cast,\n"
    "                        shadows=0|1,seed=N,content=bars|form,ruling=red|green|blue,\n"
    "                        text=0|1,turn=0|90|180|270, holes=0..4, marks=0|1, patch=TYPE@PAGE, sheet=1..6\n"
    "                        (any subset; a form adds ruling, red by default, and a red stamp; text:\n"
    "                        rendered words; turn: the content turned; marks: registration squares\n"
    "                        down both sides every inch; patch: page PAGE (from 1) is a\n"
    "                        separator sheet of Patch TYPE, 1 to 10; sheet: the document inside a\n"
    "                        carrier sheet of that type, centred across the scan; length: the\n"
    "                        length of every sheet the feeder scans, the document centred on it)\n"
    "  --also-document SPEC  one more document on the same scan, a flatbed page (repeatable):\n"
    "                        the items of --document (its backing is the first's) and\n"
    "                        x=IN,y=IN, the centre on the scanned area; with further documents\n"
    "                        the first also lies where its x and y put it\n"
    "First generation only:\n"
    "  --read-delay MS       every READ of image data waits MS milliseconds before its data\n"
    "                        comes, as a slow sensor does\n"
    "  --feeder-width IN     a feeder IN inches wide, 8.5 (the model's) to 14: 9.5 takes the\n"
    "                        9.3-inch carrier sheets (sheet=1..5)\n"
    "  --page-cache DIR      render each page of the --document once into DIR and read it\n"
    "                        back from there when the same page is scanned again (a later\n"
    "                        run with the same options): the emulator spends no processor\n"
    "                        time rendering it, as hardware would not\n"
    "Second generation only:\n"
    "  --front usb|net|service  USB under libusb-0.1 (usb), the direct network link on\n"
    "                        127.0.0.1 (net) or the companion service (service); the\n"
    "                        network server tells a connection \"BUSY\" while another holds\n"
    "                        the scanner\n"
    "  --home DIR            the home folder that gets the device file (net and service;\n"
    "                        default a new temporary folder); COMMAND runs with HOME=DIR\n"
    "  --net-fault SPEC      break one network request: KIND@CONNECTION/REQUEST, KIND seqnum,\n"
    "                        short, close, silent, header (the reply's header, then\n"
    "                        silence), urgent (a byte of urgent data, then silence) or\n"
    "                        trickle[:BYTES] (this reply and every later one a byte, or\n"
    "                        BYTES, a second)\n"
    "                        (repeatable)\n"
    "  --net-rate BYTES      hold the network link to BYTES a second (0: no limit)\n"
    "  --greeting TEXT       the network server's first words\n"
    "  --duplex-mode N       answer duplex transfer mode N (0 to 7)\n"
    "  --duplex-reply MODE,LINES  the duplex information says mode MODE (0 to 255) and an\n"
    "                        interleave unit of LINES lines (0 to 65535) while the scanner\n"
    "                        scans as its duplex mode says\n"
    "  --side-fault SPEC     one page lies, KIND@PAGE (pages from 1 as the host counts them,\n"
    "                        a duplex sheet's front then rear) (repeatable): KIND lines:N (its\n"
    "                        end reports N lines), negative (width, lines and size 0x80000000),\n"
    "                        empty (no data, 0 lines), endless (every image READ answered\n"
    "                        GOOD), width:PIXELS (its end reports that width and lines of it,\n"
    "                        its data are the window's), size:BYTES (its data are BYTES bytes,\n"
    "                        its own cut there or filled past them), short:N (a raw side of\n"
    "                        its first N lines, its end reporting them)\n"
    "  --serial TEXT         answer this serial number (1 to 24 characters)\n"
    "  --help                print this text and exit\n"
    "On USB the scanner's interface belongs to the program that claimed it until it\n"
    "releases it or closes the device; another program's claim fails with EBUSY.\n";

// Puts a space before each name, the first included, so the result can follow a colon directly; an
// empty list gives an empty string.
std::string Names(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += " " + n;
    return text;
}

// kUsage is the format string itself: its two %s take the first and the second generation's model
// names in that order, so a literal percent sign added to the text must be doubled. substr(1)
// drops the second list's leading space and throws on an empty string, so that list needs at least
// one name.
void PrintUsage(FILE* to) {
    std::fprintf(to, kUsage, Names(vexo_emu::ProfileNames()).c_str(),
                 Names(vexo_emu::gen2::ProfileNames()).substr(1).c_str());
}

/* Whether --help (or -h) stands among the options, before "--". */
bool AsksForHelp(int argc, char** argv) {
    // Stopping at "--" leaves a --help meant for the command alone: in "-- scanimage --help" the
    // option is the command's own.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

// What the options say, before either generation is set up. Zero, an empty string or an empty
// optional stands for an option not given, and main() tests for just that.
struct Options {
    // For the second generation main() passes this default on as an empty name, so naming it
    // explicitly there is the same as giving no --model.
    std::string model = "CRm140";
    std::string log;
    std::string stats;
    std::vector<vexo_emu::Fault> faults;
    std::vector<vexo_emu::ButtonReport> buttons;
    std::vector<std::string> command;
    // Options that only the second generation knows go straight in here through
    // gen2::ApplyOption(); main() adds the shared ones just before the run.
    vexo_emu::gen2::RunOptions gen2;
    int generation = 1;
    // Empty without --feeder, and then no feeder is loaded.
    std::optional<std::vector<vexo_emu::SheetSpec>> feeder;  // sheet lengths 0: the model's
    std::optional<scangen::PageSpec> document;
    unsigned sheetLength = 0;  // --document's length= in 1/100 inch, 0: the model's sheets
    unsigned readDelayMs = 0;
    unsigned feederWidth = 0;  // 1/100 inch, 0: the model's
    std::string pageCache;
    std::string design;  // the options that decide the document's pixels, as given
};

// Reads two hex digits for each byte of the report, first byte first: a text that starts with "0a"
// gives r[0] = 10. Throws std::invalid_argument when the length is wrong or a pair does not parse.
vexo_emu::ButtonReport ParseButton(const std::string& hex) {
    vexo_emu::ButtonReport r{};
    if (hex.size() != 2 * r.size()) throw std::invalid_argument("button report needs 16 hex digits");
    for (size_t i = 0; i < r.size(); ++i) {
        // Stays 0 when stoul throws, so a pair like "zz" (nothing parsed) and one like "5g" (one
        // character parsed) both fail the one test below, whose message shows the whole text.
        size_t used = 0;
        std::string byte = hex.substr(2 * i, 2);
        unsigned long v = 0;
        try {
            v = std::stoul(byte, &used, 16);
        } catch (const std::exception&) {
        }
        if (used != 2) throw std::invalid_argument("bad button report '" + hex + "'");
        r[i] = uint8_t(v);
    }
    return r;
}

// Declared ahead because Apply() and ReadConfig() call each other: "config" is an option like the
// others, so a config file can name a further one.
void ReadConfig(const std::string& path, Options& o);

// Stores one option, its name without the leading dashes. Options take effect in the order they
// come: a repeated single value replaces the earlier one, while faults, buttons and further
// documents add up. A name that no branch here takes is offered to gen2::ApplyOption(), and is an
// error only when that refuses it too; a generation other than 1 or 2 goes the same way.
void Apply(const std::string& name, const std::string& value, Options& o) {
    if (name == "model") o.model = value;
    else if (name == "log") o.log = value;
    else if (name == "stats") o.stats = value;
    else if (name == "fault") o.faults.push_back(vexo_emu::ParseFault(value));
    else if (name == "button") o.buttons.push_back(ParseButton(value));
    else if (name == "config") ReadConfig(value, o);
    else if (name == "generation" && (value == "1" || value == "2")) o.generation = value == "2" ? 2 : 1;
    else if (name == "feeder") o.feeder = vexo_emu::ParseFeeder(value);
    else if (name == "read-delay") o.readDelayMs = vexo_emu::ParseCount(value, 60000, "read delay");
    else if (name == "feeder-width") o.feederWidth = vexo_emu::ParseFeederWidth(value);
    else if (name == "page-cache") o.pageCache = value;
    else if (name == "document") {
        // A second --document replaces the first together with the further documents added to it,
        // which is why the design text below starts over as well.
        o.document = vexo_emu::ParseDocument(value, &o.sheetLength);
        o.design = "document " + value;
    } else if (name == "also-document") {
        // The further document is stored inside the first, so the order of the options matters, in
        // a config file too.
        if (!o.document) throw std::invalid_argument("--also-document needs a --document first");
        // No place is passed for a sheet length here: only --document sets the length of the
        // scan's sheets.
        o.document->more.push_back(vexo_emu::ParseDocument(value, nullptr));
        // Must follow each change to the document, as this text becomes part of the page cache's
        // key.
        o.design += "\nalso " + value;
    }
    else if (vexo_emu::gen2::ApplyOption(name, value, o.gen2)) {}
    else throw std::invalid_argument("unknown option '" + name + "'");
}

// Applies the file's options at the point where "config" stands, so options after it on the
// command line can still replace its single values. Names are written without dashes: "  log
// out.txt" sets log to "out.txt". A file that does not open or a name without a value throws.
void ReadConfig(const std::string& path, Options& o) {
    std::ifstream in(path);
    if (!in) throw std::invalid_argument("cannot read config file '" + path + "'");
    std::string line;
    while (std::getline(in, line)) {
        // The carriage return counts as blank, so files with CRLF line ends read the same. A '#'
        // starts a comment only as the first character that is not blank; later in the line it
        // belongs to the value.
        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        size_t end = line.find_last_not_of(" \t\r");
        line = line.substr(start, end - start + 1);
        size_t space = line.find_first_of(" \t");
        if (space == std::string::npos) throw std::invalid_argument("config line '" + line + "' has no value");
        // The value runs to the end of the trimmed line and keeps its inner spaces: "greeting
        // HELLO there" gives "HELLO there". The trimming above ensures that something follows the
        // blank.
        Apply(line.substr(0, space), line.substr(line.find_first_not_of(" \t", space)), o);
    }
}

// Splits the arguments at "--": pairs of option and value before it, the command after it. Throws
// on a word that is not an option, an option without a value, or a missing command.
Options ParseArgs(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        // Tested before the prefix check below, which "--" would also pass, as an option with an
        // empty name.
        if (a == "--") {
            ++i;
            break;
        }
        if (a.rfind("--", 0) != 0 || i + 1 >= argc) throw std::invalid_argument("bad argument '" + a + "'");
        // Takes the next argument as the value whatever it looks like, even one that starts with
        // dashes.
        Apply(a.substr(2), argv[++i], o);
    }
    for (; i < argc; ++i) o.command.push_back(argv[i]);
    if (o.command.empty()) throw std::invalid_argument("no command after --");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the parsing, so help is printed even when other options are wrong or no command
    // is given.
    if (AsksForHelp(argc, argv)) {
        PrintUsage(stdout);
        return 0;
    }
    Options o;
    try {
        o = ParseArgs(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexo-scanner-emu: %s\n", e.what());
        PrintUsage(stderr);
        return kEmulatorFailure;
    }
    // These checks wait until all options are read, because --generation may come after the option
    // it rules out. A value of 0 counts as not given.
    if (o.generation == 2 && o.readDelayMs) {
        std::fprintf(stderr, "vexo-scanner-emu: --read-delay is for the first generation\n");
        return kEmulatorFailure;
    }
    if (o.generation == 2 && o.feederWidth) {
        std::fprintf(stderr, "vexo-scanner-emu: --feeder-width is for the first generation\n");
        return kEmulatorFailure;
    }
    if (o.generation == 2 && !o.pageCache.empty()) {
        std::fprintf(stderr, "vexo-scanner-emu: --page-cache is for the first generation\n");
        return kEmulatorFailure;
    }
    if (o.generation == 2) {
        o.gen2.sheetLength = o.sheetLength;
        if (o.feeder) {
            // Makes the feeder present before any sheet is added, which keeps a given --feeder
            // apart from none.
            o.gen2.feeder.emplace();
            for (const vexo_emu::SheetSpec& s : *o.feeder) {
                // The second generation's FeederSheet is filled without a length here, so a sheet
                // with its own length is refused rather than dropped silently.
                if (s.lengthInch100) {
                    std::fprintf(stderr, "vexo-scanner-emu: --feeder length: is for the first generation\n");
                    return kEmulatorFailure;
                }
                vexo_emu::gen2::FeederSheet sheet;
                sheet.multiFeed = s.multiFeed;
                sheet.jamAtPermille = s.jamAtPermille;
                o.gen2.feeder->push_back(sheet);
            }
        }
        for (const vexo_emu::Fault& f : o.faults) o.gen2.faults.push_back(f);
        o.gen2.log = o.log;
        o.gen2.stats = o.stats;
        o.gen2.model = o.model == "CRm140" ? "" : o.model;
        for (const vexo_emu::ButtonReport& b : o.buttons) o.gen2.buttons.push_back(b);
        o.gen2.document = o.document;
        return vexo_emu::gen2::Run(o.gen2, o.command);
    }
    const vexo_emu::ModelProfile* profile = vexo_emu::FindProfile(o.model);
    // FindProfile() answers null for a name it does not know; the message then lists the names it
    // could have been.
    if (!profile) {
        std::string known;
        for (const std::string& n : vexo_emu::ProfileNames()) known += " " + n;
        std::fprintf(stderr, "vexo-scanner-emu: unknown model '%s' (known:%s)\n", o.model.c_str(), known.c_str());
        return kEmulatorFailure;
    }
    try {
        // A copy, because the profile found is const and the options below change it. The changes
        // must come before the Scanner is built from it and before the feeder's lengths are worked
        // out.
        vexo_emu::ModelProfile model = *profile;
        if (o.sheetLength) model.sheetLengthInch100 = o.sheetLength;
        if (o.feederWidth) vexo_emu::WidenFeeder(model, o.feederWidth);
        vexo_emu::Scanner scanner(model);
        for (const vexo_emu::Fault& f : o.faults) scanner.AddFault(f);
        for (const vexo_emu::ButtonReport& b : o.buttons) scanner.PushButton(b);
        if (o.feeder) {
            // By reference, since the loop fills in the lengths that LoadFeeder() is then given.
            for (vexo_emu::SheetSpec& sheet : *o.feeder) {
                // The model's length here already includes --document's length=, if one was given.
                if (!sheet.lengthInch100) sheet.lengthInch100 = model.sheetLengthInch100;
                // How much longer than the model's sheet this one is, in inches: 1400 against 1100
                // gives 3, 500 against 1100 gives -6. A document 6.4 inches high would shrink to
                // 0.4 on the latter and is refused, as more than half an inch must remain.
                const double grown = (double(sheet.lengthInch100) - model.sheetLengthInch100) / 100;
                if (o.document && o.document->docHeight + grown <= 0.5)
                    throw std::invalid_argument("a sheet of the feeder is too short for the document");
            }
            scanner.LoadFeeder(*o.feeder);
        }
        if (o.document) scanner.SetDocument(*o.document);
        // The key names the model and the document options as given, so pages rendered for another
        // document are not taken for this one's. Specs that differ only in spelling count as
        // different.
        if (!o.pageCache.empty()) scanner.SetPageCache(vexo_emu::PageCache(o.pageCache, "model " + o.model + "\n" + o.design));
        scanner.SetImageReadDelay(o.readDelayMs);
        // Declared outside the block so that it outlives the bridge.
        int status;
        {
            /* The bus thread counts connections until the bridge goes. */
            vexo_emu::UsbBridge bridge(scanner);
            status = bridge.Run(o.command);
        }
        // Reached only when the run did not throw; after an exception neither the stats nor the
        // log is written.
        if (!o.stats.empty()) scanner.sheetCounter().Write(o.stats);
        if (!o.log.empty()) {
            std::ofstream log(o.log);
            log << scanner.FormatLog();
            // Tested after the write, so one check covers a file that did not open as well as a
            // write that failed. The failure status then takes the place of the command's own.
            if (!log) {
                std::fprintf(stderr, "vexo-scanner-emu: cannot write the log '%s'\n", o.log.c_str());
                return kEmulatorFailure;
            }
        }
        return status;
    } catch (const std::exception& e) {
        // Unlike a parse error, a failure here prints no usage text: the options were understood
        // and the setup or the run went wrong.
        std::fprintf(stderr, "vexo-scanner-emu: %s\n", e.what());
        return kEmulatorFailure;
    }
}
