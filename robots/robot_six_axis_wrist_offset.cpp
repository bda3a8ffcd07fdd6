#include "robot_six_axis_wrist_offset.h"

#include <cmath>
#include <limits>

#include <orvo/tolerances.h>

#include "closed_form_solutions.h"
#include "core/whole_turns.h"
#include "general_spherical_wrist_ik.h"
#include "model_angle_refinement.h"

namespace orvo {

namespace {

constexpr uint8_t kSixJoints = 6;
/// Spherical-wrist solves of one branch, the first included.
constexpr int kMaxBranchIterations = 10;
/// The iteration stops once the offset flange is this near its target; the refinement takes it from
/// there in one or two steps.
constexpr double kIterationGoal = 1e-4;
/// A branch whose fixed point stays farther from the target than this is given up: the iteration
/// does not converge there, and a refinement from farther off could land anywhere.
constexpr double kRefinementStart = 1e-3;
/// De-duplication tolerance of the merged solutions [rad]. Every solution is refined onto the pose, so
/// two copies of one configuration agree far closer than this; 0.05° would also merge the two distinct
/// solutions that lie that close beside a double root, and with them lose the pose's own.
constexpr double kMergeTolerance = 1e-6;

/// Wrapped L1 distance of the first six values.
double wrappedDistance(const Jps& a, const Jps& b)
{
    double sum = 0.0;
    for (uint8_t i = 0; i < kSixJoints; ++i)
        sum += std::abs(std::remainder(a[i] - b[i], kWholeTurn));
    return sum;
}

bool isZeroReference(const Jps& reference)
{
    for (double v : reference) {
        if (!(std::abs(v) <= kLimitTolerance))
            return false;
    }
    return true;
}

} // namespace

RobotSixAxisWristOffset::RobotSixAxisWristOffset(const std::string& robotType, CoupledType coupledType, int wristType,
                                                 double c1, double a1, double c2, double a2, double c3, double c4,
                                                 double b, double yW, double zF, double xE,
                                                 const std::vector<double>& minLimits,
                                                 const std::vector<double>& maxLimits, const Jps& masteringJoints,
                                                 const std::string& axisFlip, const RangeF& link3DynamicLimit,
                                                 const OQuaternion& flangeOrientation)
    : RobotGeneralSphericalWrist(robotType, coupledType, c1, a1, c2, a2, c3, c4, minLimits, maxLimits, masteringJoints,
                                 axisFlip, b, link3DynamicLimit, RangeF(0.0, 0.0), OQuaternion(), {}),
      m_foldedLengths{c1, a1, std::hypot(c2, xE), b, a2, c3, c4},
      m_fold(std::atan2(xE, c2)),
      m_y5(yW - b),
      m_zF(zF)
{
    OffsetWristGeometry geometry;
    geometry.c1 = c1;
    geometry.a1 = a1;
    geometry.c2 = c2;
    geometry.a2 = a2;
    geometry.c3 = c3;
    geometry.c4 = c4;
    geometry.b = b;
    geometry.y5 = m_y5;
    geometry.zF = zF;
    geometry.xE = xE;
    m_generatedSolver = createOffsetWristSolver(wristType, geometry);

    // The joints of the spherical wrist with the offsets: J3 ahead of J2 by xE, J5 beside the forearm
    // by y5, J6 above J5 by zF.
    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    const JointFrame frames[kSixJoints] = {
        {{0.0, 0.0, 0.0}, {0.0, 0.0, -m(0)}, {0.0, 0.0, s(0)}},
        {{a1, 0.0, c1}, {0.0, -m(1), 0.0}, {0.0, s(1), 0.0}},
        {{xE, b, c2}, {0.0, -m(2), 0.0}, {0.0, s(2), 0.0}},
        {{0.0, 0.0, a2}, {-m(3), 0.0, 0.0}, {s(3), 0.0, 0.0}},
        {{c3, m_y5, 0.0}, {0.0, -m(4), 0.0}, {0.0, s(4), 0.0}},
        {{c4, 0.0, zF}, {-m(5), 0.0, 0.0}, {s(5), 0.0, 0.0}},
    };
    setRevoluteJoints(frames, kSixJoints, minLimits, maxLimits);
    setFlangeInLastJoint(Pose(OQuaternion::fromRpy(0.0, M_PI_2, 0.0) * flangeOrientation));
}

RobotSixAxisWristOffset::~RobotSixAxisWristOffset() = default;

void RobotSixAxisWristOffset::reviseIkSolution(const Jps& reference, std::vector<Jps>& solutions,
                                               std::vector<SolsExceedLimit>* exceeded) const
{
    RobotKinematics::reviseIkSolution(reference, solutions, exceeded);
}

std::vector<Jps> RobotSixAxisWristOffset::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                                   const Jps& reference) const
{
    const Eigen::Isometry3d target = flangeInBase.toAffineEigen();
    std::vector<Jps> modelAngles = calcIterativeOffsetWristIk(flangeInBase);
    const bool nonZero = !isZeroReference(reference);
    if (m_generatedSolver) {
        calcGeneratedSolverIk(target, target, modelAngles);
        // Near the special poses of a generated solver a solution may be missing; the targets turned
        // by 0.001 rad about the flange's x and y axes have it, and the refinement brings it back.
        if (modelAngles.empty() || (nonZero && !hasSolutionNearReference(toJps(modelAngles), reference))) {
            calcGeneratedSolverIk(tiltTargetPose(target, Eigen::Vector3d::UnitX()), target, modelAngles);
            calcGeneratedSolverIk(tiltTargetPose(target, Eigen::Vector3d::UnitY()), target, modelAngles);
        }
    }
    std::vector<Jps> solutions = toJps(modelAngles);
    sortAndDeduplicate(solutions, kMergeTolerance);
    wrapIntoJointLimitWindow(joints(), solutions);
    if (nonZero) {
        snapToReferenceTurns(joints(), reference, solutions);
        sortSols(solutions, reference, DistanceType::JpsDistance);
    }
    return solutions;
}

