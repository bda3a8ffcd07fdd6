#include "verified_ik.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

#include <Eigen/Geometry>
#include <Eigen/LU>

namespace orvo {

namespace {

constexpr double kPerturbationAngle = 0.01;
constexpr double kPerturbationOffset = 0.01;
// The plain-difference de-duplication of the unsorted solvers, 1e-6 rad.
constexpr double kRemoveDuplicatesTolerance = kSingularityTolerance;

// std::generate_canonical<double, 53> on a 32-bit engine, written out so the draws do not depend
// on the standard library: two outputs r1, r2 give (r1 + r2·2^32) / 2^64, kept below 1.
double canonical(std::mt19937& engine)
{
    const double r1 = static_cast<double>(engine());
    const double r2 = static_cast<double>(engine());
    const double value = (r1 + r2 * 4294967296.0) / 18446744073709551616.0;
    return value >= 1.0 ? std::nextafter(1.0, 0.0) : value;
}

// |angle − k·period| for the nearest integer k (NaN for NaN): as |remainder(angle, period)| up to
// rounding of 1e-16·|angle|, far below the tests' 1e-6, and several times cheaper, which counts
// where every raw candidate is tested joint by joint.
double distanceToMultiple(double angle, double period)
{
    return std::abs(angle - period * std::nearbyint(angle / period));
}

// An upper bound of ‖A⁻¹‖₁ from the packed factors @p lu of P·A = L·U (L unit lower, U upper):
// ‖A⁻¹‖₁ ≤ ‖U⁻¹‖₁·‖L⁻¹‖₁, and for a triangular T, |T⁻¹| ≤ M(T)⁻¹ entrywise, M(T) its comparison
// matrix (|t_ii| on the diagonal, −|t_ij| off it), whose inverse is non-negative, so
// ‖T⁻¹‖₁ = ‖T⁻ᵀ‖∞ ≤ max(M(T)⁻ᵀ·e) for e = (1, …, 1) (Higham, Accuracy and Stability of Numerical
// Algorithms, §8.3). Sums of non-negative terms only, so the bound is computed to a few units in the
// last place; infinite for a zero pivot, NaN for NaN entries.
double calcInverseNormBound(const Eigen::Matrix<double, 6, 6>& lu)
{
    // The larger of the two, NaN when either is.
    const auto larger = [](double a, double b) { return std::isnan(a) || !(b > a || std::isnan(b)) ? a : b; };
    constexpr int n = 6;
    std::array<double, n> y{};
    double upper = 0.0;
    for (int j = 0; j < n; ++j) {
        double sum = 1.0;
        for (int i = 0; i < j; ++i)
            sum += std::abs(lu(i, j)) * y[static_cast<size_t>(i)];
        y[static_cast<size_t>(j)] = sum / std::abs(lu(j, j));
        upper = larger(upper, y[static_cast<size_t>(j)]);
    }
    std::array<double, n> z{};
    double lower = 0.0;
    for (int j = n - 1; j >= 0; --j) {
        double sum = 1.0;
        for (int i = j + 1; i < n; ++i)
            sum += std::abs(lu(i, j)) * z[static_cast<size_t>(i)];
        z[static_cast<size_t>(j)] = sum;
        lower = larger(lower, sum);
    }
    return upper * lower;
}

} // namespace

double poseError(const Eigen::Matrix4d& a, const Eigen::Matrix4d& b) { return (a - b).squaredNorm(); }

double poseDeviation(const Eigen::Matrix4d& a, const Eigen::Matrix4d& b)
{
    const double position = (a.topRightCorner<3, 1>() - b.topRightCorner<3, 1>()).norm();
    const double rotation = (a.topLeftCorner<3, 3>() - b.topLeftCorner<3, 3>()).norm() / std::sqrt(2.0);
    // Written so that NaN in either gives NaN, never the other value.
    return position >= rotation ? position : (rotation > position ? rotation : std::numeric_limits<double>::quiet_NaN());
}

Eigen::Matrix<double, 6, 1> errorTwist(const Eigen::Matrix4d& target, const Eigen::Matrix4d& f)
{
    const Eigen::Matrix3d rt = f.topLeftCorner<3, 3>().transpose();
    const Eigen::Matrix3d r = target.topLeftCorner<3, 3>() * rt;
    const Eigen::Vector3d p = target.topRightCorner<3, 1>() - r * f.topRightCorner<3, 1>();
    Eigen::Matrix<double, 6, 1> twist;
    twist << 0.5 * (r(2, 1) - r(1, 2)), 0.5 * (r(0, 2) - r(2, 0)), 0.5 * (r(1, 0) - r(0, 1)), p;
    return twist;
}

Eigen::Matrix<double, 6, 1> solveGaussNewtonStep(const TwistJacobian& jacobian, const Eigen::Matrix<double, 6, 1>& twist)
{
    // Below this reciprocal condition number a step of LU would be dominated by the near-null
    // direction; QR's rank decision keeps it out.
    constexpr double kWellConditioned = 1e-8;
    const Eigen::PartialPivLU<TwistJacobian> lu(jacobian);
    // The estimate rcond() costs about as much as the factorisation. It is 1 / (‖A‖₁·e) with e a
    // lower bound of ‖A⁻¹‖₁ (each of its trials is ‖A⁻¹·x‖₁ for some ‖x‖₁ = 1), so a condition
    // number bounded ten times below 1 / kWellConditioned already decides it: the bound is cheap.
    const double norm = jacobian.cwiseAbs().colwise().sum().maxCoeff();
    if (norm > 0.0 && norm * calcInverseNormBound(lu.matrixLU()) <= 0.1 / kWellConditioned)
        return lu.solve(twist);
    if (lu.rcond() > kWellConditioned)
        return lu.solve(twist);
    return jacobian.colPivHouseholderQr().solve(twist);
}

Eigen::Matrix4d perturbTargetPoseAboutAxis(const Eigen::Matrix4d& target, const Eigen::Vector3d& axis, double angle,
                                           const Eigen::Vector3d& offset)
{
    Eigen::Matrix4d perturbation = Eigen::Matrix4d::Identity();
    const double squaredLength = axis.squaredNorm();
    if (squaredLength > 0.0)
        perturbation.topLeftCorner<3, 3>() = Eigen::AngleAxisd(angle, axis / std::sqrt(squaredLength)).toRotationMatrix();
    perturbation.topRightCorner<3, 1>() = -offset;
    return perturbation * target;
}

uint32_t perturbationSeed(const Eigen::Matrix4d& target)
{
    const double sum = ((target(0, 3) + target(2, 3)) + (target(1, 3) + target(3, 3))) * 1000.0;
    // 2^63: the first double beyond the range of a 64-bit integer.
    constexpr double kInt64Bound = 9223372036854775808.0;
    if (!(sum > -kInt64Bound && sum < kInt64Bound))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(sum)));
}

