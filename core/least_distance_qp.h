#pragma once

#include <optional>

#include <Eigen/Core>

namespace orvo {

/// The point nearest to a target inside a box and at most two two-sided linear rows:
///   minimise ½‖x − target‖²  subject to  boxLower ≤ x ≤ boxUpper,  rowLower ≤ rows·x ≤ rowUpper,
/// for at most seven variables. Solved exactly (to round-off) and deterministically by the dual
/// active-set method of Goldfarb and Idnani, which for an identity Hessian needs no factorisation of
/// its own and detects an empty feasible set in finitely many steps. Infinite bounds are allowed.
/// Everything lives in fixed-size storage: solving allocates nothing.
class LeastDistanceQp
{
public:
    static constexpr int kMaxVariables = 7;
    static constexpr int kMaxRows = 2;

    using Rows = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxRows, kMaxVariables>;
    using RowBounds = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxRows, 1>;
    using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxVariables, 1>;

    /// The problem with @p rows and their bounds, and the box [0, 0] until setBox(). Nothing when there
    /// are no variables, more than seven variables or two rows, bound vectors of another size than the
    /// rows, a coefficient that is not finite, a NaN bound, a row whose lower bound exceeds its upper
    /// bound, or a lower bound of +inf or an upper bound of -inf. Coefficients of magnitude at most
    /// 2^-52 count as 0.
    static std::optional<LeastDistanceQp> create(const Rows& rows, const RowBounds& rowLower, const RowBounds& rowUpper);

    int variableCount() const { return m_variableCount; }
    int rowCount() const { return m_rowCount; }

    /// Replaces the box. False, keeping the old box, for sizes other than the variable count, a NaN
    /// bound, a lower bound above its upper bound, a lower bound of +inf or an upper bound of -inf.
    bool setBox(const Vector& lower, const Vector& upper);

    /// Writes the solution to @p x (resized to the variable count). False, leaving @p x untouched, for a
    /// target of the wrong size or with a value that is not finite, and when the box and the rows do not
    /// intersect.
    bool solve(const Vector& target, Vector& x) const;

private:
    LeastDistanceQp() = default;

    int m_variableCount = 0;
    int m_rowCount = 0;
    Eigen::Matrix<double, kMaxRows, kMaxVariables> m_rows = Eigen::Matrix<double, kMaxRows, kMaxVariables>::Zero();
    Eigen::Matrix<double, kMaxRows, 1> m_rowNorms = Eigen::Matrix<double, kMaxRows, 1>::Zero();
    Eigen::Matrix<double, kMaxRows, 1> m_rowLower = Eigen::Matrix<double, kMaxRows, 1>::Zero();
    Eigen::Matrix<double, kMaxRows, 1> m_rowUpper = Eigen::Matrix<double, kMaxRows, 1>::Zero();
    Eigen::Matrix<double, kMaxVariables, 1> m_boxLower = Eigen::Matrix<double, kMaxVariables, 1>::Zero();
    Eigen::Matrix<double, kMaxVariables, 1> m_boxUpper = Eigen::Matrix<double, kMaxVariables, 1>::Zero();
};

} // namespace orvo
