/*
 * Checks forward kinematics from independent sides: flange poses worked out by hand, the KDL
 * solver on random joints, and the product of the single joint transforms. The hand-worked poses
 * anchor the joint table itself, which the other two take from the arm under test. The remaining
 * tests cover the frames of passive linkages, which are appended behind the six joint frames, and
 * the link types and counts that must match that order.
 */
#include <orvo/robot_kinematics.h>

#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/jntarray.hpp>

#include <gtest/gtest.h>

#include "support/bare_model.h"
#include "support/kdl_chain.h"
#include "support/random.h"
#include "support/six_axis_arm.h"

namespace orvo {
namespace {

using test::ArmGeometry;
using test::SixAxisArm;

constexpr double kPi = 3.141592653589793;

Pose ry(double angle)
{
    return Pose(OQuaternion::fromAngleAxis(angle, OVector3d(0, 1, 0)));
}

TEST(ForwardKinematics, FlangeAtHandWorkedJoints)
{
    const ArmGeometry g;
    // Height of the forearm axis at zero angles. The flange lies on that axis, so the J4 case
    // below changes only the orientation, while the J5 case swings just c4 from forward to down
    // and lowers the flange by c4.
    const double h = g.c1 + g.c2 + g.a2;
    struct Case
    {
        Jps q;
        Pose flange;
    };
    // Worked from the joint table: the upper arm points up (z), the forearm forward (x); a quarter turn
    // about y maps z onto x and x onto −z.
    const std::vector<Case> cases = {
        {Jps(6, 0.0), Pose(OVector3d(g.a1 + g.c3 + g.c4, 0, h), ry(kPi / 2).orientation())},
        {{kPi / 2, 0, 0, 0, 0, 0},
         Pose(OVector3d(0, g.a1 + g.c3 + g.c4, h), OQuaternion::fromAngleAxis(kPi / 2, OVector3d(0, 0, 1)) * ry(kPi / 2).orientation())},
        {{0, kPi / 2, 0, 0, 0, 0}, Pose(OVector3d(g.a1 + g.c2 + g.a2, 0, g.c1 - g.c3 - g.c4), ry(kPi).orientation())},
        {{0, 0, -kPi / 2, 0, 0, 0}, Pose(OVector3d(g.a1 - g.a2, 0, g.c1 + g.c2 + g.c3 + g.c4), OQuaternion())},
        {{0, 0, 0, kPi / 2, 0, 0},
         Pose(OVector3d(g.a1 + g.c3 + g.c4, 0, h), OQuaternion::fromAngleAxis(kPi / 2, OVector3d(1, 0, 0)) * ry(kPi / 2).orientation())},
        {{0, 0, 0, 0, kPi / 2, 0}, Pose(OVector3d(g.a1 + g.c3, 0, h - g.c4), ry(kPi).orientation())},
    };
    const SixAxisArm arm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.q.toString());
        EXPECT_TRUE(arm.calcFlangeFk(c.q).isApprox(c.flange, 1e-12));
    }

    // Mastering and flags move the zero: at q_i = s_i·m_i every model angle is 0.
    const Jps mastering{0.1, -0.2, 0.3, -0.4, 0.5, -0.6};
    const SixAxisArm mastered(CoupledType::NoCoupling, "010110", mastering);
    Jps zero(6);
    // The model angle is s·q - m, so q = s·m cancels it: for J2 with m = -0.2 and s = -1, q is 0.2
    // and -0.2 + 0.2 = 0.
    for (size_t i = 0; i < 6; ++i)
        zero[i] = (mastered.axisFlip()[i] ? -1.0 : 1.0) * mastering[i];
    EXPECT_TRUE(mastered.calcFlangeFk(zero).isApprox(cases[0].flange, 1e-12));

    // The base pose is applied first.
    SixAxisArm moved;
    const Pose base(OVector3d(0.5, -0.2, 0.1), OQuaternion::fromRpy(0.1, 0.2, 0.3));
    // Set after construction, so this also shows that a later change of the base reaches the
    // result.
    moved.setBasePoseInRobotFrame(base);
    EXPECT_TRUE(moved.calcFlangeFk(cases[2].q).isApprox(base * cases[2].flange, 1e-12));
}

