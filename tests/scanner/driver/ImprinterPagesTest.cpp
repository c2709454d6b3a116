/* Page-by-page imprinter settings over the direct network link: the
 * date-time form of a page byte (bits 4 to 7) is checked against the
 * date-time type only when the page asks for the date and time (bit 3); a
 * page that prints only the image or the counter is taken whatever its form
 * bits and the date-time type say. */
#include <gtest/gtest.h>

#include <vector>

#include "CImprinter.h"
#include "ExportSession.h"

using namespace ovrdrv_test;
using vexo_emu::gen2::LogEntry;

TEST(ImprinterPages, TheFormCountsOnlyForDateTimePages) {
    Session s(Link::Net);
    ASSERT_EQ(s.opened, 0);
    const struct {
        uint8_t image, counter, dateTimeType, page;
        long result;
    } cases[] = {
        {1, 0, 0, 0x01, 0},       // the image alone, no date and time
        {0, 1, 2, 0x06, 0},       // the counter alone beside a date-time type without form 1
        {1, 0, 0, 0x21, 0},       // form bits without the date-time bit
        {0, 0, 2, 0x08, -2005},   // form 1 with the date and time: type 2 does not offer it
        {0, 0, 1, 0x08, 0},       // type 1 does
    };
    for (const auto& c : cases) {
        Ovr_Imprinter_Parameter_VER1 p = {};
        p.EnablePrintImage = c.image;
        p.EnableCounter = c.counter;
        p.DateTimeType = c.dateTimeType;
        p.EnableMultiPagesSetting = 1;
        p.dwMultiPagesSettingSize = 1;
        uint8_t page = c.page;
        const size_t mark = s.Mark();
        EXPECT_EQ(OvrSetImprinterParameter(kApp, &s.handle, &p, nullptr, nullptr, nullptr, &page), c.result)
            << std::hex << int(c.page);
        /* A page byte taken is sent as the page-by-page mode block. */
        bool sent = false;
        for (const LogEntry& e : s.Since(mark))
            if (Code(e) == 0x0203 && e.dataOut == vexo_emu::gen2::Bytes{0, 0, 1, 0, 0, 0, 8, c.page}) sent = true;
        EXPECT_EQ(sent, c.result == 0) << std::hex << int(c.page);
    }
}
