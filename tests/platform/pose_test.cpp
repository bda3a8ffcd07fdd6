/*
 * Checks quaternions, vectors, poses and affine transforms against Eigen and through their JSON
 * forms. Rotations are mostly compared as matrices, because q and -q are the same rotation and
 * different angles can describe it too. The JSON setters return false for input they refuse, and
 * the vector and pose tests also check that the old value is kept.
 */
#include <orvo_util/o_affine3d.h>
#include <orvo_util/pose.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/random.h"

namespace orvo {
namespace {

// Gives the reference rotation from Eigen alone, so the quaternion code is not compared with
// itself. Axis 0, 1 or 2 stands for x, y or z, and the angle is in radians.
Eigen::Matrix3d axisRotation(int axis, double angle)
{
    return Eigen::AngleAxisd(angle, Eigen::Vector3d::Unit(axis)).toRotationMatrix();
}

TEST(OQuaternion, RpyRoundTripAwayFromGimbalLock)
{
    test::Random random(11);
    for (int i = 0; i < 500; ++i) {
        // The pitch stays within 1.5, short of a quarter turn at about 1.5708. Inside this range
        // the angles that come back must be the ones put in.
        const OVector3d rpy(random.uniform(-M_PI, M_PI), random.uniform(-1.5, 1.5), random.uniform(-M_PI, M_PI));
        SCOPED_TRACE(i);
        const OQuaternion q = OQuaternion::fromRpy(rpy);
        // The matrix product applies the roll about x first, then the pitch about y, then the yaw
        // about z.
        EXPECT_TRUE(q.toRotationMatrix().isApprox(
            axisRotation(2, rpy.z()) * axisRotation(1, rpy.y()) * axisRotation(0, rpy.x()), 1e-12));
        const OVector3d back = q.toRpy();
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], rpy[k], 1e-9);
    }
    // At a pitch of a quarter turn roll and yaw act about the same axis and just their difference
    // counts: roll 0.3 with yaw -0.2 is the same rotation as roll 0.5 with yaw 0. So the rotations
    // are compared, not the angles.
    const OVector3d locked = OQuaternion::fromRpy(0.3, M_PI_2, -0.2).toRpy();
    EXPECT_TRUE(OQuaternion::fromRpy(locked).toRotationMatrix().isApprox(
        OQuaternion::fromRpy(0.3, M_PI_2, -0.2).toRotationMatrix(), 1e-9));
}

TEST(OQuaternion, EulerAnglesAreProductsOfAxisRotations)
{
    const OVector3d angles(0.3, -1.1, 2.4);
    // The loops cover all 27 axis triples, including those that repeat an axis, such as x, x, y.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                const Eigen::Matrix3d ri = axisRotation(i, angles[0]);
                const Eigen::Matrix3d rj = axisRotation(j, angles[1]);
                const Eigen::Matrix3d rk = axisRotation(k, angles[2]);
                // The flag chooses the order of the product: with true each turn is about the axes
                // already turned, with false about the fixed axes, which reverses the factors.
                EXPECT_TRUE(OQuaternion::fromEulerAngles(angles, i, j, k, true).toRotationMatrix().isApprox(ri * rj * rk, 1e-12));
                EXPECT_TRUE(OQuaternion::fromEulerAngles(angles, i, j, k, false).toRotationMatrix().isApprox(rk * rj * ri, 1e-12));
            }
        }
    }
}

TEST(OQuaternion, ProductRotationAndInverseMatchEigen)
{
    test::Random random(3);
    for (int i = 0; i < 200; ++i) {
        const OQuaternion a = random.rotation();
        const OQuaternion b = random.rotation();
        const Eigen::Vector3d v(random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1));
        EXPECT_TRUE((a * b).toRotationMatrix().isApprox(a.toRotationMatrix() * b.toRotationMatrix(), 1e-12));
        EXPECT_TRUE(a.rotatedVector(v).toEigen().isApprox(a.toEigen() * v, 1e-12));
        EXPECT_TRUE((a * a.inverse()).isApproxIdentity(1e-12));
        EXPECT_NEAR(OQuaternion::dotProduct(a, a), 1.0, 1e-12);
    }
    const OQuaternion turn = OQuaternion::fromAngleAxis(M_PI_2, OVector3d(0, 0, 1));
    EXPECT_TRUE(turn.rotatedVector(OVector3d(1, 0, 0)).toEigen().isApprox(Eigen::Vector3d(0, 1, 0), 1e-15));
    // The quarter turn is about 1.5708 radians, which lies between the two tolerances.
    EXPECT_FALSE(turn.isApproxIdentity(1.5));
    EXPECT_TRUE(turn.isApproxIdentity(1.6));
}