TEST(ForwardKinematics, MatchesKdlOnTheSameGeometry)
{
    SixAxisArm arm(CoupledType::NoCoupling, "010010", Jps{0.1, -0.2, 0.3, -0.4, 0.5, -0.6});
    arm.setBasePoseInRobotFrame(Pose(OVector3d(0.5, -0.2, 0.1), OQuaternion::fromRpy(0.1, 0.2, 0.3)));
    // The chain is built once, after the base pose is set, and from the arm's own joints. Signs
    // and mastering are therefore already in it, and both solvers take the same raw joint values.
    // An error in the joint table would be shared by both and stay unseen here.
    const KDL::Chain chain = test::toKdlChain(arm.joints(), arm.basePoseInRobotFrame(), arm.flangeInLastJoint());
    KDL::ChainFkSolverPos_recursive solver(chain);
    // The fixed seed repeats the same 500 draws in every run, so a failure can be reproduced.
    test::Random random(31);
    KDL::JntArray q(6);
    for (int draw = 0; draw < 500; ++draw) {
        Jps jps(6);
        for (size_t i = 0; i < 6; ++i)
            q(i) = jps[i] = random.uniform(-kPi, kPi);
        SCOPED_TRACE(jps.toString());
        KDL::Frame frame;
        // A negative return is a KDL error and leaves no usable frame to compare, hence the
        // assertion that ends the test.
        ASSERT_GE(solver.JntToCart(q, frame), 0);
        EXPECT_TRUE(arm.calcFlangeFk(jps).isApprox(test::fromKdl(frame), 1e-12));
    }
}

TEST(ForwardKinematics, JointFramesAreTheRunningProducts)
{
    SixAxisArm arm(CoupledType::NoCoupling, "001", Jps{0.1, -0.2, 0.3, -0.4, 0.5, -0.6});
    arm.setBasePoseInRobotFrame(Pose(OVector3d(0, 0, 0.3)));
    const Jps q{0.4, -0.3, 0.9, 1.2, -0.7, 2.0};
    const std::vector<Pose> frames = arm.calcTransformOfJoints(q);
    ASSERT_EQ(frames.size(), 6u);
    Pose t = arm.basePoseInRobotFrame();
    for (size_t i = 0; i < 6; ++i) {
        // Each step multiplies on the right, in the frame reached so far, so frame i depends on
        // the base and on joints 0 to i only.
        t = t * arm.joints()[i].calcTransform(q[i]);
        EXPECT_TRUE(frames[i].isApprox(t, 1e-14)) << "frame " << i;
    }
    // The joint frames stop at J6; the constant flange transform is what leads from the last of
    // them to the flange.
    EXPECT_TRUE((frames.back() * arm.flangeInLastJoint()).isApprox(arm.calcFlangeFk(q), 1e-14));
}

