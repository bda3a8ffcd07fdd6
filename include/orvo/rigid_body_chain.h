#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <orvo/kinematics_cache.h>
#include <orvo/orvo_export.h>

namespace orvo::kinematics {

/// How a joint moves its body.
enum class JointType : uint8_t {
    Fixed = 0,     ///< no motion
    Revolute = 1,  ///< turns about a coordinate axis of the joint frame
    Prismatic = 2, ///< slides along a coordinate axis of the joint frame
};

/// The axis of a joint, also the row of its unit twist [angular x, y, z; linear x, y, z]; -1 for none.
enum JointAxis : int32_t {
    NoAxis = -1,
    RotationX = 0,
    RotationY = 1,
    RotationZ = 2,
    TranslationX = 3,
    TranslationY = 4,
    TranslationZ = 5,
};

/// The joint that attaches a body to its parent.
struct ORVO_EXPORT Joint
{
    /// A fixed joint at the identity.
    Joint() = default;
    Joint(int32_t qIndex, JointType type, int32_t axis, const Isometry& transform, bool reversed)
        : qIndex(qIndex), type(type), axis(axis), reversed(reversed), transform(transform) {}

    int32_t qIndex = -1;                  ///< position of the joint's value in q, v and qdd; -1 when fixed
    JointType type = JointType::Fixed;    ///< motion kind
    int32_t axis = NoAxis;                ///< JointAxis code: 0-2 revolute, 3-5 prismatic, -1 fixed
    uint8_t reversed = 0;                 ///< the value is negated before it moves the body
    Isometry transform = Isometry::Identity(); ///< joint frame in the parent body at joint value 0
};

/// One body of a chain.
struct RigidBody
{
    Joint joint;             ///< joint to the parent
    std::string name;        ///< body name (not necessarily unique)
    int32_t index = 0;       ///< position in the chain
    int32_t parentIndex = -1; ///< index - 1; -1 for the world body
};

/// A named frame rigidly attached to a body.
struct RigidBodyFrame
{
    RigidBodyFrame(std::string name, int32_t bodyIndex, const Isometry& transform, int32_t frameIndex)
        : name(std::move(name)), bodyIndex(bodyIndex), frameIndex(frameIndex), transform(transform) {}

    std::string name;   ///< unique in its chain
    int32_t bodyIndex;  ///< body it is attached to
    int32_t frameIndex; ///< position in the chain's frame list (set by addFrame)
    Isometry transform; ///< pose in the body's frame
};

/// Names a body ({body, -1}) or a frame ({its body, frame index}).
struct BodyOrFrameInChain
{
    int32_t bodyIndex = 0;   ///< the body; for a frame only a copy of its body, not read
    int32_t frameIndex = -1; ///< -1 for the body itself, else a position in the frame list
};

/// Jacobian of twists: 6 rows, one column per chain coordinate.
using TwistJacobian = Eigen::Matrix<double, 6, Eigen::Dynamic, Eigen::ColMajor, 6, 9>;
/// Jacobian of a point or of three angles.
using PointJacobian = Eigen::Matrix<double, 3, Eigen::Dynamic, Eigen::ColMajor, 3, 9>;
/// Jacobian of a quaternion (w, x, y, z).
using QuaternionJacobian = Eigen::Matrix<double, 4, Eigen::Dynamic, Eigen::ColMajor, 4, 9>;
/// Six rows, six columns per chain coordinate.
using IdentificationMatrix = Eigen::Matrix<double, 6, Eigen::Dynamic, Eigen::ColMajor, 6, 54>;

/// A serial chain of rigid bodies, each attached to the one before by a fixed, revolute or prismatic
/// joint along a coordinate axis, with named frames on bodies. Body 0 is the fixed "world" body; body i
/// has parent i - 1. At most 7 active joints; the k-th carries qIndex k. Forward kinematics fills a
/// KinematicsCache made by makeKinematicsCache(); no operation throws, failures go into a status.
class ORVO_EXPORT RigidBodyChain
{
public:
    /// A chain named "robot" holding only the world body.
    RigidBodyChain();

    /// Appends a body attached to the last one and returns its index; an active joint gets the bounds
    /// [@p lower, @p upper]. Returns -1 and leaves the chain unchanged for an eighth active joint, an
    /// active joint whose qIndex is not the number of active joints before it, or a type and axis that do
    /// not belong together (fixed: -1; revolute: 0-2; prismatic: 3-5).
    int addRigidBody(const Joint& joint, const std::string& name, const double& lower, const double& upper);
    /// The same without bounds (lowest and highest double).
    int addRigidBody(const Joint& joint, const std::string& name);
    /// Appends @p frame and returns its frameIndex; a frame of the same name is kept and its index returned.
    int addFrame(const RigidBodyFrame& frame);

