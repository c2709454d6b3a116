/* The toolkit's callback setters install a callback or, for null, the
 * default, and report the one installed. */
#include <gtest/gtest.h>

#include "Zek/Zek.h"
#include "Zek/ZekCallbacks.h"

namespace {

using namespace imva;

int Writer(const uint8_t*, int32_t, int32_t, int32_t, int, int, int, const char*) { return 7; }
void Message(const char*) {}

TEST(ZekCallbacks, SetOrFallBackToTheDefaults) {
    EXPECT_EQ(ZekImageCallback(), &ZekSaveDebugImage);
    EXPECT_EQ(ZekMessageCallback(), &ZekDefaultMessageWriter);
    EXPECT_EQ(ZekSetImageCallback(Writer), &Writer);
    EXPECT_EQ(ZekImageCallback(), &Writer);
    EXPECT_EQ(ZekImageCallback()(nullptr, 0, 0, 0, 8, 1, 0, "x"), 7);
    EXPECT_EQ(ZekSetMessageCallback(Message), &Message);
    EXPECT_EQ(ZekMessageCallback(), &Message);
    EXPECT_EQ(ZekSetImageCallback(nullptr), &ZekSaveDebugImage);
    EXPECT_EQ(ZekSetMessageCallback(nullptr), &ZekDefaultMessageWriter);
    ZekDefaultMessageWriter("logged with no debug word set\n");
}

}  // namespace
