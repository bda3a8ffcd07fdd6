/*
 * Checks how a joint is built, how it turns a joint value into a pose, and how its soft limits are
 * kept inside the mechanical ones. The kind passed last decides the motion: 1 slides along the
 * axis and 0 turns about it, in both cases after the origin pose has been applied. Setting soft
 * limits must leave the mechanical limits untouched.
 */
#include <orvo/robot_kinematics.h>

#include <cmath>

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(RobotJoint, ConstructorsNormaliseTheAxisAndCopyTheLimits)
{
    // The axis is given with length 2 and must be stored as a unit vector, otherwise a sliding
    // joint would travel twice its joint value.
    const RobotJoint joint(OVector3d(1, 2, 3), OVector3d(0.1, 0.2, 0.3), OVector3d(0, 0, -2), -1.5, 2.5, 0);
    EXPECT_EQ(joint.origin, Pose(OVector3d(1, 2, 3), OQuaternion::fromRpy(0.1, 0.2, 0.3)));
    EXPECT_EQ(joint.axis, OVector3d(0, 0, -1));
    EXPECT_EQ(joint.limit, RangeF(-1.5, 2.5));
    EXPECT_EQ(joint.softLimit, RangeF(-1.5, 2.5));
    EXPECT_EQ(joint.kind, 0);
    EXPECT_EQ(joint.auxVector, OVector3d());

    const RobotJoint defaulted;
    EXPECT_EQ(defaulted.origin, Pose());
    EXPECT_EQ(defaulted.limit, RangeF(0, 0));
    EXPECT_EQ(defaulted.softLimit, RangeF(0, 0));
    EXPECT_EQ(defaulted.kind, 0);
}

TEST(RobotJoint, CalcTransform)
{
    // Prismatic: shifted along the axis, orientation of the origin.
    const RobotJoint slide(Pose(), OVector3d(0, 0, 1), -1, 1, 1);
    EXPECT_TRUE(slide.calcTransform(0.25).isApprox(Pose(OVector3d(0, 0, 0.25)), 1e-15));
    // The quarter turn about z points the local x axis along the parent's y, so a value of 0.5
    // moves the joint from (1, 0, 0) to (1, 0.5, 0).
    const RobotJoint turnedSlide(Pose(OVector3d(1, 0, 0), OQuaternion::fromRpy(0, 0, M_PI / 2)), OVector3d(1, 0, 0), -1, 1, 1);
    EXPECT_TRUE(turnedSlide.calcTransform(0.5).isApprox(Pose(OVector3d(1, 0.5, 0), OQuaternion::fromRpy(0, 0, M_PI / 2)), 1e-15));
    // Revolute: the origin, then the rotation about the axis.
    const RobotJoint hinge(Pose(OVector3d(0.1, 0.2, 0.3), OQuaternion::fromRpy(0.3, 0, 0)), OVector3d(0, 1, 0), -3, 3, 0);
    const Pose expected = hinge.origin * Pose(OQuaternion::fromAngleAxis(0.7, OVector3d(0, 1, 0)));
    EXPECT_TRUE(hinge.calcTransform(0.7).isApprox(expected, 1e-15));
}

TEST(RobotJoint, SoftLimitsStayWithinTheMechanicalLimits)
{
    RobotJoint joint(Pose(), OVector3d(0, 0, 1), -2.0, 2.0, 0);
    joint.setSoftLimit(RangeF(-3.0, 1.0));
    EXPECT_EQ(joint.softLimit, RangeF(-2.0, 1.0));
    joint.setSoftLowerLimit(-0.5);
    joint.setSoftUpperLimit(5.0);
    EXPECT_EQ(joint.softLimit, RangeF(-0.5, 2.0));
    // NaN stands for no soft bound: each side falls back to its mechanical limit, so the -0.5 set
    // above does not survive.
    joint.setSoftLimit(RangeF(std::nan(""), std::nan("")));
    EXPECT_EQ(joint.softLimit, RangeF(-2.0, 2.0));
    EXPECT_EQ(joint.limit, RangeF(-2.0, 2.0));
}

} // namespace
} // namespace orvo
