#include "model_angle_refinement.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Cholesky>

#include "closed_form_solutions.h"

namespace orvo {

namespace {

/// Below this distance a pose counts as reached: closed-form solutions start there, to rounding, and
/// take no step at all.
constexpr double kPolishedDistance = 1e-12;
/// Steps of one refinement, accepted or rejected. From a closed-form start a step gains several
/// digits, so a handful suffices; the rest serve rejected steps with raised damping.
constexpr int kMaxRefinementSteps = 12;
/// Damping of the first step (relative to the scale of JᵀJ) and its growth after a rejected step.
constexpr double kInitialDamping = 1e-12;
constexpr double kDampingGrowth = 1e3;

using Vector6d = Eigen::Matrix<double, 6, 1>;
using Jacobian = Eigen::Matrix<double, 6, Eigen::Dynamic, 0, 6, Jps::kMaxCount>;
using Normal = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, Jps::kMaxCount, Jps::kMaxCount>;
using Step = Eigen::Matrix<double, Eigen::Dynamic, 1, 0, Jps::kMaxCount, 1>;

/// The error twist (rotation vector, then position difference) that moves @p from onto @p to.
Vector6d errorTwist(const Eigen::Isometry3d& from, const Eigen::Isometry3d& to)
{
    const Eigen::AngleAxisd rotation(Eigen::Matrix3d(to.linear() * from.linear().transpose()));
    Vector6d twist;
    twist.head<3>() = rotation.angle() * rotation.axis();
    twist.tail<3>() = to.translation() - from.translation();
    return twist;
}

} // namespace

namespace {

/// The flange pose, and the joint frames when @p frames is given.
Pose calcChain(const RobotKinematics& model, const Pose& flangeInLastJoint, const Jps& modelAngles,
               ModelAngleFrames* frames)
{
    const Jps d = model.decoupleJps(modelAnglesToJps(model, modelAngles));
    const std::vector<RobotJoint>& joints = model.joints();
    const size_t n = std::min<size_t>(d.count(), joints.size());
    Pose running;
    for (size_t i = 0; i < n; ++i) {
        running *= joints[i].calcTransform(d[i]);
        if (frames)
            frames->joints[i] = running.toAffineEigen();
    }
    running *= flangeInLastJoint;
    if (frames)
        frames->flange = running.toAffineEigen();
    return running;
}

} // namespace

ModelAngleFrames calcModelAngleFrames(const RobotKinematics& model, const Pose& flangeInLastJoint,
                                      const Jps& modelAngles)
{
    ModelAngleFrames frames;
    calcChain(model, flangeInLastJoint, modelAngles, &frames);
    return frames;
}

double calcPoseDistance(const Eigen::Isometry3d& a, const Eigen::Isometry3d& b)
{
    const double position = (a.translation() - b.translation()).norm();
    // The angle of the relative rotation from its trace, written with atan2 of the skew part so that
    // small angles keep their digits.
    const Eigen::Matrix3d r = a.linear().transpose() * b.linear();
    const Eigen::Vector3d skew(r(2, 1) - r(1, 2), r(0, 2) - r(2, 0), r(1, 0) - r(0, 1));
    const double angle = std::atan2(0.5 * skew.norm(), 0.5 * (r.trace() - 1.0));
    if (std::isnan(position) || std::isnan(angle))
        return NAN;
    return std::max(position, std::abs(angle));
}

bool refineModelAnglesOntoPose(const RobotKinematics& model, const Pose& flangeInLastJoint,
                               const Eigen::Isometry3d& flangeInBase, Jps& modelAngles)
{
    const Eigen::Index n = std::min<Eigen::Index>(modelAngles.count(), static_cast<Eigen::Index>(model.joints().size()));
    for (Eigen::Index i = 0; i < n; ++i) {
        if (!std::isfinite(modelAngles[static_cast<size_t>(i)]))
            return false;
    }
    // Most starts are exact to rounding: the flange alone tells, without the joint frames.
    double distance = calcPoseDistance(calcChain(model, flangeInLastJoint, modelAngles, nullptr).toAffineEigen(),
                                       flangeInBase);
    if (distance <= kPolishedDistance)
        return true;
    ModelAngleFrames frames = calcModelAngleFrames(model, flangeInLastJoint, modelAngles);
    double damping = kInitialDamping;
    for (int step = 0; step < kMaxRefinementSteps && distance > kPolishedDistance; ++step) {
        // Joint i turns about its own axis by s_i·(v_i + m_i), so the flange twist per model angle is the
        // world axis times s_i, with its moment about the flange point.
        Jacobian jacobian(6, n);
        const Eigen::Vector3d flangePoint = frames.flange.translation();
        for (Eigen::Index i = 0; i < n; ++i) {
            const OVector3d& a = model.joints()[static_cast<size_t>(i)].axis;
            const Eigen::Vector3d axis = model.axisSign(static_cast<size_t>(i))
                                         * (frames.joints[i].linear() * Eigen::Vector3d(a.x(), a.y(), a.z()));
            jacobian.col(i).head<3>() = axis;
            jacobian.col(i).tail<3>() = axis.cross(flangePoint - frames.joints[i].translation());
        }
        const Vector6d error = errorTwist(frames.flange, flangeInBase);
        Normal normal = jacobian.transpose() * jacobian;
        const double scale = std::max(1.0, normal.diagonal().maxCoeff());
        normal.diagonal().array() += damping * scale;
        const Step delta = normal.ldlt().solve(jacobian.transpose() * error);

        Jps trial = modelAngles;
        for (Eigen::Index i = 0; i < n; ++i)
            trial[static_cast<size_t>(i)] += delta[i];
        const ModelAngleFrames trialFrames = calcModelAngleFrames(model, flangeInLastJoint, trial);
        const double trialDistance = calcPoseDistance(trialFrames.flange, flangeInBase);
        if (trialDistance < distance) {
            modelAngles = trial;
            frames = trialFrames;
            distance = trialDistance;
            damping = kInitialDamping;
        } else if (distance <= kIkSolutionTolerance) {
            // At the rounding floor: no step improves it any more.
            break;
        } else {
            damping *= kDampingGrowth;
        }
    }
    return distance <= kIkSolutionTolerance;
}

} // namespace orvo
