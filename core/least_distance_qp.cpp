#include "least_distance_qp.h"

#include <cmath>
#include <limits>

#include <orvo/tolerances.h>

namespace orvo {

namespace {

constexpr int kMaxVariables = LeastDistanceQp::kMaxVariables;
constexpr int kMaxConstraints = 2 * (LeastDistanceQp::kMaxVariables + LeastDistanceQp::kMaxRows);
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A constraint counts as violated only beyond this multiple of the magnitude of the terms of its
// slack: the round-off of a slack evaluated at a point on the constraint stays far below it.
constexpr double kViolationTolerance = 64.0 * std::numeric_limits<double>::epsilon();
// A normal whose part outside the span of the active normals is at most this fraction of its length
// lies in that span (the active normals are orthonormalised, so this is a relative test).
constexpr double kDependenceTolerance = 1e-12;
// Components of the dual step at or below this cannot block a step; they are round-off of zero.
constexpr double kDualStepTolerance = 1e-13;
// Each iteration adds or drops one constraint and the dual objective never decreases, so a correct run
// ends long before this; the bound only turns a numerical cycle into a refusal.
constexpr int kMaxIterations = 16 * kMaxConstraints;

using Vector7 = double[kMaxVariables];

// Goldfarb and Idnani, "A numerically stable dual method for solving strictly convex quadratic
// programs", Math. Programming 27 (1983), specialised to the Hessian I. Constraints are one-sided,
// normal·x >= bound: 2i and 2i+1 are the lower and upper box bound of x_i, 2n+2k and 2n+2k+1 the
// lower and upper bound of row k, so j ^ 1 is the other side of constraint j. The active normals N
// are kept as N = J1·R with J = [J1 J2] orthogonal and R upper triangular; x is always the
// nearest point to the target on the active constraints, u their (non-negative) multipliers, and
// x = target + N·u.
class DualActiveSet
{
public:
    DualActiveSet(int n, int r, const double* rows, const double* rowNorms, const double* rowLower, const double* rowUpper,
                  const double* boxLower, const double* boxUpper)
        : m_n(n), m_m(2 * (n + r)), m_rows(rows), m_rowNorms(rowNorms), m_rowLower(rowLower), m_rowUpper(rowUpper),
          m_boxLower(boxLower), m_boxUpper(boxUpper)
    {
    }

    bool run(const double* target, double* x);

private:
    bool isBox(int j) const { return j < 2 * m_n; }
    int rowOf(int j) const { return (j - 2 * m_n) / 2; }
    double rowCoefficient(int k, int i) const { return m_rows[i * LeastDistanceQp::kMaxRows + k]; }
    double sign(int j) const { return (j & 1) ? -1.0 : 1.0; }

    double bound(int j) const
    {
        if (isBox(j))
            return (j & 1) ? -m_boxUpper[j / 2] : m_boxLower[j / 2];
        const int k = rowOf(j);
        return (j & 1) ? -m_rowUpper[k] : m_rowLower[k];
    }
    double normalNorm(int j) const { return isBox(j) ? 1.0 : m_rowNorms[rowOf(j)]; }
    void normal(int j, Vector7 out) const
    {
        for (int i = 0; i < m_n; ++i)
            out[i] = 0.0;
        if (isBox(j)) {
            out[j / 2] = sign(j);
            return;
        }
        const int k = rowOf(j);
        for (int i = 0; i < m_n; ++i)
            out[i] = sign(j) * rowCoefficient(k, i);
    }
    /// normal·x − bound, and in @p scale the magnitude of its terms.
    double slack(int j, const double* x, double& scale) const
    {
        const double b = bound(j);
        if (isBox(j)) {
            const double v = sign(j) * x[j / 2];
            scale = std::abs(v) + std::abs(b);
            return v - b;
        }
        const int k = rowOf(j);
        double v = 0.0;
        scale = std::abs(b);
        for (int i = 0; i < m_n; ++i) {
            const double term = rowCoefficient(k, i) * x[i];
            v += term;
            scale += std::abs(term);
        }
        return sign(j) * v - b;
    }

