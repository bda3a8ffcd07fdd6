#include "robot_ur_like_precise.h"

#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>

#include <Eigen/Geometry>

#include <orvo/manipulator.h>
#include <orvo/numerical_ik.h>

#include "core/ik_target.h"
#include "verified_solutions.h"

namespace orvo {

namespace {

constexpr size_t kSixJoints = 6;
constexpr size_t kRandomSeedCount = 8;
/// Room for the solutions of one call: the reference and about twenty seeds.
constexpr size_t kReservedSolutions = 20;

/// Seeds spread over the configurations of the arm (both J1 sides, elbow up and down, both wrists).
constexpr std::array<std::array<double, kSixJoints>, 8> kFixedSeeds = {{
    {0.9, 0.1, -2.0, 0.1, 1.6, 1.5},
    {0.9, -1.6, 2.0, -2.2, 1.6, 1.5},
    {0.9, -0.4, -1.4, -3.0, -1.6, -1.6},
    {0.9, -1.7, 1.4, 1.6, -1.6, -1.6},
    {-2.9, 1.7, -1.4, -1.7, 1.7, -2.3},
    {-2.9, 0.4, 1.4, 3.0, 1.7, -2.3},
    {-2.9, 1.6, -2.0, 2.1, -1.7, 0.8},
    {-2.9, -0.1, 2.0, -0.1, -1.7, 0.8},
}};

/// Largest flange deviation of a calibration from the nominal arm [m, rad]: a real calibration moves
/// the flange by a few millimetres and tenths of a degree at most, and the nominal closed form's
/// seeds converge from there.
constexpr double kMaxCalibrationShift = 5e-3;
constexpr double kMaxCalibrationTurn = 0.5 * M_PI / 180.0;

/// The turn between two orientations [rad].
double turnBetween(const Pose& a, const Pose& b)
{
    return Eigen::AngleAxisd((a.orientation().inverse() * b.orientation()).toEigen()).angle();
}

} // namespace

std::vector<Jps> randomIkSeeds(const Pose& flangeInBase, uint8_t dof)
{
    const OVector3d p = flangeInBase.position();
    const double scaled = std::trunc(1000.0 * (p.x() * p.x() + p.y() * p.y() + p.z() * p.z()));
    // The low 32 bits of a non-negative integer held exactly by a double, without an out-of-range cast.
    constexpr double kTwoTo32 = 4294967296.0;
    const uint32_t value = std::isfinite(scaled) ? static_cast<uint32_t>(std::fmod(scaled, kTwoTo32)) : 0u;
    std::mt19937 generator(value);
    std::vector<Jps> seeds(kRandomSeedCount);
    for (Jps& seed : seeds) {
        for (size_t i = 0; i < dof; ++i)
            seed.push_back(2.0 * M_PI * std::generate_canonical<double, 53>(generator) - M_PI);
    }
    return seeds;
}

RobotURLikePrecise::RobotURLikePrecise(const std::string& robotType, CoupledType coupledType,
                                       std::vector<double> geometry, const std::vector<DhRow>& calibrationRows,
                                       double shoulderOffset, double elbowOffset, const std::vector<double>& minLimits,
                                       const std::vector<double>& maxLimits, const Jps& masteringJoints,
                                       const std::string& axisFlip, const OQuaternion& flangeOrientation)
    : RobotUrLike(robotType, coupledType, geometry.at(0), geometry.at(1), geometry.at(2), geometry.at(3),
                  geometry.at(4), geometry.at(5), shoulderOffset, elbowOffset, minLimits, maxLimits, masteringJoints,
                  axisFlip, flangeOrientation)
{
    if (calibrationRows.size() < dof())
        throw std::invalid_argument("RobotURLikePrecise needs one calibration row per joint");

    // The nominal joints are those RobotUrLike built, free over one turn for the posture evaluation.
    m_nominalJoints.reserve(dof());
    for (const RobotJoint& joint : joints())
        m_nominalJoints.emplace_back(joint.origin, joint.axis, -M_PI, M_PI, joint.kind);

    // Modified DH: Tx(a)·Rx(alpha)·Tz(d)·Rz(theta), turning about the row's z axis.
    std::vector<RobotJoint>& calibrated = rJoints();
    calibrated.clear();
    calibrated.reserve(dof());
    for (size_t i = 0; i < dof(); ++i) {
        const DhRow& row = calibrationRows[i];
        const Pose origin = Pose(OVector3d(row.a, 0.0, 0.0), OQuaternion::fromAngleAxis(row.alpha, OVector3d(1.0, 0.0, 0.0))) *
                            Pose(OVector3d(0.0, 0.0, row.d), OQuaternion::fromAngleAxis(row.theta, OVector3d(0.0, 0.0, 1.0)));
        calibrated.emplace_back(origin, OVector3d(0.0, 0.0, 1.0), minLimits[i], maxLimits[i], 0);
    }
    setFlangeInLastJoint(Pose(flangeOrientation));
    // Built before the factory sets the base pose: the chain lives in the base frame.
    m_manipulator = std::make_shared<const kinematics::Manipulator>(createManipulator());
}

RobotURLikePrecise::~RobotURLikePrecise() = default;

Jps RobotURLikePrecise::calcJpsFlangeIk(const Pose& flange, const Jps& reference, int constraint) const
{
    const std::optional<Pose> target = rigidIkTarget(flange);
    if (!target)
        return Jps();
    const Pose flangeInBase = basePoseInRobotFrame().inverse() * *target;
    std::vector<Jps> solutions = calcNumericIkSolutions(flangeInBase, reference, constraint);
    reviseIkSolution(reference, solutions, nullptr);
    return bestIKsolution(solutions, reference, constraint);
}

std::vector<Pose> RobotURLikePrecise::calcTransformOfJoints(const Jps& jps) const
{
    std::vector<Pose> frames;
    frames.reserve(dof());
    Pose frame = basePoseInRobotFrame();
    for (size_t i = 0; i < dof(); ++i) {
        frame = frame * m_nominalJoints[i].calcTransform(jps[i]);
        frames.push_back(frame);
    }
    return frames;
}

bool RobotURLikePrecise::agreesWithNominalArm() const
{
    std::vector<Jps> probes(1, Jps(dof(), 0.0));
    for (const auto& seed : kFixedSeeds)
        probes.emplace_back(seed.data(), seed.data() + dof());
    for (const Jps& q : probes) {
        const Pose calibrated = basePoseInRobotFrame().inverse() * calcFlangeFk(q);
        const Pose nominal = nominalFlangeInBase(q);
        const OVector3d shift = calibrated.position() - nominal.position();
        const double distance = std::sqrt(shift.x() * shift.x() + shift.y() * shift.y() + shift.z() * shift.z());
        // Written so that NaN refuses.
        if (!(distance <= kMaxCalibrationShift && turnBetween(calibrated, nominal) <= kMaxCalibrationTurn))
            return false;
    }
    return true;
}

std::vector<Jps> RobotURLikePrecise::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                               const Jps&) const
{
    return calcNumericIkSolutions(flangeInBase, Jps(), 0);
}

