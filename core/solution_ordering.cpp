#include <orvo/robot_kinematics.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "jps_distance.h"
#include "whole_turns.h"

namespace orvo {

namespace {

/// Solutions closer than 0.1° (π/1800) in every joint are one solution.
constexpr double kDuplicateTolerance = 0.0017453292519943296;
/// A joint this close to the reference is not turned towards it.
constexpr double kAtReference = 1e-5;
/// Flange path legs shorter than 1 mm have no meaningful direction.
constexpr double kMinLegLength = 0.001;

/// Orders NaN after every number, so that the comparison stays a strict weak ordering.
bool lessNanLast(double a, double b)
{
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

/// Rotation angle between two unit quaternions: cos θ = 2·(qa·qb)² − 1; 0 when round-off puts it above 1.
double rotationAngle(const OQuaternion& a, const OQuaternion& b)
{
    const double dot = OQuaternion::dotProduct(a, b);
    const double c = dot * 2.0 * dot - 1.0;
    return c > 1.0 ? 0.0 : std::acos(c);
}

/// @p a with its first b-count values replaced by the joint-space midpoint of @p a and @p b.
Jps midpoint(const Jps& a, const Jps& b)
{
    Jps m = a;
    for (size_t i = 0; i < b.count(); ++i)
        m[i] = (b[i] + a[i]) * 0.5;
    return m;
}

} // namespace

void RobotKinematics::sortSols(std::vector<Jps>& solutions, const Jps& reference, DistanceType type) const
{
    std::vector<double> distances(solutions.size());
    switch (type) {
    case DistanceType::JpsDistance:
        for (size_t i = 0; i < solutions.size(); ++i)
            distances[i] = jpsDistanceFunction(solutions[i], reference);
        break;
    case DistanceType::JpsDistanceWithFlangeRotation:
        for (size_t i = 0; i < solutions.size(); ++i)
            distances[i] = distanceOfJpsWithFlangeRotation(solutions[i], reference);
        break;
    case DistanceType::JpsDistanceWithFlangeTrajectory:
        for (size_t i = 0; i < solutions.size(); ++i)
            distances[i] = distanceOfJpsWithFlangeTrajectory(solutions[i], reference);
        break;
    default:
        return;
    }
    std::vector<size_t> order(solutions.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&distances](size_t a, size_t b) { return lessNanLast(distances[a], distances[b]); });
    std::vector<Jps> sorted;
    sorted.reserve(solutions.size());
    for (size_t i : order)
        sorted.push_back(solutions[i]);
    solutions = std::move(sorted);
}

double RobotKinematics::distanceOfJpsWithFlangeRotation(const Jps& a, const Jps& b) const
{
    const double d0 = jpsDistanceFunction(a, b);
    const OQuaternion qa = calcFlangeFk(a).orientation();
    const OQuaternion qm = calcFlangeFk(midpoint(a, b)).orientation();
    const OQuaternion qb = calcFlangeFk(b).orientation();
    return (rotationAngle(qm, qb) + rotationAngle(qa, qm)) + d0;
}

double RobotKinematics::distanceOfJpsWithFlangeTrajectory(const Jps& a, const Jps& b) const
{
    const double d0 = jpsDistanceFunction(a, b);
    const Pose fa = calcFlangeFk(a);
    const Pose fm = calcFlangeFk(midpoint(a, b));
    const Pose fb = calcFlangeFk(b);
    const double turning = rotationAngle(fm.orientation(), fb.orientation()) + rotationAngle(fa.orientation(), fm.orientation());
    const OVector3d e1 = fm.position() - fa.position();
    const OVector3d e2 = fb.position() - fm.position();
    const double l1 = e1.length();
    const double l2 = e2.length();
    if (l1 < kMinLegLength || l2 < kMinLegLength)
        return turning + d0;
    // The bend of the flange path at the midpoint; clamping keeps acos defined (a NaN passes).
    double c = OVector3d::dotProduct(e1, e2) / (l2 * l1);
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    return std::acos(c) + (turning + d0);
}

void RobotKinematics::deduplicateIkSolution(std::vector<Jps>& solutions)
{
    if (solutions.empty())
        return;
    // Sorted by the exact first value; the tolerance applies only when neighbours are merged.
    std::sort(solutions.begin(), solutions.end(), [](const Jps& a, const Jps& b) { return lessNanLast(a[0], b[0]); });
    size_t kept = 0;
    for (size_t i = 1; i < solutions.size(); ++i) {
        if (solutions[i].isApprox(solutions[kept], kDuplicateTolerance))
            continue;
        ++kept;
        if (kept != i)
            solutions[kept] = solutions[i];
    }
    solutions.resize(kept + 1);
}

bool RobotKinematics::extendJoint(const Jps& solution, size_t joint, double value, std::vector<Jps>& solutions) const
{
    Jps variant = solution;
    variant[joint] = value;
    if (!isJpsInLimits(variant))
        return false;
    solutions.push_back(variant);
    return true;
}

void RobotKinematics::extendIkSolution(std::vector<Jps>& solutions) const
{
    const size_t count = solutions.size();
    const size_t jointCount = std::min<size_t>(m_dof, m_joints.size());
    for (size_t s = 0; s < count; ++s) {
        const Jps solution = solutions[s]; // appending may move the list
        for (size_t i = 0; i < jointCount; ++i) {
            if (m_joints[i].kind == 1)
                continue;
            const double v = solution[i];
            const RangeF& soft = m_joints[i].softLimit;
            if (v >= soft.lower && v + kWholeTurn <= soft.upper)
                extendJoint(solution, i, v + kWholeTurn, solutions);
            if (v <= soft.upper && v - kWholeTurn >= soft.lower)
                extendJoint(solution, i, v - kWholeTurn, solutions);
        }
    }
}

void RobotKinematics::extendIkSolutionBasedOnRefJps(const Jps& reference, std::vector<Jps>& solutions, size_t firstIndex) const
{
    const size_t count = solutions.size();
    const size_t jointCount = std::min<size_t>(m_dof, m_joints.size());
    for (size_t s = 0; s < count; ++s) {
        const Jps solution = solutions[s];
        for (size_t i = firstIndex; i < jointCount; ++i) {
            if (m_joints[i].kind == 1)
                continue;
            const double r = reference[i];
            const double v = solution[i];
            const RangeF& soft = m_joints[i].softLimit;
            if (std::abs(v - r) <= kAtReference)
                continue;
            if (r > v) {
                if (v >= soft.lower && v + kWholeTurn <= soft.upper)
                    extendJoint(solution, i, v + kWholeTurn, solutions);
            } else if (v <= soft.upper && v - kWholeTurn >= soft.lower) {
                extendJoint(solution, i, v - kWholeTurn, solutions);
            }
        }
    }
}

} // namespace orvo
