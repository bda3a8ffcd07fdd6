/*
 * Tests the kinematics cache together with the rigid body chain that fills it. The cache holds a
 * status, the joint vectors and flags telling which stages have been computed; chain calls check
 * these first and report failure by changing the status, even on a const cache. After a failure
 * the cache stays unusable until a valid initialize, which is why many cases start from a fresh
 * one. Expected poses come from a planar two-link arm worked by hand and from KDL chains built
 * from the same body specifications.
 */
#include <orvo/kinematics_cache.h>

#include <cmath>
#include <random>

#include <gtest/gtest.h>
#include <kdl/chainfksolverpos_recursive.hpp>

#include <orvo/rigid_body_chain.h>

#include "support/test_chains.h"

namespace orvo::kinematics {
namespace {

using Status = KinematicCalculationStatus;

double poseDistance(const Isometry& a, const Isometry& b)
{
    // The largest difference over all matrix entries, so one bound covers rotation and translation
    // alike, and a bound of 0.0 demands equality.
    return (a.matrix() - b.matrix()).cwiseAbs().maxCoeff();
}

// world, link_1 (revolute z at the origin), link_2 (revolute z, 1 m along x), frame "tip" 0.5 m further.
RigidBodyChain planarTwoLink()
{
    RigidBodyChain chain;
    // The world is body 0, so link_1 becomes body 1 and link_2 body 2, while the joints read q
    // from index 0. The 2 given to the tip frame therefore attaches it to link_2.
    chain.addRigidBody(Joint(0, JointType::Revolute, RotationZ, Isometry::Identity(), false), "link_1");
    chain.addRigidBody(Joint(1, JointType::Revolute, RotationZ, Isometry(Eigen::Translation3d(1.0, 0.0, 0.0)), false), "link_2");
    chain.addFrame(RigidBodyFrame("tip", 2, Isometry(Eigen::Translation3d(0.5, 0.0, 0.0)), -1));
    return chain;
}

PositionVector vec(std::initializer_list<double> values)
{
    PositionVector v(Eigen::Index(values.size()));
    Eigen::Index i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

TEST(KinematicsCache, ConstructionStatuses)
{
    EXPECT_EQ(KinematicsCache().status, Status::NoPositions);
    // Without coordinates nothing is sized, even though three bodies were asked for.
    const KinematicsCache none(0, 3);
    EXPECT_EQ(none.status, Status::NoPositions);
    EXPECT_TRUE(none.bodyInWorld.empty());
    const KinematicsCache sized(2, 3);
    EXPECT_EQ(sized.status, Status::Success);
    EXPECT_EQ(sized.q, PositionVector::Zero(2));
    EXPECT_EQ(sized.bodyInWorld.size(), 3u);
    // One twist column for each coordinate here, but one for each body, world included, in the
    // matrix below.
    EXPECT_EQ(sized.jointTwistInWorld.cols(), 2);
    EXPECT_EQ(sized.bodyTwistInWorld.cols(), 3);
    // Beyond the inline capacity nothing is sized.
    for (const auto& [nq, bodies] : std::vector<std::pair<int, int>>{{8, 3}, {2, 10}, {-1, 3}, {2, -1}}) {
        // Each pair has one bad member: 8 coordinates, 10 bodies, or a negative count.
        const KinematicsCache refused(nq, bodies);
        EXPECT_EQ(refused.status, Status::InvalidCache) << nq << " " << bodies;
        EXPECT_EQ(refused.q.size(), 0);
        EXPECT_TRUE(refused.bodyInWorld.empty());
    }
}

TEST(KinematicsCache, InitializeChecksSizes)
{
    const RigidBodyChain chain = planarTwoLink();
    KinematicsCache cache = chain.makeKinematicsCache();
    cache.initialize(vec({0.1, 0.2}));
    // The rejected vector must leave q as the first call set it.
    cache.initialize(vec({1.0, 2.0, 3.0}));
    EXPECT_EQ(cache.status, Status::InvalidArgument);
    EXPECT_EQ(cache.q, vec({0.1, 0.2}));
    // doKinematics does not run on a failed cache and turns InvalidArgument into InvalidCache; the
    // valid initialize that follows restores Success.
    chain.doKinematics(cache, false);
    EXPECT_EQ(cache.status, Status::InvalidCache);
    cache.initialize(vec({0.3, 0.4}));
    EXPECT_EQ(cache.status, Status::Success);
    // The velocity must have as many values as the positions; a mismatch fails the call and leaves
    // hasVelocity false.
    cache.initialize(vec({0.3, 0.4}), vec({1.0}));
    EXPECT_EQ(cache.status, Status::InvalidArgument);
    EXPECT_FALSE(cache.hasVelocity);
    cache.initialize(vec({0.3, 0.4}), vec({1.0, 2.0}));
    EXPECT_EQ(cache.status, Status::Success);
    EXPECT_TRUE(cache.hasVelocity);
}

TEST(KinematicsCache, ValidityComparesTheChain)
{
    const RigidBodyChain chain = planarTwoLink();
    RigidBodyChain other; // as many bodies, one coordinate fewer
    other.addRigidBody(Joint(), "fixed");
    other.addRigidBody(Joint(0, JointType::Revolute, RotationZ, Isometry::Identity(), false), "moving");
    KinematicsCache foreign = other.makeKinematicsCache();
    // Both chains have three bodies counting the world, so comparing bodies alone would let this
    // pass; the coordinate counts, 2 against 1, give the foreign cache away.
    EXPECT_FALSE(chain.checkCacheValidity(foreign));
    EXPECT_EQ(foreign.status, Status::InvalidCache);

    // With only a fixed joint there are no coordinates, so even a matching empty position vector
    // ends in InvalidCache.
    RigidBodyChain fixedOnly;
    fixedOnly.addRigidBody(Joint(), "base");
    EXPECT_EQ(fixedOnly.doKinematics(PositionVector()).status, Status::InvalidCache);
}

TEST(KinematicsCache, StagesNeedTheirPredecessors)
{
    const RigidBodyChain chain = planarTwoLink();
    KinematicsCache cache = chain.makeKinematicsCache();
    cache.initialize(vec({0.1, 0.2}));
    // initialize stores positions only. The Jacobian terms build on the body poses, so asking for
    // them before doKinematics fails.
    chain.calcAndCacheJacobianTerms(cache);
    EXPECT_EQ(cache.status, Status::InvalidCache);

    cache.initialize(vec({0.1, 0.2}));
    // Every stage is requested, but no velocity was given, so the velocity stages are skipped and
    // the status still says Success. Asking for them directly, as below, is an error instead.
    chain.doKinematics(cache, KinematicsCacheOption{true, true, true});
    EXPECT_EQ(cache.status, Status::Success);
    EXPECT_TRUE(cache.posesCached);
    EXPECT_TRUE(cache.jacobianTermsCached);
    EXPECT_FALSE(cache.velocityTermsCached);
    EXPECT_FALSE(cache.dotJacobianTimesVCached);
    chain.calcAndCacheVelocityTerms(cache, true);
    EXPECT_EQ(cache.status, Status::InvalidCache);

    const KinematicsCache full = chain.doKinematics(vec({0.1, 0.2}), vec({1.0, -1.0}), true);
    EXPECT_EQ(full.status, Status::Success);
    EXPECT_TRUE(full.velocityTermsCached);
    EXPECT_TRUE(full.dotJacobianTimesVCached);
}

TEST(RigidBodyChain, HandWorkedTwoLinkPoses)
{
    const RigidBodyChain chain = planarTwoLink();
    const double a = 0.3, b = -0.7;
    const KinematicsCache cache = chain.doKinematics(vec({a, b}));
    ASSERT_EQ(cache.status, Status::Success);
    const Isometry tip = chain.calcPoseInWorldFrame(cache, chain.rigidFrame(0));
    // Both axes are z, so the angles add: 1 m at 0.3 rad, then 0.5 m at 0.3 - 0.7 = -0.4 rad,
    // which puts the tip near (1.416, 0.101).
    const Eigen::Vector3d expected(std::cos(a) + 0.5 * std::cos(a + b), std::sin(a) + 0.5 * std::sin(a + b), 0.0);
    EXPECT_LE((tip.translation() - expected).norm(), 1e-15);
    EXPECT_LE(poseDistance(Isometry(tip.linear()), Isometry(Eigen::AngleAxisd(a + b, Eigen::Vector3d::UnitZ()))), 1e-15);
    // {1, -1} is link_1 itself and {0, 0} is the tip: with a frame index of 0 or more, the frame's
    // own body counts, not the body index. Seen from link_1 the angle a drops out.
    const Isometry relative = chain.calcRelativeTransform(cache, {1, -1}, {0, 0});
    EXPECT_LE((relative.translation() - Eigen::Vector3d(1.0 + 0.5 * std::cos(b), 0.5 * std::sin(b), 0.0)).norm(), 1e-15);
    const Eigen::Vector3d point = chain.transformPoints(cache, Eigen::Vector3d(0.0, 1.0, 0.0), {0, 0}, chain.worldBody());
    EXPECT_LE((point - tip * Eigen::Vector3d(0.0, 1.0, 0.0)).norm(), 1e-15);
    // {0, 0} and {2, 0} name the same frame, so the point must come back exactly.
    EXPECT_EQ(chain.transformPoints(cache, Eigen::Vector3d(1, 2, 3), {0, 0}, {2, 0}), Eigen::Vector3d(1, 2, 3));
}

TEST(RigidBodyChain, ReversedJointTurnsTheOtherWay)
{
    RigidBodyChain reversed, plain;
    reversed.addRigidBody(Joint(0, JointType::Revolute, RotationZ, Isometry::Identity(), true), "r");
    plain.addRigidBody(Joint(0, JointType::Revolute, RotationZ, Isometry::Identity(), false), "p");
    const KinematicsCache r = reversed.doKinematics(vec({0.5}));
    const KinematicsCache p = plain.doKinematics(vec({-0.5}));
    EXPECT_LE(poseDistance(r.bodyInWorld[1], p.bodyInWorld[1]), 0.0);
    // The poses agree at opposite joint values, so the motion per unit of the coordinate, which
    // the twist column holds, has the opposite sign.
    EXPECT_EQ(r.jointTwistInWorld.col(0), -p.jointTwistInWorld.col(0));
}

TEST(RigidBodyChain, PoseQueriesReportBadInput)
{
    const RigidBodyChain chain = planarTwoLink();
    const Isometry offset(Eigen::Translation3d(1.0, 2.0, 3.0));
    // The bodies are 0 to 2, so these are the nearest indices outside. The result is a plain
    // identity, without the offset applied.
    for (int body : {-1, 3}) {
        Status status = Status::Success;
        EXPECT_TRUE(chain.calcPoseInWorldFrame(vec({0.1, 0.2}), body, offset, &status).isApprox(Isometry::Identity(), 0.0));
        EXPECT_EQ(status, Status::IndexOutOfRange) << body;
    }
    // Starts at a failure value so that the Success below has to be written by the call. Body 0 is
    // the world, so its pose is the offset alone.
    Status status = Status::NotCached;
    EXPECT_TRUE(chain.calcPoseInWorldFrame(vec({0.1, 0.2}), 0, offset, &status).isApprox(offset, 0.0));
    EXPECT_EQ(status, Status::Success);
    chain.calcPoseInWorldFrame(vec({0.1}), 2, &status);
    EXPECT_EQ(status, Status::InvalidArgument);
    std::vector<Isometry> poses;
    EXPECT_EQ(chain.calcAllBodyPoseInWorld(vec({0.1}), poses), Status::InvalidArgument);
    // A chain without added bodies still contains the world, which gives one identity pose. Empty
    // positions are accepted here, unlike in the cache-based call on a chain of fixed joints.
    EXPECT_EQ(RigidBodyChain().calcAllBodyPoseInWorld(PositionVector(), poses), Status::Success);
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_TRUE(poses[0].isApprox(Isometry::Identity(), 0.0));

    KinematicsCache unfilled = chain.makeKinematicsCache();
    chain.calcPoseInWorldFrame(unfilled, 1);
    EXPECT_EQ(unfilled.status, Status::NotCached);
    const KinematicsCache cache = chain.doKinematics(vec({0.1, 0.2}));
    chain.calcPoseInWorldFrame(cache, 3);
    EXPECT_EQ(cache.status, Status::IndexOutOfRange);
}

TEST(RigidBodyChain, RelativeTransformParsesHandles)
{
    RigidBodyChain chain = planarTwoLink(); // 3 bodies, frame 0 on body 2
    // Becomes frame 1, on a body that does not exist. Adding it raises no error; the bad index
    // surfaces at lookup, in the {9, 1} case below.
    chain.addFrame(RigidBodyFrame("lost", 9, Isometry::Identity(), -1));
    struct Case
    {
        BodyOrFrameInChain handle;
        Status status;
    };
    // With frame index -1 the body index is checked. A frame index below -1 or past the last frame
    // is an InvalidArgument, and with an existing frame the body is taken from the frame.
    const std::vector<Case> cases = {{{5, -1}, Status::IndexOutOfRange},
                                     {{-1, -1}, Status::IndexOutOfRange},
                                     {{0, -2}, Status::InvalidArgument},
                                     {{0, 7}, Status::InvalidArgument},
                                     {{9, 1}, Status::IndexOutOfRange},
                                     {{2, 0}, Status::Success}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.handle.bodyIndex << ", " << c.handle.frameIndex);
        const KinematicsCache cache = chain.doKinematics(vec({0.1, 0.2}));
        chain.calcRelativeTransform(cache, chain.worldBody(), c.handle);
        EXPECT_EQ(cache.status, c.status);
        // The same handle on both sides needs no lookup.
        const KinematicsCache same = chain.doKinematics(vec({0.1, 0.2}));
        EXPECT_TRUE(chain.calcRelativeTransform(same, c.handle, c.handle).isApprox(Isometry::Identity(), 0.0));
        EXPECT_EQ(same.status, Status::Success);
    }
}

// The parameter picks the chain to test: six joints, seven joints or one with prismatic joints.
class ChainFk : public ::testing::TestWithParam<int>
{
protected:
    static std::vector<test::BodySpec> specs(int which)
    {
        switch (which) {
        case 0: return test::sixJointSpecs();
        case 1: return test::sevenJointSpecs();
        default: return test::prismaticSpecs();
        }
    }
};

TEST_P(ChainFk, EveryBodyPoseMatchesKdl)
{
    const std::vector<test::BodySpec> spec = specs(GetParam());
    const RigidBodyChain chain = test::makeChain(spec);
    const KDL::Chain kdl = test::makeKdlChainPerBody(spec);
    KDL::ChainFkSolverPos_recursive solver(kdl);
    std::mt19937 generator(7);
    // One cache and one pose vector serve all 1000 configurations, so values left over from the
    // previous one would show up as a mismatch.
    KinematicsCache cache = chain.makeKinematicsCache();
    std::vector<Isometry> poses;
    for (int n = 0; n < 1000; ++n) {
        const PositionVector q = chain.getRandomConfiguration(generator);
        SCOPED_TRACE(::testing::Message() << q.transpose());
        cache.initialize(q);
        chain.doKinematics(cache, false);
        ASSERT_EQ(cache.status, Status::Success);
        ASSERT_EQ(chain.calcAllBodyPoseInWorld(q, poses), Status::Success);
        for (int body = 1; body < chain.getNumBodies(); ++body) {
            KDL::Frame frame;
            // The third argument is how many segments KDL walks. Its chain uses two for each body,
            // so body 3 is reached after 6.
            ASSERT_GE(solver.JntToCart(test::toKdl(q), frame, 2 * body), 0);
            const Isometry expected = test::fromKdl(frame);
            Status status = Status::InvalidCache;
            EXPECT_LE(poseDistance(cache.bodyInWorld[size_t(body)], expected), 1e-12) << body;
            EXPECT_LE(poseDistance(chain.calcPoseInWorldFrame(q, body, &status), expected), 1e-12) << body;
            EXPECT_EQ(status, Status::Success);
            EXPECT_LE(poseDistance(poses[size_t(body)], expected), 1e-12) << body;
            // In these serial chains the parent of a body is the one before it, so the pose in the
            // parent must lead from one world pose to the next.
            EXPECT_LE(poseDistance(cache.bodyInWorld[size_t(body - 1)] * cache.bodyInParent[size_t(body)], expected), 1e-12);
        }
        KDL::Frame frame;
        // Without a segment count KDL walks to the end of the chain, which gives the last body;
        // the fixed transform of frame 0 then leads to the tool.
        solver.JntToCart(test::toKdl(q), frame);
        const Isometry tool = test::fromKdl(frame) * chain.rigidFrame(0).transform;
        EXPECT_LE(poseDistance(chain.calcPoseInWorldFrame(q, chain.rigidFrame(0), nullptr), tool), 1e-12);
        EXPECT_LE(poseDistance(chain.calcPoseInWorldFrame(cache, chain.rigidFrame(0)), tool), 1e-12);
    }
}

// Keep in step with specs: a value other than 0 or 1 falls to its default and would test the
// prismatic chain again.
INSTANTIATE_TEST_SUITE_P(Chains, ChainFk, ::testing::Values(0, 1, 2));

} // namespace
} // namespace orvo::kinematics
