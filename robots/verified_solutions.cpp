#include "verified_solutions.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

namespace orvo {

namespace {

/// Gauss-Newton steps of one refinement, which stops as soon as it is within the tolerance. A near miss
/// of a regular target (the round-off of a clamped acos) converges quadratically in two or three; at a
/// singular one (a numerical solver's result beside a stretched elbow with J5 at 0) convergence is
/// linear, about halving the error per step, from a few 1e-4 to 1e-10 in some twenty.
constexpr int kRefinementSteps = 30;
/// Forward-difference step of the Jacobian [rad, m]: its relative error of about 1e-7 only slows the
/// convergence of the steps, whose residual is exact.
constexpr double kJacobianStep = 1e-7;

/// Candidates further than this from the target [m, rad] are wrong branches, not near misses: a clamped
/// acos within 1.000001 of its end moves an angle by at most about 1.5e-3 rad.
constexpr double kRefinableDistance = 1e-2;

using Vector6d = Eigen::Matrix<double, 6, 1>;

/// The error of @p current against @p target: position difference and rotation vector, both in the
/// robot frame.
Vector6d residual(const Pose& target, const Pose& current)
{
    Vector6d r;
    const OVector3d dp = target.position() - current.position();
    r.head<3>() = Eigen::Vector3d(dp.x(), dp.y(), dp.z());
    const Eigen::AngleAxisd turn((target.orientation() * current.orientation().inverse()).toEigen());
    r.tail<3>() = turn.angle() * turn.axis();
    return r;
}

/// Refines @p q towards @p target (robot frame); true when it gets within the tolerance.
bool refine(const RobotKinematics& model, const Pose& target, Jps& q)
{
    const int n = q.count();
    for (int step = 0; step < kRefinementSteps; ++step) {
        const Pose current = model.calcFlangeFk(q);
        if (poseDistance(current, target) <= kIkSolutionTolerance)
            return true;
        const Vector6d r = residual(target, current);
        Eigen::Matrix<double, 6, Eigen::Dynamic> jacobian(6, n);
        for (int j = 0; j < n; ++j) {
            Jps moved = q;
            moved[j] += kJacobianStep;
            jacobian.col(j) = (r - residual(target, model.calcFlangeFk(moved))) / kJacobianStep;
        }
        const Eigen::VectorXd dq = jacobian.completeOrthogonalDecomposition().solve(r);
        if (!dq.allFinite())
            return false;
        for (int j = 0; j < n; ++j)
            q[j] += dq[j];
    }
    return poseDistance(model.calcFlangeFk(q), target) <= kIkSolutionTolerance;
}

} // namespace

double poseDistance(const Pose& a, const Pose& b)
{
    // The measure of calcPoseDistance(), taken on the quaternions: every closed-form solution is checked
    // with it, and converting both poses to matrices would cost more than the check.
    const OVector3d d = a.position() - b.position();
    const double position = d.norm();
    const OQuaternion relative = a.orientation().inverse() * b.orientation();
    // 2·atan2(|v|, |w|) keeps its digits at small angles, where 2·acos(|w|) does not.
    const double v = std::sqrt(relative.x() * relative.x() + relative.y() * relative.y() + relative.z() * relative.z());
    const double angle = 2.0 * std::atan2(v, std::abs(relative.w()));
    if (std::isnan(position) || std::isnan(angle))
        return NAN;
    return std::max(position, angle);
}

void keepVerifiedSolutions(const RobotKinematics& model, const Pose& flangeInBase, std::vector<Jps>& solutions)
{
    const Pose target = model.basePoseInRobotFrame() * flangeInBase;
    const auto misses = [&](Jps& q) {
        const double distance = poseDistance(model.calcFlangeFk(q), target);
        if (distance <= kIkSolutionTolerance)
            return false;
        return !(distance <= kRefinableDistance) || !refine(model, target, q);
    };
    solutions.erase(std::remove_if(solutions.begin(), solutions.end(), misses), solutions.end());
}

} // namespace orvo