TEST(ForwardKinematics, PassiveLinkFrames)
{
    const Jps mastering{0, 0.2, -0.3, 0, 0, 0};
    const Jps q{0.3, 0.5, -0.4, 0.1, 0.2, 0.3};
    for (const std::string flips : {"", "011"}) {
        SCOPED_TRACE(flips);
        const SixAxisArm arm(CoupledType::J3Absolute, flips, mastering, {0.1, 0.25, 0, 0, 0, 0});
        const double s1 = arm.axisFlip()[1] ? -1.0 : 1.0, s2 = arm.axisFlip()[2] ? -1.0 : 1.0;
        const std::vector<Pose> frames = arm.calcTransformOfJoints(q);
        // Six joint frames, then the crank at index 6 and the link it carries at index 7.
        ASSERT_EQ(frames.size(), 8u);
        const Jps d = arm.decoupleJps(q);
        // The crank turns about the J2 axis but hangs on the J1 frame, not on the upper arm, so
        // its argument has to contain the J2 value as well as that of J3.
        const Pose crank = frames[0] * arm.joints()[1].calcTransform(d[1] + s1 * s2 * d[2] - mastering[2]);
        EXPECT_TRUE(frames[6].isApprox(crank, 1e-14));
        // The crank's and the link's arguments add up to d[1]: the link takes back everything the
        // crank turned beyond the J2 value.
        EXPECT_TRUE(frames[7].isApprox(crank * arm.j3PassiveLink().calcTransform(mastering[2] - s1 * s2 * d[2]), 1e-14));

        // The controller form of the same frames.
        std::vector<Pose> controller{frames[0]};
        // The J1 frame alone is enough as input; the call appends the two passive frames behind
        // it.
        arm.appendTransformOfJ3Plinks(q, controller, false);
        ASSERT_EQ(controller.size(), 3u);
        const Pose crank2 = frames[0] * arm.joints()[1].calcTransform(s2 * q[2]);
        EXPECT_TRUE(controller[1].isApprox(crank2, 1e-14));
        // Here the arguments add up to s1·q[1]. With q[1] = 0.5 and q[2] = -0.4 the crank gets
        // -0.4 and the link 0.9 when both signs are +1, and 0.4 and -0.9 when both are -1.
        EXPECT_TRUE(controller[2].isApprox(crank2 * arm.j3PassiveLink().calcTransform(s1 * q[1] - s2 * q[2]), 1e-14));
    }

    // A J2 linkage is never appended by the base; a family appends its three frames itself.
    const SixAxisArm j2(CoupledType::NoCoupling, "01", mastering, {0, 0, 0.3, 0.4, 0, 0});
    std::vector<Pose> frames = j2.calcTransformOfJoints(q);
    ASSERT_EQ(frames.size(), 6u);
    j2.appendTransformOfJ2Plinks(q, frames, true);
    ASSERT_EQ(frames.size(), 9u);
    // Origin from the J2 frame but orientation from the J1 frame: these linkage parts move with
    // the upper arm without tilting with it. The same holds for the J3 origin below.
    const Pose onJ2(frames[1].position(), frames[0].orientation());
    const Pose onJ3(frames[2].position(), frames[0].orientation());
    EXPECT_TRUE(frames[6].isApprox(onJ2 * j2.j2PassiveLinkA().calcTransform(q[1]), 1e-14));
    EXPECT_EQ(frames[7], onJ3);
    // The bracket is J2's model angle with sign -1: -0.5 - 0.2 = -0.7, so the link turns by -0.4 -
    // 0.7 = -1.1. With the flag false, below, it is q[2] = -0.4 alone.
    EXPECT_TRUE(frames[8].isApprox(onJ3 * j2.j2PassiveLinkB().calcTransform(q[2] + (-1.0 * q[1] - mastering[1])), 1e-14));
    // The call appends, so the first three linkage frames must go; otherwise index 8 would still
    // hold the old one.
    frames.resize(6);
    j2.appendTransformOfJ2Plinks(q, frames, false);
    EXPECT_TRUE(frames[8].isApprox(onJ3 * j2.j2PassiveLinkB().calcTransform(q[2]), 1e-14));
}

TEST(ForwardKinematics, LinkBookkeeping)
{
    using L = LinkType;
    const SixAxisArm plain;
    EXPECT_EQ(plain.getLinksType(), (std::vector<L>{L::Base, L::Base, L::UpperArm, L::Forearm, L::Forearm, L::Wrist, L::Wrist}));
    EXPECT_EQ(plain.linkCount(), 7u);
    EXPECT_EQ(plain.flangeFrameIndex(), 7u);
    EXPECT_EQ(plain.jointPoseIndexes(), (std::array<uint8_t, 5>{0, 1, 2, 3, 4}));

    const SixAxisArm both(CoupledType::NoCoupling, "", Jps(6, 0.0), {0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
    // The seven serial links keep their places and the five passive ones follow, so indexes into
    // the serial part hold with or without linkages.
    EXPECT_EQ(both.getLinksType(), (std::vector<L>{L::Base, L::Base, L::UpperArm, L::Forearm, L::Forearm, L::Wrist, L::Wrist,
                                                   L::Base, L::UpperArm, L::UpperArm, L::Forearm, L::Forearm}));
    EXPECT_EQ(both.linkCount(), 12u);

    const test::BareModel five(RobotKinematics::AlgoType::FiveAxis, 5);
    // With one joint fewer there is a single forearm link, and the count is again the joints plus
    // the base.
    EXPECT_EQ(five.getLinksType(), (std::vector<L>{L::Base, L::Base, L::UpperArm, L::Forearm, L::Wrist, L::Wrist}));
    EXPECT_EQ(five.linkCount(), 6u);
}

} // namespace
} // namespace orvo
