#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <orvo/robot_kinematics.h>

namespace orvo::test {

/// Link lengths of the sample arm (metres): J2 above the base (c1) and ahead of the J1 axis (a1), the
/// upper arm (c2), the elbow offset along the J3 frame's z (a2), the forearm (c3) and the wrist (c4).
struct ArmGeometry
{
    double c1 = 0.45;
    double a1 = 0.15;
    double c2 = 0.6;
    double a2 = 0.12;
    double c3 = 0.55;
    double c4 = 0.1;
};

/// A six-joint arm with a spherical wrist and offsets, built on the model base like a robot family:
/// joint i's frame carries −m_i about its own axis and its axis is negated when flag i is set, so that
/// s_i·q_i = v_i + m_i for the joint value q_i and the model angle v_i. Its IK is closed form (eight
/// branches, shoulder × elbow × wrist, in that bit order of the branch index) unless a fixed candidate
/// list is set, which the selection tests use.
class SixAxisArm : public RobotKinematics
{
public:
    static constexpr double kPi = 3.141592653589793;

    explicit SixAxisArm(CoupledType coupledType = CoupledType::NoCoupling, const std::string& axisFlip = "",
                        const Jps& mastering = Jps(6, 0.0), const std::vector<double>& dhPassive = {},
                        const RangeF& link3Limit = RangeF(-1.0, 1.0), const RangeF& link4Limit = RangeF(-1.0, 1.0),
                        double jointRange = 2.0 * kPi, const ArmGeometry& geometry = ArmGeometry())
        : RobotKinematics("test_six_axis_arm", coupledType, mastering, AlgoType::SphericalWrist, 6, axisFlip, link3Limit,
                          link4Limit, dhPassive)
        , m_geometry(geometry)
    {
        const ArmGeometry& g = geometry;
        const double m0 = mastering[0], m1 = mastering[1], m2 = mastering[2], m3 = mastering[3], m4 = mastering[4], m5 = mastering[5];
        auto s = [this](size_t i) { return axisSign(i); };
        auto& joints = rJoints();
        joints.reserve(6);
        joints.emplace_back(OVector3d(0, 0, 0), OVector3d(0, 0, -m0), OVector3d(0, 0, s(0)), -jointRange, jointRange, 0);
        joints.emplace_back(OVector3d(g.a1, 0, g.c1), OVector3d(0, -m1, 0), OVector3d(0, s(1), 0), -jointRange, jointRange, 0);
        joints.emplace_back(OVector3d(0, 0, g.c2), OVector3d(0, -m2, 0), OVector3d(0, s(2), 0), -jointRange, jointRange, 0);
        joints.emplace_back(OVector3d(0, 0, g.a2), OVector3d(-m3, 0, 0), OVector3d(s(3), 0, 0), -jointRange, jointRange, 0);
        joints.emplace_back(OVector3d(g.c3, 0, 0), OVector3d(0, -m4, 0), OVector3d(0, s(4), 0), -jointRange, jointRange, 0);
        joints.emplace_back(OVector3d(g.c4, 0, 0), OVector3d(-m5, 0, 0), OVector3d(s(5), 0, 0), -jointRange, jointRange, 0);
        setFlangeInLastJoint(Pose(OQuaternion::fromRpy(0.0, kPi / 2.0, 0.0)));
    }

    double upperArmLength() const override { return m_geometry.c2; }

    using RobotKinematics::appendTransformOfJ2Plinks;
    using RobotKinematics::appendTransformOfJ3Plinks;
    using RobotKinematics::calcAllIkSolutionForFlangePoseInBaseFrame;
    using RobotKinematics::calcJpsToQ;
    using RobotKinematics::flangeInLastJoint;
    using RobotKinematics::hasJ2PassiveLinkage;
    using RobotKinematics::hasJ3PassiveLinkage;
    using RobotKinematics::j2PassiveLinkA;
    using RobotKinematics::j2PassiveLinkB;
    using RobotKinematics::j3PassiveLink;
    using RobotKinematics::setBasePoseInRobotFrame;

    /// When set, the IK returns exactly these candidates.
    void setCandidates(std::vector<Jps> candidates)
    {
        m_candidates = std::move(candidates);
        m_useCandidates = true;
    }

