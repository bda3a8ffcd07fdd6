#include <orvo/robot_kinematics.h>

#include <cmath>

#include <gtest/gtest.h>

#include "support/bare_model.h"
#include "support/random.h"
#include "support/six_axis_arm.h"

namespace orvo {
namespace {

using test::BareModel;
using test::SixAxisArm;
using Algo = RobotKinematics::AlgoType;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

double l1(const Jps& a, const Jps& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < b.count(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum;
}

TEST(SolutionOrdering, SortByJointDistance)
{
    const SixAxisArm arm;
    const Jps reference(6, 0.0);
    const Jps a{0.3, 0, 0, 0, 0, 0}, b{0.1, 0, 0, 0, 0, 0}, c{0, -0.2, 0, 0, 0, 0}, nan{std::nan(""), 0, 0, 0, 0, 0};
    std::vector<Jps> list{nan, a, b, c, nan};
    arm.sortSols(list, reference, DistanceType::JpsDistance);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list[1], c);
    EXPECT_EQ(list[2], a);
    EXPECT_TRUE(std::isnan(list[3][0]) && std::isnan(list[4][0]));

    std::vector<Jps> unchanged{a, b, c};
    arm.sortSols(unchanged, reference, DistanceType(3));
    EXPECT_EQ(unchanged, (std::vector<Jps>{a, b, c}));
    std::vector<Jps> empty;
    for (int type = 0; type < 4; ++type) {
        arm.sortSols(empty, reference, DistanceType(type));
        EXPECT_TRUE(empty.empty());
    }
}

TEST(SolutionOrdering, FlangeDistances)
{
    const SixAxisArm arm;
    const Jps a{0.2, -0.3, 0.4, 0.1, 0.6, -0.2};
    EXPECT_EQ(arm.distanceOfJpsWithFlangeRotation(a, a), 0.0);
    EXPECT_EQ(arm.distanceOfJpsWithFlangeTrajectory(a, a), 0.0);

    // J6 alone turns the flange about its own axis and leaves its position: the turning equals the
    // joint distance and there is no path to bend.
    Jps b = a;
    b[5] += 0.8;
    EXPECT_NEAR(arm.distanceOfJpsWithFlangeRotation(a, b), 0.8 + 0.8, 1e-12);
    EXPECT_NEAR(arm.distanceOfJpsWithFlangeTrajectory(a, b), 0.8 + 0.8, 1e-12);

    // J1 alone carries the flange along a circle: it turns by Δ, and the two chords of the arc meet
    // at the midpoint with a bend of Δ/2.
    Jps c = a;
    c[0] += 0.6;
    EXPECT_NEAR(arm.distanceOfJpsWithFlangeRotation(a, c), 0.6 + 0.6, 1e-12);
    EXPECT_NEAR(arm.distanceOfJpsWithFlangeTrajectory(a, c), 0.3 + 0.6 + 0.6, 1e-9);

    // Orders by the same measures.
    test::Random random(71);
    std::vector<Jps> list;
    for (int i = 0; i < 8; ++i) {
        Jps q(6);
        for (size_t j = 0; j < 6; ++j)
            q[j] = random.uniform(-1.0, 1.0);
        list.push_back(q);
    }
    for (DistanceType type : {DistanceType::JpsDistanceWithFlangeRotation, DistanceType::JpsDistanceWithFlangeTrajectory}) {
        std::vector<Jps> sorted = list;
        arm.sortSols(sorted, a, type);
        ASSERT_EQ(sorted.size(), list.size());
        auto distance = [&](const Jps& q) {
            return type == DistanceType::JpsDistanceWithFlangeRotation ? arm.distanceOfJpsWithFlangeRotation(q, a)
                                                                       : arm.distanceOfJpsWithFlangeTrajectory(q, a);
        };
        for (size_t i = 1; i < sorted.size(); ++i)
            EXPECT_LE(distance(sorted[i - 1]), distance(sorted[i]));
    }
}

TEST(SolutionOrdering, DeduplicateWithinATenthOfADegree)
{
    const double tenth = 0.0017453292519943296;
    const Jps a{0.5, 0.2}, nearA{0.5 + 0.9 * tenth, 0.2 - 0.9 * tenth}, b{0.1, 0.3};
    std::vector<Jps> list{a, b, nearA};
    RobotKinematics::deduplicateIkSolution(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], b);
    EXPECT_TRUE(list[1] == a || list[1] == nearA);