    bool existBodyName(const std::string& name) const;
    /// Index of the first body of that name; getNumBodies() when there is none.
    int findRigidBody(const std::string& name) const;
    /// frameIndex of the frame of that name; -1 when there is none.
    int findRigidFrame(const std::string& name) const;
    /// Removes body @p index and every body after it with their joints, bounds and frames; the remaining
    /// frames are renumbered. Nothing happens for the world body or an index that is not a body.
    void removeBody(int index);
    /// removeBody(findRigidBody(name)).
    void removeBody(const std::string& name);

    /// True when both are bodies and one is the other's parent.
    bool isBodyAdjacentTo(int i, int j) const;
    /// {0, -1}.
    BodyOrFrameInChain worldBody() const;

    const std::vector<int>& activeJointIndex() const { return m_activeJointIndex; }
    /// Number of positions (active joints).
    uint64_t nq() const { return m_activeJointIndex.size(); }
    /// Number of velocities, equal to nq().
    uint64_t nv() const { return m_activeJointIndex.size(); }
    int getNumBodies() const { return static_cast<int>(m_bodies.size()); }
    /// Body @p i; i must be a body index.
    const RigidBody& getRigidBody(int i) const { return m_bodies[static_cast<size_t>(i)]; }
    /// Frame @p i; i must be a frame index.
    const RigidBodyFrame& rigidFrame(int i) const { return m_frames[static_cast<size_t>(i)]; }
    const std::vector<RigidBody>& bodies() const { return m_bodies; }
    const std::vector<RigidBodyFrame>& frames() const { return m_frames; }
    /// Lower bound of each active joint, in activeJointIndex() order.
    const PositionVector& lowerLimits() const { return m_lowerLimits; }
    /// Upper bound of each active joint.
    const PositionVector& upperLimits() const { return m_upperLimits; }
    const std::string& name() const { return m_name; }

    /// Fills @p q with lower + u·(upper - lower) per active joint, u = generate_canonical<double, 53>
    /// (two outputs each); false and q untouched when its size is not nq().
    bool getRandomConfiguration(Eigen::Ref<PositionVector> q, std::mt19937& generator) const;
    /// A vector of nq() values drawn as above.
    PositionVector getRandomConfiguration(std::mt19937& generator) const;

    // Forward kinematics (kinematics_cache.cpp).

    /// KinematicsCache(nq(), getNumBodies()).
    KinematicsCache makeKinematicsCache() const;
    /// True when the cache's sizes fit this chain and its status is Success; else status InvalidCache.
    bool checkCacheValidity(const KinematicsCache& cache) const;
    /// Stage 1: every body's pose in its parent and in the world.
    void calcAndCacheRigidBodyPose(KinematicsCache& cache) const;
    /// Stage 2: every joint's unit twist in world (needs stage 1).
    void calcAndCacheJacobianTerms(KinematicsCache& cache) const;
    /// Stages 3 and 4: body twists and, when @p dotJacobianTimesV, bias accelerations (need velocities
    /// and stages 1 and 2).
    void calcAndCacheVelocityTerms(KinematicsCache& cache, bool dotJacobianTimesV) const;
    /// Runs stage 1 and the stages @p option asks for (velocity stages only with velocities).
    void doKinematics(KinematicsCache& cache, KinematicsCacheOption option) const;
    /// Poses and joint twists, and with velocities body twists and (when asked) bias accelerations.
    void doKinematics(KinematicsCache& cache, bool dotJacobianTimesV) const;
    /// A new cache with poses at @p q; read its status.
    KinematicsCache doKinematics(const PositionVector& q) const;
    /// A new cache filled at @p q and @p v; read its status.
    KinematicsCache doKinematics(const PositionVector& q, const PositionVector& v, bool dotJacobianTimesV) const;

    /// Every body's world pose at @p q into @p out (world body first). InvalidArgument, @p out
    /// untouched, when q's size is not nq(); else Success.
    KinematicCalculationStatus calcAllBodyPoseInWorld(const PositionVector& q, std::vector<Isometry>& out) const;
    /// World pose of @p offset on body @p body at @p q, without a cache. IndexOutOfRange for a body that
    /// does not exist, InvalidArgument when q's size is not nq(); the result is then the identity.
    Isometry calcPoseInWorldFrame(const PositionVector& q, int body, const Isometry& offset,
                                  KinematicCalculationStatus* status) const;
    Isometry calcPoseInWorldFrame(const PositionVector& q, int body, KinematicCalculationStatus* status) const;
    Isometry calcPoseInWorldFrame(const PositionVector& q, const RigidBodyFrame& frame, KinematicCalculationStatus* status) const;
    /// Cached world pose of @p offset on @p body: NotCached before stage 1, IndexOutOfRange for a body
    /// that does not exist (identity then).
    Isometry calcPoseInWorldFrame(const KinematicsCache& cache, int body, const Isometry& offset) const;
    Isometry calcPoseInWorldFrame(const KinematicsCache& cache, int body) const;
    Isometry calcPoseInWorldFrame(const KinematicsCache& cache, const RigidBodyFrame& frame) const;
    /// Pose of @p target in @p base's frame (identity on failure, see the cache's status).
    Isometry calcRelativeTransform(const KinematicsCache& cache, BodyOrFrameInChain base, BodyOrFrameInChain target) const;
    /// @p point given in @p from's frame, expressed in @p to's frame.
    Eigen::Vector3d transformPoints(const KinematicsCache& cache, const Eigen::Vector3d& point, BodyOrFrameInChain from,
                                    BodyOrFrameInChain to) const;

