/* The texts that the ability exports put beside the inquiry conversion, in
 * process: the model name from the NVM record's formal name, and the port
 * texts from the transport or "USB". */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NvmTestSupport.h"
#include "OvrDriverState.h"
#include "OvrLLD.h"
#include "ScriptIo.h"

using namespace ovrlld_test;

namespace {

// Both exports answer from the driver's globals, so the fixture puts the records and the io there
// before each test and takes them away afterwards.
class AbilityNames : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&ovrlld::InquiryData, 0, sizeof ovrlld::InquiryData);
        // These 16 characters bring no terminator with them.
        std::memcpy(ovrlld::InquiryData.szProduct, "Inquired product", 16);
        std::memset(&ovrlld::NvmScanner, 0, sizeof ovrlld::NvmScanner);
        ovrlld::pIo = &io;
    }
    void TearDown() override {
        // The io is a member of the fixture and the last model was a local of the test's loop, so
        // neither pointer may outlive the test.
        ovrlld::pIo = nullptr;
        ovrlld::pScanner = nullptr;
        std::memset(&ovrlld::InquiryData, 0, sizeof ovrlld::InquiryData);
        std::memset(&ovrlld::NvmScanner, 0, sizeof ovrlld::NvmScanner);
    }

    ScriptIo io;
};

// Takes the whole field, NULs included, so a comparison also checks the padding and shows where a
// field has no terminator.
std::string Text(const void* field, size_t size) { return std::string(static_cast<const char*>(field), size); }

// A long formal name fills the 8 bytes of Model without a terminator, while the inquired product
// stops there at seven characters and a NUL. Feature 40 or an empty formal name leaves the
// inquired product in both records.
TEST_F(AbilityNames, TheFormalNameNamesTheModelUnlessTheModelHasFeature40) {
    const struct {
        const char* formalName;
        bool feature40;
        std::string model, modelName;
    } cases[] = {
        {"ABCDEFGHIJKLMNOP", false, "ABCDEFGH", std::string("ABCDEFGHIJKLMNOP") + std::string(4, '\0')},
        {"Rm140", false, std::string("Rm140") + std::string(3, '\0'), std::string("Rm140") + std::string(15, '\0')},
        {"ABCDEFGHIJKLMNOP", true, std::string("Inquire") + '\0', std::string("Inquired product") + std::string(4, '\0')},
        {"", false, std::string("Inquire") + '\0', std::string("Inquired product") + std::string(4, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.formalName) + (c.feature40 ? " with feature 40" : ""));
        FeatureScanner model(c.feature40 ? std::vector<uint32_t>{40} : std::vector<uint32_t>{});
        ovrlld::pScanner = &model;
        std::memcpy(ovrlld::NvmScanner.FormalName, c.formalName, strnlen(c.formalName, 16));
        SCANNERABILITY a;
        SCANNERABILITYEX e;
        ASSERT_EQ(GetScannerAbility(&a), 1u);
        ASSERT_EQ(GetScannerAbilityEx(&e), 1u);
        EXPECT_EQ(Text(a.Model, sizeof a.Model), c.model);
        EXPECT_EQ(Text(e.ModelName, sizeof e.ModelName), c.modelName);
        // A shorter name overwrites only its own length: without this, Rm140 would be followed by
        // the FGHIJKLMNOP of the case before.
        std::memset(ovrlld::NvmScanner.FormalName, 0, sizeof ovrlld::NvmScanner.FormalName);
    }
    EXPECT_TRUE(io.sent.empty()) << "unit 0 answers from the kept records";
}

// The test for usb ignores case and needs three characters: UsBfs matches, us does not. A match
// with feature 36 replaces type and address alike. Otherwise the transport's texts are copied and
// cut at 8 characters, so the long type ends at usb:0x06 in its 12-byte field, and the long
// address fills its 8 bytes without a terminator.
TEST_F(AbilityNames, PortTextsAreUsbOnUsbPortsOfModelsWithFeature36) {
    const struct {
        const char* type;
        const char* address;
        bool feature36;
        std::string portType, portAddress;
    } cases[] = {
        {"usb", "001:004", true, std::string("USB") + std::string(9, '\0'), std::string("USB") + std::string(5, '\0')},
        {"UsBfs", "001:004", true, std::string("USB") + std::string(9, '\0'), std::string("USB") + std::string(5, '\0')},
        {"usb", "001:004", false, std::string("usb") + std::string(9, '\0'), std::string("001:004") + '\0'},
        {"scsi", "host0", true, std::string("scsi") + std::string(8, '\0'), std::string("host0") + std::string(3, '\0')},
        {"us", "x", true, std::string("us") + std::string(10, '\0'), std::string("x") + std::string(7, '\0')},
        {"usb:0x0638:0x2C73", "bus 1 port 12", false, std::string("usb:0x06") + std::string(4, '\0'), "bus 1 po"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.feature36 ? " with feature 36" : ""));
        FeatureScanner model(c.feature36 ? std::vector<uint32_t>{36} : std::vector<uint32_t>{});
        ovrlld::pScanner = &model;
        std::memset(io.szPortType, 0, sizeof io.szPortType);
        std::memset(io.szPortAddress, 0, sizeof io.szPortAddress);
        std::strncpy(io.szPortType, c.type, sizeof io.szPortType - 1);
        std::strncpy(io.szPortAddress, c.address, sizeof io.szPortAddress - 1);
        SCANNERABILITYEX e;
        // The fill makes the NULs expected after each text something the export has to write.
        std::memset(&e, 0xEE, sizeof e);
        ASSERT_EQ(GetScannerAbilityEx(&e), 1u);
        EXPECT_EQ(Text(e.PortType, sizeof e.PortType), c.portType);
        EXPECT_EQ(Text(e.PortAddress, sizeof e.PortAddress), c.portAddress);
    }
}

}  // namespace
