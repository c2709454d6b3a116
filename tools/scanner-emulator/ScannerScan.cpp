/* The scanning side of the emulated scanner: the window, the feeding of a
 * sheet (or of the background alone) and the image data of its sides, as
 * raster or JPEG, page by page or as the continuous stream of a batch. */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "ByteFields.h"
#include "ScannerModel.h"

namespace vexo_emu {

namespace {

constexpr uint8_t kAscPage = 0x80;
constexpr uint8_t kAscqEndOfPage = 0x04;
constexpr uint8_t kAscqEndOfPageMultiFeed = 0x15;
constexpr uint8_t kAscqMultipleStartAndEndOfPage = 0x0B;
constexpr uint8_t kAscqMultipleEndOfPage = 0x0C;
constexpr uint8_t kBackingValue = 0x00;
constexpr uint8_t kAscqJam = 0x01;
constexpr uint8_t kAscqNoPaper = 0x03;
constexpr uint8_t kDeviceTableValue = 16;
/* Offsets of the sheet counters in the NVM record (32 bits, device byte order). */
constexpr size_t kNvmPadScanCount = 0, kNvmSimplexScanCount = 4, kNvmDuplexScanCount = 8, kNvmRollerCount = 73,
                 kNvmMultifeedCount = 77, kNvmJamCount = 81;

/* Serves a document page from the cache, rendering and storing it first
 * when the cache has none. */
void ServeCached(const PageCache& cache, const std::string& key, PageSource& page) {
    // A cached page is served as loaded and the rendering is skipped. A failed store costs only a
    // message, since the freshly rendered bytes are served either way.
    if (std::optional<std::vector<uint8_t>> bytes = cache.Load(key, page.size())) return page.Serve(std::move(*bytes));
    std::vector<uint8_t> bytes = page.Stream();
    if (!cache.Store(key, bytes)) std::fprintf(stderr, "vexo-scanner-emu: cannot store a page in the page cache\n");
    page.Serve(std::move(bytes));
}

}  // namespace

// Appends at most n bytes to out and returns how many there were, which is fewer near the end of
// the side. Buffered sides (JPEG, background) are cut to size - pos, so a call at the end appends
// nothing. Both kinds of source advance the same pos, which the readers compare with size to find
// the end of a page.
size_t Scanner::SideStream::Take(size_t n, std::vector<uint8_t>& out) {
    size_t got;
    if (fromBytes) {
        got = size_t(std::min<uint64_t>(n, size - pos));
        out.insert(out.end(), bytes.begin() + long(pos), bytes.begin() + long(pos + got));
    } else {
        got = raster->Read(n, out);
    }
    pos += got;
    return got;
}

// Decodes the window into a local copy and stores it in window_ only after the last check, so a
// rejected window leaves the previous one in force. The length check has to come first, because
// the fields below are read at fixed offsets.
void Scanner::ExecuteSetWindow() {
    const std::vector<uint8_t>& d = out_;
    if (d.size() < kWindowHeaderSize + kWindowDescriptorSize) return Check(5, 0x1A, 0x00);
    if (Get16(&d[6]) != kWindowDescriptorSize) return Check(5, 0x26, 0x00);
    const uint8_t* w = &d[kWindowHeaderSize];
    Window win;
    win.xres = uint16_t(Get16(w + 2));
    win.yres = uint16_t(Get16(w + 4));
    const uint8_t composition = w[25], bits = w[26], compression = w[32], argument = w[33];
    win.adf = w[42] & 0x80;
    /* Bits 5 to 3 of byte 42: the channel, 001 red, 010 green, 011 blue (110 the mix, 100 colour). */
    win.filter = FilterOfCode(w[42] >> 3 & 7);
    // Width and line count are 24-bit values in two places: the low 16 bits here and the high byte
    // further on. A low part of 0x86A0 with a high byte of 1 gives 0x186A0, or 100000 bytes a
    // line.
    win.bytesPerLine = Get16(w + 45) | uint32_t(w[59]) << 16;
    const uint32_t lines = Get16(w + 47) | uint32_t(w[60]) << 16;
    win.duplex = w[57] & 0x10;
    win.rear = w[57] & 0x08;
    win.continuous = w[57] & 0x04;
    win.background = w[63] & 0x40;
    win.backgroundLines = w[61];
    uint32_t bitsPerPixel = 0;
    // A combination of composition and depth that matches no branch leaves bitsPerPixel at 0, and
    // the check below refuses the window for it.
    if ((composition == 0 || composition == 1) && bits == 1) {
        win.format = PixelFormat::LineArt;
        bitsPerPixel = 1;
    } else if (composition == 2 && bits == 8) {
        win.format = PixelFormat::Gray8;
        bitsPerPixel = 8;
    } else if (composition == 5 && bits == 8) {
        win.format = PixelFormat::Rgb24;
        bitsPerPixel = 24;
    }
    /* JPEG pages of gray and colour windows; the YCC and other compressed
     * transfers, and a continuous duplex stream, are not emulated. */
    win.jpeg = compression == 2 || compression == 3;
    if (win.jpeg && win.format == PixelFormat::Rgb24) win.sampling = argument == 1 ? 3 : argument == 2 ? 1 : 0;
    const bool unsupported = (compression != 0 && !win.jpeg) || (win.jpeg && win.format == PixelFormat::LineArt) ||
                             (win.duplex && win.continuous) || (win.duplex && win.rear);
    if (bitsPerPixel == 0 || unsupported || win.xres < 50 || win.xres > 1200 || win.yres < 50 || win.yres > 1200)
        return Check(5, 0x26, 0x00);
    if (win.bytesPerLine == 0) {
        // The width field counts 1/1200 inch: 10200 units at 300 dpi are 2550 pixels, which take
        // 7650 bytes in colour and 319 in line art, rounded up to a whole byte. The product is
        // formed in 64 bits because a 32-bit width times the resolution can overflow.
        uint64_t pixels = uint64_t(Get32(w + 14)) * win.xres / 1200;
        win.bytesPerLine = uint32_t((pixels * bitsPerPixel + 7) / 8);
    }
    // A window of zero width is caught here, as is a colour line that would end inside a pixel.
    if (win.bytesPerLine == 0 || (bitsPerPixel == 24 && win.bytesPerLine % 3)) return Check(5, 0x26, 0x00);
    /* The window counts the lines of both sides of a duplex sheet. */
    const bool open = lines == 0 || lines >= 0xFFFFFF;
    // An open length is kept as 0, which FeedSheet replaces by the length of the sheet or of the
    // background. A duplex count of 6600 becomes 3300 lines a side.
    win.lines = open ? 0 : win.duplex ? lines / 2 : lines;
    window_ = win;
    backgroundReads_ = 0;
    FinishCommand(kStatusGood);
}

// Takes the tables stored under 0x0D0A first, then those under 0, and passes over an entry of
// fewer than 128 bytes. With neither usable, the entry under 0 is overwritten with a flat default.
// The result refers into store_, so it must not be kept across a change of that entry.
const std::vector<uint8_t>& Scanner::QuantisationTables() {
    for (uint16_t qualifier : {uint16_t(0x0D0A), uint16_t(0)}) {
        auto it = store_.find({0x8B, qualifier});
        if (it != store_.end() && it->second.size() >= 128) return it->second;
    }
    std::vector<uint8_t>& own = store_[{0x8B, 0}];
    own.assign(128, kDeviceTableValue);
    return own;
}

/* The NVM counters a fed sheet moves: pad scans, simplex or duplex scans and
 * the roller, and the multifeeds and jams it brings. */
void Scanner::CountSheet(const SheetSpec& sheet, bool duplex) {
    const auto bump = [this](size_t offset) { Put32(&nvm_[offset], Get32(&nvm_[offset]) + 1); };
    bump(kNvmPadScanCount);
    bump(duplex ? kNvmDuplexScanCount : kNvmSimplexScanCount);
    bump(kNvmRollerCount);
    if (sheet.multiFeed) bump(kNvmMultifeedCount);
    // The jam is counted as the sheet is fed, before any read gets to the point where it happens.
    if (sheet.jamAtPermille) bump(kNvmJamCount);
}

// Builds the sheet and its sides in a local and replaces sheet_ at the end. It returns false only
// when a sheet has to come from an empty feeder, and then nothing has changed. Without consume, or
// without the feeder, a sheet of the profile's length is used and neither the feeder nor the
// counters move. window_ must be set.
bool Scanner::FeedSheet(bool consume) {
    const Window& w = *window_;
    SheetSpec spec;
    spec.lengthInch100 = profile_.sheetLengthInch100;
    if (consume && w.adf) {
        if (feeder_.empty()) return false;
        spec = feeder_.front();
        feeder_.pop_front();
        scanned_.push_back(spec);
        sheetCounter_.Fed();
        CountSheet(spec, w.duplex);
    }
    ActiveSheet a;
    a.spec = spec;
    PageGeometry g;
    g.format = w.format;
    g.filter = w.filter;
    g.bytesPerLine = w.bytesPerLine;
    g.xres = w.xres;
    g.yres = w.yres;
    // Lengths are in 1/100 inch: 1100 at 300 dpi gives 3300 lines.
    const uint32_t sheetLines = uint32_t(uint64_t(spec.lengthInch100) * w.yres / 100);
    // A set length is cut to the sheet only in the feeder. A window of 4200 lines over a sheet of
    // 3300 yields 3300 there, but the full 4200 without the feeder.
    if (w.background) g.lines = w.lines ? w.lines : w.backgroundLines;
    else if (w.lines == 0) g.lines = sheetLines;
    else g.lines = w.adf ? std::min(w.lines, sheetLines) : w.lines;
    if (w.adf && !w.background) g.sheetLines = sheetLines;
    /* A sheet of its own length carries the document as much longer. */
    std::optional<scangen::PageSpec> document = document_;
    if (document) document->docHeight += (double(spec.lengthInch100) - profile_.sheetLengthInch100) / 100;
    // A rear-only window fills sides[1] alone and a duplex window fills both, so the index always
    // names the physical side.
    const bool front = !w.rear, rear = w.rear || w.duplex;
    for (int k = 0; k < 2; ++k) {
        if ((k == 0 && !front) || (k == 1 && !rear)) continue;
        SideStream& s = a.sides[k];
        const Side side = k == 0 ? Side::Front : Side::Rear;
        s.raster = document ? std::make_unique<PageSource>(g, pageNumber_, side, *document)
                            : std::make_unique<PageSource>(g, pageNumber_, side);
        if (document && pageCache_ && !w.background) {
            // The key text spells out what sets one rendering apart from another: geometry, sheet
            // length, page number and side. A new geometry field that changes the rendered bytes
            // belongs here too, or a stored page would be served in place of a different one.
            const std::string page = "format " + std::to_string(int(g.format)) + " filter " +
                                     std::to_string(int(g.filter)) + " line " + std::to_string(g.bytesPerLine) +
                                     " lines " + std::to_string(g.lines) + " sheet " + std::to_string(g.sheetLines) +
                                     " dpi " + std::to_string(g.xres) + "x" + std::to_string(g.yres) + " length " +
                                     std::to_string(spec.lengthInch100) + " page " + std::to_string(pageNumber_) +
                                     " side " + std::to_string(k);
            ServeCached(*pageCache_, pageCache_->Key(page), *s.raster);
        }
        s.pixels = s.raster->pixels();
        s.lines = g.lines;
        if (w.background) {
            s.bytes = BackgroundLines(g.format, g.bytesPerLine, g.lines, side);
            s.fromBytes = true;
        } else if (w.jpeg) {
            // The page is rendered again with a longer line, so the JPEG comes out wider than the
            // window asked for; 8 more pixels are 24 bytes in colour and 8 in gray. s.pixels is
            // taken anew so that the end-of-page sense reports the real width.
            if (spec.widerJpegPixels) {
                PageGeometry wide = g;
                wide.bytesPerLine += spec.widerJpegPixels * (g.format == PixelFormat::Rgb24 ? 3 : 1);
                s.raster = std::make_unique<PageSource>(wide, pageNumber_, side);
                s.pixels = s.raster->pixels();
            }
            // The two tables lie back to back, 64 bytes each, which is why QuantisationTables
            // insists on 128 bytes.
            const std::vector<uint8_t>& t = QuantisationTables();
            s.bytes = JpegPageData(*s.raster, t.data(), t.data() + 64, w.sampling);
            s.fromBytes = true;
        }
        // Set last, because the size of a JPEG side is known only once it is encoded.
        s.size = s.fromBytes ? s.bytes.size() : s.raster->size();
    }
    // Both sides of a sheet share one page number, and a background scan uses none up.
    if (!w.background) ++pageNumber_;
    a.next = front ? 0 : 1;
    sheet_ = std::move(a);
    return true;
}

void Scanner::StartScan() {
    if (!window_) return Check(5, 0x2C, 0x02);
    const bool consume = !window_->background;
    if (consume && window_->adf && feeder_.empty()) return Check(2, kAscPage, kAscqNoPaper);
    // The result can be ignored: the only case in which FeedSheet fails was answered just above.
    FeedSheet(consume);
    streaming_ = window_->continuous && window_->adf;
    FinishCommand(kStatusGood);
}

// Fills in sense_ only; the caller still has to set the check condition. valid is the count of
// real bytes in the read, without its padding.
void Scanner::EndOfPageSense(const SideStream& side, size_t valid, bool multiFeed) {
    Sense s;
    s.asc = kAscPage;
    s.ascq = multiFeed ? kAscqEndOfPageMultiFeed : kAscqEndOfPage;
    s.information = uint32_t(valid);
    s.ext[0] = side.pixels;
    s.ext[1] = side.lines;
    s.ext[2] = uint32_t(side.size);
    sense_ = s;
}

// Delivers exactly length bytes for each accepted read, padded with zeros. The read that reaches a
// jam or the end of a side still brings its data and then ends in a check condition; a further
// read of that side is refused.
void Scanner::ReadImage(uint32_t length) {
    if (imageReadDelayMs_) std::this_thread::sleep_for(std::chrono::milliseconds(imageReadDelayMs_));
    if (!sheet_ || sheet_->jammed) return Check(5, 0x2C, 0x02);
    if (streaming_) return ReadContinuous(length);
    ActiveSheet& a = *sheet_;
    const bool twoSides = window_->duplex;
    // For a rear-only window next is 1 from the start. In JPEG duplex it stays 0, and the front's
    // ended flag moves the reads on to the rear.
    int side = a.next;
    if (twoSides && !window_->jpeg) a.next ^= 1;                  // the READs alternate the sides
    else if (twoSides && a.sides[0].ended) side = 1;            // the rear page follows the front page
    SideStream& s = a.sides[side];
    if (s.ended) return Check(5, 0x2C, 0x02);
    std::vector<uint8_t> d;
    // got must be taken before the padding: a read of 65536 with 10000 bytes left has 10000 valid
    // bytes and 55536 zeros.
    const size_t got = s.Take(length, d);
    d.resize(length, 0);
    /* An endless page goes on past its sheet, in blank lines. */
    if (a.endless) return Deliver(std::move(d));
    // A share of 500 on a side of 1000000 bytes jams in the read that reaches byte 500000. The jam
    // is tested before the end of the page, so a share of 1000 still gives a jam.
    const uint64_t jamAt = s.size * a.spec.jamAtPermille / 1000;
    if (side == 0 && a.spec.jamAtPermille && s.pos >= jamAt) {
        a.jammed = true;
        Sense jam;
        jam.key = 3;
        jam.asc = kAscPage;
        jam.ascq = kAscqJam;
        sense_ = jam;
    } else if (s.pos >= s.size) {
        s.ended = true;
        EndOfPageSense(s, got, a.spec.multiFeed && side == 0);
    } else {
        return Deliver(std::move(d));
    }
    Deliver(std::move(d));
    status_ = kStatusCheckCondition;
}

// Fills one buffer across sheet boundaries, feeding the next sheet as soon as the current one is
// used up, and notes the offset of each boundary. A page that ends exactly with the buffer is
// therefore reported in this read and not in the next.
void Scanner::ReadContinuous(uint32_t length) {
    std::vector<uint8_t> d;
    std::vector<uint32_t> ends;  // page ends, each followed by the next page's start with pageStarts_
    SideStream last;
    while (d.size() < length && sheet_) {
        SideStream& s = sheet_->sides[0];
        s.Take(length - d.size(), d);
        if (s.pos < s.size) continue;
        ends.push_back(uint32_t(d.size()));
        // FeedSheet overwrites the sheet that s refers to, so the figures for the sense are copied
        // first.
        last.pixels = s.pixels;
        last.lines = s.lines;
        last.size = s.size;
        if (!FeedSheet(true)) {
            // With the feeder empty this ends the loop, and the next image read is refused for
            // want of a sheet.
            sheet_.reset();
        } else if (pageStarts_) {
            // The gap is cut to the room left in the buffer and its remainder is dropped. Ten
            // lines of 2550 bytes need 25500, but with 4000 bytes free only 4000 are written and
            // the new page starts with the next read.
            const size_t gap = std::min<size_t>(size_t(gapLines_) * window_->bytesPerLine, length - d.size());
            d.insert(d.end(), gap, kBackingValue);
            ends.push_back(uint32_t(d.size()));
        }
    }
    d.resize(length, 0);
    if (ends.empty()) return Deliver(std::move(d));
    // One offset fits the information field of the sense. With pageStarts_ a single entry means
    // that the feeder ran out, since a following sheet would have added its start; longer lists go
    // to pageEnds_.
    if (ends.size() == 1) {
        EndOfPageSense(last, ends[0], false);
    } else {
        Sense s;
        s.asc = kAscPage;
        s.ascq = pageStarts_ ? kAscqMultipleStartAndEndOfPage : kAscqMultipleEndOfPage;
        sense_ = s;
        pageEnds_.assign(ends.begin(), ends.end());
    }
    Deliver(std::move(d));
    status_ = kStatusCheckCondition;
}

}  // namespace vexo_emu