    void start(const double* target, double* x);
    int mostViolated(const double* x) const;
    void addConstraint(int p, Vector7 d);
    void dropConstraint(int position);
    void placeOnActiveConstraints(const double* target, double* x);

    const int m_n;
    const int m_m;
    const double* m_rows;
    const double* m_rowNorms;
    const double* m_rowLower;
    const double* m_rowUpper;
    const double* m_boxLower;
    const double* m_boxUpper;

    double m_j[kMaxVariables][kMaxVariables] = {}; // m_j[row][column]
    double m_r[kMaxVariables][kMaxVariables] = {}; // upper triangular, first m_q columns used
    double m_u[kMaxVariables + 1] = {};            // multipliers of the active constraints, then of the candidate
    int m_active[kMaxVariables] = {};
    bool m_isActive[kMaxConstraints] = {};
    int m_q = 0;
};

// Starts from the box projection of the target, which is the nearest point on its active bounds:
// the clamped coordinates' bounds are active with multiplier |target − bound|, their normals ±e_i
// are orthonormal, so J1 holds them, R = I and J2 the unit vectors of the free coordinates.
void DualActiveSet::start(const double* target, double* x)
{
    int column = 0;
    for (int i = 0; i < m_n; ++i) {
        x[i] = target[i];
        int j = -1;
        if (target[i] < m_boxLower[i]) {
            j = 2 * i;
            m_u[column] = m_boxLower[i] - target[i];
            x[i] = m_boxLower[i];
        } else if (target[i] > m_boxUpper[i]) {
            j = 2 * i + 1;
            m_u[column] = target[i] - m_boxUpper[i];
            x[i] = m_boxUpper[i];
        }
        if (j < 0)
            continue;
        m_j[i][column] = sign(j);
        m_r[column][column] = 1.0;
        m_active[column] = j;
        m_isActive[j] = true;
        ++column;
    }
    m_q = column;
    for (int i = 0; i < m_n; ++i) {
        if (!m_isActive[2 * i] && !m_isActive[2 * i + 1])
            m_j[i][column++] = 1.0;
    }
}

// The violated constraint with the largest distance of x from its hyperplane; -1 when none is
// violated. The other side of an active constraint is never violated: the bounds of a side pair
// are ordered (checked at setup), so its slack is their non-negative difference.
int DualActiveSet::mostViolated(const double* x) const
{
    int chosen = -1;
    double worst = 0.0;
    for (int j = 0; j < m_m; ++j) {
        if (m_isActive[j] || m_isActive[j ^ 1] || !std::isfinite(bound(j)))
            continue;
        double scale = 0.0;
        const double s = slack(j, x, scale);
        if (!(s < -kViolationTolerance * scale))
            continue;
        const double length = normalNorm(j);
        const double distance = length > 0.0 ? s / length : -kInfinity;
        if (chosen < 0 || distance < worst) {
            chosen = j;
            worst = distance;
        }
    }
    return chosen;
}

// d = Jᵀ·n_p. Rotations of the columns q..n−1 of J gather d's tail into d[q]; d[0..q] is then the new
// column of R.
void DualActiveSet::addConstraint(int p, Vector7 d)
{
    for (int column = m_n - 1; column > m_q; --column) {
        if (d[column] == 0.0)
            continue;
        const double h = std::hypot(d[column - 1], d[column]);
        const double c = d[column - 1] / h;
        const double s = d[column] / h;
        for (int row = 0; row < m_n; ++row) {
            const double a = m_j[row][column - 1];
            const double b = m_j[row][column];
            m_j[row][column - 1] = c * a + s * b;
            m_j[row][column] = -s * a + c * b;
        }
        d[column - 1] = h;
        d[column] = 0.0;
    }
    for (int row = 0; row <= m_q; ++row)
        m_r[row][m_q] = d[row];
    for (int row = m_q + 1; row < m_n; ++row)
        m_r[row][m_q] = 0.0;
    m_active[m_q] = p;
    m_isActive[p] = true;
    ++m_q;
}

// Removing column @p position of R leaves it upper Hessenberg from there; rotations of neighbouring
// rows restore the triangle, and the same rotations of the columns of J keep N = J1·R.
void DualActiveSet::dropConstraint(int position)
{
    m_isActive[m_active[position]] = false;
    for (int k = position; k + 1 < m_q; ++k) {
        m_active[k] = m_active[k + 1];
        m_u[k] = m_u[k + 1];
        for (int row = 0; row < m_n; ++row)
            m_r[row][k] = m_r[row][k + 1];
    }
    m_u[m_q - 1] = m_u[m_q]; // the candidate's multiplier moves down with the others
    for (int row = 0; row < m_n; ++row)
        m_r[row][m_q - 1] = 0.0;
    for (int k = position; k + 1 < m_q; ++k) {
        const double a = m_r[k][k];
        const double b = m_r[k + 1][k];
        if (b == 0.0)
            continue;
        const double h = std::hypot(a, b);
        const double c = a / h;
        const double s = b / h;
        for (int column = k; column + 1 < m_q; ++column) {
            const double top = m_r[k][column];
            const double bottom = m_r[k + 1][column];
            m_r[k][column] = c * top + s * bottom;
            m_r[k + 1][column] = -s * top + c * bottom;
        }
        m_r[k + 1][k] = 0.0;
        for (int row = 0; row < m_n; ++row) {
            const double left = m_j[row][k];
            const double right = m_j[row][k + 1];
            m_j[row][k] = c * left + s * right;
            m_j[row][k + 1] = -s * left + c * right;
        }
    }
    --m_q;
}

// x = target + J1·w with Rᵀ·w = b_A − Nᵀ·target is the nearest point to the target on the active
// constraints and u = R⁻¹·w their multipliers. Recomputing both from the active set after every added
// constraint keeps the round-off of the accumulated steps out of the result; active box bounds are
// then written exactly.
void DualActiveSet::placeOnActiveConstraints(const double* target, double* x)
{
    double w[kMaxVariables];
    for (int k = 0; k < m_q; ++k) {
        Vector7 n;
        normal(m_active[k], n);
        double value = bound(m_active[k]);
        for (int i = 0; i < m_n; ++i)
            value -= n[i] * target[i];
        for (int i = 0; i < k; ++i)
            value -= m_r[i][k] * w[i];
        w[k] = value / m_r[k][k];
    }
    for (int i = 0; i < m_n; ++i) {
        double value = target[i];
        for (int k = 0; k < m_q; ++k)
            value += m_j[i][k] * w[k];
        x[i] = value;
    }
    for (int k = m_q - 1; k >= 0; --k) {
        double value = w[k];
        for (int i = k + 1; i < m_q; ++i)
            value -= m_r[k][i] * m_u[i];
        m_u[k] = value / m_r[k][k];
    }
    for (int k = 0; k < m_q; ++k) {
        const int j = m_active[k];
        if (isBox(j))
            x[j / 2] = (j & 1) ? m_boxUpper[j / 2] : m_boxLower[j / 2];
    }
}

bool DualActiveSet::run(const double* target, double* x)
{
    start(target, x);
    int iterations = 0;
    for (;;) {
        const int p = mostViolated(x);
        if (p < 0)
            break;
        m_u[m_q] = 0.0;
        Vector7 np;
        normal(p, np);
        const double npNorm = normalNorm(p);
        for (;;) {
            if (++iterations > kMaxIterations)
                return false;
            Vector7 d;
            for (int column = 0; column < m_n; ++column) {
                double value = 0.0;
                for (int row = 0; row < m_n; ++row)
                    value += m_j[row][column] * np[row];
                d[column] = value;
            }
            // Dual step direction: R·r = d1, the active normals' share of n_p.
            double r[kMaxVariables];
            for (int k = m_q - 1; k >= 0; --k) {
                double value = d[k];
                for (int i = k + 1; i < m_q; ++i)
                    value -= m_r[k][i] * r[i];
                r[k] = value / m_r[k][k];
            }
            // Partial step: the largest multiple of the dual step that keeps the multipliers non-negative.
            double partial = kInfinity;
            int blocking = -1;
            for (int k = 0; k < m_q; ++k) {
                if (r[k] <= kDualStepTolerance)
                    continue;
                const double ratio = std::fmax(m_u[k], 0.0) / r[k];
                if (ratio < partial) {
                    partial = ratio;
                    blocking = k;
                }
            }
            double tailSquared = 0.0;
            for (int k = m_q; k < m_n; ++k)
                tailSquared += d[k] * d[k];
            if (std::sqrt(tailSquared) <= kDependenceTolerance * npNorm) {
                // n_p lies in the span of the active normals: x cannot move towards it. Without a
                // constraint to release, the violated constraint and the active ones have no common point.
                if (blocking < 0)
                    return false;
                for (int k = 0; k < m_q; ++k)
                    m_u[k] -= partial * r[k];
                m_u[m_q] += partial;
                dropConstraint(blocking);
                continue;
            }
            double scale = 0.0;
            const double full = -slack(p, x, scale) / tailSquared;
            if (full <= partial) {
                // x moves onto constraint p; with it active, x and u follow from the active set alone.
                addConstraint(p, d);
                placeOnActiveConstraints(target, x);
                break;
            }
            // Primal step along z = J2·d2 (the part of n_p outside the active span) until an active
            // constraint's multiplier reaches zero; that constraint is released.
            for (int i = 0; i < m_n; ++i) {
                double z = 0.0;
                for (int k = m_q; k < m_n; ++k)
                    z += m_j[i][k] * d[k];
                x[i] += partial * z;
            }
            for (int k = 0; k < m_q; ++k)
                m_u[k] -= partial * r[k];
            m_u[m_q] += partial;
            dropConstraint(blocking);
        }
    }
    // The slacks passed with a relative tolerance of round-off; the box holds exactly.
    for (int i = 0; i < m_n; ++i)
        x[i] = std::fmin(std::fmax(x[i], m_boxLower[i]), m_boxUpper[i]);
    return true;
}

} // namespace

std::optional<LeastDistanceQp> LeastDistanceQp::create(const Rows& rows, const RowBounds& rowLower, const RowBounds& rowUpper)
{
    const auto n = rows.cols();
    const auto r = rows.rows();
    if (n < 1 || n > kMaxVariables || r > kMaxRows || rowLower.size() != r || rowUpper.size() != r)
        return std::nullopt;
    if (!rows.allFinite())
        return std::nullopt;
    for (Eigen::Index k = 0; k < r; ++k) {
        if (!(rowLower[k] <= rowUpper[k]) || rowLower[k] == kInfinity || rowUpper[k] == -kInfinity)
            return std::nullopt;
    }
    LeastDistanceQp qp;
    qp.m_variableCount = static_cast<int>(n);
    qp.m_rowCount = static_cast<int>(r);
    for (Eigen::Index k = 0; k < r; ++k) {
        for (Eigen::Index i = 0; i < n; ++i)
            qp.m_rows(k, i) = std::abs(rows(k, i)) > kZeroTolerance ? rows(k, i) : 0.0;
        qp.m_rowNorms[k] = qp.m_rows.row(k).norm();
        qp.m_rowLower[k] = rowLower[k];
        qp.m_rowUpper[k] = rowUpper[k];
    }
    return qp;
}

bool LeastDistanceQp::setBox(const Vector& lower, const Vector& upper)
{
    if (lower.size() != m_variableCount || upper.size() != m_variableCount)
        return false;
    for (int i = 0; i < m_variableCount; ++i) {
        if (!(lower[i] <= upper[i]) || lower[i] == kInfinity || upper[i] == -kInfinity)
            return false;
    }
    m_boxLower.head(m_variableCount) = lower;
    m_boxUpper.head(m_variableCount) = upper;
    return true;
}

bool LeastDistanceQp::solve(const Vector& target, Vector& x) const
{
    if (target.size() != m_variableCount || !target.allFinite())
        return false;
    DualActiveSet solver(m_variableCount, m_rowCount, m_rows.data(), m_rowNorms.data(), m_rowLower.data(),
                         m_rowUpper.data(), m_boxLower.data(), m_boxUpper.data());
    double result[kMaxVariables];
    if (!solver.run(target.data(), result))
        return false;
    x.resize(m_variableCount);
    for (int i = 0; i < m_variableCount; ++i)
        x[i] = result[i];
    return true;
}

} // namespace orvo
