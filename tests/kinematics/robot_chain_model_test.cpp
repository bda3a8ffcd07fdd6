/*
 * Compares the Manipulator that a robot model creates with the model itself. The model's joints,
 * base pose, coupling and soft limits go into a RigidBodyChain and a map, and the tests check the
 * layout first, then poses, limit verdicts and Jacobians at random joint values. Poses are
 * compared with the model's own forward kinematics, and Jacobians with differences of poses. The
 * manipulator is a snapshot, so the model has to be set up before it is created.
 */
#include <orvo/manipulator.h>
#include <orvo/robot_kinematics.h>

#include <random>

#include <gtest/gtest.h>

#include "kinematics/to_kinematics_joint.h"
#include "support/bare_model.h"
#include "support/random.h"
#include "support/six_axis_arm.h"

namespace orvo {
namespace {

using kinematics::Isometry;
using kinematics::JointType;
using test::SixAxisArm;

double poseDistance(const Isometry& a, const Isometry& b)
{
    // The largest difference of a single matrix entry, with rotation and translation entries
    // weighed alike.
    return (a.matrix() - b.matrix()).cwiseAbs().maxCoeff();
}

TEST(RobotKinematicsChain, SixAxisLayout)
{
    SixAxisArm arm;
    // A base pose other than identity makes the fixed joint of link_0 recognisable. It has to be
    // set before the manipulator is created.
    arm.setBasePoseInRobotFrame(Pose(OVector3d(0.1, 0.2, 0.3), OQuaternion::fromRpy(0.1, 0.0, 0.4)));
    const kinematics::Manipulator manipulator = arm.createManipulator();
    const kinematics::RigidBodyChain& chain = manipulator.chain();
    ASSERT_EQ(chain.getNumBodies(), 8);
    const std::vector<std::string> names = {"world", "link_0", "link_1", "link_2", "link_3", "link_4", "link_5", "link_6"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(chain.getRigidBody(i).name, names[size_t(i)]);
        EXPECT_EQ(chain.getRigidBody(i).parentIndex, i - 1);
    }
    EXPECT_EQ(chain.getRigidBody(1).joint.type, JointType::Fixed);
    EXPECT_TRUE(chain.getRigidBody(1).joint.transform.isApprox(arm.basePoseInRobotFrame().toAffineEigen(), 0.0));
    EXPECT_EQ(chain.nq(), 6u);
    // q index k moves body k + 2, because the world and link_0 come first and have no moving
    // joint.
    EXPECT_EQ(chain.activeJointIndex(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(chain.frames().size(), 1u);
    EXPECT_EQ(chain.rigidFrame(0).name, "flange_frame");
    EXPECT_EQ(chain.rigidFrame(0).bodyIndex, 7);
    EXPECT_EQ(manipulator.dof(), 6u);
    const Jps jps{0.1, -0.2, 0.3, -0.4, 0.5, -0.6};
    // For this arm the map changes nothing, so q equals the joint values. The Map reads the values
    // in place without copying them.
    EXPECT_EQ(manipulator.convertToQ(jps), Eigen::Map<const Eigen::VectorXd>(jps.data(), 6));
}

TEST(RobotKinematicsChain, JointAxes)
{
    struct Case
    {
        OVector3d axis;
        uint8_t kind;
        JointType type;
        int code;
        bool reversed;
    };
    // The code gives kind and direction of the axis in one number: 1 and 2 are turns about y and
    // z, 3 and 5 are shifts along x and z. A negative axis keeps the code and sets the reversed
    // flag. The third case is off by 1e-9 in x and must still count as z.
    const std::vector<Case> cases = {{OVector3d(0, -1, 0), 0, JointType::Revolute, 1, true},
                                     {OVector3d(0, 0, 1), 1, JointType::Prismatic, 5, false},
                                     {OVector3d(1e-9, 0, -1), 0, JointType::Revolute, 2, true},
                                     {OVector3d(-1, 0, 0), 1, JointType::Prismatic, 3, true},
                                     {OVector3d(0, 1, 0), 0, JointType::Revolute, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const RobotJoint joint(Pose(OVector3d(0.1, 0.2, 0.3), OQuaternion::fromRpy(0.3, 0.2, 0.1)), c.axis, -1.0, 1.0, c.kind);
        const kinematics::Joint k = kinematics::toKinematicsJoint(joint, 4);
        EXPECT_EQ(k.qIndex, 4);
        EXPECT_EQ(k.type, c.type);
        EXPECT_EQ(k.axis, c.code);
        EXPECT_EQ(bool(k.reversed), c.reversed);
        // The origin is carried over exactly; the sign of the axis is kept in the flag and not
        // turned into the transform.
        EXPECT_TRUE(k.transform.isApprox(joint.origin.toAffineEigen(), 0.0));
    }
}

// The chain must reproduce the model for every coupling kind, flag set and mastering.
TEST(RobotKinematicsChain, ManipulatorAgreesWithTheModel)
{
    test::Random random(14);
    std::mt19937 generator(14);
    // Eight coupling kinds, two flag sets and two masterings make 32 arms, each checked at 100
    // random joint vectors.
    for (int kind = 0; kind <= 7; ++kind) {
        for (const std::string flips : {"000000", "011010"}) {
            for (const Jps& mastering : {Jps(6, 0.0), Jps{0.1, -0.2, 0.3, 0.05, -0.1, 0.2}}) {
                SCOPED_TRACE(::testing::Message() << "kind " << kind << " flips " << flips << " mastering " << mastering[1]);
                SixAxisArm arm(CoupledType(kind), flips, mastering);
                arm.setBasePoseInRobotFrame(Pose(OVector3d(0.1, -0.2, 0.05), OQuaternion::fromRpy(0.0, 0.1, 0.7)));
                const kinematics::Manipulator manipulator = arm.createManipulator();
                for (int n = 0; n < 100; ++n) {
                    Jps jps(6);
                    for (size_t i = 0; i < 6; ++i)
                        jps[i] = random.uniform(-3.0, 3.0);
                    SCOPED_TRACE(jps.toString());
                    EXPECT_LE(poseDistance(manipulator.calcFlangeFk(jps), arm.calcFlangeFk(jps).toAffineEigen()), 1e-12);
                    const std::vector<Isometry> links = manipulator.calcTransformOfLinks(jps);
                    const std::vector<Pose> joints = arm.calcTransformOfJoints(jps);
                    ASSERT_EQ(links.size(), 8u);
                    // Link 0 is the world and link 1 the base, so joint k of the model matches
                    // link k + 2. Checking the links one by one shows at which joint a deviation
                    // starts, which the flange pose alone would not.
                    EXPECT_LE(poseDistance(links[1], arm.basePoseInRobotFrame().toAffineEigen()), 1e-15);
                    for (size_t k = 0; k < 6; ++k)
                        EXPECT_LE(poseDistance(links[k + 2], joints[k].toAffineEigen()), 1e-12) << k;
                    // The joint values are not kept within the limits here; both sides must give
                    // the same verdict, whichever it is.
                    EXPECT_EQ(manipulator.isJpsInLimits(jps), arm.isJpsInLimits(jps));
                }
                // Draws within the chain's bounds pass the soft limits.
                const kinematics::PositionVector q = manipulator.chain().getRandomConfiguration(generator);
                // The draw is a vector of the chain and is handed over as joint values by its
                // pointer range, without passing through the map.
                EXPECT_TRUE(arm.isJpsInSoftLimits(Jps(q.data(), q.data() + q.size())));
            }
        }
    }
}

// Jacobians over joint values, through the coupling map, against differences of the flange pose.
TEST(RobotKinematicsChain, ManipulatorJacobiansMatchDifferencesInJointValues)
{
    test::Random random(15);
    // Central differences have an error of the order h * h = 1e-12, plus rounding of about 1e-16 /
    // h = 1e-10. Both lie well below the tolerance of 1e-6. A much smaller h would let the
    // rounding grow.
    const double h = 1e-6;
    for (int kind : {0, 1, 2, 3, 4}) {
        SixAxisArm arm(CoupledType(kind), "011010", Jps{0.1, -0.2, 0.3, 0.05, -0.1, 0.2});
        const kinematics::Manipulator m = arm.createManipulator();
        const kinematics::RigidBodyChain& chain = m.chain();
        // A frame index of -1 means the body itself, and 0 the flange frame. Body 3 is link_2,
        // since link_k is body k + 1.
        const kinematics::BodyOrFrameInChain world = chain.worldBody(), flange{chain.rigidFrame(0).bodyIndex, 0}, link2{3, -1};
        for (int n = 0; n < 20; ++n) {
            Jps jps(6);
            for (size_t i = 0; i < 6; ++i)
                jps[i] = random.uniform(-2.5, 2.5);
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " " << jps.toString());
            kinematics::KinematicsCache cache = chain.makeKinematicsCache();
            // The order is fixed: make the cache, fill in the mapped joint values, run the
            // kinematics, then ask for Jacobians. They read the poses which doKinematics left in
            // the cache.
            m.initialize(jps, cache);
            chain.doKinematics(cache, false);
            const Eigen::Vector3d point(0.1, 0.0, -0.05);
            const kinematics::SmallJacobian twist = m.calcRelativeTwistJacobian(cache, world, flange, flange);
            // Both ends of this one move with the joints, so it also tests the difference of two
            // moving bodies, unlike the two that refer to the world.
            const kinematics::SmallJacobian quaternion = m.calcRelativeQuaternionJacobian(cache, flange, link2);
            const kinematics::SmallJacobian position = m.calcTransformPoint3DJacobian(cache, point, flange, world);
            ASSERT_EQ(cache.status, kinematics::KinematicCalculationStatus::Success);
            ASSERT_EQ(twist.cols(), 6);
            const Isometry at = m.calcFlangeFk(jps);
            // Uses a cache of its own for each call, so the one behind the Jacobians above is not
            // overwritten.
            auto quaternionOf = [&](const Jps& j) {
                kinematics::KinematicsCache c = chain.makeKinematicsCache();
                m.initialize(j, c);
                chain.doKinematics(c, false);
                return chain.calcRelativeQuaternion(c, flange, link2);
            };
            const Eigen::Vector4d q0 = quaternionOf(jps);
            for (size_t k = 0; k < 6; ++k) {
                Jps plus = jps, minus = jps;
                plus[k] += h;
                minus[k] -= h;
                const Isometry p = m.calcFlangeFk(plus), q = m.calcFlangeFk(minus);
                // Body twist of the flange in its own frame: R^T dR/dt and R^T dp/dt.
                const Eigen::Matrix3d omegaHat = at.linear().transpose() * (p.linear() - q.linear()) / (2.0 * h);
                // Reads the vector out of a skew matrix, where x stands at (2, 1), y at (0, 2) and
                // z at (1, 0).
                const Eigen::Vector3d omega(omegaHat(2, 1), omegaHat(0, 2), omegaHat(1, 0));
                const Eigen::Vector3d velocity = at.linear().transpose() * (p.translation() - q.translation()) / (2.0 * h);
                // The first three rows of the twist are the angular part and the last three the
                // linear part. Swapping them would break both checks.
                EXPECT_LE((twist.col(Eigen::Index(k)).head<3>() - omega).cwiseAbs().maxCoeff(), 1e-6) << k;
                EXPECT_LE((twist.col(Eigen::Index(k)).tail<3>() - velocity).cwiseAbs().maxCoeff(), 1e-6) << k;
                // The point is fixed in the flange frame, and its world position is
                // differentiated; that is the direction the position Jacobian was asked for.
                const Eigen::Vector3d pointRate = (p * point - q * point) / (2.0 * h);
                EXPECT_LE((position.col(Eigen::Index(k)) - pointRate).cwiseAbs().maxCoeff(), 1e-6) << k;
                Eigen::Vector4d qp = quaternionOf(plus), qm = quaternionOf(minus);
                // q and -q are the same rotation, so both neighbours are first brought to the side
                // of q0. If one had the opposite sign, the difference would be about 2 instead of
                // 1e-6, and dividing it by 2h would give a rate near 1e6.
                qp *= qp.dot(q0) < 0.0 ? -1.0 : 1.0;
                qm *= qm.dot(q0) < 0.0 ? -1.0 : 1.0;
                EXPECT_LE((quaternion.col(Eigen::Index(k)) - (qp - qm) / (2.0 * h)).cwiseAbs().maxCoeff(), 1e-6) << k;
            }
        }
    }
}

TEST(RobotKinematicsChain, PrismaticJointsMatchTheModel)
{
    test::BareModel model(RobotKinematics::AlgoType::Cartesian, 3);
    // The third argument is the joint kind, 1 for prismatic and 0 for revolute, so the moving
    // bodies 2, 3 and 4 alternate between the two.
    model.addJoint(-1.0, 1.0, 1).addJoint(-2.0, 2.0, 0).addJoint(-1.0, 1.0, 1);
    const kinematics::Manipulator manipulator = model.createManipulator();
    EXPECT_EQ(manipulator.chain().getRigidBody(2).joint.type, JointType::Prismatic);
    EXPECT_EQ(manipulator.chain().getRigidBody(3).joint.type, JointType::Revolute);
    // The first vector moves one prismatic joint alone; the second moves all three, so the shift
    // of the last joint is turned by the revolute one before it.
    for (const Jps& jps : {Jps{0.25, 0.0, 0.0}, Jps{-0.3, 1.2, 0.7}}) {
        EXPECT_LE(poseDistance(manipulator.calcFlangeFk(jps), model.calcFlangeFk(jps).toAffineEigen()), 1e-15);
    }
}

TEST(RobotKinematicsChain, SevenJointsAndSoftLimits)
{
    test::BareModel model(RobotKinematics::AlgoType::SphericalWrist, 7);
    for (int i = 0; i < 7; ++i)
        model.addJoint(-1.0 - i, 1.0 + i);
    // Joint 2 was added with -3 to 3. The narrower soft limit has to reach the chain's bounds, the
    // random draws and the manipulator's own limits, all checked below.
    model.rJoints()[2].setSoftLimit(RangeF(-0.25, 0.5));
    const kinematics::Manipulator manipulator = model.createManipulator();
    EXPECT_EQ(manipulator.dof(), 7u);
    EXPECT_EQ(manipulator.chain().getNumBodies(), 9);
    EXPECT_EQ(manipulator.chain().lowerLimits()[2], -0.25);
    EXPECT_EQ(manipulator.chain().upperLimits()[2], 0.5);
    std::mt19937 generator(3);
    for (int n = 0; n < 100; ++n) {
        // If the draw still used -3 to 3, it would fall outside the narrow range about seven times
        // in eight, so 100 draws would show it.
        const double value = manipulator.chain().getRandomConfiguration(generator)[2];
        EXPECT_GE(value, -0.25);
        EXPECT_LE(value, 0.5);
    }
    EXPECT_EQ(manipulator.softLimit()[2], RangeF(-0.25, 0.5));
    // A later change of the model does not reach the manipulator.
    model.rJoints()[2].setSoftLimit(RangeF(0.0, 0.1));
    // The limits were copied when the manipulator was created. After changing the model, create a
    // new manipulator to see the change.
    EXPECT_EQ(manipulator.softLimit()[2], RangeF(-0.25, 0.5));
}

} // namespace
} // namespace orvo
