/* No C++ exception leaves the device libraries' C interfaces: with every
 * allocation of the calling thread failing, the ID-card reader library's
 * record and photo, the HID reader library's commands and photo and the
 * fingerprint library's feature file answer their results (the commands and
 * text records need no memory at all), and work again once memory is back. */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "CardData.h"
#include "DevicePhotos.h"
#include "FailingAllocations.h"
#include "LoadedLibrary.h"
#include "TempDir.h"
#include "Wire.h"

namespace {

using vexo_test::FailAllocations;

using Library = vexo_test::LoadedLibrary;

/* The call's result with the thread's allocations failing. */
template <typename Call>
auto WithoutMemory(Call call) {
    FailAllocations failing;
    return call();
}

TEST(DeviceExports, AFailedAllocationGivesTheFailureResult) {
    const device_test::Record record = device_test::PortraitRecord();
    const Library fqx(FQXRAROD_SO_PATH);
    auto getBmp = fqx.Fn<unsigned char*(const unsigned char*)>("GetBMP");
    auto formatReply = fqx.Fn<int(const unsigned char*, char*, unsigned char*)>("GetCmdA03Data");
    const vexo_card_emu::Bytes reply =
        vexo_card_emu::GaReply(0x90, vexo_card_emu::IdBaseMessage(vexo_card_emu::Bytes(record.begin(), record.end())));
    std::vector<char> text(1024, 0), expected(1024, 0);
    std::vector<unsigned char> bmp(device_test::kBmpSize, 0xEE);
    const long refused = FailAllocations::Refused();
    EXPECT_EQ(WithoutMemory([&] { return getBmp(record.data()); }), nullptr);
    EXPECT_EQ(WithoutMemory([&] { return formatReply(reply.data(), text.data(), bmp.data()); }), 0);
    EXPECT_GT(FailAllocations::Refused(), refused) << "the decodes asked for memory";
    EXPECT_EQ(bmp, std::vector<unsigned char>(device_test::kBmpSize, 0xEE)) << "no photo without memory";
    EXPECT_EQ(formatReply(reply.data(), expected.data(), bmp.data()), 0);
    EXPECT_EQ(std::string(text.data()), std::string(expected.data())) << "the text record needs no memory";
    EXPECT_NE(getBmp(record.data()), nullptr);

    const Library trm(TRM55HID_SO_PATH);
    auto dewlt = trm.Fn<int(const unsigned char*, unsigned char*)>("Trm55HID_Dewlt");
    auto samStatus = trm.Fn<int()>("Trm55HID_TypeBGetSAMStatus");
    std::fill(bmp.begin(), bmp.end(), 0xEE);
    EXPECT_EQ(WithoutMemory([&] { return dewlt(record.data(), bmp.data()); }), -1);
    EXPECT_EQ(bmp, std::vector<unsigned char>(device_test::kBmpSize, 0xEE)) << "nothing written";
    EXPECT_EQ(WithoutMemory([&] { return samStatus(); }), -2) << "no reader: the request is not written";
    EXPECT_EQ(dewlt(record.data(), bmp.data()), 1);

    const Library pelo(PELOFINGER_SO_PATH);
    const vexo_test::TempDir dir;
    auto upChar = pelo.Fn<int(int, unsigned int, int, const char*)>("PeloUpChar2File");
    const std::string file = dir.file("f.dat");
    EXPECT_EQ(WithoutMemory([&] { return upChar(0, 0xFFFFFFFF, 1, file.c_str()); }), -9)
        << "the library's \"Allocate memory error\"";
}

}  // namespace
