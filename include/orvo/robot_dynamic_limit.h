#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <Eigen/Core>

#include <orvo/coupled_type.h>
#include <orvo/jps.h>
#include <orvo/orvo_export.h>
#include <orvo/range_f.h>

namespace orvo {

class LeastDistanceQp;

/// The coupled ("dynamic") limits of a model: at most two linear rows over the joint vector, each
/// with a lower and an upper bound in radians. A model without coupling has no rows, which every
/// joint vector satisfies. Immutable after construction; copies carry the id of their source.
class ORVO_EXPORT RobotDynamicLimit
{
    static constexpr int kMaxConstraintCount = 2;

public:
    /// One row per constraint, one column per joint.
    using Coefficients = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxConstraintCount, Jps::kMaxCount>;
    /// One bound per row.
    using Bounds = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxConstraintCount, 1>;

    /// Reusable state of projections onto one limit (the limit with the same id, or a copy of it).
    /// Move-only; serves one thread at a time.
    class ORVO_EXPORT ProjectionWorkspace
    {
    public:
        /// Takes over the solver; @p other then refuses every projection.
        ProjectionWorkspace(ProjectionWorkspace&& other) noexcept;
        ProjectionWorkspace(const ProjectionWorkspace&) = delete;
        ProjectionWorkspace& operator=(const ProjectionWorkspace&) = delete;
        ~ProjectionWorkspace();

    private:
        friend class RobotDynamicLimit;

        ProjectionWorkspace(const Coefficients& coefficients, const Bounds& lowerBounds, const Bounds& upperBounds, int64_t id);
        /// Sets the joint box, shrunk by 2^-23 at both ends. False, keeping the old box, without a solver,
        /// for counts that differ from each other or from the column count, or a box narrower than 2·2^-23.
        bool update(const Jps& lower, const Jps& upper);
        /// The point of the box and the shrunk rows nearest to @p target. False, leaving @p output
        /// untouched, without a solver, for a target of the wrong count or not finite, or when the box
        /// and the rows do not intersect.
        bool solve(const Jps& target, Jps& output);

        std::unique_ptr<LeastDistanceQp> m_solver; ///< null when the setup was refused or after a move
        int64_t m_id;                              ///< id of the limit that generated the workspace
    };

    /// The rows of @p coupledType (s_j = -1 when axisFlip[j] is set; m_j = masteringJoints[j]); the
    /// column count is the count of @p masteringJoints. A row that would need a column beyond that
    /// count is not built. Draws a new id.
    RobotDynamicLimit(CoupledType coupledType, const RangeF& link3DynamicLimit, const RangeF& link4DynamicLimit,
                      const std::vector<unsigned char>& axisFlip, const Jps& masteringJoints);

    /// True when every row value lies in [lower - 2^-23, upper + 2^-23] (inclusive at both ends; a NaN
    /// row value fails). Reads one value of @p jps per column.
    bool isJpsInDynamicLimits(const Jps& jps) const;
    /// The values of joint @p jointIndex that keep every row within its bounds while the other joints
    /// keep their values in @p jps (joints outside the rows do not matter, whatever their value);
    /// unbounded without rows or for an index beyond the columns. No tolerance; empty (lower > upper)
    /// when @p jps already violates a row.
    RangeF getSingleDynamicRange(const Jps& jps, unsigned int jointIndex) const;
    /// getSingleDynamicRange() of every value of @p jps (at most one per column; values beyond the
    /// columns stay unbounded).
    std::vector<RangeF> getDynamicRanges(const Jps& jps) const;

    /// A new workspace for project(); it refuses every projection when there are no columns or a row is
    /// narrower than 2·2^-23.
    ProjectionWorkspace generateProjectionWorkspace() const;
    /// The joint vector nearest to @p target inside the box [lower, upper] and the rows, both shrunk by
    /// 2^-23 at each end, so that it passes the limit tests. False, leaving @p output untouched, for a
    /// workspace of another limit or a refused one, bounds or target of the wrong count, a box narrower
    /// than 2·2^-23, non-finite input, or when the shrunk box and rows do not intersect.
    bool project(const Jps& lower, const Jps& upper, const Jps& target, ProjectionWorkspace& workspace, Jps& output) const;

    const Coefficients& coefficients() const { return m_coefficients; }
    const Bounds& lowerBounds() const { return m_lowerBounds; }
    const Bounds& upperBounds() const { return m_upperBounds; }
    int64_t id() const { return m_id; }

private:
    static int64_t generateLimitId();

    Coefficients m_coefficients; ///< -1, 0 or +1 per joint and row
    Bounds m_lowerBounds;        ///< lower bound of each row, radians
    Bounds m_upperBounds;        ///< upper bound of each row, radians
    int64_t m_id;                ///< shared by copies; differs between independently built limits
};

} // namespace orvo
