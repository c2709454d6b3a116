/* The model catalogue: construction, the feature set, the defaults and the
 * rules of the small operations. */
#include <cstdio>
#include <set>

#include "BaseModelRules.h"
#include "ModelFixture.h"
#include "dbg.h"

using namespace ovrlld;
using namespace ovrlld_test;

namespace {

using Catalogue = ModelFixture;

TEST_F(Catalogue, EveryRowCreatesItsOwnClass) {
    ASSERT_EQ(kModelCatalogueSize, size_t(ModelId::Count));
    std::set<std::string> names;
    // Row i must hold the id of value i, so that an id can serve as an index into the catalogue.
    // Names must be unique because rows are also found by name; insert reports false for a second
    // copy.
    for (size_t i = 0; i < kModelCatalogueSize; ++i) {
        const ModelRow& row = kModelCatalogue[i];
        EXPECT_EQ(size_t(row.id), i) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        std::unique_ptr<CScanner> model(CreateModel(row.id));
        ASSERT_TRUE(model) << row.name;
        EXPECT_EQ(model->Row(), &row);
        EXPECT_EQ(FindCatalogueRow(row.name), &row);
    }
    EXPECT_EQ(FindCatalogueRow("CRm999"), nullptr);
}

TEST_F(Catalogue, FeatureSetHoldsExactlyTheListedIds) {
    CScanner& rm140 = Make(ModelId::CRm140);
    const std::set<uint32_t> listed = {9, 17, 10, 11, 13, 26, 30, 16, 20, 29, 66, 61};
    for (uint32_t id = 0; id < 80; ++id) EXPECT_EQ(rm140.GetFeature(id), listed.count(id) == 1) << id;

    const CScanner bare;
    // A list ends at 0, so an array holding only 0 gives no feature, just like the default-built
    // object. The second list repeats 8, which must not switch it off again, and 70 lies past what
    // a single 64-bit word can hold.
    const int32_t empty[] = {0};
    const CScanner none(empty);
    const int32_t twice[] = {8, 70, 8, 0};
    const CScanner edges(twice);
    for (uint32_t id = 0; id < 72; ++id) {
        EXPECT_FALSE(bare.GetFeature(id));
        EXPECT_FALSE(none.GetFeature(id));
        EXPECT_EQ(edges.GetFeature(id), id == 8 || id == 70) << id;
    }
}

TEST_F(Catalogue, ConstructionLeavesTheMostDerivedDefaults) {
    struct Case {
        ModelId id;
        uint32_t transfer;
        bool quality;
        uint32_t duplex;
        uint32_t cancelLevel;
        uint32_t ccd;
    } const cases[] = {
        {ModelId::CRm140, 262144, true, 0, 1, 0},       {ModelId::CKt120, 65536, true, 1, 1, 0},
        {ModelId::CKt130PLUS, 3145728, false, 3, 1, 3}, {ModelId::CKt180Jx4, 262144, false, 3, 1, 3},
        {ModelId::CKt150, 262144, true, 3, 1, 3},       {ModelId::CKt170Jx4MPlus, 262144, true, 3, 3, 3},
        {ModelId::CVelo7, 262144, false, 4, 1, 3},      {ModelId::CKt170C2MPlus, 524288, true, 0, 3, 0},
        {ModelId::CWq130E, 16777216, true, 0, 1, 0},
    };
    for (const Case& c : cases) {
        CScanner& m = Make(c.id);
        EXPECT_EQ(m.m_dwTransferSize, c.transfer) << m.Row()->name;
        EXPECT_EQ(m.GetQualityMode(), c.quality) << m.Row()->name;
        // The scan parameters of a new object are zero, so mode 0 applies here and the result is
        // the model's constant, not the 5 of the JPEG modes.
        EXPECT_EQ(m.GetDuplexMode(&m.m_NewScanParameter), c.duplex) << m.Row()->name;
        EXPECT_EQ(m.GetEndorserErrorCancelLevel(), c.cancelLevel) << m.Row()->name;
        EXPECT_EQ(m.GetFlashRAMCCDType(), c.ccd) << m.Row()->name;
        /* No list holds feature 62: the multi-feed style stays 0. */
        EXPECT_EQ(m.GetDuplexMultiFeedStyle(), 0u);
    }
    const CScanner bare;
    EXPECT_EQ(bare.m_dwTransferSize, 65536u);
    EXPECT_TRUE(bare.GetQualityMode());
}

TEST_F(Catalogue, DuplexModeIsFiveForTheJpegModes) {
    for (ModelId id : {ModelId::CRm140, ModelId::CKt180Jx4, ModelId::CVelo7, ModelId::CKt130PLUS}) {
        CScanner& m = Make(id);
        // The expected value is read from the object, so the loop tests only the switch at modes 7
        // to 11. Mode 12 must fall back to the constant.
        const uint32_t constant = m.m_dwDuplexMode;
        for (uint8_t mode = 0; mode <= 12; ++mode) {
            SCANPARAMETER p = Request(mode, 24, 300, 300, 2550, 3300, 4);
            EXPECT_EQ(m.GetDuplexMode(&p), mode >= 7 && mode <= 11 ? 5u : constant) << m.Row()->name << int(mode);
        }
    }
    /* The base member rule ignores the mode. */
    CScanner& kt120 = Make(ModelId::CKt120);
    SCANPARAMETER jpeg = Request(8, 24, 300);
    EXPECT_EQ(kt120.GetDuplexMode(&jpeg), 1u);
}

TEST_F(Catalogue, LineBoundaryRules) {
    // Most rows change one condition of a row that uses the word. On CRm140 word 6 gives 6, while
    // byte 91 at 0, method 1 or word 0 gives 1. CKt130PLUS falls back to 4 and turns word 6 into
    // 12, a multiple of both, even with byte 91 at 0; CKt180Jx4 does so only in the row with byte
    // 91 at 8 and mode 2.
    struct Case {
        ModelId id;
        uint8_t byte91;
        uint16_t word;
        uint8_t method, mode;
        uint32_t expected;
    } const cases[] = {
        /* Base rule: the word only for family byte 8, duplex, modes below 5; 2 for YCC. */
        {ModelId::CRm140, 8, 6, 4, 2, 6},      {ModelId::CRm140, 0, 6, 4, 2, 1},
        {ModelId::CRm140, 8, 6, 1, 2, 1},      {ModelId::CRm140, 8, 0, 4, 2, 1},
        {ModelId::CKt170, 8, 3, 4, 6, 2},      {ModelId::CKt170, 0, 0, 0, 6, 2},
        {ModelId::CKt120, 8, 6, 4, 2, 16},
        /* LB-4 */
        {ModelId::CKt130PLUS, 0, 6, 4, 2, 12}, {ModelId::CKt130PLUS, 0, 0, 4, 2, 4},
        {ModelId::CKt130PLUS, 0, 6, 1, 2, 4},  {ModelId::CKt130PLUS, 0, 6, 4, 12, 12},
        {ModelId::CKt130PLUS, 0, 6, 4, 8, 4},
        /* LB-Jx4 */
        {ModelId::CKt180Jx4, 8, 6, 4, 2, 12},  {ModelId::CKt180Jx4, 0, 6, 4, 2, 4},
        {ModelId::CKt180Jx4, 8, 6, 4, 6, 4},
    };
    for (const Case& c : cases) {
        CScanner& m = Make(c.id);
        Inq(91, c.byte91);
        InqWord(142, c.word);
        m.m_NewScanParameter = Request(c.mode, 8, 300, 300, 2550, 3300, c.method);
        // Both parameter sets are made equal, so the result does not depend on which of them a
        // rule reads.
        m.m_SaveScanParameter = m.m_NewScanParameter;
        EXPECT_EQ(m.GetLineBoundary(), c.expected) << m.Row()->name << " word " << c.word << " mode " << int(c.mode);
    }
}

TEST_F(Catalogue, DeMuxRules) {
    CScanner& base = Make(ModelId::CKt170);
    // No rule tested here returns 9, so the zeros below prove that the base rule writes both
    // outputs.
    uint8_t flag = 9;
    uint32_t lines = 9;
    base.GetDeMuxDuplexInformation(&flag, &lines);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(lines, 0u);
    Make(ModelId::CRm140).GetDeMuxDuplexInformation(&flag, &lines);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(lines, 1u);
    CScanner& word = Make(ModelId::CKt180Jx4);
    InqWord(142, 3);
    word.GetDeMuxDuplexInformation(&flag, &lines);
    EXPECT_EQ(lines, 3u);
    // YCC 4:2:0 shares its colour samples between two lines, so the count has to be even: word 3
    // becomes 6, and word 0 gives 2.
    word.m_NewScanParameter.ScanMode = 6;
    word.GetDeMuxDuplexInformation(&flag, &lines);
    EXPECT_EQ(lines, 6u);
    InqWord(142, 0);
    word.GetDeMuxDuplexInformation(&flag, &lines);
    EXPECT_EQ(lines, 2u);
}

TEST_F(Catalogue, TransferSizeRules) {
    struct Case {
        ModelId id;
        SCANPARAMETER n;
        uint32_t expected;
    };
    // One inch of this gray page is 2550 x 300 = 765000 bytes. CKt130PLUS uses that value, as it
    // fits its size of 3145728. CRm140 stays at its full 262144, which is smaller, and does not
    // divide it by 3 as it does for the plain gray request.
    SCANPARAMETER batch = Request(2, 8, 300, 300, 2550, 3300, 1);
    batch.ExtScanParam = 0x2000;
    batch.EnableBatchScan = 1;
    const Case cases[] = {
        {ModelId::CRm140, Request(4, 24, 300), 262144},
        {ModelId::CRm140, Request(2, 8, 300), 262144 / 3},
        {ModelId::CRm140, Request(8, 24, 300), 262144},
        /* One inch of lines for a feeder batch continuous scan: 2550 x 300 > S. */
        {ModelId::CRm140, batch, 262144},
        {ModelId::CKt130PLUS, Request(2, 8, 300), 3145728 / 3},
        {ModelId::CKt130PLUS, batch, 2550u * 300},
        {ModelId::CTz160nw, Request(8, 24, 300), kJpegTransferSize},
        {ModelId::CTz160nw, Request(4, 24, 300), 3145728},
        {ModelId::CHn110, Request(2, 8, 300), 65536},
    };
    for (const Case& c : cases) {
        CScanner& m = Make(c.id);
        m.m_NewScanParameter = c.n;
        EXPECT_EQ(m.GetTransferSize(), c.expected) << m.Row()->name;
    }
}

TEST_F(Catalogue, TransferSizeKeyIsReadAtConstruction) {
    Make(ModelId::CKt130PLUS);
    model_->m_NewScanParameter = Request(4, 24, 300);
    EXPECT_EQ(model_->GetTransferSize(), 3145728u);
    Config("DebugLevel 0\nQX771TransferSize 1048576\n");
    // The model has to be made again after Config, because the key is read during construction and
    // not when the size is asked for.
    Make(ModelId::CKt130PLUS);
    model_->m_NewScanParameter = Request(4, 24, 300);
    EXPECT_EQ(model_->GetTransferSize(), 1048576u);
    EXPECT_EQ(Make(ModelId::CHn110).GetTransferSize(), 1048576u);
    /* The last line wins; a value that is no size keeps the default. */
    Config("QX771TransferSize 4096\nQX771TransferSize 65536x\n");
    // The text 65536x is read up to the x and, as the last line, beats 4096. The default of CGp120
    // is 2097152, as the next check shows, so 65536 can only come from the key.
    EXPECT_EQ(Make(ModelId::CGp120).m_dwTransferSize, 65536u);
    Config("QX771TransferSize nothing\n");
    EXPECT_EQ(Make(ModelId::CGp120).m_dwTransferSize, 2097152u);
    Config("QX771TransferSize 0\n");
    // A key of 0 must not lead to an empty transfer; the size is 65536 instead.
    EXPECT_EQ(Make(ModelId::CNetworkMFP).m_dwTransferSize, 65536u);
}

/* The models that read keys of the debug configuration leave the driver's
 * debug folder where the driver's settings put it: no model key moves it into
 * a folder that every user can write. */
TEST_F(Catalogue, ModelKeysLeaveTheDebugFolderAlone) {
    // The path is a global that outlives this test, so it is saved here and put back at the end.
    // The checks in between are EXPECT macros, which do not leave the function, so the restore
    // also runs after a failed check.
    const std::string saved = szSavePath;
    std::snprintf(szSavePath, sizeof szSavePath, "%s", "/home/user/DrvLog/");
    Config("QX771TransferSize 1048576\nBrakkColorTransferType 515\nKt230CISCutSection 0\n");
    Prepare(ModelId::CKt130PLUS, Request(4, 24, 300));
    EXPECT_EQ(CSideCropModel::TypesOf(CSideCropModel::Design::Kt130).ColorInputDataType_Current, 3);
    Prepare(ModelId::CKt200, Request(4, 24, 300));
    Prepare(ModelId::CKt230, Request(4, 24, 300));
    Make(ModelId::CHn110);
    EXPECT_STREQ(szSavePath, "/home/user/DrvLog/");
    std::snprintf(szSavePath, sizeof szSavePath, "%s", saved.c_str());
}

TEST_F(Catalogue, BackToFirstRequestGivesTheSameChains) {
    CScanner& m = Make(ModelId::CRm140);
    const SCANPARAMETER request = Request(0, 1, 200);
    Prepare(request);
    // The stages are copied before the second run rebuilds the chains on the same object.
    // Preparation has to depend on the request alone, not on what the first run left behind.
    const std::vector<uint32_t> first = Stages(0);
    SCANPARAMETER n1;
    m.GetNewScanParameter(&n1);
    Prepare(request);
    SCANPARAMETER n2;
    m.GetNewScanParameter(&n2);
    EXPECT_EQ(std::memcmp(&n1, &n2, sizeof n1), 0);
    EXPECT_EQ(Stages(0), first);
}

TEST_F(Catalogue, FreshObjectHasZeroScanParameters) {
    const CScanner& m = Make(ModelId::CRm140);
    SCANPARAMETER saved, fresh;
    // The 0xAA fill makes each byte that a getter leaves unwritten differ from zero, so the
    // comparisons prove that the whole structure was copied and is zero.
    std::memset(&saved, 0xAA, sizeof saved);
    std::memset(&fresh, 0xAA, sizeof fresh);
    m.GetSaveScanParameter(&saved);
    m.GetNewScanParameter(&fresh);
    const SCANPARAMETER zero = {};
    EXPECT_EQ(std::memcmp(&saved, &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&fresh, &zero, sizeof zero), 0);
}

}  // namespace
