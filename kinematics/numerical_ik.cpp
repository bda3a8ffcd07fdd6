/*
 * Solves inverse kinematics by projecting a start configuration onto the constraint that the end
 * effector reaches a target pose. Two solvers differ only in the projector they own; both run
 * through solveWith(), which writes the target into the projector, picks the seed, projects, and
 * then has meetsTarget() recompute the pose from the joint values before success is reported. A
 * solve changes the solver's stored target and its projector, so one object must not serve two
 * calls at once. Copies and moves alike build or assign a projector of their own, so none is
 * shared between solvers.
 */
#include <orvo/numerical_ik.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "kinematics/constraint_projectors.h"

namespace orvo::kinematics {

namespace {

// The pose at a successful result must meet the target this closely (error norm, metres and radians),
// whatever the projector's own stopping rule was.
constexpr double kResultTolerance = 1e-3;

std::shared_ptr<KinematicFeatureEvaluator> makeEvaluator(const std::shared_ptr<const Manipulator>& manipulator,
                                                         const BodyOrFrameInChain& endEffector)
{
    if (!manipulator)
        throw std::invalid_argument("numerical IK: null manipulator");
    // The joint vectors hold at most 7 values; refuse before anything is built for them.
    if (manipulator->dof() > Jps::kMaxCount)
        throw std::length_error("resize" + std::to_string(manipulator->dof()));
    return std::make_shared<TransformToWorldEvaluator>(manipulator, endEffector);
}

// Quaternion (w, x, y, z) of a rotation matrix, branch by branch on the largest diagonal term (Shepperd's
// method); neither normalised nor signed.
std::array<double, 4> quaternionOf(const Eigen::Matrix3d& m)
{
    // For a turn theta the trace is 1 + 2 cos(theta), and adding one gives 4w²; a trace above zero
    // therefore means w is more than 0.5 and s more than 1.
    const double t = m(0, 0) + m(1, 1) + m(2, 2);
    if (t > 0.0) {
        const double s = std::sqrt(t + 1.0);
        const double f = 0.5 / s;
        // s is 2w and f is 1/(4w). The identity has trace 3, so s = 2 and the result is (1, 0, 0,
        // 0).
        return {0.5 * s, (m(2, 1) - m(1, 2)) * f, (m(0, 2) - m(2, 0)) * f, (m(1, 0) - m(0, 1)) * f};
    }
    int i = 0;
    if (m(1, 1) > m(0, 0))
        i = 1;
    if (m(2, 2) > m(i, i))
        i = 2;
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    // Here s is twice the size of component i. A half turn about x has the diagonal (1, -1, -1): i
    // = 0, s = 2 and the result is (0, 1, 0, 0), where the branch above would divide by zero.
    const double s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0);
    const double f = 0.5 / s;
    std::array<double, 4> q{};
    q[0] = (m(k, j) - m(j, k)) * f;
    q[size_t(1 + i)] = 0.5 * s;
    q[size_t(1 + j)] = (m(j, i) + m(i, j)) * f;
    q[size_t(1 + k)] = (m(k, i) + m(i, k)) * f;
    return q;
}

// The pose error reads a half turn as zero (it uses sin theta), so the projectors may stop 180 degrees
// off; a result counts only when its pose is within a quarter turn (trace of D >= 1) and its error
// norm within kResultTolerance.
bool meetsTarget(const KinematicConstraintProjector& projector, const Isometry& target, const Jps& jps)
{
    const auto* evaluator = dynamic_cast<const RelativeTransformEvaluator*>(projector.evaluator().get());
    if (!evaluator)
        return false;
    const Manipulator& manipulator = *evaluator->manipulator();
    const RigidBodyChain& chain = manipulator.chain();
    const BodyOrFrameInChain body = evaluator->body();
    // Starts as a failure so that a frame index matching neither branch below is rejected.
    KinematicCalculationStatus status = KinematicCalculationStatus::InvalidArgument;
    const PositionVector q = manipulator.convertToQ(jps);
    Isometry pose;
    if (body.frameIndex == -1)
        pose = chain.calcPoseInWorldFrame(q, body.bodyIndex, &status);
    else if (body.frameIndex >= 0 && size_t(body.frameIndex) < chain.frames().size())
        pose = chain.calcPoseInWorldFrame(q, chain.rigidFrame(body.frameIndex), &status);
    if (status != KinematicCalculationStatus::Success)
        return false;
    // Repeats the error of RelativeTransformEvaluator, with the world as base, on a pose computed
    // afresh from the joint values.
    const Eigen::Matrix3d d = pose.linear().transpose() * target.linear();
    const Eigen::Vector3d t = pose.linear().transpose() * (target.translation() - pose.translation());
    const Eigen::Vector3d rotationError(d(2, 1) - d(1, 2), d(0, 2) - d(2, 0), d(1, 0) - d(0, 1));
    const double error2 = 0.25 * rotationError.squaredNorm() + t.squaredNorm();
    // A half turn has a trace of -1 and is refused although its rotation error is zero. Rotation
    // and position share one budget: 0.0006 in each gives 0.72e-6, within 1e-6, but 0.0008 in each
    // gives 1.28e-6 and fails.
    return d.trace() >= 1.0 && error2 <= kResultTolerance * kResultTolerance;
}

template <class Projector>
bool solveWith(std::array<double, 7>& targetFeature, const Jps& defaultSeed, Projector& projector, const Isometry& target, Jps& jps,
               const Jps* seed)
{
    const std::array<double, 4> q = quaternionOf(target.linear());
    targetFeature = {q[0], q[1], q[2], q[3], target.translation().x(), target.translation().y(), target.translation().z()};
    internal::SmallMatrix<7>& goal = projector.target();
    if (goal.size() == 7)
        std::copy(targetFeature.begin(), targetFeature.end(), goal.data());
    // A seed with the wrong number of joints is ignored in favour of the default, not reported.
    const Jps& start = seed && seed->count() == defaultSeed.count() ? *seed : defaultSeed;
    // The projector is handed jps directly, so its content counts as a solution only when this
    // returns true.
    return projector.project(start, jps) && meetsTarget(projector, target, jps);
}

} // namespace

