#pragma once

#include <string>
#include <vector>

#include <orvo/robot_kinematics.h>

namespace orvo::test {

/// A model of any joint count and algorithm type whose joints are the caller's: for tests of the base
/// operations that depend on those alone. Its IK returns the candidates it is given.
class BareModel : public RobotKinematics
{
public:
    BareModel(AlgoType algoType, unsigned char dof, CoupledType coupledType = CoupledType::NoCoupling,
              const std::string& axisFlip = "", const Jps& mastering = Jps(), const RangeF& link3Limit = RangeF(-1.0, 1.0),
              const RangeF& link4Limit = RangeF(-1.0, 1.0))
        : RobotKinematics("test_bare_model", coupledType, mastering.empty() ? Jps(dof, 0.0) : mastering, algoType, dof, axisFlip,
                          link3Limit, link4Limit, {})
    {
    }

    double upperArmLength() const override { return 0.5; }

    /// Appends a joint about (or along) z at the previous joint's frame with limits [lower, upper].
    BareModel& addJoint(double lower, double upper, uint8_t kind = 0)
    {
        rJoints().emplace_back(Pose(), OVector3d(0, 0, 1), lower, upper, kind);
        return *this;
    }

    std::vector<Jps> candidates;

protected:
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose&, const Jps&) const override { return candidates; }
};

} // namespace orvo::test
