#pragma once

#include <algorithm>

#include <Eigen/Core>

#include "kinematics/jps_to_q.h"

namespace orvo {

/// The map from joint values to chain coordinates q = C·j of a coefficient matrix @p c (one row per
/// chain coordinate, one column per joint, at most 7 each): the diagonal gives the direct scales, every
/// other non-zero entry a term. At most 7 off-diagonal entries may be non-zero.
inline kinematics::internal::JpsToQ jpsToQFromMatrix(const Eigen::MatrixXd& c)
{
    kinematics::internal::JpsToQ map(int(c.rows()), int(c.cols()));
    for (Eigen::Index row = 0; row < c.rows(); ++row) {
        for (Eigen::Index column = 0; column < c.cols(); ++column) {
            const double factor = c(row, column);
            if (row == column)
                map.jpsScale[size_t(row)] = factor;
            else if (factor != 0.0)
                map.terms.push_back({int32_t(row), int32_t(column), factor});
        }
    }
    return map;
}

/// The coefficient matrix of @p map, the inverse of jpsToQFromMatrix().
inline Eigen::MatrixXd matrixOfJpsToQ(const kinematics::internal::JpsToQ& map)
{
    Eigen::MatrixXd c = Eigen::MatrixXd::Zero(map.qSize, map.jpsSize);
    for (Eigen::Index i = 0; i < std::min<Eigen::Index>(map.qSize, map.jpsSize); ++i)
        c(i, i) = map.jpsScale[size_t(i)];
    for (const auto& term : map.terms)
        c(term.qIndex, term.jpsIndex) += term.factor;
    return c;
}

} // namespace orvo
