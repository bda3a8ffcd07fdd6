/*
 * Checks that a limit violation record survives conversion to JSON and back, and that missing or
 * unusable fields read as zero or as an empty joint vector.
 */
#include <orvo/sols_exceed_limit.h>

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(SolsExceedLimit, EmptyObjectReadsAsZeros)
{
    const SolsExceedLimit limit{QJsonObject{}};
    EXPECT_TRUE(limit.jps.empty());
    EXPECT_EQ(limit.rad, 0.0);
    EXPECT_EQ(limit.lower, 0.0);
    EXPECT_EQ(limit.upper, 0.0);
    EXPECT_EQ(limit.jointIndex, 0u);
    // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared as a
    // whole.
    EXPECT_EQ(QJsonDocument(limit.toJson()).toJson(QJsonDocument::Compact),
              R"({"Jps":[],"joint_index":0,"lower":0,"rad":0,"upper":0})");
}

TEST(SolsExceedLimit, JsonRoundTripIsLossless)
{
    const SolsExceedLimit limit(Jps{0.1, -2.5, 3.0}, 2, 3.0, -2.0, 2.9999999);
    // Goes through real JSON text, so numbers must be written with enough digits to restore
    // 2.9999999 exactly.
    const SolsExceedLimit back(QJsonDocument::fromJson(QJsonDocument(limit.toJson()).toJson()).object());
    EXPECT_EQ(back.jps, limit.jps);
    EXPECT_EQ(back.jointIndex, 2u);
    EXPECT_EQ(back.rad, 3.0);
    EXPECT_EQ(back.lower, -2.0);
    EXPECT_EQ(back.upper, 2.9999999);
}

TEST(SolsExceedLimit, OversizedOrWrongTypedJpsReadsEmpty)
{
    // Eight values are rejected as a whole, not cut down to the ones that fit.
    EXPECT_TRUE(SolsExceedLimit(QJsonObject{{"Jps", QJsonArray{1, 2, 3, 4, 5, 6, 7, 8}}}).jps.empty());
    EXPECT_TRUE(SolsExceedLimit(QJsonObject{{"Jps", 3.0}}).jps.empty());
}

} // namespace
} // namespace orvo