Eigen::Matrix4d perturbTargetPose(const Eigen::Matrix4d& target)
{
    std::mt19937 engine(perturbationSeed(target));
    const double u1 = canonical(engine);
    const double u2 = canonical(engine);
    const double u3 = canonical(engine);
    const Eigen::Vector3d axis(2.0 * u1 - 1.0, 2.0 * u2 - 1.0, 2.0 * u3 - 1.0);
    return perturbTargetPoseAboutAxis(target, axis, kPerturbationAngle, Eigen::Vector3d::Constant(kPerturbationOffset));
}

std::vector<Jps> toJpsVector(const std::vector<YaikSolution>& solutions)
{
    std::vector<Jps> result;
    result.reserve(solutions.size());
    for (const YaikSolution& s : solutions)
        result.emplace_back(s.data(), s.data() + s.size());
    return result;
}

namespace verified_ik_detail {

bool isSpecialTarget(const VerifiedIkPolicy& policy, const Eigen::Matrix4d& target)
{
    const double tolerance = policy.specialTolerance;
    switch (policy.special) {
    case SpecialTarget::None:
        return false;
    case SpecialTarget::XAxisVertical:
        return std::abs(std::abs(target(2, 0)) - 1.0) <= tolerance;
    case SpecialTarget::XAxisVerticalOrInXzPlane:
        return std::abs(std::abs(target(2, 0)) - 1.0) <= tolerance || std::abs(target(1, 3)) <= tolerance;
    }
    return false;
}

bool isNearHalfTurn(double angle)
{
    return distanceToMultiple(angle - raw_ik::kPi, 2.0 * raw_ik::kPi) <= kRootHalfTurnDistance;
}

bool isAtBranchValue(double angle)
{
    return distanceToMultiple(angle, raw_ik::kHalfPi) <= kRootHalfTurnDistance;
}

bool hasJointAtBranchValue(const YaikSolution& raw)
{
    return std::any_of(raw.begin(), raw.end(), isAtBranchValue);
}

bool shouldRetry(const VerifiedIkPolicy& policy, size_t kept, bool special, bool rootAtHalfTurn, bool allowRetry)
{
    if (rootAtHalfTurn)
        return allowRetry;
    switch (policy.retry) {
    case RetryRule::FewerThanEightKept:
        return kept < 8;
    case RetryRule::NoneKeptOrSpecial:
        return kept == 0 || special;
    case RetryRule::FewerThanEightKeptOrSpecial:
        return allowRetry && (kept < 8 || special);
    }
    return false;
}

Eigen::Matrix4d nudge(const Eigen::Matrix4d& rawTarget, double size)
{
    return perturbTargetPoseAboutAxis(rawTarget, Eigen::Vector3d::Ones(), size, Eigen::Vector3d::Constant(size));
}

Eigen::Matrix4d turnAboutRootAxis(const Eigen::Matrix4d& target, int rootJoint, double angle)
{
    Eigen::Matrix4d turn = Eigen::Matrix4d::Identity();
    if (rootJoint == 0) {
        turn.topLeftCorner<3, 3>() = Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitZ()).toRotationMatrix();
        return turn * target;
    }
    turn.topLeftCorner<3, 3>() = Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitX()).toRotationMatrix();
    return target * turn;
}

Eigen::Matrix4d perturb(const VerifiedIkPolicy& policy, const Eigen::Matrix4d& rawTarget, bool special)
{
    const bool fixed = policy.perturbation == Perturbation::Fixed ||
                       (policy.perturbation == Perturbation::FixedIfSpecial && special);
    if (fixed)
        return perturbTargetPoseAboutAxis(rawTarget, Eigen::Vector3d::Ones(), kPerturbationAngle,
                                          Eigen::Vector3d::Constant(kPerturbationOffset));
    return perturbTargetPose(rawTarget);
}

void finish(const VerifiedIkPolicy& policy, std::vector<YaikSolution>& result, const SameConfiguration& same)
{
    switch (policy.finalStep) {
    case FinalStep::WrapAndRemoveDuplicates:
        wrapSolutionAngles(result);
        removeDuplicateSolutions(result, kRemoveDuplicatesTolerance);
        return;
    case FinalStep::SortAndDeduplicate:
        sortAndDeduplicateSolutions(result, kSolutionDeduplicationTolerance, same);
        return;
    }
}

} // namespace verified_ik_detail

} // namespace orvo
