#pragma once

#include <cstddef>
#include <vector>

#include <Eigen/Core>

#include <orvo/jps.h>
#include <orvo/jps_to_q.h>
#include <orvo/orvo_export.h>
#include <orvo/range_f.h>
#include <orvo/rigid_body_chain.h>
#include <orvo/robot_dynamic_limit.h>

namespace orvo::kinematics {

/// A Jacobian or other matrix of at most 9 x 9 values.
using SmallJacobian = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, 9, 9>;

/// A robot as a rigid-body chain: the chain, the linear map from joint values (Jps) to chain coordinates,
/// and the robot's coupled and soft joint limits. Made by RobotKinematics::createManipulator(); immutable
/// and shared by the numerical IK as a pointer to const.
class ORVO_EXPORT Manipulator
{
public:
    /// Copies chain, map and coupled limit and takes the soft limits (one per joint; dof() is their count).
    /// Throws std::length_error "resize<n>" for more than 7 limits, and std::invalid_argument when the map
    /// does not fit (qSize not the chain's nq(), jpsSize not the limit count, a term out of range) or the
    /// chain has no frame.
    Manipulator(const RigidBodyChain& chain, const internal::JpsToQ& jpsToQ, RobotDynamicLimit dynamicLimit,
                std::vector<RangeF> softLimit);

    const RigidBodyChain& chain() const { return m_chain; }
    /// Number of joint values.
    size_t dof() const { return m_dof; }
    /// Soft limit of each joint, joint order.
    const std::vector<RangeF>& softLimit() const { return m_softLimit; }

    /// Chain coordinates of a joint vector; values beyond dof() are ignored, missing ones count 0.
    PositionVector convertToQ(const Jps& jps) const;
    /// A Jacobian over chain coordinates (one column each) turned into one over joint values (dof() columns).
    SmallJacobian convertJacobianToJpsSpace(const SmallJacobian& jacobian) const;

    /// Loads @p cache with convertToQ(@p jps).
    void initialize(const Jps& jps, KinematicsCache& cache) const;
    /// Every value within its soft limit (lower - 2^-23 <= v < upper + 2^-23; NaN fails); an empty vector
    /// passes, one of more than dof() values fails.
    bool isJpsInSoftLimit(const Jps& jps) const;
    /// The coupled rows' test of the dynamic limit.
    bool isJpsInDynamicLimit(const Jps& jps) const;
    /// isJpsInSoftLimit() and isJpsInDynamicLimit().
    bool isJpsInLimits(const Jps& jps) const;
    /// World pose of the chain's frame 0 (the flange frame) at @p jps.
    Isometry calcFlangeFk(const Jps& jps) const;
    /// World pose of every body at @p jps, world body first.
    std::vector<Isometry> calcTransformOfLinks(const Jps& jps) const;

    /// The chain's calcRelativeTwistJacobian() with one column per joint value.
    SmallJacobian calcRelativeTwistJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b,
                                            BodyOrFrameInChain e) const;
    /// The chain's calcRelativeQuaternionJacobian() with one column per joint value.
    SmallJacobian calcRelativeQuaternionJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b) const;
    /// The chain's calcTransformPoint3DJacobian() with one column per joint value.
    SmallJacobian calcTransformPoint3DJacobian(const KinematicsCache& cache, const Eigen::Vector3d& point, BodyOrFrameInChain a,
                                               BodyOrFrameInChain b) const;


private:
    RigidBodyChain m_chain;            ///< the robot's chain
    internal::JpsToQ m_jpsToQ;         ///< joint values to chain coordinates
    RobotDynamicLimit m_dynamicLimit;  ///< coupled limits of the model
    std::vector<RangeF> m_softLimit;   ///< soft limit per joint
    size_t m_dof;                      ///< number of soft limits
};

} // namespace orvo::kinematics
