#include "robot_abb_numeric_ik.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <kdl/chain.hpp>
#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>

#include "closed_form_solutions.h"
#include "verified_solutions.h"

namespace orvo {

namespace {

constexpr uint8_t kSixJoints = 6;
constexpr size_t kGeometryCount = 14;
constexpr double kDeg = M_PI / 180.0;
/// Two seeds, or a seed and the reference, closer than this in every joint are one seed [rad].
constexpr double kSeedSeparation = 5.0 * kDeg;
/// A solution may turn J1 and J2 each by less than this from the reference [rad].
constexpr double kMaxJ1J2Turn = 100.0 * kDeg;
/// Settings of the Levenberg-Marquardt solver: error norm, iterations, joint step.
constexpr double kLmaEps = 1e-5;
constexpr int kLmaMaxIterations = 500;
constexpr double kLmaEpsJoints = 1e-15;

KDL::Frame toKdl(const Pose& pose)
{
    const OQuaternion& q = pose.orientation();
    const OVector3d& p = pose.position();
    return KDL::Frame(KDL::Rotation::Quaternion(q.x(), q.y(), q.z(), q.w()), KDL::Vector(p.x(), p.y(), p.z()));
}

/// The joint list as a KDL chain: per joint one segment that turns about the joint's axis, placed at its
/// origin, and ends in the joint's frame. The flange offset is not part of it.
KDL::Chain buildKdlChain(const std::vector<RobotJoint>& joints)
{
    KDL::Chain chain;
    for (const RobotJoint& joint : joints) {
        const KDL::Frame origin = toKdl(joint.origin);
        const KDL::Vector axis = origin.M * KDL::Vector(joint.axis.x(), joint.axis.y(), joint.axis.z());
        chain.addSegment(KDL::Segment(KDL::Joint(origin.p, axis, KDL::Joint::RotAxis), origin));
    }
    return chain;
}

KDL::JntArray jpsToJntArray(const Jps& jps, size_t count)
{
    KDL::JntArray array(static_cast<unsigned>(count));
    for (size_t i = 0; i < count; ++i)
        array(static_cast<unsigned>(i)) = jps[i];
    return array;
}

bool allWithin(const Jps& a, const Jps& b, double tolerance, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (!(std::abs(a[i] - b[i]) <= tolerance))
            return false;
    }
    return true;
}

} // namespace

RobotAbbNumericIk::RobotAbbNumericIk(const std::string& robotType, CoupledType coupledType, AlgoType algoType,
                                     J4Rotation j4Rotation, std::vector<double> geometry,
                                     const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                                     const Jps& masteringJoints, const std::string& axisFlip)
    : RobotKinematics(robotType, coupledType, masteringJoints, algoType, kSixJoints, axisFlip, RangeF(0.0, 0.0),
                      RangeF(0.0, 0.0), {}),
      m_geometry(std::move(geometry))
{
    if (m_geometry.size() < kGeometryCount)
        throw std::invalid_argument("RobotAbbNumericIk needs fourteen geometry values");
    if (minLimits.size() < kSixJoints || maxLimits.size() < kSixJoints || masteringJoints.count() < kSixJoints)
        throw std::invalid_argument("RobotAbbNumericIk needs six joint limits and mastering values");

    // These arms place their mastering values as the fixed turns between the joint frames; every axis is
    // the frame's z.
    const std::vector<double>& g = m_geometry;
    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    const double m3 = j4Rotation == J4Rotation::Negative ? -m(3) : m(3);
    const struct
    {
        OVector3d position;
        OVector3d rpy;
    } frames[kSixJoints] = {
        {{0.0, 0.0, g[0]}, {0.0, 0.0, m(0)}},
        {{g[1], g[2], g[3]}, {m(1), 0.0, 0.0}},
        {{0.0, g[4], g[5]}, {m(2), 0.0, 0.0}},
        {{g[6], 0.0, g[7]}, {m3, 0.0, m3}},
        {{0.0, g[8], g[9]}, {m(4), -m(4), 0.0}},
        {{g[10], g[11], g[12]}, {-m(5), 0.0, -m(5)}},
    };
    std::vector<RobotJoint>& joints = rJoints();
    joints.clear();
    joints.reserve(kSixJoints);
    for (size_t i = 0; i < kSixJoints; ++i)
        joints.emplace_back(frames[i].position, frames[i].rpy, OVector3d(0.0, 0.0, s(i)), minLimits[i], maxLimits[i], 0);
    setFlangeInLastJoint(Pose(OVector3d(0.0, 0.0, g[13])));
}