ProjectionInverseKinematics::ProjectionInverseKinematics(const std::shared_ptr<const Manipulator>& manipulator,
                                                         const BodyOrFrameInChain& endEffector)
    : m_projector(std::make_unique<ConstraintSquaredPenaltyProjector>(makeEvaluator(manipulator, endEffector)))
{
    // makeEvaluator() has refused a null manipulator and more than 7 joints.
    m_defaultSeed = Jps(uint8_t(manipulator->dof()), 0.0);
}

ProjectionInverseKinematics::ProjectionInverseKinematics(const ProjectionInverseKinematics& other)
    : m_targetFeature(other.m_targetFeature)
    , m_defaultSeed(other.m_defaultSeed)
    , m_projector(std::make_unique<ConstraintSquaredPenaltyProjector>(*other.m_projector))
{
}

// Moving copies: the source keeps its projector, so m_projector is non-null in a moved-from solver
// too.
ProjectionInverseKinematics::ProjectionInverseKinematics(ProjectionInverseKinematics&& other) : ProjectionInverseKinematics(other) {}

ProjectionInverseKinematics& ProjectionInverseKinematics::operator=(const ProjectionInverseKinematics& other)
{
    m_targetFeature = other.m_targetFeature;
    m_defaultSeed = other.m_defaultSeed;
    *m_projector = *other.m_projector;
    return *this;
}

ProjectionInverseKinematics& ProjectionInverseKinematics::operator=(ProjectionInverseKinematics&& other)
{
    return *this = static_cast<const ProjectionInverseKinematics&>(other);
}

// Defaulted where the projector type is complete, which the unique_ptr's deleter needs.
ProjectionInverseKinematics::~ProjectionInverseKinematics() = default;

bool ProjectionInverseKinematics::solveIK(const Isometry& target, Jps& jps, const Jps* seed)
{
    return solveIKWithProjector(*this, *m_projector, target, jps, seed);
}

// Takes the projector separately; the solver contributes only its target storage and default seed.
bool solveIKWithProjector(ProjectionInverseKinematics& solver, ConstraintSquaredPenaltyProjector& projector, const Isometry& target,
                          Jps& jps, const Jps* seed)
{
    return solveWith(solver.m_targetFeature, solver.m_defaultSeed, projector, target, jps, seed);
}

// The default seed is all zeros with one entry per joint, and its count is what a caller's seed
// has to match.
AugmentedLagrangianInverseKinematics::AugmentedLagrangianInverseKinematics(const std::shared_ptr<const Manipulator>& manipulator,
                                                                           const BodyOrFrameInChain& endEffector)
    : m_projector(std::make_unique<EqualityConstraintAugmentedLagrangianProjector>(makeEvaluator(manipulator, endEffector)))
{
    // makeEvaluator() has refused a null manipulator and more than 7 joints.
    m_defaultSeed = Jps(uint8_t(manipulator->dof()), 0.0);
}

AugmentedLagrangianInverseKinematics::AugmentedLagrangianInverseKinematics(const AugmentedLagrangianInverseKinematics& other)
    : m_targetFeature(other.m_targetFeature)
    , m_defaultSeed(other.m_defaultSeed)
    , m_projector(std::make_unique<EqualityConstraintAugmentedLagrangianProjector>(*other.m_projector))
{
}

AugmentedLagrangianInverseKinematics::AugmentedLagrangianInverseKinematics(AugmentedLagrangianInverseKinematics&& other)
    : AugmentedLagrangianInverseKinematics(other)
{
}

AugmentedLagrangianInverseKinematics& AugmentedLagrangianInverseKinematics::operator=(const AugmentedLagrangianInverseKinematics& other)
{
    m_targetFeature = other.m_targetFeature;
    m_defaultSeed = other.m_defaultSeed;
    *m_projector = *other.m_projector;
    return *this;
}

// The cast selects the copy assignment, so the source is left able to solve again.
AugmentedLagrangianInverseKinematics& AugmentedLagrangianInverseKinematics::operator=(AugmentedLagrangianInverseKinematics&& other)
{
    return *this = static_cast<const AugmentedLagrangianInverseKinematics&>(other);
}

AugmentedLagrangianInverseKinematics::~AugmentedLagrangianInverseKinematics() = default;

bool AugmentedLagrangianInverseKinematics::solveIK(const Isometry& target, Jps& jps, const Jps* seed)
{
    return solveIKWithProjector(*this, *m_projector, target, jps, seed);
}

// Shares solveWith() with the other solver, so seed choice and acceptance test stay identical for
// both.
bool solveIKWithProjector(AugmentedLagrangianInverseKinematics& solver, EqualityConstraintAugmentedLagrangianProjector& projector,
                          const Isometry& target, Jps& jps, const Jps* seed)
{
    return solveWith(solver.m_targetFeature, solver.m_defaultSeed, projector, target, jps, seed);
}

} // namespace orvo::kinematics
