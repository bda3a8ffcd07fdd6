/*
 * Fixes the PickOrPlace keys to 0 Unspecified, 1 Pick and 2 Place, and checks that Qt's type
 * registry knows MotionEnums by its qualified name.
 */
#include <orvo/motion_enums.h>

#include <QMetaEnum>

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(MotionEnums, RegisteredGadgetWithKeyNames)
{
    EXPECT_STREQ(MotionEnums::staticMetaObject.className(), "orvo::MotionEnums");
    EXPECT_NE(QMetaType::type("orvo::MotionEnums"), QMetaType::UnknownType);
    const QMetaEnum e = QMetaEnum::fromType<MotionEnums::PickOrPlace>();
    EXPECT_EQ(e.keyCount(), 3);
    EXPECT_STREQ(e.valueToKey(0), "Unspecified");
    EXPECT_STREQ(e.valueToKey(1), "Pick");
    EXPECT_EQ(e.keyToValue("Place"), 2);
}

} // namespace
} // namespace orvo
