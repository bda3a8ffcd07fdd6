/*
 * Checks the arithmetic operators on vectors and poses. Vector results are compared with literal
 * values, while pose products, transformed points and inverses are compared with the same
 * operation in Eigen over random poses, which fixes the order of composition: a * b applies b
 * first.
 */
#include <orvo/value_operators.h>

#include <cmath>

#include <gtest/gtest.h>

#include "support/random.h"

namespace orvo {
namespace {

TEST(ValueOperators, VectorArithmetic)
{
    const OVector3d a(1, 2, 3);
    const OVector3d b(-0.5, 4, 1e-3);
    EXPECT_EQ(a + b, OVector3d(0.5, 6, 3.001));
    // The expected z repeats the subtraction, so the exact comparison does not depend on how 2.999
    // rounds.
    EXPECT_EQ(a - b, OVector3d(1.5, -2, 3 - 1e-3));
    EXPECT_EQ(a * 2.0, OVector3d(2, 4, 6));
    EXPECT_EQ(OVector3d(2, 4, 8) / 4.0, OVector3d(0.5, 1, 2));
    // Division by zero is not trapped. The components are all non-zero, so each becomes infinite;
    // 0 / 0 would give NaN.
    const OVector3d inf = a / 0.0;
    EXPECT_TRUE(std::isinf(inf.x()) && std::isinf(inf.y()) && std::isinf(inf.z()));
}

TEST(ValueOperators, PoseCompositionMatchesEigen)
{
    test::Random random(7);
    for (int i = 0; i < 200; ++i) {
        const Pose a = random.pose(2.0);
        const Pose b = random.pose(2.0);
        const OVector3d v(random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1));
        const Eigen::Isometry3d expected = a.toAffineEigen() * b.toAffineEigen();
        const Pose ab = a * b;
        EXPECT_TRUE(ab.toAffineEigen().isApprox(expected, 1e-12));
        EXPECT_TRUE((a * v).toEigen().isApprox(a.toAffineEigen() * v.toEigen(), 1e-12));
        EXPECT_TRUE((a.orientation() * v).toEigen().isApprox(a.getRotationMatrix() * v.toEigen(), 1e-12));
        EXPECT_TRUE((ab * b.inverse()).isApprox(a, 1e-12));
    }
}

} // namespace
} // namespace orvo
