#include "robots/spherical_wrist_ik.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/joint_checks.h"
#include "support/random.h"

namespace orvo {
namespace {

const SphericalWristLengths kLengths{0.400, 0.025, 0.455, 0.0, 0.035, 0.420, 0.080};

Eigen::Isometry3d translation(double x, double y, double z)
{
    return Eigen::Isometry3d(Eigen::Translation3d(x, y, z));
}

Eigen::Isometry3d rotation(double angle, const Eigen::Vector3d& axis)
{
    return Eigen::Isometry3d(Eigen::AngleAxisd(angle, axis));
}

/// The J6 frame at model angles v, composed joint by joint (an independent route to the solver's algebra).
Eigen::Isometry3d lastJointPose(const SphericalWristLengths& l, const Jps& v)
{
    const Eigen::Vector3d x = Eigen::Vector3d::UnitX();
    const Eigen::Vector3d y = Eigen::Vector3d::UnitY();
    const Eigen::Vector3d z = Eigen::Vector3d::UnitZ();
    return rotation(v[0], z) * translation(l.a1, 0, l.c1) * rotation(v[1], y) * translation(0, l.b, l.c2)
           * rotation(v[2], y) * translation(0, 0, l.a2) * rotation(v[3], x) * translation(l.c3, 0, 0)
           * rotation(v[4], y) * translation(l.c4, 0, 0) * rotation(v[5], x);
}

std::vector<Jps> solve(const SphericalWristLengths& l, const Eigen::Isometry3d& target)
{
    std::vector<Jps> solutions;
    if (const auto q1 = calcSphericalWristQ1Candidates(l, target)) {
        calcSphericalWristIkForQ1(l, target, q1->first, solutions);
        calcSphericalWristIkForQ1(l, target, q1->second, solutions);
    }
    return solutions;
}

double poseError(const Eigen::Isometry3d& a, const Eigen::Isometry3d& b)
{
    return std::max((a.translation() - b.translation()).norm(), (a.linear() - b.linear()).norm());
}

/// Distance of the wrist centre of @p target from the nearer end of the arm's reach, over both J1 branches.
double marginToReachLimits(const SphericalWristLengths& l, const Eigen::Isometry3d& target)
{
    const Eigen::Vector3d w = calcWristCentre(l, target);
    const double radial = std::hypot(w.x(), w.y());
    const double r = std::hypot(l.c3, l.a2);
    double margin = INFINITY;
    for (double e : {radial - l.a1, -radial - l.a1}) {
        const double d = std::hypot(e, w.z() - l.c1);
        margin = std::min({margin, std::abs(d - (l.c2 + r)), std::abs(d - std::abs(l.c2 - r))});
    }
    return margin;
}

TEST(SphericalWristIk, FindsEightSolutionsThatReproduceRandomPoses)
{
    test::Random random(4101);
    int solved = 0;
    for (int n = 0; n < 4000; ++n) {
        Jps v(6);
        for (int i = 0; i < 6; ++i)
            v[i] = random.uniform(-M_PI, M_PI);
        const Eigen::Isometry3d target = lastJointPose(kLengths, v);
        const Eigen::Vector3d w = calcWristCentre(kLengths, target);
        // Draws near a singularity have fewer, merged solutions, and a branch within the acos tolerance
        // beyond full stretch is solved only approximately; both are tested on their own below.
        if (std::abs(std::sin(v[4])) < 1e-3 || std::hypot(w.x(), w.y()) < 1e-3 || marginToReachLimits(kLengths, target) < 1e-4)
            continue;
        SCOPED_TRACE(v.toString());
        const std::vector<Jps> solutions = solve(kLengths, target);
        bool found = false;
        for (const Jps& s : solutions) {
            EXPECT_LT(poseError(lastJointPose(kLengths, s), target), 1e-9) << s.toString();
            found = found || test::sameUpToWholeTurns(s, v, 1e-7);
        }
        EXPECT_TRUE(found);
        // Arms whose elbow cannot fold back fully lose the over-the-top branch; never more than eight.
        EXPECT_LE(solutions.size(), 8u);
        solved += solutions.size() == 8;
    }
    EXPECT_GT(solved, 1000);
}

TEST(SphericalWristIk, AGenericReachablePoseHasEightSolutions)
{
    const Jps v{0.3, 0.4, -0.5, 0.7, 0.9, -1.1};
    const Eigen::Isometry3d target = lastJointPose(kLengths, v);
    const std::vector<Jps> solutions = solve(kLengths, target);
    ASSERT_EQ(solutions.size(), 8u);
    // Two J1 values, two J3 values each, two wrist flips each, in that order.
    EXPECT_DOUBLE_EQ(solutions[0][0], solutions[3][0]);
    EXPECT_NEAR(std::abs(std::remainder(solutions[4][0] - solutions[0][0], 2 * M_PI)), M_PI, 1e-12);
    EXPECT_DOUBLE_EQ(solutions[0][4], -solutions[1][4]);
    for (const Jps& s : solutions)
        EXPECT_LT(poseError(lastJointPose(kLengths, s), target), 1e-10) << s.toString();
}

TEST(SphericalWristIk, PutsTheWholeWristRollIntoJ6WhenJ5IsAtZeroOrAHalfTurn)
{
    for (double q5 : {0.0, M_PI, -M_PI}) {
        SCOPED_TRACE(q5);
        const Jps v{0.3, 0.4, -0.5, 0.7, q5, -1.1};
        const Eigen::Isometry3d target = lastJointPose(kLengths, v);
        const std::vector<Jps> solutions = solve(kLengths, target);
        // The arm branch of v gives one wrist solution, the three other arm branches two each.
        ASSERT_EQ(solutions.size(), 7u);
        int singular = 0;
        for (const Jps& s : solutions) {
            EXPECT_LT(poseError(lastJointPose(kLengths, s), target), 1e-9) << s.toString();
            if (s[4] != 0.0 && s[4] != M_PI)
                continue;
            ++singular;
            EXPECT_TRUE(test::sameUpToWholeTurns(Jps(v.begin(), v.begin() + 3), Jps(s.begin(), s.begin() + 3), 1e-9));
            EXPECT_EQ(s[3], 0.0);
            EXPECT_EQ(s[4], q5 == 0.0 ? 0.0 : M_PI);
            // Only q4 + q6 matters at 0, only q4 - q6 at a half turn.
            EXPECT_NEAR(std::remainder(s[5] - (q5 == 0.0 ? 0.7 - 1.1 : -1.1 - 0.7), 2 * M_PI), 0.0, 1e-9);
        }
        EXPECT_EQ(singular, 1);
    }
}

TEST(SphericalWristIk, HasNoSolutionWithTheWristCentreOnTheJ1Axis)
{
    // Upper arm and forearm folded so that the wrist centre sits above J1: x = a1 + c3·cos(q2+q3) + ... = 0.
    Eigen::Isometry3d target = translation(0.0, 0.0, 1.0) * rotation(0.3, Eigen::Vector3d::UnitY());
    target.translation() += kLengths.c4 * target.linear().col(0);
    EXPECT_FALSE(calcSphericalWristQ1Candidates(kLengths, target).has_value());
    target.translation().y() += 2e-6;
    EXPECT_TRUE(calcSphericalWristQ1Candidates(kLengths, target).has_value());
}

TEST(SphericalWristIk, HasNoSolutionBeyondReachAndTwoEqualElbowsAtFullStretch)
{
    const double reach = kLengths.c2 + std::hypot(kLengths.c3, kLengths.a2);
    std::vector<Jps> solutions;
    calcSphericalWristIkForQ1(kLengths, translation(kLengths.a1 + reach + 0.01 + kLengths.c4, 0, kLengths.c1), 0.0,
                              solutions);
    EXPECT_TRUE(solutions.empty());

    // Stretched straight forward: the wrist centre lies at distance c2 + r from J2.
    const Eigen::Isometry3d stretched = translation(kLengths.a1 + reach + kLengths.c4, 0, kLengths.c1);
    calcSphericalWristIkForQ1(kLengths, stretched, 0.0, solutions);
    ASSERT_EQ(solutions.size(), 4u);
    EXPECT_NEAR(std::remainder(solutions[0][2] - solutions[2][2], 2 * M_PI), 0.0, 1e-6);
    for (const Jps& s : solutions)
        EXPECT_LT(poseError(lastJointPose(kLengths, s), stretched), 1e-6) << s.toString();
}

TEST(SphericalWristIk, NonFiniteTargetsGiveNoSolution)
{
    Eigen::Isometry3d target = lastJointPose(kLengths, Jps{0.3, 0.4, -0.5, 0.7, 0.9, -1.1});
    target.translation().x() = std::nan("");
    EXPECT_TRUE(solve(kLengths, target).empty());
    target.translation().x() = INFINITY;
    EXPECT_TRUE(solve(kLengths, target).empty());
}

} // namespace
} // namespace orvo
