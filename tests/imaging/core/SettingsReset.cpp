/* Between cases the library's process-wide settings go back to those of a
 * fresh process: not initialised, the debug log off and without a folder,
 * no settings folder. A case that sets them (a debug level, folders in a
 * temporary folder that goes with the case) leaves nothing for the next. */
#include <gtest/gtest.h>

#include "core/ImvaDebug.h"
#include "core/ImvaLifecycle.h"
#include "core/ImvaSettings.h"

namespace {

class SettingsReset : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        imva::DebugVarInitilize(0, "");
        while (imva::GetInitializeCount() > 0) imva::TerminateLib();
        imva::SetIniFolder(nullptr);
    }
};

const bool kRegistered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SettingsReset);
    return true;
}();

}  // namespace
