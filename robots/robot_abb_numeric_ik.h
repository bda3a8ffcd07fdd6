#pragma once

#include <string>
#include <vector>

#include <orvo/robot_kinematics.h>

namespace orvo {

/// A six-axis ABB arm without a closed form: six revolute joints built from fourteen geometry values,
/// whose mastering values carry the turns between the joint frames. Its IK runs KDL's Levenberg-Marquardt
/// solver on the same chain from several seeds: mirrored variants of the reference, or a fixed table of
/// ten configurations without one. RobotABBCRB1810_13_1340 and RobotABBPoWa differ only in the sign of
/// J4's fixed rotation. Lengths are metres.
class RobotAbbNumericIk : public RobotKinematics
{
public:
    /// The sign of J4's fixed rotation (−m3 or +m3 in roll and yaw).
    enum class J4Rotation { Negative, Positive };

    /// Builds the model from @p geometry g0 … g13 [m]; throws std::invalid_argument for fewer than fourteen
    /// values or fewer than six limits or mastering values. The flange lies g13 along the last joint's z.
    RobotAbbNumericIk(const std::string& robotType, CoupledType coupledType, AlgoType algoType, J4Rotation j4Rotation,
                      std::vector<double> geometry, const std::vector<double>& minLimits,
                      const std::vector<double>& maxLimits, const Jps& masteringJoints, const std::string& axisFlip);
    ~RobotAbbNumericIk() override;

    /// g4, the upper arm.
    double upperArmLength() const override;
    /// The solution nearest @p reference that lies in the soft and coupled limits and, for a reference of
    /// at least two values, turns J1 and J2 each by less than 100° from it; count 0 and all values 0 when
    /// there is none. @p flange is in the robot frame; the posture constraint is not used.
    Jps calcJpsFlangeIk(const Pose& flange, const Jps& reference, int constraint) const override;

    /// The safe window of a joint limit [lower, upper]: shrunk at both ends by
    /// min(25 %, max(10 %, 10°)) of its range. Seeds are mirrored within it.
    static RangeF safeWindow(const RangeF& limit);
    /// @p x reflected about the centre of @p window, the step at most half the window, clamped into it.
    static double mirrorInWindow(double x, const RangeF& window);
    /// The seeds of a reference of at least six values: the reference, then its variants with J1, J2 and
    /// J3, and J5 mirrored in their windows (seven combinations), dropping each that lies within 5° of the
    /// reference or of a kept seed in every joint, outside a window or outside the coupled limits.
    std::vector<Jps> makeSeedsFromReference(const Jps& reference) const;
    /// The ten seeds used without a reference (radians), all-zero first.
    static const std::vector<Jps>& seedTable();

protected:
    /// Every solution that a seed converges to, each refined to reproduce @p flangeInBase and within the
    /// coupled limits, shifted into the soft-limit windows, de-duplicated and sorted by distance to the
    /// reference. A reference of fewer than six values selects the seed table.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;

private:
    /// Controller joint values of the chain's values @p d: the inverse of decoupleJps().
    Jps coupleJps(const Jps& d) const;

    std::vector<double> m_geometry; ///< g0 … g13 [m]
};

/// The ABB CRB 1810 13/1.34 model (J4 fixed rotation −m3).
class RobotABBCRB1810_13_1340 : public RobotAbbNumericIk
{
public:
    RobotABBCRB1810_13_1340(const std::string& robotType, CoupledType coupledType, std::vector<double> geometry,
                            const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                            const Jps& masteringJoints, const std::string& axisFlip);
};

/// The ABB CRB 1820 16/1.96 model (J4 fixed rotation +m3).
class RobotABBPoWa : public RobotAbbNumericIk
{
public:
    RobotABBPoWa(const std::string& robotType, CoupledType coupledType, std::vector<double> geometry,
                 const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                 const Jps& masteringJoints, const std::string& axisFlip);
};

} // namespace orvo
