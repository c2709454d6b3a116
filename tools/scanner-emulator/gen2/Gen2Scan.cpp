/* The scanning side of the second-generation scanner: the window, the sheets
 * of the feeder, and the image data of their sides in the duplex transfer
 * mode of the profile, each side ended by a check condition whose sense data
 * carry the valid bytes of the last block and the page's image information.
 *
 * Duplex modes (READ image blocks of a sheet): 0 front and rear blocks
 * alternate; 1 to 3 one stream of units of demuxLines lines, front unit
 * first; 4 and 5 the front page, then the rear page; 6 the front ended by an
 * end of file, then the rear ended by one; 7 front and rear blocks alternate
 * until one side ends, then the other side goes on alone. A window that
 * asks for infrared or ultraviolet reads each sheet twice: its visible page,
 * then, with a window of the channel image type, its channel page. In a
 * continuous scan a sheet's last block goes on with the next sheet of a
 * loaded feeder: simplex, and in duplex mode 0 each side's block with the
 * next sheet's side, in mode 1 the stream's block with the next stream; in
 * modes 2 and 3 the next sheet starts with the next block. A side fault
 * makes one page lie: about its size at
 * its end (its lines, or its width), by sending nothing or by never
 * ending. */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "ByteFields.h"
#include "Gen2Scanner.h"
#include "SheetOptions.h"