RobotAbbNumericIk::~RobotAbbNumericIk() = default;

double RobotAbbNumericIk::upperArmLength() const
{
    return m_geometry[4];
}

const std::vector<Jps>& RobotAbbNumericIk::seedTable()
{
    static const std::vector<Jps> table = [] {
        const double degrees[10][6] = {
            {0, 0, 0, 0, 0, 0},          {-25, 15, -90, -60, 75, 20},   {45, 120, -150, -110, 35, 15},
            {40, 20, -85, -120, -45, -30}, {30, 35, -100, -70, 50, 25},  {-20, -10, -95, -100, 90, -40},
            {60, 80, -70, -50, -60, 70},  {20, 130, -110, -90, 30, 45},  {70, 40, -130, -70, -40, -60},
            {-10, 70, -80, -110, 80, 20},
        };
        std::vector<Jps> seeds;
        for (const auto& row : degrees)
            seeds.push_back(Jps{row[0] * kDeg, row[1] * kDeg, row[2] * kDeg, row[3] * kDeg, row[4] * kDeg, row[5] * kDeg});
        return seeds;
    }();
    return table;
}

RangeF RobotAbbNumericIk::safeWindow(const RangeF& limit)
{
    const double range = limit.upper - limit.lower;
    const double margin = std::min(range * 0.25, std::max(range * 0.1, 10.0 * kDeg));
    return RangeF(limit.lower + margin, limit.upper - margin);
}

double RobotAbbNumericIk::mirrorInWindow(double x, const RangeF& window)
{
    const double lo = window.lower;
    const double hi = window.upper;
    const double mirrored = std::clamp(lo + hi - x, lo, hi);
    const double half = (hi - lo) / 2.0;
    const double step = std::clamp(mirrored - x, -half, half);
    return std::clamp(x + step, lo, hi);
}

std::vector<Jps> RobotAbbNumericIk::makeSeedsFromReference(const Jps& reference) const
{
    std::vector<RangeF> windows;
    for (const RobotJoint& joint : joints())
        windows.push_back(safeWindow(joint.softLimit));
    const auto inWindows = [&](const Jps& q) {
        for (size_t i = 0; i < kSixJoints; ++i) {
            if (!(windows[i].lower <= q[i] && q[i] <= windows[i].upper))
                return false;
        }
        return true;
    };

    std::vector<Jps> seeds;
    seeds.reserve(8);
    seeds.push_back(reference);
    for (unsigned variant = 1; variant < 8; ++variant) {
        Jps candidate = reference;
        if (variant & 1u)
            candidate[0] = mirrorInWindow(candidate[0], windows[0]);
        if (variant & 2u) {
            candidate[1] = mirrorInWindow(candidate[1], windows[1]);
            candidate[2] = mirrorInWindow(candidate[2], windows[2]);
        }
        if (variant & 4u)
            candidate[4] = mirrorInWindow(candidate[4], windows[4]);
        if (allWithin(candidate, reference, kSeedSeparation, kSixJoints) || !inWindows(candidate) ||
            !isJpsInDynamicLimits(candidate))
            continue;
        const bool known = std::any_of(seeds.begin(), seeds.end(), [&](const Jps& seed) {
            return allWithin(seed, candidate, kSeedSeparation, kSixJoints);
        });
        if (!known)
            seeds.push_back(candidate);
    }
    return seeds;
}