    // Jacobians, velocities and accelerations (chain_jacobians.cpp), read from a filled cache. A is the
    // moving body or frame, B the one it is measured against, E the frame a result is expressed in.
    // Twists are [angular; linear]; Jacobians have one column per chain coordinate (qIndex order).
    // Failures go into the cache's status and leave the result unspecified: InvalidCache for a cache
    // that does not fit or lacks a stage, InvalidArgument for a missing or misshapen output or a vector
    // of the wrong size, IndexOutOfRange for a handle or index that names no body, NotCached for a
    // velocity read before the velocity stage.

    /// Jacobian of A's twist relative to the world, expressed in E.
    void calcTwistRelativeToWorldJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain e,
                                          TwistJacobian* jacobian) const;
    TwistJacobian calcTwistRelativeToWorldJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain e) const;
    /// Jacobian of B's twist relative to A, expressed in E.
    void calcRelativeTwistJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b, BodyOrFrameInChain e,
                                   TwistJacobian* jacobian) const;
    TwistJacobian calcRelativeTwistJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b,
                                            BodyOrFrameInChain e) const;
    /// Jacobian of [angular velocity; velocity of the offset's origin], both in world axes.
    void calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, int body, const Isometry& offset,
                                                              TwistJacobian* jacobian) const;
    void calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, const RigidBodyFrame& frame,
                                                              TwistJacobian* jacobian) const;
    void calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, int body, TwistJacobian* jacobian) const;
    TwistJacobian calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, int body,
                                                                       const Isometry& offset) const;
    TwistJacobian calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, const RigidBodyFrame& frame) const;
    TwistJacobian calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, int body) const;
    /// [angular velocity; velocity of the body's (or the offset's) origin] in world axes.
    Twist calcAngularTranslationalVelocityInWorldFrame(const KinematicsCache& cache, int body) const;
    Twist calcAngularTranslationalVelocityInWorldFrame(const KinematicsCache& cache, int body, const Isometry& offset) const;
    Twist calcAngularTranslationalVelocityInWorldFrame(const KinematicsCache& cache, const RigidBodyFrame& frame) const;
    /// Angular velocity of a body, world axes.
    Eigen::Vector3d calcAngularVelocityInWorldFrame(const KinematicsCache& cache, int body) const;
    /// Velocity of a body's origin, world axes.
    Eigen::Vector3d calcTranslationalVelocityInWorldFrame(const KinematicsCache& cache, int body) const;
    /// Time derivative of the hybrid velocity above at zero joint accelerations (needs the bias stage).
    Twist calcAngularTranslationalVelocityInWorldFrameDotJacobianTimesV(const KinematicsCache& cache, int body,
                                                                        const Isometry& offset) const;
    Twist calcAngularTranslationalVelocityInWorldFrameDotJacobianTimesV(const KinematicsCache& cache, const RigidBodyFrame& frame) const;
    Twist calcAngularTranslationalVelocityInWorldFrameDotJacobianTimesV(const KinematicsCache& cache, int body) const;
    /// Spatial acceleration (world reference point) of a body for joint accelerations @p qdd (nq() values).
    Twist calcBodySpatialAccelerationInWorld(const KinematicsCache& cache, const PositionVector& qdd, int body) const;
    /// The same for every body into @p out (getNumBodies() entries), with or without the bias terms.
    void calcBodySpatialAccelerationInWorld(const KinematicsCache& cache, const PositionVector& qdd, Twist* out, bool withBias) const;
    /// [angular acceleration; acceleration of the offset's origin], world axes.
    Twist calcAngularTranslationalAccelerationInWorld(const KinematicsCache& cache, const PositionVector& qdd, int body,
                                                      const Isometry& offset) const;
    Twist calcAngularTranslationalAccelerationInWorld(const KinematicsCache& cache, const PositionVector& qdd, int body) const;
    /// Twist of B relative to A, expressed in E (needs the velocity stage).
    Twist calcRelativeTwist(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b, BodyOrFrameInChain e) const;
    /// Bias acceleration of B relative to A, expressed in E (needs the bias stage).
    Twist calcRelativeTwistDotJacobianTimesV(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b,
                                             BodyOrFrameInChain e) const;
    /// Quaternion (w, x, y, z) of A's orientation in B.
    Eigen::Vector4d calcRelativeQuaternion(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b) const;
    /// Its Jacobian.
    QuaternionJacobian calcRelativeQuaternionJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b) const;
    /// Angles (e0, e1, e2) of A's orientation in B = Rx(e0)·Ry(e1)·Rz(e2), e0 in [0, pi] (Eigen's eulerAngles).
    Eigen::Vector3d calcRelativeRollPitchYaw(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b) const;
    /// The derivative of those angles; unbounded where cos e1 = 0.
    PointJacobian calcRelativeRollPitchYawJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b) const;
    /// Jacobian of @p point, fixed in A, expressed in B; no columns for an invalid cache.
    PointJacobian calcTransformPoint3DJacobian(const KinematicsCache& cache, const Eigen::Vector3d& point, BodyOrFrameInChain a,
                                               BodyOrFrameInChain b) const;
    /// The same as a heap matrix.
    Eigen::Matrix3Xd calcTransformPointsJacobian(const KinematicsCache& cache, const Eigen::Vector3d& point, BodyOrFrameInChain a,
                                                 BodyOrFrameInChain b) const;
    /// Bias acceleration of that point, expressed in B (3 values).
    Eigen::VectorXd calcTransformPointsDotJacobianTimesV(const KinematicsCache& cache, const Eigen::Vector3d& point,
                                                         BodyOrFrameInChain a, BodyOrFrameInChain b) const;
    /// Jacobian in world of @p point given in the coordinates of A's body (a frame's offset is not
    /// applied); the point's world position into @p pointInWorld when given.
    void calcTransform3DPointToWorldJacobian(const KinematicsCache& cache, const Eigen::Vector3d& point, BodyOrFrameInChain a,
                                             PointJacobian* jacobian, Eigen::Vector3d* pointInWorld) const;
    /// 6 x 6nq: block k maps a twist of joint k's body, given in that body's frame, into world.
    void calcJointOffsetIdentificationMatrix(const KinematicsCache& cache, IdentificationMatrix* matrix) const;