namespace vexo_emu::gen2 {

namespace {

constexpr uint8_t kAscPage = 0x80;
constexpr uint8_t kAscqJam = 0x01;
constexpr uint8_t kAscqNoPaper = 0x03;
constexpr uint8_t kAscqEndOfPage = 0x04;
constexpr uint8_t kAscqEopMultifeed = 0x16;
constexpr uint8_t kAscqSkew = 0x1C;
constexpr uint8_t kAscqBlank = 0x21;
constexpr uint8_t kAscqEndOfFile = 0x22;
constexpr uint8_t kKeyAbort = 11;
constexpr uint8_t kDeviceTableValue = 12;
/* What an endless side sends past its page. */
constexpr uint8_t kEndlessFill = 0x80;

PixelFormat FormatOf(uint32_t imageType) {
    if (imageType & 0x3C0) return PixelFormat::Rgb24;
    if (imageType & 0x038) return PixelFormat::Gray8;
    return PixelFormat::LineArt;
}

}  // namespace

size_t Scanner::SideStream::Take(size_t n, Bytes& out) {
    const size_t want = size_t(std::min<uint64_t>(n, size - pos));
    size_t got;
    if (fromBytes) {
        got = pos < bytes.size() ? size_t(std::min<uint64_t>(want, bytes.size() - pos)) : 0;
        if (got) out.insert(out.end(), bytes.begin() + long(pos), bytes.begin() + long(pos + got));
    } else {
        got = raster->Read(want, out);
    }
    out.insert(out.end(), want - got, kEndlessFill);
    pos += want;
    return want;
}

SideFault ParseSideFault(const std::string& text) {
    const size_t at = text.find('@');
    if (at == std::string::npos) throw std::invalid_argument("side fault '" + text + "' needs KIND@PAGE");
    SideFault f;
    const std::string kind = text.substr(0, at);
    if (kind.rfind("lines:", 0) == 0) {
        f.kind = SideFault::Lines;
        f.count = ParseCount(kind.substr(6), 1000000, "side fault lines");
    } else if (kind == "negative") f.kind = SideFault::Negative;
    else if (kind == "empty") f.kind = SideFault::Empty;
    else if (kind == "endless") f.kind = SideFault::Endless;
    else if (kind.rfind("width:", 0) == 0) {
        f.kind = SideFault::Width;
        f.count = ParseCount(kind.substr(6), 100000, "side fault width");
    } else if (kind.rfind("size:", 0) == 0) {
        f.kind = SideFault::Size;
        f.count = ParseCount(kind.substr(5), 1u << 30, "side fault size");
    } else if (kind.rfind("short:", 0) == 0) {
        f.kind = SideFault::Short;
        f.count = ParseCount(kind.substr(6), 1000000, "side fault short");
    } else {
        throw std::invalid_argument("unknown side fault '" + kind + "'");
    }
    f.page = ParseCount(text.substr(at + 1), 1000000, "side fault page");
    if (f.page == 0 || (f.kind == SideFault::Width && f.count == 0))
        throw std::invalid_argument("side fault '" + text + "' needs a page and a width from 1");
    return f;
}

void Scanner::LoadFeeder(const std::vector<FeederSheet>& sheets) {
    feeder_.assign(sheets.begin(), sheets.end());
    feederLoaded_ = true;
}

void Scanner::ParseWindow() {
    const Bytes& w = window_.raw;
    if (w.size() < 63) return;
    window_.compression = w[45];
    window_.compressionForm = w[46];
    window_.continuous = w[62] & 0x01;
    /* Bits 4 to 1 of byte 55: the colour filter of a gray or line-art window. */
    window_.filter = FilterOfCode(w[55] >> 1 & 0x0F);
}

PageGeometry Scanner::SideGeometry(const FeederSheet& sheet) const {
    PageGeometry g;
    g.format = FormatOf(window_.imageType);
    g.filter = window_.filter;
    g.bytesPerLine = window_.bytesPerLine;
    g.xres = window_.xres;
    g.yres = window_.yres;
    const uint32_t sheetLines = uint32_t(uint64_t(sheet.lengthInch100) * window_.yres / 100);
    const bool feeder = window_.method != 0;
    const bool open = window_.lines == 0 || window_.lines == 0xFFFFFFFFu;
    g.lines = open ? sheetLines : feeder ? std::min(window_.lines, sheetLines) : window_.lines;
    if (feeder) g.sheetLines = sheetLines;
    return g;
}

Bytes Scanner::QuantisationBlock() {
    if (const Bytes* sent = Sent(0x008B); sent && sent->size() >= 132) return *sent;
    Bytes b(132, kDeviceTableValue);
    b[0] = b[1] = 0;
    b[2] = 1;
    b[3] = 132;
    return b;
}

Bytes Scanner::ChannelPage(const PageGeometry& gray, unsigned sheet) {
    PageSource plane(gray, sheet, Side::Front);
    Bytes ir;
    plane.Read(size_t(plane.size()), ir);
    Bytes page(3 * ir.size(), 0);
    for (size_t i = 0; i < ir.size(); ++i) {
        page[3 * i + 1] = ir[i];
        page[3 * i + 2] = uint8_t(255 - ir[i]);
    }
    return page;
}

void Scanner::StartChannelPage() {
    ActiveSheet& a = *sheet_;
    a.channelPending = false;
    PageGeometry g = SideGeometry(a.spec);
    g.format = PixelFormat::Gray8;
    g.filter = ColourFilter::Mix;
    g.bytesPerLine = window_.pixels;
    SideStream& s = a.sides[0];
    s.bytes = ChannelPage(g, a.number);
    s.fromBytes = true;
    s.size = s.bytes.size();
    s.pos = 0;
    s.lines = g.lines;
    s.ended = false;
    a.sides[1].ended = true;
}

bool Scanner::FeedSheet() {
    std::unique_ptr<ActiveSheet> a = NextSheet();
    if (!a) return false;
    sheet_ = std::move(a);
    return true;
}

std::unique_ptr<Scanner::ActiveSheet> Scanner::NextSheet() {
    FeederSheet spec;
    spec.lengthInch100 = profile_.sheetLengthInch100;
    if (window_.method != 0 && feederLoaded_) {
        if (feeder_.empty()) return nullptr;
        spec = feeder_.front();
        feeder_.pop_front();
    }
    auto a = std::make_unique<ActiveSheet>();
    a->spec = spec;
    a->number = sheetsFed_++;
    if (window_.method != 0) sheetCounter_.Fed();
    const PageGeometry g = SideGeometry(spec);
    const bool jpeg = window_.compression == 3 || window_.compression == 4;
    const Bytes tables = jpeg ? QuantisationBlock() : Bytes();
    const int sampling = window_.compressionForm == 1 ? 3 : window_.compressionForm == 2 ? 1 : 0;
    const bool duplex = window_.method == 4;
    for (int k = 0; k < 2; ++k) {
        SideStream& s = a->sides[k];
        const Side side = k == 0 ? Side::Front : Side::Rear;
        const unsigned page = (duplex ? 2 * a->number + unsigned(k) : a->number) + 1;
        for (const SideFault& f : sideFaults_)
            if (f.page == page) s.fault = f;
        s.raster = document_ ? std::make_unique<PageSource>(g, a->number, side, *document_)
                             : std::make_unique<PageSource>(g, a->number, side);
        s.pixels = s.raster->pixels();
        s.lines = g.lines;
        if (jpeg) {
            s.bytes = JpegPageData(*s.raster, tables.data() + 4, tables.data() + 68, sampling);
            s.fromBytes = true;
        }
        s.size = s.fromBytes ? s.bytes.size() : s.raster->size();
        if (s.fault && s.fault->kind == SideFault::Empty) s.size = s.lines = 0;
        if (s.fault && s.fault->kind == SideFault::Endless) s.size = UINT64_MAX / 2;
        if (s.fault && s.fault->kind == SideFault::Size) s.size = s.fault->count;
        if (s.fault && s.fault->kind == SideFault::Short && !s.fromBytes && s.fault->count < s.lines) {
            s.size = s.size / s.lines * s.fault->count;
            s.lines = s.fault->count;
        }
    }
    if (window_.method == 5) a->sides[0].ended = true;
    else if (!duplex) a->sides[1].ended = true;
    a->turn = window_.method == 5 ? 1 : 0;
    a->channelPending = ChannelRequested() && !ChannelWindow();
    return a;
}

/* The side the next READ takes, or -1 when the sheet has nothing left. */
int Scanner::SideToRead() {
    ActiveSheet& a = *sheet_;
    if (a.sides[0].ended && a.sides[1].ended) return -1;
    if (a.sides[0].ended) return 1;
    if (a.sides[1].ended) return 0;
    const uint8_t mode = profile_.duplexMode;
    if (mode == 0 || mode == 7) return a.turn;
    if (mode >= 1 && mode <= 3) return a.turn;
    return 0;  // modes 4 to 6: the front first
}

void Scanner::EndOfSide(int side, uint32_t valid, uint8_t ascq, bool wholeSheet) {
    SideStream& s = sheet_->sides[side];
    Check(0, kAscPage, ascq, valid);
    /* The one end of an interleaved stream reports the sheet: a lie of
     * either side is in it. */
    const std::optional<SideFault>& fault = wholeSheet && !s.fault ? sheet_->sides[1].fault : s.fault;
    senseImage_[0] = s.pixels;
    senseImage_[1] = s.lines;
    senseImage_[2] = uint32_t(s.size);
    senseImage_[3] = 0;  // restart interval
    senseImage_[4] = window_.bytesPerLine;
    senseImage_[5] = window_.imageType;
    if (fault && fault->kind == SideFault::Lines) senseImage_[1] = fault->count;
    if (fault && fault->kind == SideFault::Negative) senseImage_[0] = senseImage_[1] = senseImage_[2] = 0x80000000u;
    if (fault && fault->kind == SideFault::Width) {
        const uint32_t p = fault->count;
        const PixelFormat format = FormatOf(window_.imageType);
        senseImage_[0] = p;
        senseImage_[4] = format == PixelFormat::Rgb24 ? 3 * p : format == PixelFormat::Gray8 ? p : (p + 7) / 8;
    }
}

void Scanner::ReadImage(uint32_t length) {
    if (readDelayMs_) std::this_thread::sleep_for(std::chrono::milliseconds(readDelayMs_));
    if (window_.raw.empty()) {
        /* No window: a test pattern, for the transport's own checks. */
        Bytes r(length);
        for (size_t i = 0; i < r.size(); ++i) r[i] = uint8_t(i % 251);
        return Deliver(std::move(r), false);
    }
    if (ChannelWindow() && sheet_ && sheet_->channelPending) StartChannelPage();
    /* A continuous scan whose last block did not take the next sheet in
     * (duplex modes 2 and 3) feeds it for the next READ. */
    if (sheet_ && window_.continuous && sheet_->sides[0].ended && sheet_->sides[1].ended && !sheet_->channelPending &&
        feederLoaded_ && !feeder_.empty())
        sheet_.reset();
    if (!sheet_ && !FeedSheet()) {
        Check(2, kAscPage, kAscqNoPaper);
        return Deliver(Bytes(length, 0), false);
    }
    ActiveSheet& a = *sheet_;
    if (a.jammed) {
        Check(3, kAscPage, kAscqJam);
        return Deliver(Bytes(length, 0), false);
    }
    const int side = SideToRead();
    if (side < 0) {
        Check(5, 0x2C, 0x02);
        return Deliver(Bytes(length, 0), false);
    }
    const uint8_t mode = profile_.duplexMode;
    const bool duplex = window_.method == 4;
    Bytes d;
    d.reserve(length);
    uint32_t valid = 0;
    int ended = -1;
    if (duplex && mode >= 1 && mode <= 3) {
        /* One stream of interleave units; it ends with the rear's last unit. */
        TakeInterleaved(a, length, d);
        valid = uint32_t(d.size());
        if (a.sides[0].pos >= a.sides[0].size && a.sides[1].pos >= a.sides[1].size && a.unitPos == 0) {
            a.sides[0].ended = true;
            ended = 1;
        }
    } else {
        SideStream& s = a.sides[side];
        uint64_t limit = length;
        if (side == 0 && a.spec.jamAtPermille) {
            const uint64_t jamAt = s.size * a.spec.jamAtPermille / 1000;
            if (s.pos + limit >= jamAt) {
                s.Take(size_t(jamAt > s.pos ? jamAt - s.pos : 0), d);
                a.jammed = true;
                Check(3, kAscPage, kAscqJam);
                return Deliver(Bytes(length, 0), false);
            }
        }
        if (side == 0 && a.spec.hardwareCancel && s.pos + limit >= s.size / 2) {
            a.cancelled = true;
            a.sides[0].ended = a.sides[1].ended = true;
            Check(kKeyAbort, 0, 0);
            return Deliver(Bytes(length, 0), false);
        }
        valid = uint32_t(s.Take(size_t(limit), d));
        if (s.pos >= s.size) ended = side;
        if ((duplex && (mode == 0 || mode == 7))) a.turn ^= 1;
    }
    d.resize(length, 0);
    if (ended >= 0) {
        a.sides[ended].ended = true;
        const bool front = ended == 0 && !(duplex && mode >= 1 && mode <= 3);
        uint8_t ascq = kAscqEndOfPage;
        if (duplex && mode == 6) ascq = kAscqEndOfFile;
        if ((front || (duplex && mode >= 1 && mode <= 3)) && a.spec.multiFeed) ascq = kAscqEopMultifeed;
        if ((front || window_.method == 5) && a.spec.blank) ascq = kAscqBlank;
        const bool stream = duplex && mode >= 1 && mode <= 3;
        EndOfSide(stream ? 0 : ended, valid, ascq, stream);
        if (window_.continuous && !duplex) ContinueWithNextSheet(d, valid);
        if (window_.continuous && duplex && mode == 0) ContinueSideWithNextSheet(ended, d, valid);
        if (window_.continuous && duplex && mode == 1) ContinueStreamWithNextSheet(d, valid);
    } else if (side == 0 && a.spec.skew && !a.skewReported) {
        a.skewReported = true;
        Check(0, kAscPage, kAscqSkew);
    }
    Deliver(std::move(d), false);
}

/* A continuous scan feeds on: the block that ends a sheet goes on with the
 * start of the next one. One block reports one end, so the next sheet is
 * to be longer than the rest of the block (it keeps a byte for its end). */
void Scanner::ContinueWithNextSheet(Bytes& block, uint32_t valid) {
    if (!feederLoaded_ || feeder_.empty() || !FeedSheet()) return;
    sheet_->sides[window_.method == 5 ? 1 : 0].TakeInto(block, valid);
}

void Scanner::SideStream::TakeInto(Bytes& block, uint32_t valid) {
    Bytes next;
    Take(size_t(std::min<uint64_t>(block.size() - valid, size > 0 ? size - 1 : 0)), next);
    std::copy(next.begin(), next.end(), block.begin() + long(valid));
}

/* Mode 0 reads a block of each side in turn, the front first: the front
 * block that ends a sheet takes in the next sheet's front, the rear block
 * after it the next sheet's rear, which then is the sheet in the path. */
void Scanner::ContinueSideWithNextSheet(int side, Bytes& block, uint32_t valid) {
    if (side == 0 && feederLoaded_ && !feeder_.empty()) nextSheet_ = NextSheet();
    if (!nextSheet_) return;
    nextSheet_->sides[side].TakeInto(block, valid);
    if (side == 1) sheet_ = std::move(nextSheet_);
}

/* Mode 1 fills both sides' last units, so that a sheet's stream is whole
 * pairs of units; the next stream starts at the unit pair that follows. */
void Scanner::ContinueStreamWithNextSheet(Bytes& block, uint32_t valid) {
    if (!feederLoaded_ || feeder_.empty() || !FeedSheet()) return;
    ActiveSheet& a = *sheet_;
    const uint64_t unit = uint64_t(profile_.demuxLines) * window_.bytesPerLine;
    const uint64_t units = unit ? (std::max(a.sides[0].size, a.sides[1].size) + unit - 1) / unit : 0;
    const uint64_t stream = 2 * units * unit;
    Bytes next;
    TakeInterleaved(a, size_t(std::min<uint64_t>(block.size() - valid, stream > 0 ? stream - 1 : 0)), next);
    std::copy(next.begin(), next.end(), block.begin() + long(valid));
}

void Scanner::TakeInterleaved(ActiveSheet& a, size_t n, Bytes& d) {
    const uint8_t mode = profile_.duplexMode;
    const size_t length = d.size() + n;
    const uint64_t unit = uint64_t(profile_.demuxLines) * window_.bytesPerLine;
    auto done = [&a] { return a.sides[0].pos >= a.sides[0].size && a.sides[1].pos >= a.sides[1].size; };
    while (d.size() < length && !(done() && a.unitPos == 0)) {
        SideStream& s = a.sides[a.turn];
        const size_t want = size_t(std::min<uint64_t>(length - d.size(), unit - a.unitPos));
        const size_t got = s.Take(want, d);
        a.unitPos += got;
        /* A side that ends inside a unit: mode 1 fills both last units,
         * mode 3 the first side's; mode 2 sends the parts back to back. */
        const bool fill = s.pos >= s.size && a.unitPos && a.unitPos < unit &&
                          (mode == 1 || (mode == 3 && a.turn == 0));
        if (fill) {
            const size_t pad = size_t(std::min<uint64_t>(length - d.size(), unit - a.unitPos));
            d.insert(d.end(), pad, 0);
            a.unitPos += pad;
            if (a.unitPos < unit) continue;
        }
        if (a.unitPos >= unit || s.pos >= s.size) {
            a.unitPos = 0;
            if (a.sides[a.turn ^ 1].pos < a.sides[a.turn ^ 1].size) a.turn ^= 1;
        }
        if (got == 0 && s.pos >= s.size) a.turn ^= 1;
    }
}

void Scanner::Release(uint8_t link) {
    reserved_ = false;
    if (link == 1 || link == 2) nextSheet_.reset();
    if (!sheet_) return;
    /* A cancel and the end of the job (link 2) eject the sheet; a read sheet
     * leaves; a sheet with a side still to read (the rear page of modes 4 and
     * 5) stays. */
    if (link == 1 || link == 2 || sheet_->cancelled || sheet_->jammed ||
        (sheet_->sides[0].ended && sheet_->sides[1].ended && !sheet_->channelPending))
        sheet_.reset();
}

}  // namespace vexo_emu::gen2
