#include <orvo/robot_dynamic_limit.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>
#include <random>

#include <orvo/tolerances.h>

#include "least_distance_qp.h"

namespace orvo {

namespace {

constexpr double kHalfPi = 1.5707963267948966;

struct Term
{
    int column;
    double coefficient;
};

// A row of a coupling kind: its terms and bounds, before it is checked against the column count.
struct RowSpec
{
    Term terms[3];
    int termCount;
    double lower;
    double upper;
};

// Narrows @p range to the values of one joint (now at @p x) for which every row stays within
// [P + v, Q + v], P and Q being the row bounds minus the row values v at the current joint vector.
void narrowRangeByRows(double x, const RobotDynamicLimit::Coefficients& coefficients, Eigen::Index column,
                       const RobotDynamicLimit::Bounds& p, const RobotDynamicLimit::Bounds& q, RangeF& range)
{
    for (Eigen::Index k = 0; k < coefficients.rows(); ++k) {
        const double a = coefficients(k, column);
        if (std::abs(a) <= kZeroTolerance)
            continue;
        const double low = (a < 0.0 ? q[k] : p[k]) / a + x;
        const double high = (a < 0.0 ? p[k] : q[k]) / a + x;
        if (range.lower < low)
            range.lower = low;
        if (high < range.upper)
            range.upper = high;
    }
}

// The row values at @p jps. Joints outside a row (coefficient 0) do not enter it, whatever their
// value: an infinite or NaN joint elsewhere must not turn the row value into NaN.
RobotDynamicLimit::Bounds rowValues(const RobotDynamicLimit::Coefficients& coefficients, const Jps& jps)
{
    RobotDynamicLimit::Bounds v = RobotDynamicLimit::Bounds::Zero(coefficients.rows());
    for (Eigen::Index k = 0; k < coefficients.rows(); ++k) {
        for (Eigen::Index j = 0; j < coefficients.cols(); ++j) {
            if (coefficients(k, j) != 0.0)
                v[k] += coefficients(k, j) * jps[size_t(j)];
        }
    }
    return v;
}

} // namespace

RobotDynamicLimit::RobotDynamicLimit(CoupledType coupledType, const RangeF& link3DynamicLimit, const RangeF& link4DynamicLimit,
                                     const std::vector<unsigned char>& axisFlip, const Jps& masteringJoints)
    : m_id(generateLimitId())
{
    const int columns = masteringJoints.count();
    auto s = [&axisFlip](size_t j) { return j < axisFlip.size() && axisFlip[j] != 0 ? -1.0 : 1.0; };
    auto m = [&masteringJoints](int j) { return j < masteringJoints.count() ? masteringJoints[size_t(j)] : 0.0; };
    const RangeF& l3 = link3DynamicLimit;
    const RangeF& l4 = link4DynamicLimit;

    RowSpec specs[kMaxConstraintCount];
    int specCount = 0;
    switch (coupledType) {
    case CoupledType::NoCoupling:
        break;
    case CoupledType::J3Absolute:
        specs[specCount++] = {{{1, -s(1)}, {2, s(2)}}, 2, m(2) + l3.lower, m(2) + l3.upper};
        break;
    case CoupledType::J4Absolute:
        specs[specCount++] = {{{1, -s(1)}, {2, -s(2)}, {3, s(3)}}, 3, (m(3) + kHalfPi) + l4.lower, (m(3) + kHalfPi) + l4.upper};
        break;
    case CoupledType::J5Absolute:
        specs[specCount++] = {{{1, -s(1)}, {2, -s(2)}, {4, s(4)}}, 3, (m(4) + kHalfPi) + l4.lower, (m(4) + kHalfPi) + l4.upper};
        break;
    case CoupledType::J3J4Absolute:
        specs[specCount++] = {{{1, -s(1)}, {2, s(2)}}, 2, m(2) + l3.lower, m(2) + l3.upper};
        specs[specCount++] = {{{1, -s(1)}, {2, -s(2)}, {3, s(3)}}, 3, (m(3) + kHalfPi) + l4.lower, (m(3) + kHalfPi) + l4.upper};
        break;
    case CoupledType::J3Relative:
        specs[specCount++] = {{{1, s(1)}, {2, s(2)}}, 2, l3.lower + m(1), l3.upper + m(1)};
        break;
    case CoupledType::J4Relative:
        specs[specCount++] = {{{1, s(1)}, {2, s(2)}, {3, s(3)}}, 3, l4.lower, l4.upper};
        break;
    case CoupledType::J5Relative:
        specs[specCount++] = {{{1, s(1)}, {2, s(2)}, {4, s(4)}}, 3, l4.lower, l4.upper};
        break;
    default:
        // Kinds beyond the known ones get one row of zeros with bounds 0, which every finite joint
        // vector satisfies and which narrows no range.
        specs[specCount++] = {{}, 0, 0.0, 0.0};
        break;
    }

    // A model with fewer joints than a kind's row needs gets no such row: its coefficients would
    // fall outside the matrix and its bounds would read mastering values the model does not have.
    int rows = 0;
    RowSpec kept[kMaxConstraintCount];
    for (int k = 0; k < specCount; ++k) {
        bool fits = true;
        for (int t = 0; t < specs[k].termCount; ++t)
            fits = fits && specs[k].terms[t].column < columns;
        if (fits)
            kept[rows++] = specs[k];
    }
    m_coefficients = Coefficients::Zero(rows, columns);
    m_lowerBounds = Bounds::Zero(rows);
    m_upperBounds = Bounds::Zero(rows);
    for (int k = 0; k < rows; ++k) {
        for (int t = 0; t < kept[k].termCount; ++t)
            m_coefficients(k, kept[k].terms[t].column) = kept[k].terms[t].coefficient;
        m_lowerBounds[k] = kept[k].lower;
        m_upperBounds[k] = kept[k].upper;
    }
}

bool RobotDynamicLimit::isJpsInDynamicLimits(const Jps& jps) const
{
    const Bounds v = rowValues(m_coefficients, jps);
    for (Eigen::Index k = 0; k < m_coefficients.rows(); ++k) {
        // Written as the passing condition, so that a NaN row value fails.
        if (!(v[k] >= m_lowerBounds[k] - kLimitTolerance && v[k] <= m_upperBounds[k] + kLimitTolerance))
            return false;
    }
    return true;
}

RangeF RobotDynamicLimit::getSingleDynamicRange(const Jps& jps, unsigned int jointIndex) const
{
    RangeF range = RangeF::unbounded();
    if (m_coefficients.rows() == 0 || jointIndex >= m_coefficients.cols())
        return range;
    const Bounds v = rowValues(m_coefficients, jps);
    const Bounds p = m_lowerBounds - v;
    const Bounds upper = m_upperBounds - v;
    narrowRangeByRows(jps[jointIndex], m_coefficients, jointIndex, p, upper, range);
    return range;
}

std::vector<RangeF> RobotDynamicLimit::getDynamicRanges(const Jps& jps) const
{
    std::vector<RangeF> ranges(jps.count(), RangeF::unbounded());
    if (m_coefficients.rows() == 0)
        return ranges;
    const Bounds v = rowValues(m_coefficients, jps);
    const Bounds p = m_lowerBounds - v;
    const Bounds upper = m_upperBounds - v;
    const Eigen::Index count = std::min<Eigen::Index>(jps.count(), m_coefficients.cols());
    for (Eigen::Index m = 0; m < count; ++m)
        narrowRangeByRows(jps[size_t(m)], m_coefficients, m, p, upper, ranges[size_t(m)]);
    return ranges;
}

RobotDynamicLimit::ProjectionWorkspace RobotDynamicLimit::generateProjectionWorkspace() const
{
    return ProjectionWorkspace(m_coefficients, m_lowerBounds, m_upperBounds, m_id);
}

bool RobotDynamicLimit::project(const Jps& lower, const Jps& upper, const Jps& target, ProjectionWorkspace& workspace,
                                Jps& output) const
{
    if (workspace.m_id != m_id)
        return false;
    if (!workspace.update(lower, upper))
        return false;
    return workspace.solve(target, output);
}

int64_t RobotDynamicLimit::generateLimitId()
{
    // Models may be built on several threads; the draws are serialised so the engine is never raced.
    static std::mutex mutex;
    static std::mt19937_64 engine(static_cast<std::mt19937_64::result_type>(std::time(nullptr)));
    std::uniform_int_distribution<int64_t> distribution(0, std::numeric_limits<int64_t>::max());
    std::lock_guard<std::mutex> lock(mutex);
    return distribution(engine);
}

RobotDynamicLimit::ProjectionWorkspace::ProjectionWorkspace(const Coefficients& coefficients, const Bounds& lowerBounds,
                                                            const Bounds& upperBounds, int64_t id)
    : m_id(id)
{
    // The rows are shrunk by the limit tolerance at both ends, so that a projected point passes the
    // tolerant limit tests; a row narrower than twice the tolerance then has no interior and is refused.
    LeastDistanceQp::RowBounds lower = lowerBounds.array() + kLimitTolerance;
    LeastDistanceQp::RowBounds upper = upperBounds.array() - kLimitTolerance;
    if (auto qp = LeastDistanceQp::create(coefficients, lower, upper))
        m_solver = std::make_unique<LeastDistanceQp>(*qp);
}

RobotDynamicLimit::ProjectionWorkspace::ProjectionWorkspace(ProjectionWorkspace&& other) noexcept
    : m_solver(std::move(other.m_solver)), m_id(other.m_id)
{
}

RobotDynamicLimit::ProjectionWorkspace::~ProjectionWorkspace() = default;

bool RobotDynamicLimit::ProjectionWorkspace::update(const Jps& lower, const Jps& upper)
{
    if (!m_solver || lower.count() != upper.count() || lower.count() != m_solver->variableCount())
        return false;
    LeastDistanceQp::Vector boxLower(lower.count());
    LeastDistanceQp::Vector boxUpper(upper.count());
    for (int i = 0; i < lower.count(); ++i) {
        boxLower[i] = lower[size_t(i)] + kLimitTolerance;
        boxUpper[i] = upper[size_t(i)] - kLimitTolerance;
    }
    return m_solver->setBox(boxLower, boxUpper);
}

bool RobotDynamicLimit::ProjectionWorkspace::solve(const Jps& target, Jps& output)
{
    if (!m_solver || target.count() != m_solver->variableCount())
        return false;
    const LeastDistanceQp::Vector t = Eigen::Map<const Eigen::VectorXd>(target.data(), target.count());
    LeastDistanceQp::Vector x;
    if (!m_solver->solve(t, x))
        return false;
    output = Jps(x.data(), x.data() + x.size());
    return true;
}

} // namespace orvo