    /// Joint values (controller convention, coupling terms added) of the model angles @p v.
    Jps jointValuesOfModelAngles(const Jps& v) const
    {
        Jps d(6);
        for (size_t i = 0; i < 6; ++i)
            d[i] = axisSign(i) * (v[i] + mastering(i));
        Jps q = d;
        const double s1 = axisSign(1), s2 = axisSign(2), s3 = axisSign(3), s4 = axisSign(4);
        switch (coupledType()) {
        case CoupledType::J3Absolute: q[2] = d[2] + s1 * s2 * d[1]; break;
        case CoupledType::J4Absolute: q[3] = d[3] + s3 * (s2 * d[2] + s1 * d[1]); break;
        case CoupledType::J5Absolute: q[4] = d[4] + s4 * (s2 * d[2] + s1 * d[1]); break;
        case CoupledType::J3J4Absolute:
            q[2] = d[2] + s1 * s2 * d[1];
            q[3] = d[3] + s3 * (s2 * d[2] + s1 * d[1]);
            break;
        default: break;
        }
        return q;
    }

    /// The eight closed-form branches for @p flangeInBase as model angles; a branch without a solution
    /// is an empty Jps, so index 4·shoulder + 2·elbow + wrist always names the same branch.
    std::vector<Jps> modelAngleBranches(const Pose& flangeInBase) const
    {
        const ArmGeometry& g = m_geometry;
        const Pose j6 = flangeInBase * flangeInLastJoint().inverse();
        const Eigen::Matrix3d r6 = j6.getRotationMatrix();
        const Eigen::Vector3d wc = j6.position().toEigen() - g.c4 * r6.col(0);
        const double length = std::hypot(g.c3, g.a2);
        const double gamma = std::atan2(g.c3, g.a2);
        std::vector<Jps> branches(8);
        for (int shoulder = 0; shoulder < 2; ++shoulder) {
            const double v1 = wrap(std::atan2(wc.y(), wc.x()) + shoulder * kPi);
            const double reach = wc.x() * std::cos(v1) + wc.y() * std::sin(v1) - g.a1;
            const double height = wc.z() - g.c1;
            const double k = (reach * reach + height * height - g.c2 * g.c2 - length * length) / (2.0 * g.c2 * length);
            if (std::abs(k) > 1.0)
                continue;
            for (int elbow = 0; elbow < 2; ++elbow) {
                const double bend = elbow ? -std::acos(k) : std::acos(k);
                const double v3 = wrap(bend - gamma);
                const double v2 = wrap(std::atan2(reach, height) - std::atan2(length * std::sin(bend), g.c2 + length * std::cos(bend)));
                const Eigen::Matrix3d r3 = (Eigen::AngleAxisd(v1, Eigen::Vector3d::UnitZ()) *
                                            Eigen::AngleAxisd(v2 + v3, Eigen::Vector3d::UnitY())).toRotationMatrix();
                const Eigen::Matrix3d w = r3.transpose() * r6; // Rx(v4)·Ry(v5)·Rx(v6)
                for (int wrist = 0; wrist < 2; ++wrist) {
                    const double v5 = (wrist ? -1.0 : 1.0) * std::acos(std::fmax(-1.0, std::fmin(1.0, w(0, 0))));
                    const double sign = v5 < 0.0 ? -1.0 : 1.0;
                    const double v4 = std::atan2(sign * w(1, 0), -sign * w(2, 0));
                    const double v6 = std::atan2(sign * w(0, 1), sign * w(0, 2));
                    branches[size_t(4 * shoulder + 2 * elbow + wrist)] = Jps{v1, v2, v3, v4, v5, v6};
                }
            }
        }
        return branches;
    }

protected:
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase, const Jps&) const override
    {
        if (m_useCandidates)
            return m_candidates;
        std::vector<Jps> solutions;
        for (const Jps& v : modelAngleBranches(flangeInBase)) {
            if (!v.empty())
                solutions.push_back(jointValuesOfModelAngles(v));
        }
        return solutions;
    }

private:
    static double wrap(double angle) { return std::atan2(std::sin(angle), std::cos(angle)); }

    ArmGeometry m_geometry;
    std::vector<Jps> m_candidates;
    bool m_useCandidates = false;
};

} // namespace orvo::test
