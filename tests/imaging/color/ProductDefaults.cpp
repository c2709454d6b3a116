/* The library's tuning record holds its defaults in every test, as after
 * the library's initialisation (the dynamic threshold's strength, the
 * colour threshold of automatic colour detection). */
#include <gtest/gtest.h>

#include "core/ImvaSettings.h"

namespace {

class ProductDefaults : public ::testing::Environment {
public:
    void SetUp() override { imva::GetProductSetting(nullptr, nullptr, 0, nullptr); }
};

const auto* const kDefaults = ::testing::AddGlobalTestEnvironment(new ProductDefaults);

}  // namespace
