#include "robots/general_spherical_wrist_ik.h"

#include <cmath>

#include <gtest/gtest.h>

namespace orvo {
namespace {

Eigen::Isometry3d wristAt(double x, double y, double z)
{
    // The J6 frame with its x axis along +y, written with exact entries, and c4 = 0.07 behind the flange.
    Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
    t.linear() << 0, 0, 1, 1, 0, 0, 0, 1, 0;
    t.translation() = Eigen::Vector3d(x, y + 0.07, z);
    return t;
}

SphericalWristLengths lengths(double b)
{
    return {0.375, 0.0, 0.290, b, 0.0, 0.310, 0.070};
}

TEST(CalcGeneralSphericalWristQ1Candidates, PlacesTheWristCentreAtTheLateralOffset)
{
    for (const Eigen::Vector3d& w : {Eigen::Vector3d(0.0, 0.4, 0.5), Eigen::Vector3d(0.0, -0.4, 0.5),
                                     Eigen::Vector3d(0.3, 0.2, 0.5), Eigen::Vector3d(-0.3, 0.2, 0.5),
                                     Eigen::Vector3d(0.02, 0.0, 0.5)}) {
        SCOPED_TRACE(w.transpose());
        const auto q1 = calcGeneralSphericalWristQ1Candidates(lengths(0.02), wristAt(w.x(), w.y(), w.z()));
        ASSERT_TRUE(q1.has_value());
        for (double q : {q1->first, q1->second})
            EXPECT_NEAR(-std::sin(q) * w.x() + std::cos(q) * w.y(), 0.02, 1e-15) << q;
        // Two distinct directions, except at distance exactly b, where they meet.
        if (std::hypot(w.x(), w.y()) > 0.021) {
            EXPECT_GT(std::abs(std::remainder(q1->first - q1->second, 2 * M_PI)), 0.1);
        }
    }
}

TEST(CalcGeneralSphericalWristQ1Candidates, KeepsTheTextbookOrderAndMatchesTheSphericalWristWithoutOffset)
{
    // With b = 0 and Wx > 0 the first candidate reaches over the top, the second faces the wrist centre.
    const auto q1 = calcGeneralSphericalWristQ1Candidates(lengths(0.0), wristAt(0.3, 0.2, 0.5));
    ASSERT_TRUE(q1.has_value());
    EXPECT_NEAR(q1->first, std::atan2(-0.2, -0.3), 1e-15);
    EXPECT_NEAR(q1->second, std::atan2(0.2, 0.3), 1e-15);
    const auto left = calcGeneralSphericalWristQ1Candidates(lengths(0.0), wristAt(-0.3, 0.2, 0.5));
    ASSERT_TRUE(left.has_value());
    EXPECT_NEAR(left->first, std::atan2(0.2, -0.3), 1e-15);
    EXPECT_NEAR(left->second, std::atan2(-0.2, 0.3), 1e-15);
}

TEST(CalcGeneralSphericalWristQ1Candidates, HasNoneNearerTheAxisThanTheOffset)
{
    EXPECT_FALSE(calcGeneralSphericalWristQ1Candidates(lengths(0.02), wristAt(0.015, 0.0, 0.5)));
    EXPECT_FALSE(calcGeneralSphericalWristQ1Candidates(lengths(0.02), wristAt(0.0, 0.0, 0.5)));
    EXPECT_FALSE(calcGeneralSphericalWristQ1Candidates(lengths(0.0), wristAt(0.0, 0.0, 0.5)));
    EXPECT_FALSE(calcGeneralSphericalWristQ1Candidates(lengths(0.02), wristAt(NAN, 0.3, 0.5)));
}

TEST(CalcGeneralSphericalWristIkForQ1, SolvesWithTheWristCentreOnTheYAxis)
{
    const Eigen::Isometry3d t = wristAt(0.0, 0.4, 0.6);
    const auto q1 = calcGeneralSphericalWristQ1Candidates(lengths(0.02), t);
    ASSERT_TRUE(q1.has_value());
    std::vector<Jps> solutions;
    calcGeneralSphericalWristIkForQ1(lengths(0.02), t, q1->first, solutions);
    calcGeneralSphericalWristIkForQ1(lengths(0.02), t, q1->second, solutions);
    EXPECT_EQ(solutions.size(), 8u);
    for (const Jps& s : solutions) {
        ASSERT_EQ(s.count(), 6);
        // The wrist centre of the arm angles: J2 at height c1, elbow c2 along the upper arm, forearm c3.
        const double c = std::cos(s[0]);
        const double sn = std::sin(s[0]);
        const double radial = 0.290 * std::sin(s[1]) + 0.310 * std::cos(s[1] + s[2]);
        const double height = 0.375 + 0.290 * std::cos(s[1]) - 0.310 * std::sin(s[1] + s[2]);
        EXPECT_NEAR(c * radial - sn * 0.02, 0.0, 1e-12) << s.toString();
        EXPECT_NEAR(sn * radial + c * 0.02, 0.4, 1e-12) << s.toString();
        EXPECT_NEAR(height, 0.6, 1e-12) << s.toString();
    }
}

TEST(CalcGeneralSphericalWristIkForQ1, ClampsAtFullStretchAndRefusesBeyond)
{
    // The forearm stretched along the upper arm: distance c2 + c3 from J2, straight up in the arm plane.
    const double reach = 0.290 + 0.310;
    std::vector<Jps> solutions;
    const auto solve = [&](double height) {
        solutions.clear();
        const Eigen::Isometry3d t = wristAt(0.0, 0.02, 0.375 + height);
        const auto q1 = calcGeneralSphericalWristQ1Candidates(lengths(0.02), t);
        ASSERT_TRUE(q1.has_value());
        calcGeneralSphericalWristIkForQ1(lengths(0.02), t, q1->second, solutions);
    };
    solve(reach);
    EXPECT_FALSE(solutions.empty());
    solve(reach * 1.001);
    EXPECT_TRUE(solutions.empty());
}

} // namespace
} // namespace orvo