private:
    /// Body index of a handle and its offset in that body (offset and status may be null); failures only
    /// are written. -1 with InvalidArgument for an invalid frame number, IndexOutOfRange for a body that
    /// does not exist.
    int parseBodyOrFrameIDAndTransform(BodyOrFrameInChain handle, Isometry* offset, KinematicCalculationStatus* status) const;
    int parseBodyOrFrameID(BodyOrFrameInChain handle, KinematicCalculationStatus* status) const;
    static bool isWorldBody(const BodyOrFrameInChain& handle) { return handle.frameIndex == -1 && handle.bodyIndex == 0; }
    bool isBody(int index) const { return index >= 0 && index < getNumBodies(); }
    /// Jacobian of B's twist relative to A in world.
    void GeneralGeometricJacobianExpressedInWorld(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b,
                                                  TwistJacobian* jacobian) const;
    /// A relative acceleration of B with respect to A re-expressed from frame @p from to frame @p to.
    Twist transformSpatialAcceleration(const KinematicsCache& cache, const Twist& acceleration, BodyOrFrameInChain a,
                                       BodyOrFrameInChain b, BodyOrFrameInChain from, BodyOrFrameInChain to) const;
    Eigen::Matrix3Xd doTransformPointsJacobian(const KinematicsCache& cache, const Eigen::Vector3d& point, BodyOrFrameInChain a,
                                               BodyOrFrameInChain b) const;
    Eigen::VectorXd DoTransformPointsDotJacobianTimesV(const KinematicsCache& cache, const Eigen::Vector3d& point,
                                                       BodyOrFrameInChain a, BodyOrFrameInChain b) const;
    /// True when @p body is a body; IndexOutOfRange into the cache otherwise.
    bool checkBody(const KinematicsCache& cache, int body) const;

    std::vector<int> m_activeJointIndex;     ///< bodies with a moving joint, in the order added
    PositionVector m_lowerLimits;            ///< lower bound per active joint
    PositionVector m_upperLimits;            ///< upper bound per active joint
    std::vector<RigidBodyFrame> m_frames;    ///< named frames
    std::vector<RigidBody> m_bodies;         ///< world body first
    std::string m_name;                      ///< "robot"
};

} // namespace orvo::kinematics