    // Different counts never merge; two empty vectors do.
    std::vector<Jps> counts{Jps{0.5}, Jps{0.5, 0.0}, Jps(), Jps()};
    RobotKinematics::deduplicateIkSolution(counts);
    EXPECT_EQ(counts.size(), 3u);

    // Only neighbours in the sorted order are compared.
    std::vector<Jps> separated{Jps{0.0, 0.0}, Jps{0.001, 1.0}, Jps{0.0015, 0.0}};
    RobotKinematics::deduplicateIkSolution(separated);
    EXPECT_EQ(separated.size(), 3u);

    // NaN never merges and never breaks the sort.
    std::vector<Jps> withNan{Jps{std::nan(""), 0.0}, Jps{0.2, 0.0}, Jps{std::nan(""), 0.0}, Jps{0.2, 0.0}, Jps{-0.1, 0.0}};
    RobotKinematics::deduplicateIkSolution(withNan);
    ASSERT_EQ(withNan.size(), 4u);
    EXPECT_EQ(withNan[0], (Jps{-0.1, 0.0}));
    EXPECT_EQ(withNan[1], (Jps{0.2, 0.0}));
    EXPECT_TRUE(std::isnan(withNan[2][0]) && std::isnan(withNan[3][0]));

    std::vector<Jps> empty;
    RobotKinematics::deduplicateIkSolution(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(SolutionOrdering, ExtendByWholeTurns)
{
    BareModel model(Algo::Scara, 3);
    model.addJoint(-kTwoPi, kTwoPi).addJoint(-1.0, 7.0).addJoint(-10.0, 10.0, 1);
    std::vector<Jps> list{Jps{0.0, 0.5, 3.0}};
    model.extendIkSolution(list);
    // J1 both ways (2π first), J2 only upwards, the prismatic J3 never.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1], (Jps{kTwoPi, 0.5, 3.0}));
    EXPECT_EQ(list[2], (Jps{-kTwoPi, 0.5, 3.0}));
    EXPECT_EQ(list[3], (Jps{0.0, 0.5 + kTwoPi, 3.0}));

    // Variants must pass the coupled rows as well: turning J2 or J3 alone breaks kind 1's row.
    SixAxisArm arm(CoupledType::J3Absolute, "", Jps(6, 0.0), {}, RangeF(-1.0, 1.0), RangeF(-1.0, 1.0), 2.0 * kTwoPi);
    std::vector<Jps> coupled{Jps{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}};
    arm.extendIkSolution(coupled);
    ASSERT_EQ(coupled.size(), 1u + 2 * 4);
    for (size_t i = 1; i < coupled.size(); ++i) {
        EXPECT_EQ(coupled[i][1], 0.2);
        EXPECT_EQ(coupled[i][2], 0.3);
        EXPECT_TRUE(arm.isJpsInLimits(coupled[i]));
    }
}

TEST(SolutionOrdering, ExtendTowardsTheReference)
{
    BareModel model(Algo::Scara, 4);
    model.addJoint(-10.0, 10.0).addJoint(-10.0, 10.0).addJoint(-10.0, 10.0).addJoint(-10.0, 10.0);
    const Jps solution{0.1, 0.2, 0.3, 0.4};
    std::vector<Jps> list{solution};
    // J1 at the reference, J2 below it, J3 above it, J4 below it.
    model.extendIkSolutionBasedOnRefJps(Jps{0.1 + 5e-6, 5.0, -5.0, 1.0}, list, 0);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1], (Jps{0.1, 0.2 + kTwoPi, 0.3, 0.4}));
    EXPECT_EQ(list[2], (Jps{0.1, 0.2, 0.3 - kTwoPi, 0.4}));
    EXPECT_EQ(list[3], (Jps{0.1, 0.2, 0.3, 0.4 + kTwoPi}));

    std::vector<Jps> fromThird{solution};
    model.extendIkSolutionBasedOnRefJps(Jps{5.0, 5.0, 5.0, 5.0}, fromThird, 3);
    ASSERT_EQ(fromThird.size(), 2u);
    EXPECT_EQ(fromThird[1], (Jps{0.1, 0.2, 0.3, 0.4 + kTwoPi}));
    std::vector<Jps> beyond{solution};
    model.extendIkSolutionBasedOnRefJps(Jps{5.0, 5.0, 5.0, 5.0}, beyond, 4);
    EXPECT_EQ(beyond.size(), 1u);
    EXPECT_EQ(l1(beyond[0], solution), 0.0);
}

} // namespace
} // namespace orvo