std::vector<Jps> RobotSixAxisWristOffset::calcIterativeOffsetWristIk(const Pose& flangeInBase) const
{
    const Eigen::Isometry3d target = flangeInBase.toAffineEigen();
    // Every branch starts from the spherical-wrist solutions of the target itself; each of them
    // carries one posture (shoulder, elbow, wrist flip) through the iteration.
    const std::vector<Jps> starts = solveFoldedSphericalWrist(target);
    std::vector<Jps> modelAngles;
    modelAngles.reserve(starts.size());
    for (const Jps& start : starts)
        iterateOffsetWristBranch(target, start, modelAngles);
    return modelAngles;
}

void RobotSixAxisWristOffset::iterateOffsetWristBranch(const Eigen::Isometry3d& target, Jps start,
                                                       std::vector<Jps>& modelAngles) const
{
    // The offset flange is the spherical one moved by R5·(0, y5, zF), R5 the J5 frame's rotation, with
    // the same orientation. Solving the spherical wrist for the target moved back by that amount at
    // the last solution is a fixed-point iteration; its rate is about the ratio of the offsets to the
    // arm, so it gains a digit or more per step away from singular poses.
    Jps current = start;
    ModelAngleFrames frames = calcModelAngleFrames(*this, flangeInLastJoint(), current);
    double distance = calcPoseDistance(frames.flange, target);
    for (int iteration = 1; iteration < kMaxBranchIterations && distance > kIterationGoal; ++iteration) {
        Eigen::Isometry3d shifted = target;
        shifted.translation() -= frames.joints[4].linear() * Eigen::Vector3d(0.0, m_y5, m_zF);
        const std::vector<Jps> candidates = solveFoldedSphericalWrist(shifted, &current);
        // The branch moves continuously with the shift: its next member is the nearest candidate.
        const Jps* next = nullptr;
        double nearest = std::numeric_limits<double>::infinity();
        for (const Jps& c : candidates) {
            const double d = wrappedDistance(c, current);
            if (d < nearest) {
                nearest = d;
                next = &c;
            }
        }
        if (!next)
            break;
        const ModelAngleFrames nextFrames = calcModelAngleFrames(*this, flangeInLastJoint(), *next);
        const double nextDistance = calcPoseDistance(nextFrames.flange, target);
        if (!(nextDistance < distance))
            break;
        current = *next;
        frames = nextFrames;
        distance = nextDistance;
    }
    if (distance <= kRefinementStart && refineModelAnglesOntoPose(*this, flangeInLastJoint(), target, current))
        modelAngles.push_back(current);
}

std::vector<Jps> RobotSixAxisWristOffset::solveFoldedSphericalWrist(const Eigen::Isometry3d& target,
                                                                    const Jps* near) const
{
    const Eigen::Isometry3d lastJointPose = target * flangeInLastJoint().toAffineEigen().inverse();
    std::vector<Jps> modelAngles;
    const auto q1 = calcGeneralSphericalWristQ1Candidates(m_foldedLengths, lastJointPose);
    if (!q1)
        return modelAngles;
    modelAngles.reserve(8);
    if (near) {
        // The two J1 candidates lie far apart (they face the wrist centre and reach over the top), so a
        // branch that moves a little keeps the nearer one.
        const bool firstNearer = std::abs(std::remainder(q1->first - (*near)[0], kWholeTurn))
                                 <= std::abs(std::remainder(q1->second - (*near)[0], kWholeTurn));
        calcGeneralSphericalWristIkForQ1(m_foldedLengths, lastJointPose, firstNearer ? q1->first : q1->second,
                                         modelAngles);
    } else {
        calcGeneralSphericalWristIkForQ1(m_foldedLengths, lastJointPose, q1->first, modelAngles);
        calcGeneralSphericalWristIkForQ1(m_foldedLengths, lastJointPose, q1->second, modelAngles);
    }
    // Ry(v2)·T(xE, b, c2)·Ry(v3) = Ry(v2 + δ)·T(0, b, L)·Ry(v3 − δ) with δ = atan2(xE, c2).
    for (Jps& v : modelAngles) {
        v[1] -= m_fold;
        v[2] += m_fold;
    }
    return modelAngles;
}

void RobotSixAxisWristOffset::calcGeneratedSolverIk(const Eigen::Isometry3d& solvedPose,
                                                    const Eigen::Isometry3d& flangeInBase,
                                                    std::vector<Jps>& modelAngles) const
{
    if (!m_generatedSolver)
        return;
    // The solver's joint values are this model's angles: its chain is the joint list without mastering,
    // flips and coupling.
    const Eigen::Isometry3d lastJointPose = solvedPose * flangeInLastJoint().toAffineEigen().inverse();
    for (Jps v : m_generatedSolver->solveIk(lastJointPose.matrix())) {
        if (refineModelAnglesOntoPose(*this, flangeInLastJoint(), flangeInBase, v))
            modelAngles.push_back(v);
    }
}

std::vector<Jps> RobotSixAxisWristOffset::toJps(const std::vector<Jps>& modelAngles) const
{
    std::vector<Jps> solutions;
    solutions.reserve(modelAngles.size());
    for (const Jps& v : modelAngles)
        solutions.push_back(modelAnglesToJps(*this, v));
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

} // namespace orvo
