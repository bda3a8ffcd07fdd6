/*
 * Runs solveJpsSequence and fillTcpPoses on small hand-built trajectories, with a fake IK or FK
 * passed in place of a robot model. The forward tests give TCP poses and check which samples
 * survive IK, while the last test goes the other way, from joint vectors to poses. The
 * trajectory's three sequences are changed in place, so most tests compare times, joint vectors
 * and poses together after the call. Joint vectors of one value that equals the sample number make
 * it visible which sample ended up where.
 */
#include "trajectory/jps_sequence.h"

#include <set>

#include <gtest/gtest.h>

#include <orvo/value_operators.h>

namespace orvo {
namespace {

// Sample k at time k / 10 with the TCP at x = k.
Trajectory posesOnly(size_t n)
{
    Trajectory traj;
    for (size_t k = 0; k < n; ++k) {
        traj.timeStamps().push_back(0.1 * double(k));
        traj.tcpPoses().emplace_back(OVector3d(double(k), 0.0, 0.0));
    }
    return traj;
}

// Solves sample k (read off the flange x) as {k}, fails at the given samples, and records the seeds.
struct FakeIk
{
    std::set<int> failing;
    // A pointer, because the call operator is const and a copied functor must still write to the
    // test's own vector, which has to outlive the call.
    std::vector<Jps>* seeds;

    Jps operator()(const Pose& flange, const Jps& seed) const
    {
        seeds->push_back(seed);
        // The sample number can be read from the flange only while the flange offset is the
        // identity, so tests with this fake pass Pose().
        const int k = int(std::lround(flange.position().x()));
        // An empty Jps is how an IK reports that it has no solution.
        return failing.count(k) ? Jps() : Jps{double(k)};
    }
};

TEST(SolveJpsSequence, WithoutPosesSucceedsWithNoJointVectors)
{
    Trajectory traj;
    traj.timeStamps() = {0.0, 1.0};
    std::vector<Jps> seeds;
    EXPECT_TRUE(solveJpsSequence(traj, Jps{1.0}, Pose(), false, FakeIk{{}, &seeds}));
    EXPECT_TRUE(traj.jpsSequence().empty());
    EXPECT_TRUE(seeds.empty());
}

TEST(SolveJpsSequence, KeepGoingDropsFailedSamplesWithTheirTimeAndPose)
{
    Trajectory traj = posesOnly(8);
    std::vector<Jps> seeds;
    EXPECT_TRUE(solveJpsSequence(traj, Jps{-1.0}, Pose(), true, FakeIk{{2, 5}, &seeds}));
    const std::vector<double> kept = {0, 1, 3, 4, 6, 7};
    ASSERT_EQ(traj.size(), kept.size());
    ASSERT_EQ(traj.timeStamps().size(), kept.size());
    ASSERT_EQ(traj.tcpPoses().size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(traj.jpsSequence()[i], Jps{kept[i]});
        // Exact comparison holds because posesOnly computes the time with the same product, 0.1
        // times the sample number.
        EXPECT_EQ(traj.timeStamps()[i], 0.1 * kept[i]);
        EXPECT_EQ(traj.tcpPoses()[i].position().x(), kept[i]);
    }
    // The first sample is seeded by the caller, every later one by the last solution found.
    const std::vector<Jps> expectedSeeds = {Jps{-1.0}, Jps{0.0}, Jps{1.0}, Jps{1.0}, Jps{3.0}, Jps{4.0}, Jps{4.0}, Jps{6.0}};
    EXPECT_EQ(seeds, expectedSeeds);
}

TEST(SolveJpsSequence, FirstFailureWithoutKeepGoingEmptiesEverything)
{
    Trajectory traj = posesOnly(8);
    std::vector<Jps> seeds;
    // Sample 7 is the last of eight, so seven solved samples are discarded as well.
    EXPECT_FALSE(solveJpsSequence(traj, Jps{0.0}, Pose(), false, FakeIk{{7}, &seeds}));
    EXPECT_TRUE(traj.timeStamps().empty());
    EXPECT_TRUE(traj.jpsSequence().empty());
    EXPECT_TRUE(traj.tcpPoses().empty());
}

TEST(SolveJpsSequence, NoSolvedSampleIsAFailure)
{
    Trajectory traj = posesOnly(3);
    std::vector<Jps> seeds;
    EXPECT_FALSE(solveJpsSequence(traj, Jps{0.0}, Pose(), true, FakeIk{{0, 1, 2}, &seeds}));
    EXPECT_TRUE(traj.timeStamps().empty());
    EXPECT_TRUE(traj.jpsSequence().empty());
    EXPECT_TRUE(traj.tcpPoses().empty());
}

TEST(SolveJpsSequence, FewerTimeStampsAreCompactedWithinTheirLength)
{
    Trajectory traj = posesOnly(5);
    traj.timeStamps().resize(2);
    std::vector<Jps> seeds;
    EXPECT_TRUE(solveJpsSequence(traj, Jps{0.0}, Pose(), true, FakeIk{{0, 3}, &seeds}));
    EXPECT_EQ(traj.jpsSequence(), (std::vector<Jps>{Jps{1.0}, Jps{2.0}, Jps{4.0}}));
    // Samples 1, 2 and 4 are solved, but only samples 0 and 1 had a time; 0 failed, so 0.1 alone
    // remains.
    EXPECT_EQ(traj.timeStamps(), std::vector<double>{0.1});
}

TEST(SolveJpsSequence, SolvesTheFlangePoseOfEachTcpPose)
{
    const Pose flangeInTcp(OVector3d(0.0, 0.0, -0.2), OQuaternion::fromRpy(M_PI, 0.0, 0.0));
    Trajectory traj;
    traj.tcpPoses() = {Pose(OVector3d(0.3, 0.1, 0.5), OQuaternion::fromRpy(0.1, 0.2, 0.3))};
    Pose seen;
    solveJpsSequence(traj, Jps(), flangeInTcp, false, [&](const Pose& flange, const Jps&) {
        seen = flange;
        return Jps{0.0};
    });
    // The TCP pose stands on the left of the product. The lambda has to return a joint value,
    // since a failed sample would leave no pose for front().
    EXPECT_EQ(seen, traj.tcpPoses().front() * flangeInTcp);
}

TEST(FillTcpPoses, ComposesFkWithTheTcpAndKeepsTheRest)
{
    Trajectory traj;
    traj.timeStamps() = {0.0, 0.5};
    traj.jpsSequence() = {Jps{0.1}, Jps{0.2}};
    // One pose more than there are joint vectors, so the old poses must be replaced and not just
    // overwritten in part.
    traj.tcpPoses() = {Pose(), Pose(), Pose()};
    const Pose tcpInFlange(OVector3d(0.0, 0.0, 0.1), OQuaternion::fromRpy(0.0, M_PI / 2, 0.0));
    const auto fk = [](const Jps& q) { return Pose(OVector3d(q[0], 0.0, 0.0), OQuaternion::fromRpy(q[0], 0.0, 0.0)); };
    fillTcpPoses(traj, tcpInFlange, fk);
    ASSERT_EQ(traj.tcpPoses().size(), 2u);
    EXPECT_EQ(traj.tcpPoses()[1], fk(Jps{0.2}) * tcpInFlange);
    EXPECT_EQ(traj.timeStamps(), (std::vector<double>{0.0, 0.5}));
    EXPECT_EQ(traj.jpsSequence(), (std::vector<Jps>{Jps{0.1}, Jps{0.2}}));
}

} // namespace
} // namespace orvo
