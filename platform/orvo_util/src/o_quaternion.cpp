/*
 * Builds rotations from angles and reads angles back. The builders for three angles multiply
 * single-axis quaternions, and since the right factor acts first, the order of the factors is the
 * convention. Reading back goes through the rotation matrix. Nothing here normalises, so the
 * results hold for unit quaternions.
 */
#include <orvo_util/o_quaternion.h>

#include <cmath>

namespace orvo {

namespace {

OQuaternion axisRotation(int axis, double angle)
{
    const double s = std::sin(0.5 * angle);
    const double c = std::cos(0.5 * angle);
    switch (axis) {
    case 0: return {c, s, 0.0, 0.0};
    case 1: return {c, 0.0, s, 0.0};
    // Any index other than 0 and 1 means z.
    default: return {c, 0.0, 0.0, s};
    }
}

} // namespace

OQuaternion OQuaternion::fromRpy(double roll, double pitch, double yaw)
{
    return axisRotation(2, yaw) * axisRotation(1, pitch) * axisRotation(0, roll);
}

OVector3d OQuaternion::toRpy() const
{
    // The angles of R = Rz(yaw)·Ry(pitch)·Rx(roll) read off the rotation matrix. At gimbal lock only
    // yaw - roll (or yaw + roll) is defined: the roll is taken as 0, and the second column of
    // Rz(yaw)·Ry(±π/2) is (-sin yaw, cos yaw, 0).
    const Eigen::Matrix3d r = toRotationMatrix();
    // This is |cos pitch|; being non-negative, it keeps atan2 within [-π/2, π/2].
    const double cosPitch = std::sqrt(r(0, 0) * r(0, 0) + r(1, 0) * r(1, 0));
    const double pitch = std::atan2(-r(2, 0), cosPitch);
    constexpr double kGimbalEpsilon = 1e-12;
    if (cosPitch < kGimbalEpsilon)
        return {0.0, pitch, std::atan2(-r(0, 1), r(1, 1))};
    return {std::atan2(r(2, 1), r(2, 2)), pitch, std::atan2(r(1, 0), r(0, 0))};
}

OQuaternion OQuaternion::fromAngleAxis(double angle, const OVector3d& axis)
{
    const double s = std::sin(0.5 * angle);
    return {std::cos(0.5 * angle), axis.x() * s, axis.y() * s, axis.z() * s};
}

OQuaternion OQuaternion::fromEulerAngles(const OVector3d& angles, int i, int j, int k, bool intrinsic)
{
    const OQuaternion ri = axisRotation(i, angles[0]);
    const OQuaternion rj = axisRotation(j, angles[1]);
    const OQuaternion rk = axisRotation(k, angles[2]);
    return intrinsic ? ri * rj * rk : rk * rj * ri;
}

Eigen::Matrix3d OQuaternion::toRotationMatrix() const
{
    return toEigen().toRotationMatrix();
}

bool OQuaternion::isApproxIdentity(double precision) const
{
    const double vectorNorm = std::sqrt(m_x * m_x + m_y * m_y + m_z * m_z);
    // q and -q are the same rotation, hence the absolute value: w = -1 would otherwise give 2π
    // instead of 0. atan2 also stays accurate for tiny angles, where acos near 1 loses digits.
    return 2.0 * std::atan2(vectorNorm, std::abs(m_w)) <= precision;
}

bool OQuaternion::operator==(const OQuaternion& other) const
{
    // Exact comparison, so q and -q are unequal here.
    return m_w == other.m_w && m_x == other.m_x && m_y == other.m_y && m_z == other.m_z;
}

double OQuaternion::dotProduct(const OQuaternion& a, const OQuaternion& b)
{
    return a.m_w * b.m_w + a.m_x * b.m_x + a.m_y * b.m_y + a.m_z * b.m_z;
}

} // namespace orvo
