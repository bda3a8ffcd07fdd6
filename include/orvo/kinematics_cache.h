#pragma once

#include <cstdint>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <boost/container/small_vector.hpp>

#include <orvo/orvo_export.h>

namespace orvo::kinematics {

/// Most chain coordinates (active joints) of a chain, a cache and every position vector.
constexpr int kMaxPositions = 7;
/// Most bodies (world body included) a kinematics cache holds.
constexpr int kMaxBodies = 9;

/// A rigid transform.
using Isometry = Eigen::Isometry3d;
/// Joint positions, velocities or accelerations, indexed by the joints' qIndex.
using PositionVector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxPositions, 1>;
/// A twist or spatial acceleration [angular; linear].
using Twist = Eigen::Matrix<double, 6, 1>;
/// Six rows, one column per chain coordinate or per body.
using SpatialMatrix = Eigen::Matrix<double, 6, Eigen::Dynamic, Eigen::ColMajor, 6, kMaxBodies>;
/// Poses of every body.
using PoseVector = boost::container::small_vector<Isometry, kMaxBodies>;

/// Outcome of a chain calculation; chain calculations write it and never throw.
enum class KinematicCalculationStatus : int32_t {
    Success = 0,         ///< no failure
    IndexOutOfRange = 2, ///< a body index, given directly or reached through a frame, is not a body
    NotCached = 3,       ///< cached poses or velocities read before they were computed
    InvalidArgument = 4, ///< invalid frame number, vector of the wrong size, missing or misshapen output
    InvalidCache = 5,    ///< the cache does not fit the chain, carries a failure or lacks a stage
    NoPositions = 6,     ///< the cache was built for zero positions
};

/// Which stages doKinematics() computes after the body poses.
struct KinematicsCacheOption
{
    bool jacobianTerms = false;          ///< joint twists in world
    bool velocityTerms = false;          ///< body twists in world (needs velocities)
    bool dotJacobianTimesVTerms = false; ///< body bias accelerations
};

/// The state of a chain at one joint position (and velocity): body poses, joint twists, body twists
/// and bias accelerations, filled in stages by RigidBodyChain. Storage is inline for up to 7 positions
/// and 9 bodies, so refilling never allocates. A cache is used with the chain that made it.
struct ORVO_EXPORT KinematicsCache
{
    /// No positions: status NoPositions.
    KinematicsCache();
    /// @p nq zero positions and velocities and room for @p bodies bodies; status Success. With nq 0
    /// nothing else is sized and the status is NoPositions; with nq outside [0, 7] or bodies outside
    /// [0, 9] nothing is sized and the status is InvalidCache.
    KinematicsCache(int nq, int bodies);

    /// Loads positions and clears every stage flag and a failure (but NoPositions); InvalidArgument and
    /// nothing changed when @p q's size is not the cache's.
    void initialize(const PositionVector& q);
    /// initialize(q), then the velocities; InvalidArgument when either size is wrong (v is then not read).
    void initialize(const PositionVector& q, const PositionVector& v);

    PositionVector q;                  ///< joint positions
    PositionVector v;                  ///< joint velocities
    int32_t nq = 0;                    ///< number of positions the cache was built for
    bool hasVelocity = false;          ///< v was given by the last initialisation
    bool posesCached = false;          ///< stage 1 ran
    bool jacobianTermsCached = false;  ///< stage 2 ran
    bool velocityTermsCached = false;  ///< stage 3 ran
    bool dotJacobianTimesVCached = false; ///< stage 4 ran
    PoseVector bodyInParent;           ///< each body's pose in its parent; entry 0 identity
    PoseVector bodyInWorld;            ///< each body's pose in the world; entry 0 identity
    SpatialMatrix jointTwistInWorld;   ///< column k: unit twist in world of the joint with qIndex k
    SpatialMatrix bodyTwistInWorld;    ///< column i: body i's twist in world
    SpatialMatrix bodyDotJacobianTimesV; ///< column i: body i's bias acceleration in world
    /// The last failure; written also by operations that take the cache as const.
    mutable KinematicCalculationStatus status = KinematicCalculationStatus::NoPositions;
};

} // namespace orvo::kinematics
