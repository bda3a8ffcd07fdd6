#pragma once

#include <algorithm>
#include <vector>

#include <Eigen/Core>

#include <orvo/rigid_body_chain.h>
#include <orvo/robot_kinematics.h>

#include "kinematics/jps_to_q.h"

namespace orvo {

/// The rigid-body chain of a serial arm whose bodies follow @p joints (active and passive, in chain
/// order): the fixed base "link_0" at @p base, then "link_k" moved by joint k - 1 as chain coordinate
/// k - 1, bounded by its soft limit except joint @p unbounded (-1 for none), and the frame
/// "flange_frame" at @p flange on the last body.
kinematics::RigidBodyChain createSerialChain(const std::vector<RobotJoint>& joints, const Pose& base,
                                             const Pose& flange, int unbounded);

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