std::vector<Jps> RobotURLikePrecise::calcNumericIkSolutions(const Pose& flangeInBase, const Jps& reference,
                                                             int constraint) const
{
    const kinematics::RigidBodyChain& chain = m_manipulator->chain();
    kinematics::AugmentedLagrangianInverseKinematics solver(m_manipulator, {chain.rigidFrame(0).bodyIndex, 0});
    const kinematics::Isometry target = flangeInBase.toAffineEigen();
    const bool single = reference.count() > 0 && constraint == 0;
    std::vector<Jps> solutions;
    solutions.reserve(kReservedSolutions);

    // Appends the solution from @p seed, brought from the solver's 1e-3 to the promise of every IK
    // solution; true when single mode is done with it, which needs a solution that the revision keeps
    // (one outside the soft limits must not end the search while other seeds may succeed). A result
    // the solver reports as failed is refined as well: at a singular target (the elbow stretched with
    // J5 at 0) it gives up within a few 1e-4 of the solution from every seed, and the refinement,
    // which keeps only what reproduces the target, still gets there.
    const auto solveFrom = [&](const Jps& seed) {
        Jps q(dof(), 0.0);
        solver.solveIK(target, q, &seed);
        std::vector<Jps> candidate{q};
        keepVerifiedSolutions(*this, flangeInBase, candidate);
        if (single)
            reviseIkSolution(reference, candidate, nullptr);
        if (candidate.empty())
            return false;
        solutions.push_back(candidate.front());
        return single;
    };

    if (reference.count() > 0 && solveFrom(reference))
        return solutions;
    // The nominal closed form on the nominal flange, unchecked: the calibrated forward kinematics would
    // drop every one of its solutions, which are only near the calibrated ones.
    for (const Jps& seed : calcNominalIkSolutions(flangeInBase, reference)) {
        if (solveFrom(seed))
            return solutions;
    }
    for (const auto& seed : kFixedSeeds) {
        if (solveFrom(Jps(seed.data(), seed.data() + dof())))
            return solutions;
    }
    if (solveFrom(Jps(dof(), 0.0)))
        return solutions;
    for (const Jps& seed : randomIkSeeds(flangeInBase, dof())) {
        if (solveFrom(seed))
            return solutions;
    }
    return solutions;
}

Pose RobotURLikePrecise::nominalFlangeInBase(const Jps& jps) const
{
    Pose frame;
    for (size_t i = 0; i < dof(); ++i)
        frame = frame * m_nominalJoints[i].calcTransform(jps[i]);
    return frame * nominalFlangeInJ6();
}

} // namespace orvo
