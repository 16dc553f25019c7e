/*
 * Checks that find_object gives null for a name never registered, and that registering the same
 * name again replaces the object registered earlier.
 */
#include "tarn/qt/object_registry.h"

#include <gtest/gtest.h>

namespace {

TEST(object_registry, lookup_before_registration_is_null_and_second_registration_wins)
{
    EXPECT_EQ(nullptr, tarn::qt::find_object("registry_test_window"));
    // The pointers are never dereferenced; only their identity is compared, so made-up addresses
    // are enough.
    auto* first = reinterpret_cast<QWidget*>(0x1000);
    auto* second = reinterpret_cast<QWidget*>(0x2000);
    tarn::qt::register_object("registry_test_window", first);
    tarn::qt::register_object("registry_test_window", second);
    EXPECT_EQ(second, tarn::qt::find_object("registry_test_window"));
}

} // namespace