Jps RobotAbbNumericIk::coupleJps(const Jps& d) const
{
    Jps q = d;
    switch (coupledType()) {
    case CoupledType::J3Absolute:
        q[2] = coupledJ3(d);
        break;
    case CoupledType::J4Absolute:
        q[3] = coupledJ4(d);
        break;
    case CoupledType::J5Absolute:
        q[4] = d[4] + axisSign(4) * (axisSign(2) * d[2] + axisSign(1) * d[1]);
        break;
    case CoupledType::J3J4Absolute:
        q[2] = coupledJ3(d);
        q[3] = coupledJ4(d);
        break;
    default:
        break;
    }
    return q;
}

std::vector<Jps> RobotAbbNumericIk::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                             const Jps& reference) const
{
    const Pose target = flangeInBase * flangeInLastJoint().inverse();
    const KDL::Chain chain = buildKdlChain(joints());
    KDL::ChainIkSolverPos_LMA solver(chain, kLmaEps, kLmaMaxIterations, kLmaEpsJoints);
    const KDL::Frame goal = toKdl(target);

    // A reference of fewer values than joints cannot seed the chain; the table stands in for it.
    const std::vector<Jps> seeds = reference.count() >= kSixJoints ? makeSeedsFromReference(reference) : seedTable();
    std::vector<Jps> solutions;
    solutions.reserve(seeds.size());
    KDL::JntArray result(kSixJoints);
    for (const Jps& seed : seeds) {
        // The chain turns each joint by its model value, as the forward kinematics does after
        // decoupleJps(); the controller values are coupled back.
        if (solver.CartToJnt(jpsToJntArray(decoupleJps(seed), kSixJoints), goal, result) != 0)
            continue;
        Jps chainValues(kSixJoints);
        for (unsigned i = 0; i < kSixJoints; ++i)
            chainValues[i] = result(i);
        const Jps solution = coupleJps(chainValues);
        if (isJpsInDynamicLimits(solution))
            solutions.push_back(solution);
    }
    // The solver stops within 1e-5; every returned solution is refined to the pose. Whole turns are
    // taken into the soft-limit windows first, so that seeds converging to one configuration merge.
    keepVerifiedSolutions(*this, flangeInBase, solutions);
    wrapIntoJointLimitWindow(joints(), solutions);
    deduplicateIkSolution(solutions);
    sortSols(solutions, reference, DistanceType::JpsDistance);
    return solutions;
}

Jps RobotAbbNumericIk::calcJpsFlangeIk(const Pose& flange, const Jps& reference, int) const
{
    // Unlike the base, no posture choice: the nearest solution that keeps J1 and J2 near the reference.
    std::vector<Jps> solutions = calcAllFlangeIkSolution(flange, reference);
    // The revision turns joints towards the reference, which changes their distances to it: the order
    // of the solution list is that of their windows, so nearest means sorted again here.
    reviseIkSolution(reference, solutions, nullptr);
    sortSols(solutions, reference, DistanceType::JpsDistance);
    for (const Jps& solution : solutions) {
        if (reference.count() < 2 ||
            (std::abs(solution[0] - reference[0]) < kMaxJ1J2Turn && std::abs(solution[1] - reference[1]) < kMaxJ1J2Turn))
            return solution;
    }
    return Jps();
}

RobotABBCRB1810_13_1340::RobotABBCRB1810_13_1340(const std::string& robotType, CoupledType coupledType,
                                                 std::vector<double> geometry, const std::vector<double>& minLimits,
                                                 const std::vector<double>& maxLimits, const Jps& masteringJoints,
                                                 const std::string& axisFlip)
    : RobotAbbNumericIk(robotType, coupledType, AlgoType::AbbCrb1810, J4Rotation::Negative, std::move(geometry),
                        minLimits, maxLimits, masteringJoints, axisFlip)
{
}

RobotABBPoWa::RobotABBPoWa(const std::string& robotType, CoupledType coupledType, std::vector<double> geometry,
                           const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                           const Jps& masteringJoints, const std::string& axisFlip)
    : RobotAbbNumericIk(robotType, coupledType, AlgoType::AbbPoWa, J4Rotation::Positive, std::move(geometry), minLimits,
                        maxLimits, masteringJoints, axisFlip)
{
}

} // namespace orvo