TEST(OVector3d, NormsAndJson)
{
    // 9 + 16 + 144 = 169 is the square of 13, so both values are exact and need no tolerance.
    const OVector3d v(3, 4, 12);
    EXPECT_EQ(v.norm(), 13.0);
    EXPECT_EQ(v.lengthSquared(), 169.0);
    EXPECT_NEAR(v.normalized().norm(), 1.0, 1e-15);
    // The zero vector has no direction and stays zero instead of being divided by its length.
    EXPECT_EQ(OVector3d().normalized(), OVector3d());
    EXPECT_EQ(OVector3d::crossProduct(OVector3d(1, 0, 0), OVector3d(0, 1, 0)), OVector3d(0, 0, 1));
    EXPECT_FALSE(OVector3d(0, std::nan(""), 0).isValidSize());

    OVector3d back;
    EXPECT_TRUE(back.setFromJson(v.toJson()));
    EXPECT_EQ(back, v);
    EXPECT_FALSE(back.setFromJson(QJsonArray{1, 2}));
    EXPECT_FALSE(back.setFromJson(QJsonArray{1, "2", 3}));
    // Two elements or a number given as text are refused, and neither attempt may have changed the
    // vector.
    EXPECT_EQ(back, v);
}

TEST(Pose, JsonRoundTripIsLosslessAndBadFormsAreRefused)
{
    test::Random random(5);
    for (int i = 0; i < 50; ++i) {
        const Pose pose = random.pose(3.0);
        Pose back;
        EXPECT_TRUE(back.setFromJson(pose.toJson()));
        EXPECT_TRUE(back.isApprox(pose, 1e-15));
        EXPECT_TRUE(Pose(pose.toJson()).isApprox(pose, 1e-15));
    }
    Pose pose(OVector3d(1, 2, 3));
    QString error;
    EXPECT_FALSE(pose.setFromJson(QJsonArray{1, 2, 3}, &error));
    EXPECT_FALSE(error.isEmpty());
    // The length of seven is right, but a rotation of all zeros has no direction to normalise. The
    // null pointer shows that the error text is optional.
    EXPECT_FALSE(pose.setFromJson(QJsonArray{0, 0, 0, 0, 0, 0, 0}, nullptr));
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(pose.setFromJson(QJsonArray{inf, 0, 0, 1, 0, 0, 0}, nullptr));
    EXPECT_FALSE(pose.setFromJson(QJsonArray{0, 0, 0, 1, std::nan(""), 0, 0}, nullptr));
    EXPECT_EQ(pose, Pose(OVector3d(1, 2, 3)));
}

TEST(Pose, InverseAndApproxComparison)
{
    test::Random random(9);
    const Pose pose = random.pose(1.0);
    // The inverse is a new object, so *= changes that one and not the pose.
    EXPECT_TRUE((pose.inverse() *= pose).isApprox(Pose(), 1e-12));
    EXPECT_TRUE(pose.toAffineEigen().inverse().isApprox(pose.inverse().toAffineEigen(), 1e-12));
    EXPECT_TRUE(pose.yAxis().isApprox(pose.getRotationMatrix().col(1)));
    // The shift equals the second tolerance, so a difference just as large as the tolerance still
    // counts as equal.
    const Pose shifted(OVector3d(1e-3, 0, 0));
    EXPECT_FALSE(Pose().isApprox(shifted, 1e-4));
    EXPECT_TRUE(Pose().isApprox(shifted, 1e-3));
    EXPECT_TRUE(Pose(Eigen::Isometry3d(pose.toAffineEigen())).isApprox(pose, 1e-12));
}

TEST(OAffine3d, JsonRoundTrip)
{
    Eigen::Affine3d t = Eigen::Affine3d::Identity();
    // The values fill the matrix row by row. It is singular and no rotation, so it comes back
    // unchanged only if the linear part is stored as it is.
    t.linear() << 1, 2, 3, 4, 5, 6, 7, 8, 9;
    t.translation() << -1, 0.5, 2;
    OAffine3d back;
    EXPECT_TRUE(back.setFromJson(OAffine3d(t).toJson()));
    EXPECT_TRUE(back.toEigen().isApprox(t, 0.0));
    EXPECT_FALSE(back.setFromJson(QJsonObject{}));
}

} // namespace
} // namespace orvo
