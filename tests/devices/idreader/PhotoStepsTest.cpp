/* The photo decoder's exported steps: run in the driver's order they give
 * GetBMP's picture on the encoder's records and stay inside the stream on
 * random ones; the set-up, the QM decoder's byte input, the model trees,
 * the label budgets, the end guard, the contour fill and the list reorder
 * behave as specified; and every allocation that fails prints its line and
 * stops the decode without a fault. */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "AllocatedBytes.h"
#include "DevicePhotos.h"
#include "FailingAllocations.h"
#include "ShapeEncoder.h"
#include "StepDecode.h"
#include "TempDir.h"

using device_test::Record;

namespace {

std::vector<uint8_t> GetBmpPicture(const Record& record) {
    const unsigned char* bmp = GetBMP(record.data());
    return bmp ? device_test::BmpPicture(bmp) : std::vector<uint8_t>();
}

TEST(FqxPhotoSteps, DecodeTheRecordsAsGetBmpDoes) {
    struct Case {
        const char* name;
        Record record;
    };
    std::vector<Case> cases;
    for (int levels : {0, 1, 3, 5, 7})
        for (bool flat : {false, true})
            cases.push_back({flat ? "flat" : "four points", device_test::PortraitRecord(false, levels, flat)});
    cases.push_back({"no shape", device_test::RecordOf(device_test::PortraitSpec(false, 3, false))});
    for (const Case& c : cases) {
        const std::vector<uint8_t> expected = GetBmpPicture(c.record);
        ASSERT_EQ(expected.size(), 102u * 126 * 3) << c.name;
        EXPECT_EQ(device_test::StepPicture(c.record.data()), expected) << c.name;
    }
    /* The library's grey stage writes no rows. */
    ASSERT_TRUE(device_test::LoadRecord(device_test::PortraitRecord(true).data()));
    WltStreamRecord out{};
    EXPECT_FALSE(device_test::RunSteps(out));
    EXPECT_EQ(out.size, 0);
    std::free(out.buffer);
}

/* Random payloads: the steps never reach outside the stream or their
 * blocks, and where both decoders take a record they agree. */
TEST(FqxPhotoSteps, RandomRecordsNeverReachOutside) {
    std::mt19937 rng(29);
    const Record base = device_test::PortraitRecord();
    int both = 0;
    for (int round = 0; round < 200; ++round) {
        const Record record = device_test::Mutated(base, rng, round % 4 == 0);
        const std::vector<uint8_t> steps = device_test::StepPicture(record.data());
        const std::vector<uint8_t> fast = GetBmpPicture(record);
        if (!steps.empty() && !fast.empty()) {
            ++both;
            EXPECT_EQ(steps, fast) << round;
        }
    }
    EXPECT_GT(both, 20);
}

void PutHead(unsigned char header) {
    const unsigned char head[7] = {'W', 'L', 102, 0, 126, 0, header};
    std::memcpy(WltData, head, sizeof head);
}

TEST(FqxPhotoSteps, SetUpFromTheStreamHead) {
    struct Case {
        unsigned char header;
        WltInt components, labelMode, levels, paddedWidth, paddedHeight;
        WltOutputStage output;
    };
    const Case cases[] = {
        {0xC3, 3, 0, 3, 104, 128, WltWriteColor},
        {0x44, 1, 0, 4, 112, 128, WltWriteGray},
        {0xE0, 3, 2, 0, 102, 126, WltWriteColor},
    };
    for (const Case& c : cases) {
        PutHead(c.header);
        WltDecoderContext ctx{};
        WltInitDecoderContext(&ctx);
        ASSERT_EQ(CreateStoreStruct(&ctx), 1) << int(c.header);
        EXPECT_EQ(ctx.readPosition, 7);
        EXPECT_EQ(ctx.bitsPerSample, 8);
        EXPECT_EQ(ctx.componentCount, c.components);
        EXPECT_EQ(ctx.labelMode, c.labelMode);
        EXPECT_EQ(ctx.levels, c.levels);
        EXPECT_EQ(ctx.paddedWidth, c.paddedWidth);
        EXPECT_EQ(ctx.paddedHeight, c.paddedHeight);
        EXPECT_EQ(ctx.output, c.output);
        for (int k = 0; k < 3; ++k) {
            const bool planes = k < c.components;
            EXPECT_EQ(ctx.components[k]->coefficients != nullptr, planes) << k;
            EXPECT_EQ(ctx.components[k]->samples != nullptr, planes) << k;
        }
        bool zero = true;
        for (WltInt r = 0; r < c.paddedHeight; ++r)
            for (WltInt col = 0; col < c.paddedWidth; ++col)
                zero = zero && ctx.labels[r][col] == 0 && ctx.coefficientLabels[r][col] == 0 &&
                       ctx.components[0]->coefficients[r][col] == 0 && ctx.components[0]->code[r][col] == 0;
        EXPECT_TRUE(zero);
        freeMD4H1(&ctx);
        freeMD4H2(&ctx);
        ::operator delete(ctx.stream);
    }
    /* Colour types 0 and 2, 9 levels: refused before anything is made. */
    for (unsigned char header : {0x03, 0x83, 0xC9}) {
        PutHead(header);
        WltDecoderContext ctx{};
        WltInitDecoderContext(&ctx);
        EXPECT_EQ(CreateStoreStruct(&ctx), 0) << int(header);
        EXPECT_EQ(ctx.failed, 1);
        EXPECT_EQ(ctx.stream, nullptr);
        EXPECT_EQ(ctx.output, nullptr);
    }
    /* A side of one pixel is a picture; a side of none is refused. */
    for (const auto& [width, height, made] : {std::tuple<int, int, int>{1, 126, 1}, {102, 1, 1}, {0, 126, 0}, {102, 0, 0}}) {
        const unsigned char head[7] = {'W', 'L', uint8_t(width), 0, uint8_t(height), 0, 0xC0};
        std::memcpy(WltData, head, sizeof head);
        WltDecoderContext ctx{};
        WltInitDecoderContext(&ctx);
        EXPECT_EQ(CreateStoreStruct(&ctx), made) << width << " x " << height;
        EXPECT_EQ(ctx.paddedWidth, made ? width : 0);
        EXPECT_EQ(ctx.paddedHeight, made ? height : 0);
        freeMD4H1(&ctx);
        freeMD4H2(&ctx);
        ::operator delete(ctx.stream);
    }
}

TEST(FqxPhotoSteps, RecordReaderStaysInsideTheStream) {
    WltDecoderContext ctx{};
    unsigned char out[2] = {0xAA, 0xAA};
    WltData[1019] = 0x5C;
    ctx.readPosition = 1019;
    EXPECT_EQ(GetData(&ctx, out, 1, 2), 0);
    EXPECT_EQ(ctx.failed, 1);
    EXPECT_EQ(ctx.readPosition, 1019);
    EXPECT_EQ(out[0], 0xAA);
    ctx.failed = 0;
    EXPECT_EQ(GetData(&ctx, out, 1, 1), 1);
    EXPECT_EQ(out[0], 0x5C);
    EXPECT_EQ(ctx.readPosition, 1020);
    EXPECT_EQ(ctx.failed, 0);
}

TEST(FqxPhotoSteps, Multiply) {
    uint32_t high = 0, low = 0;
    multiply(4294967295u, 4294967295u, &high, &low);
    EXPECT_EQ(high, 4294967294u);
    EXPECT_EQ(low, 1u);
    /* The colour stage's division by 9 of the largest sum of a block. */
    multiply(2295, 954437177u, &high, &low);
    EXPECT_EQ(high >> 1, 255u);
}

/* A decoder opened on the given section, loaded into a stream buffer. */
struct Section {
    std::vector<unsigned char> bytes;
    WltDecoderContext ctx{};
    WltQmDecoder decoder{};
    explicit Section(std::vector<unsigned char> b) : bytes(std::move(b)) {
        bytes.resize(64, 0);
        ctx.stream = bytes.data();
        iStreamReadPos = 0;
    }
    ~Section() { free_MD4H_25(&decoder); }
};

TEST(FqxPhotoSteps, SectionBytesReachTheCodeRegister) {
    struct Case {
        const char* name;
        std::vector<unsigned char> section;
        WltInt length, c, position;
    };
    const Case cases[] = {
        {"two plain bytes", {0x6F, 0x12, 0x34, 0x56}, 4, 0x12340000, 3},
        {"the marker and one byte: none taken", {0x6F, 0x12}, 2, 0, 3},
        {"0xFF last but one: a marker, nothing added", {0x6F, 0xFF, 0x00}, 3, 0, 4},
        {"0xFF and a stuffed zero", {0x6F, 0xFF, 0x00, 0x11, 0x22}, 5, 0xFF110000, 4},
        {"0xFF and a marker byte", {0x6F, 0xFF, 0xD9, 0x11, 0x22}, 5, 0x110000, 4},
    };
    for (const Case& c : cases) {
        Section s(c.section);
        ASSERT_EQ(CreateLittle2DTable(&s.ctx, &s.decoder, c.length), 1) << c.name;
        EXPECT_EQ(s.decoder.a, 0x10000) << c.name;
        EXPECT_EQ(s.decoder.c, c.c) << c.name;
        EXPECT_EQ(s.decoder.position, c.position) << c.name;
        EXPECT_EQ(s.decoder.ct, 0) << c.name;
        EXPECT_NE(s.decoder.bitModel, nullptr);
    }
    /* Without the marker, or empty, the section is not opened. */
    for (WltInt length : {WltInt{4}, WltInt{0}}) {
        Section s(length ? std::vector<unsigned char>{0x70, 1, 2, 3} : std::vector<unsigned char>{0x6F});
        EXPECT_EQ(CreateLittle2DTable(&s.ctx, &s.decoder, length), 0);
        EXPECT_EQ(s.ctx.failed, 1);
        EXPECT_EQ(s.decoder.bitModel, nullptr);
    }
}

TEST(FqxPhotoSteps, NumbersBitByBit) {
    Section s({0x6F, 0x9C, 0x41, 0x07, 0xE2});
    ASSERT_EQ(CreateLittle2DTable(&s.ctx, &s.decoder, 5), 1);
    const WltQmDecoder before = s.decoder;
    EXPECT_EQ(WltDecodeBits(&s.decoder, 0), -1);
    EXPECT_EQ(WltDecodeBits(&s.decoder, 32), 0);
    EXPECT_EQ(s.decoder.a, before.a);
    EXPECT_EQ(s.decoder.c, before.c);
    EXPECT_EQ(s.decoder.bitModel->state[0], 0);
    /* One bit is one decision of the bit model: the same as the symbol. */
    Section t({0x6F, 0x9C, 0x41, 0x07, 0xE2});
    ASSERT_EQ(CreateLittle2DTable(&t.ctx, &t.decoder, 5), 1);
    EXPECT_EQ(WltDecodeBits(&s.decoder, 1), WltDecodeSymbol(&t.decoder, t.decoder.bitModel));
    EXPECT_EQ(s.decoder.c, t.decoder.c);
    /* The count is taken modulo 32: 34 bits are two decisions, 40 eight, 33 one. */
    for (const auto& [n, same] : {std::pair<int, int>{34, 2}, {40, 8}, {33, 1}}) {
        /* One section at a time: the stream's read position is shared. */
        WltInt value[2], a[2], c[2], state[2];
        for (int k = 0; k < 2; ++k) {
            Section one({0x6F, 0x9C, 0x41, 0x07, 0xE2});
            ASSERT_EQ(CreateLittle2DTable(&one.ctx, &one.decoder, 5), 1);
            value[k] = WltDecodeBits(&one.decoder, uint8_t(k == 0 ? n : same));
            a[k] = one.decoder.a;
            c[k] = one.decoder.c;
            state[k] = one.decoder.bitModel->state[0];
        }
        EXPECT_EQ(value[0], value[1]) << n;
        EXPECT_EQ(a[0], a[1]) << n;
        EXPECT_EQ(c[0], c[1]) << n;
        EXPECT_EQ(state[0], state[1]) << n;
    }
}

TEST(FqxPhotoSteps, ModelTreesInPreorder) {
    struct Case {
        int symbols;
        std::vector<std::vector<int>> nodes; /* flag, value, flag, value */
    };
    const Case cases[] = {
        {2, {{1, 0, 1, 1}}},
        {3, {{0, 1, 1, 2}, {1, 0, 1, 1}}},
        {4, {{0, 1, 0, 2}, {1, 0, 1, 1}, {1, 2, 1, 3}}},
        {8,
         {{0, 1, 0, 4}, {0, 2, 0, 3}, {1, 0, 1, 1}, {1, 2, 1, 3}, {0, 5, 0, 6}, {1, 4, 1, 5}, {1, 6, 1, 7}}},
    };
    for (const Case& c : cases) {
        WltAdaptiveModel* model = static_cast<WltAdaptiveModel*>(::operator new(sizeof(WltAdaptiveModel)));
        ASSERT_EQ(New5SmallTable(model, c.symbols), 1);
        for (size_t k = 0; k < c.nodes.size(); ++k)
            for (int i = 0; i < 4; ++i) EXPECT_EQ(model->tree[k][i], c.nodes[k][i]) << c.symbols << " node " << k;
        for (int i = 0; i < c.symbols; ++i) {
            EXPECT_EQ(model->state[i], 0);
            EXPECT_EQ(model->mps[i], 0);
            EXPECT_EQ(model->qe[i], 0x5A1D);
            EXPECT_EQ(model->count[i], 1);
        }
        EXPECT_EQ(InitFifthsTable(model, 0, 1), -1);
        deleteN1CH(model);
    }
    /* One symbol: its arrays and no tree node; none: an empty model. Both 1. */
    WltAdaptiveModel* model = static_cast<WltAdaptiveModel*>(::operator new(sizeof(WltAdaptiveModel)));
    ASSERT_EQ(New5SmallTable(model, 1), 1);
    ASSERT_NE(model->count, nullptr);
    EXPECT_EQ(model->count[0], 1);
    EXPECT_EQ(model->qe[0], 0x5A1D);
    EXPECT_EQ(model->tree[0][0], int16_t(0xEFEF));
    deleteN1CH(model);
    model = static_cast<WltAdaptiveModel*>(::operator new(sizeof(WltAdaptiveModel)));
    EXPECT_EQ(New5SmallTable(model, 0), 1);
    EXPECT_EQ(model->count, nullptr);
    EXPECT_EQ(model->tree, nullptr);
    deleteN1CH(model);
}

/* Releasing a label's models empties the slots of every plane record, so
 * that a second release frees nothing twice; a grey picture has models in
 * its first record only. */
TEST(FqxPhotoSteps, ReleasedModelSlotsAreEmptied) {
    for (int components : {1, 3}) {
        WltPlaneRecord records[3] = {};
        WltDecoderContext ctx{};
        ctx.componentCount = components;
        for (int k = 0; k < 3; ++k) ctx.components[k] = &records[k];
        WltCreatePlaneModels(&ctx);
        for (int k = 0; k < 3; ++k)
            for (WltAdaptiveModel* model : records[k].models) EXPECT_EQ(model != nullptr, k < components) << k;
        deleteNXMemory(&ctx);
        deleteNXMemory(&ctx);
        for (const WltPlaneRecord& record : records)
            for (WltAdaptiveModel* model : record.models) EXPECT_EQ(model, nullptr);
    }
}

/* Releasing the models frees them: made and released over and over, they
 * leave the heap as it was. */
TEST(FqxPhotoSteps, ReleasedModelsAreFreed) {
    WltPlaneRecord records[3] = {};
    WltDecoderContext ctx{};
    ctx.componentCount = 3;
    for (int k = 0; k < 3; ++k) ctx.components[k] = &records[k];
    WltCreatePlaneModels(&ctx);
    deleteNXMemory(&ctx);
    const size_t before = test_support::AllocatedBytes();
    for (int i = 0; i < 500; ++i) {
        WltCreatePlaneModels(&ctx);
        deleteNXMemory(&ctx);
    }
    const size_t after = test_support::AllocatedBytes();
    EXPECT_LE(after, before + test_support::kCountSlack) << "bytes kept: " << after - before;
}

/* The shape section's 4-byte length is little-endian and signed: 0x80 in
 * its last byte makes it negative (nothing loaded), 0x40 makes it larger
 * than any section (the context fails). */
TEST(FqxPhotoSteps, ShapeSectionLength) {
    const struct {
        unsigned char field[4];
        WltInt length;
        int failed;
        WltInt loaded;
    } cases[] = {{{3, 0, 0, 0}, 3, 0, 3},
                 {{3, 0, 0, 0x80}, WltInt(int32_t(0x80000003u)), 0, 0},
                 {{3, 0, 0, 0x40}, 65535, 1, 0},
                 {{0, 1, 0, 0}, 256, 0, 256}};
    std::vector<unsigned char> stream(102 * 126 * 3, 0);
    for (const auto& c : cases) {
        std::memset(WltData, 0x5C, sizeof WltData);
        std::memcpy(WltData + 10, c.field, 4);
        WltDecoderContext ctx{};
        WltInitDecoderContext(&ctx);
        ctx.stream = stream.data();
        ctx.readPosition = 10;
        std::fill(stream.begin(), stream.end(), 0);
        EXPECT_EQ(WriteDataToStrStream(&ctx), c.length) << c.length;
        EXPECT_EQ(ctx.failed, c.failed) << c.length;
        EXPECT_EQ(oStreamWritePos, c.loaded) << c.length;
        EXPECT_EQ(ctx.readPosition, 14 + c.loaded) << c.length;
        EXPECT_EQ(std::count(stream.begin(), stream.end(), 0x5C), c.loaded) << c.length;
    }
}

/* The shape's contours: 20 are kept, a 21st fails the work set. */
TEST(FqxPhotoSteps, ShapeOfMoreContoursThanTheListHolds) {
    for (int contours : {20, 21}) {
        welkor_enc::Shape shape;
        shape.background[0] = 0x40;
        for (int i = 0; i < contours; ++i) {
            welkor_enc::Contour c;
            c.x = 10 + 2 * i;
            c.y = 10;
            c.codes = {0, 2, 4, 6};
            shape.contours.push_back(c);
        }
        std::vector<unsigned char> section = welkor_enc::EncodeShape(shape);
        const WltInt length = WltInt(section.size());
        section.resize(section.size() + 64, 0);
        WltDecoderContext ctx{};
        ctx.stream = section.data();
        iStreamReadPos = 0;
        WltQmDecoder decoder{};
        ASSERT_EQ(CreateLittle2DTable(&ctx, &decoder, length), 1);
        WltMaskWorkSet* work = static_cast<WltMaskWorkSet*>(::operator new(sizeof(WltMaskWorkSet)));
        std::memset(work, 0, sizeof *work);
        WltRowTable colours{};
        ASSERT_EQ(InitFirstN14H3DTable(&colours, 102, 126, 24), 1);
        CreateOtherN14H3DTable(work, &colours);
        ASSERT_EQ(work->failed, 0);
        WltInt kind = -1;
        DataProcess(&decoder, &kind, work);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(work->flatColour, 0x40);
        EXPECT_EQ(work->failed, contours > 20 ? 1 : 0) << contours;
        EXPECT_EQ(work->contours.count, contours > 20 ? 0 : 20) << contours;
        free_MD4H_25(&decoder);
        deleteN90H(work);
        ::operator delete(colours.data);
        ::operator delete(colours.rowPointers);
    }
}

/* The in-memory writer appends: each write goes behind the one before. */
TEST(FqxPhotoSteps, MemoryWriterAppends) {
    WltStreamRecord out{};
    const unsigned char first[6] = {1, 2, 3, 4, 5, 6}, second[3] = {7, 8, 9};
    EXPECT_EQ(WltMemWrite(first, 2, 3, &out), 6);
    EXPECT_EQ(WltMemWrite(second, 1, 3, &out), 3);
    EXPECT_EQ(out.position, 9);
    EXPECT_EQ(out.size, 9);
    EXPECT_GE(out.capacity, 9);
    EXPECT_EQ(std::vector<unsigned char>(out.buffer, out.buffer + 9), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    std::free(out.buffer);
}

/* A stream without a shape whose label section has length field n: every
 * component's marker leads zeros. */
void PutLabelSection(unsigned char header, int32_t n) {
    std::memset(WltData, 0, sizeof WltData);
    PutHead(header);
    unsigned char* p = WltData + 7;
    std::memcpy(p, &n, 4);
    const int32_t l = n - 4, budgets[3] = {(85 * l) / 100 + 10, (8 * l) / 100 + 10, l - (85 * l) / 100 - (8 * l) / 100 + 10};
    p += 4;
    for (int k = 0; k < ((header >> 6) == 3 ? 3 : 1); ++k) {
        p[1] = 0x6F;
        p += budgets[k];
    }
}

/* N 104: budgets 95, 18 and 17, each a bit-plane byte and its coded bytes;
 * a colour label takes 134 bytes with its length field, a grey one 99. */
TEST(FqxPhotoSteps, LabelBudgets) {
    for (const auto& [header, taken] : {std::pair<unsigned char, WltInt>{0xC3, 134}, {0x43, 99}}) {
        PutLabelSection(header, 104);
        WltDecoderContext ctx{};
        WltInitDecoderContext(&ctx);
        ASSERT_EQ(CreateStoreStruct(&ctx), 1);
        UnZipData1(&ctx);
        UnZipData2(&ctx);
        EXPECT_EQ(ctx.readPosition, 7);
        EXPECT_EQ(ctx.labels[0][0], 1);
        EXPECT_EQ(ctx.labels[125][101], 1);
        EXPECT_EQ(ctx.labels[126][0], 0);
        EXPECT_EQ(ctx.labels[0][102], 0);
        UnZipData6(&ctx, 1);
        EXPECT_EQ(ctx.failed, 0);
        EXPECT_EQ(ctx.readPosition, 7 + taken) << int(header);
        /* Bit plane 0, one pass: the plane is one below it. */
        EXPECT_EQ(ctx.components[0]->bitPlane, -1);
        freeMD4H1(&ctx);
        freeMD4H2(&ctx);
        ::operator delete(ctx.stream);
    }
}

TEST(FqxPhotoSteps, EndGuard) {
    WltDecoderContext ctx{};
    WltQmDecoder decoder{};
    ctx.decoder = &decoder;
    WltEndGuard guard{};
    WltInitEndGuard(&ctx, &guard);
    WltSetPlaneBudget(0, &guard);
    decoder.position = 1000;
    EXPECT_EQ(WltStreamEnded(&guard), 0) << "an unarmed guard never ends";
    WltSetPlaneBudget(94, &guard);
    for (const auto& [position, ended] : {std::pair<WltInt, int>{3, 0}, {94, 0}, {95, 1}, {2, 1}}) {
        decoder.position = position;
        EXPECT_EQ(WltStreamEnded(&guard), ended) << position;
    }
}

/* The 7th byte plane of a work set, cleared, with one contour filled in. */
std::vector<std::string> Filled(WltInt x, WltInt y, const std::vector<unsigned char>& directions) {
    WltMaskWorkSet* work = static_cast<WltMaskWorkSet*>(::operator new(sizeof(WltMaskWorkSet)));
    std::memset(work, 0, sizeof *work);
    WltRowTable colours{};
    EXPECT_EQ(InitFirstN14H3DTable(&colours, 16, 16, 24), 1);
    CreateOtherN14H3DTable(work, &colours);
    EXPECT_EQ(work->failed, 0);
    WltRowTable* merged = work->planes[6];
    InitN14H(0, merged);
    WltContourRecord* contour = work->contours.working;
    contour->startX = x;
    contour->startY = y;
    contour->length = WltInt(directions.size());
    std::memcpy(contour->directions, directions.data(), directions.size());
    WltFillContour(merged, contour, work);
    EXPECT_EQ(contour->raster, nullptr);
    std::vector<std::string> rows;
    for (int r = 0; r < 16; ++r) {
        std::string row;
        for (int c = 0; c < 16; ++c) row += merged->rowPointers[r][c] == 255 ? '#' : merged->rowPointers[r][c] ? '?' : '.';
        rows.push_back(row);
    }
    deleteN90H(work);
    ::operator delete(colours.data);
    ::operator delete(colours.rowPointers);
    return rows;
}

/* The contour list holds 20 contours, each a copy of the working contour
 * as it was, in order; the list never grows past them. */
TEST(FqxPhotoSteps, TheContourListHoldsTwentyCopies) {
    WltMaskWorkSet* work = static_cast<WltMaskWorkSet*>(::operator new(sizeof(WltMaskWorkSet)));
    std::memset(work, 0, sizeof *work);
    WltRowTable colours{};
    ASSERT_EQ(InitFirstN14H3DTable(&colours, 16, 16, 24), 1);
    CreateOtherN14H3DTable(work, &colours);
    ASSERT_EQ(work->failed, 0);
    WltContourList& list = work->contours;
    EXPECT_EQ(list.capacity, 20);
    EXPECT_EQ(list.working->capacity, 2000);
    for (int i = 0; i < 23; ++i) {
        list.working->length = i;
        list.working->startX = 100 + i;
        CopyM800H(&list);
        EXPECT_EQ(list.count, std::min(i + 1, 20)) << i;
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(list.entries[i]->length, i);
        EXPECT_EQ(list.entries[i]->startX, 100 + i);
        EXPECT_NE(list.entries[i], list.working);
    }
    deleteN90H(work);
    ::operator delete(colours.data);
    ::operator delete(colours.rowPointers);
}

TEST(FqxPhotoSteps, ContoursFillByParity) {
    const std::vector<std::string> square = Filled(10, 10, {0, 0, 2, 2, 4, 4, 6, 6});
    const std::vector<std::string> point = Filled(3, 4, {});
    const std::vector<std::string> diamond = Filled(5, 2, {1, 1, 3, 3, 5, 5, 7, 7});
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(square[r], r >= 10 && r <= 12 ? std::string(10, '.') + "###" + std::string(3, '.') : std::string(16, '.')) << r;
        EXPECT_EQ(point[r], r == 4 ? std::string(3, '.') + "#" + std::string(12, '.') : std::string(16, '.')) << r;
    }
    const char* expected[] = {"................", "................", ".....#..........", "....###.........",
                              "...#####........", "....###.........", ".....#..........", "................"};
    for (int r = 0; r < 8; ++r) EXPECT_EQ(diamond[r], expected[r]) << r;
}

/* A context with a list over the given magnitudes (signs alternating),
 * row 0 column i for entry i. */
struct ListContext {
    WltDecoderContext ctx{};
    std::vector<WltInt> row;
    WltInt* rows[1];
    explicit ListContext(const std::vector<WltInt>& magnitudes, WltInt bitPlane) : row(magnitudes) {
        for (size_t i = 0; i < row.size(); i += 2) row[i] = -row[i];
        rows[0] = row.data();
        ctx.coefficients = rows;
        ctx.paddedWidth = WltInt(row.size());
        ctx.paddedHeight = 1;
        ctx.bitPlane = bitPlane;
        ctx.list = WltNewSignificanceList(&ctx, 6);
        for (size_t i = 0; i < row.size(); ++i) WltListAppend(&ctx, 0, int(i));
    }
    ~ListContext() { free_MD4H_27(&ctx); }
    std::vector<int> Columns() const {
        std::vector<int> out;
        for (WltInt i = 0; i < ctx.list->count; ++i) out.push_back(ctx.list->entries[i].column);
        return out;
    }
};

TEST(FqxPhotoSteps, ListReorderKeepsTheKnownOrder) {
    /* b = 3: groups by |c| >> 3 (16-23, then 8-15), each split on bit 2. */
    ListContext list({16, 20, 17, 23, 8, 9, 12, 15, 10}, 3);
    WltReorderList(&list.ctx);
    EXPECT_EQ(list.Columns(), (std::vector<int>{1, 3, 0, 2, 6, 7, 4, 5, 8}));
    WltInt previous = 1 << 30;
    for (int column : list.Columns()) {
        const WltInt known = std::abs(list.row[column]) >> 2;
        EXPECT_LE(known, previous);
        previous = known;
    }
    /* b = 0: nothing moves. */
    ListContext still({1, 3, 2}, 0);
    WltReorderList(&still.ctx);
    EXPECT_EQ(still.Columns(), (std::vector<int>{0, 1, 2}));
    /* A rotation in slices of the scratch's room. */
    ListContext rotate({1, 1, 1, 1, 1, 1, 1}, 1);
    rotate.ctx.list->scratchCapacity = 2;
    WltRotateEntries(rotate.ctx.list, 1, 3, 7);
    EXPECT_EQ(rotate.Columns(), (std::vector<int>{0, 3, 4, 5, 6, 1, 2}));
}

/* The lone sample of a row is restored to its odd place from the low
 * half, scaled by 0.7071 in single precision. */
TEST(FqxPhotoSteps, LoneSamplesOfTheInverseTransform) {
    const WltInt mask[4] = {1, 0, 128, 0};
    for (const auto& [low, sample] : {std::pair<WltInt, WltInt>{1, 1}, {5, 4}, {-5, -4}, {200, 141}}) {
        const WltInt coefficients[4] = {low, 7, 9, 11};
        WltInt samples[4] = {-1, -1, -1, -1}, finer[4] = {};
        EXPECT_EQ(WltSynthesizeLine(coefficients, mask, samples, finer, 4, 1), 0);
        EXPECT_EQ(std::vector<WltInt>(finer, finer + 4), (std::vector<WltInt>{0, 1, 0, 0}));
        EXPECT_EQ(std::vector<WltInt>(samples, samples + 4), (std::vector<WltInt>{0, sample, 0, 0})) << low;
    }
}

/* Standard output of fn, which must not allocate through the C library's
 * stream: the lines it printed. */
template <typename Fn>
std::vector<std::string> PrintedLines(Fn fn) {
    vexo_test::TempDir dir;
    const std::string path = dir.path() + "/out";
    std::fflush(stdout);
    const int saved = dup(1), fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(fd, 1);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(fd);
    close(saved);
    std::vector<std::string> lines;
    FILE* f = std::fopen(path.c_str(), "rb");
    char buffer[256];
    while (f && std::fgets(buffer, sizeof buffer, f)) lines.emplace_back(buffer);
    if (f) std::fclose(f);
    return lines;
}

/* Every allocation of a colour and a grey decode with a shape in turn
 * refused, with all after it: the decode fails, printing at most the line
 * of the block it could not have; over all of them, the lines are the
 * decoder's whole set. */
TEST(FqxPhotoSteps, FailedAllocationsPrintTheirLinesAndStopTheDecode) {
    const std::set<std::string> known = {
        "CreateAndInitial2DTable memory error", "CreateStrStream memory error",
        "UnZipData1 lpN28H_0_00E0 memory error", "CreateLittle2DTable lpN1CH_1_00B0 memory error",
        "WriteDataToStrStream memory error", "UnzipProcess lpN14H_0_0030 memory error",
        "InitFirstN14H3DTable lpM1F8H memory error", "InitFirstN14H3DTable lpM969CH memory error",
        "UnzipProcess lpN90H_0_10F0 memory error", "CreateOtherN14H3DTable tmpN14H memory error",
        "CreateM1F8HTable lpM1F8H memory error", "CreateM1F8HTable lpM3234H memory error",
        "CreateM50HAndM800HTable lpPtr[2] memory error", "CreateM50HAndM800HTable lpPtr[3] memory error",
        "DataProcess tmpN1CH memory error", "CopyM800H tmpM800H memory error", "DataProcess1 tmpN14H memory error",
        "createM1CH memory error", "createM1CH tmpM1CH[3] memory error", "createM1CH tmpM1CH[5] memory error",
        "WltSplitMaskLevel tmpM200H2 memory error", "WltCreatePlaneModels XN1CH memory error",
        "WltNewSignificanceList tmpM1CH memory error", "WltNewSignificanceList tmpME000H memory error",
        "WltNewSignificanceList tmpM40000H memory error", "UnZipData6 WltLoadPlaneStream memory error",
        "UnZipData6 tmpN10H memory error", "UnZipData6 tmpN28H memory error", "WltSynthesizeLevel memory error"};
    std::set<std::string> seen;
    for (const Record& record : {device_test::PortraitRecord(false, 3, true), device_test::PortraitRecord(true, 2)}) {
        ASSERT_TRUE(device_test::LoadRecord(record.data()));
        bool whole = false;
        for (long allowed = 0; !whole && allowed < 5000; ++allowed) {
            WltStreamRecord out{};
            bool failed = false;
            long refused = 0;
            const std::vector<std::string> lines = PrintedLines([&] {
                const long before = vexo_test::FailAllocations::Refused();
                {
                    vexo_test::FailAllocations failing(allowed);
                    failed = device_test::RunSteps(out);
                }
                refused = vexo_test::FailAllocations::Refused() - before;
            });
            std::free(out.buffer);
            whole = refused == 0;
            EXPECT_EQ(failed, !whole) << allowed;
            /* The inverse transform goes on with the next level, the same line again. */
            EXPECT_LE(std::set<std::string>(lines.begin(), lines.end()).size(), 1u) << allowed;
            for (const std::string& line : lines) {
                ASSERT_GE(line.size(), 2u);
                EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
                const std::string text = line.substr(0, line.size() - 2);
                EXPECT_TRUE(known.count(text)) << text;
                seen.insert(text);
            }
        }
        EXPECT_TRUE(whole);
    }
    for (const std::string& line : known) EXPECT_TRUE(seen.count(line)) << line;
}

}  // namespace
