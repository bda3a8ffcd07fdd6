/*
 * Computes Jacobians, velocities and accelerations of the bodies, frames and points of a serial
 * chain from a KinematicsCache that must be filled beforehand. Joint columns or body twists are
 * first combined along the path in world coordinates, then either carried into an expression frame
 * or moved to a point by a cross product with its position. The cache is passed as const, yet its
 * status receives the error of a failed check, so callers read the outcome there after a call.
 * Jacobians need the poses and Jacobian terms, velocities the velocity terms, and accelerations
 * the bias terms as well. The overloads taking a RigidBodyFrame, or no offset, forward to the ones
 * taking a body and an offset.
 */
#include <orvo/rigid_body_chain.h>

#include "kinematics/spatial_math.h"

namespace orvo::kinematics {

// Every quantity is assembled from the cache: S_k the unit twist in world of joint k, V_i and D_i the
// twist and bias acceleration in world of body i, W_i its world pose. Twists in world are referred to
// the world origin, so the twist of a point p of a body is [w; v + w x p] (Featherstone, Rigid Body
// Dynamics Algorithms, 2008, ch. 2). The chain is serial: the path from body b to the world is b, b - 1,
// ..., 1, and the bodies between a < b are a + 1 to b.

using internal::crossMotion;
using internal::transformTwist;
using Status = KinematicCalculationStatus;

namespace {

// The pointer is untyped because only its being null matters, which lets one helper serve every
// matrix type. Callers pass the column count separately and guard that read themselves, since the
// argument is evaluated before the null test in here can protect it.
bool hasColumns(const void* matrix, Eigen::Index cols, uint64_t expected)
{
    return matrix && uint64_t(cols) == expected;
}

// The checks of a Jacobian taken from cached poses and Jacobian terms, in this order: a valid cache
// (@p cacheValid, checkCacheValidity's answer, which sets the status itself), both caches filled, an
// output with @p columns columns. Sets the status of the first that fails.
template <class Matrix>
bool acceptsCachedJacobian(bool cacheValid, const KinematicsCache& cache, const Matrix* jacobian, uint64_t columns)
{
    if (!cacheValid)
        return false;
    if (!cache.posesCached || !cache.jacobianTermsCached) {
        cache.status = Status::InvalidCache;
        return false;
    }
    // The size must match exactly: the output is filled in place and never resized, so a matrix
    // that is too wide is refused just like one that is too narrow.
    if (!hasColumns(jacobian, jacobian ? jacobian->cols() : 0, columns)) {
        cache.status = Status::InvalidArgument;
        return false;
    }
    return true;
}

// Twist of a point p moving with twist [w; v] (world reference point): [w; v + w x p].
inline Twist atPoint(const Twist& twist, const Eigen::Vector3d& p)
{
    // The head of a twist is the angular part and the tail the linear part. For a turn about z
    // through the world origin, w = (0, 0, 1) and v = 0, the point p = (0.5, 0, 0) gets the
    // velocity w x p = (0, 0.5, 0).
    Twist out = twist;
    out.tail<3>() += twist.head<3>().cross(p);
    return out;
}

// Acceleration of the point p whose hybrid velocity is [w; u], from the spatial acceleration [alpha; a]:
// d/dt (v + w x p) = a + alpha x p + w x u.
inline Twist classicalAcceleration(const Twist& spatial, const Eigen::Vector3d& p, const Twist& hybridVelocity)
{
    // The velocity passed in must already be taken at p, because its tail is used as u. For a
    // steady turn w = (0, 0, 2) about the world origin and p = (0.5, 0, 0), the spatial
    // acceleration is zero and u = (0, 1, 0), so w x u = (-2, 0, 0): the centripetal term, which
    // the spatial form lacks.
    Twist out = spatial;
    out.tail<3>() += spatial.head<3>().cross(p) + hybridVelocity.head<3>().cross(hybridVelocity.tail<3>());
    return out;
}

// Angle rates of R = Rx(e0)·Ry(e1)·Rz(e2) for an angular velocity w in the reference frame:
// w = e0' x + e1' Rx(e0) y + e2' Rx(e0) Ry(e1) z, so the rates are M^-1 w with those three columns.
inline Eigen::Matrix3d xyzAngleRateMatrix(const Eigen::Vector3d& e)
{
    const double s0 = std::sin(e[0]), c0 = std::cos(e[0]), s1 = std::sin(e[1]), c1 = std::cos(e[1]);
    Eigen::Matrix3d m;
    // The values are entered row by row, so the three axes stand in the columns: (1, 0, 0), (0,
    // c0, s0) and (s1, -s0·c1, c0·c1).
    m << 1.0, 0.0, s1, 0.0, c0, -s0 * c1, 0.0, s0, c0 * c1;
    // The determinant is cos(e1), so the rates grow without bound as e1 approaches ±π/2, where the
    // first and third axes become parallel. Example: e = (0, π/3, 0) and w = (0, 0, 1) give the
    // rates (-1.732, 0, 2).
    return m.inverse();
}

} // namespace

// Guards the methods that take a plain body index; those taking a BodyOrFrameInChain rely on
// parseBodyOrFrameID instead. A valid index leaves the status as it was, so an earlier error is
// not cleared here.
bool RigidBodyChain::checkBody(const KinematicsCache& cache, int body) const
{
    if (isBody(body))
        return true;
    cache.status = Status::IndexOutOfRange;
    return false;
}

// Gives the twist of b relative to a as V_b - V_a. The joints up to the lower of the two bodies
// move both alike and cancel, which leaves the joints between them.
void RigidBodyChain::GeneralGeometricJacobianExpressedInWorld(const KinematicsCache& cache, BodyOrFrameInChain a,
                                                              BodyOrFrameInChain b, TwistJacobian* jacobian) const
{
    if (!checkCacheValidity(cache))
        return;
    // The output is tested before the cache contents, the reverse of acceptsCachedJacobian. When
    // both are unfit, this method therefore reports InvalidArgument and the methods using the
    // helper report InvalidCache.
    if (!hasColumns(jacobian, jacobian ? jacobian->cols() : 0, nq())) {
        cache.status = Status::InvalidArgument;
        return;
    }
    if (!cache.posesCached || !cache.jacobianTermsCached) {
        cache.status = Status::InvalidCache;
        return;
    }
    // Clearing comes first because the loop below writes only the columns of the joints on the
    // path. It also means that an unusable body or frame leaves a zero matrix rather than old
    // values.
    jacobian->setZero();
    // A frame moves with its body, and twists in world do not depend on the point.
    const int ia = parseBodyOrFrameID(a, &cache.status);
    const int ib = parseBodyOrFrameID(b, &cache.status);
    if (cache.status != Status::Success)
        return;
    // When b lies nearer the base than a, the joints between them move a and not b, so their share
    // of V_b - V_a is negative. With a = 5 and b = 2 the loop visits bodies 3, 4 and 5 with sign
    // -1; with the two swapped it visits the same bodies with +1. Equal bodies give an empty loop
    // and a zero Jacobian.
    const double sign = ib < ia ? -1.0 : 1.0;
    for (int i = std::min(ia, ib) + 1; i <= std::max(ia, ib); ++i) {
        const Joint& joint = m_bodies[size_t(i)].joint;
        if (joint.type != JointType::Fixed)
            jacobian->col(joint.qIndex) = sign * cache.jointTwistInWorld.col(joint.qIndex);
    }
}

void RigidBodyChain::calcTwistRelativeToWorldJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain e,
                                                      TwistJacobian* jacobian) const
{
    if (!acceptsCachedJacobian(checkCacheValidity(cache), cache, jacobian, nq()))
        return;
    jacobian->setZero();
    const int body = parseBodyOrFrameID(a, &cache.status);
    if (body < 0 || cache.status != Status::Success)
        return;
    // Walks from the body down to the base; body 0 is the world and has no joint to add. Joints
    // beyond the body do not move it, so their columns keep the zeros set above.
    for (int i = body; i >= 1; --i) {
        const Joint& joint = m_bodies[size_t(i)].joint;
        if (joint.type != JointType::Fixed)
            jacobian->col(joint.qIndex) = cache.jointTwistInWorld.col(joint.qIndex);
    }
    // Changes only the expression, not the motion described: the twist stays relative to the
    // world, but its axes and its reference point become those of e. The transform is the same for
    // every column, so it is computed once.
    if (!isWorldBody(e)) {
        const Isometry worldInE = calcRelativeTransform(cache, e, worldBody());
        for (Eigen::Index k = 0; k < jacobian->cols(); ++k)
            jacobian->col(k) = transformTwist(worldInE, jacobian->col(k));
    }
}

TwistJacobian RigidBodyChain::calcTwistRelativeToWorldJacobian(const KinematicsCache& cache, BodyOrFrameInChain a,
                                                               BodyOrFrameInChain e) const
{
    // Allocates exactly nq() columns, so the size check in the called method is met and only the
    // cache or the given bodies and frames can make it fail. The outcome is in cache.status.
    TwistJacobian jacobian(6, Eigen::Index(nq()));
    calcTwistRelativeToWorldJacobian(cache, a, e, &jacobian);
    return jacobian;
}

// Gives the twist of b relative to a, expressed in e. When either of them is the world, the twist
// relative to the world already holds the answer and only the sign may differ; otherwise the
// joints between the two are gathered in world and then carried into e.
void RigidBodyChain::calcRelativeTwistJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b,
                                               BodyOrFrameInChain e, TwistJacobian* jacobian) const
{
    if (!hasColumns(jacobian, jacobian ? jacobian->cols() : 0, nq())) {
        cache.status = Status::InvalidArgument;
        return;
    }
    if (isWorldBody(a)) {
        calcTwistRelativeToWorldJacobian(cache, b, e, jacobian);
        return;
    }
    // The world's motion relative to a is the opposite of a's motion relative to the world, hence
    // the call with a followed by a negation.
    if (isWorldBody(b)) {
        calcTwistRelativeToWorldJacobian(cache, a, e, jacobian);
        *jacobian = -*jacobian;
        return;
    }
    GeneralGeometricJacobianExpressedInWorld(cache, a, b, jacobian);
    if (cache.status != Status::Success || isWorldBody(e))
        return;
    const Isometry worldInE = calcRelativeTransform(cache, e, worldBody());
    for (Eigen::Index k = 0; k < jacobian->cols(); ++k)
        jacobian->col(k) = transformTwist(worldInE, jacobian->col(k));
}

TwistJacobian RigidBodyChain::calcRelativeTwistJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b,
                                                        BodyOrFrameInChain e) const
{
    TwistJacobian jacobian(6, Eigen::Index(nq()));
    calcRelativeTwistJacobian(cache, a, b, e, &jacobian);
    return jacobian;
}

// Each column holds the angular velocity and the velocity of the offset origin, both along the
// world axes. This differs from a twist in world, whose linear part refers to the world origin.
void RigidBodyChain::calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, int body,
                                                                          const Isometry& offset, TwistJacobian* jacobian) const
{
    if (!hasColumns(jacobian, jacobian ? jacobian->cols() : 0, nq())) {
        cache.status = Status::InvalidArgument;
        return;
    }
    if (!checkBody(cache, body))
        return;
    // The offset enters only through this point. A frame fixed to the body shares the body's
    // twist, so the Jacobian is taken for the body itself and the linear rows are then moved to p.
    const Eigen::Vector3d p = calcPoseInWorldFrame(cache, body, offset).translation();
    calcTwistRelativeToWorldJacobian(cache, {body, -1}, worldBody(), jacobian);
    if (cache.status != Status::Success)
        return;
    // Must run once only, on columns that still refer to the world origin; a second pass would add
    // w x p again. A prismatic joint has no angular part, so its column stays as it is.
    for (Eigen::Index k = 0; k < jacobian->cols(); ++k)
        jacobian->col(k).tail<3>() += jacobian->col(k).head<3>().cross(p);
}

void RigidBodyChain::calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, const RigidBodyFrame& frame,
                                                                          TwistJacobian* jacobian) const
{
    calcAngularTranslationalVelocityInWorldFrameJacobian(cache, frame.bodyIndex, frame.transform, jacobian);
}

void RigidBodyChain::calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, int body,
                                                                          TwistJacobian* jacobian) const
{
    calcAngularTranslationalVelocityInWorldFrameJacobian(cache, body, Isometry::Identity(), jacobian);
}

TwistJacobian RigidBodyChain::calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, int body,
                                                                                   const Isometry& offset) const
{
    TwistJacobian jacobian(6, Eigen::Index(nq()));
    calcAngularTranslationalVelocityInWorldFrameJacobian(cache, body, offset, &jacobian);
    return jacobian;
}

TwistJacobian RigidBodyChain::calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache,
                                                                                   const RigidBodyFrame& frame) const
{
    return calcAngularTranslationalVelocityInWorldFrameJacobian(cache, frame.bodyIndex, frame.transform);
}

TwistJacobian RigidBodyChain::calcAngularTranslationalVelocityInWorldFrameJacobian(const KinematicsCache& cache, int body) const
{
    return calcAngularTranslationalVelocityInWorldFrameJacobian(cache, body, Isometry::Identity());
}

Twist RigidBodyChain::calcAngularTranslationalVelocityInWorldFrame(const KinematicsCache& cache, int body) const
{
    if (!checkBody(cache, body))
        return Twist::Zero();
    // Both the body twists and the poses are needed, since the body's origin is the point at which
    // the velocity is taken. The container sizes are tested before the indexing below. This method
    // reports NotCached, whereas calcRelativeTwist reports missing velocity terms as InvalidCache.
    if (!cache.velocityTermsCached || !cache.posesCached || size_t(body) >= cache.bodyInWorld.size() ||
        cache.bodyTwistInWorld.cols() <= body) {
        cache.status = Status::NotCached;
        return Twist::Zero();
    }
    return atPoint(cache.bodyTwistInWorld.col(body), cache.bodyInWorld[size_t(body)].translation());
}

Twist RigidBodyChain::calcAngularTranslationalVelocityInWorldFrame(const KinematicsCache& cache, int body, const Isometry& offset) const
{
    Twist twist = calcAngularTranslationalVelocityInWorldFrame(cache, body);
    if (cache.status != Status::Success)
        return twist;
    // The shorter lever arm is enough here because the twist already refers to the body's origin;
    // using the full world position would count the origin's position twice. Only the offset's
    // translation matters, as the result stays along the world axes. With no body rotation, offset
    // (0, 0, 0.1) and w = (2, 0, 0), the added velocity is (0, -0.2, 0).
    const Eigen::Vector3d r = calcPoseInWorldFrame(cache, body).linear() * offset.translation();
    twist.tail<3>() += twist.head<3>().cross(r);
    return twist;
}

Twist RigidBodyChain::calcAngularTranslationalVelocityInWorldFrame(const KinematicsCache& cache, const RigidBodyFrame& frame) const
{
    return calcAngularTranslationalVelocityInWorldFrame(cache, frame.bodyIndex, frame.transform);
}

Eigen::Vector3d RigidBodyChain::calcAngularVelocityInWorldFrame(const KinematicsCache& cache, int body) const
{
    if (!checkBody(cache, body))
        return Eigen::Vector3d::Zero();
    // Poses are not required: the angular velocity is the same at every point of a rigid body, so
    // no reference point has to be moved.
    if (!cache.velocityTermsCached || cache.bodyTwistInWorld.cols() <= body) {
        cache.status = Status::NotCached;
        return Eigen::Vector3d::Zero();
    }
    return cache.bodyTwistInWorld.col(body).head<3>();
}

Eigen::Vector3d RigidBodyChain::calcTranslationalVelocityInWorldFrame(const KinematicsCache& cache, int body) const
{
    return calcAngularTranslationalVelocityInWorldFrame(cache, body).tail<3>();
}

// Gives the acceleration that remains when all joint accelerations are zero, for the same point
// and axes as the Jacobian of this name. Adding that Jacobian times qdd gives the full
// acceleration.
Twist RigidBodyChain::calcAngularTranslationalVelocityInWorldFrameDotJacobianTimesV(const KinematicsCache& cache, int body,
                                                                                    const Isometry& offset) const
{
    if (!checkBody(cache, body))
        return Twist::Zero();
    const Eigen::Vector3d p = calcPoseInWorldFrame(cache, body, offset).translation();
    const Twist velocity = calcAngularTranslationalVelocityInWorldFrame(cache, body, offset);
    // Asking for the bias relative to the world and expressed in the world keeps it a spatial
    // acceleration at the world origin, the form classicalAcceleration expects beside the velocity
    // at p.
    const Twist bias = calcRelativeTwistDotJacobianTimesV(cache, worldBody(), {body, -1}, worldBody());
    return classicalAcceleration(bias, p, velocity);
}

Twist RigidBodyChain::calcAngularTranslationalVelocityInWorldFrameDotJacobianTimesV(const KinematicsCache& cache,
                                                                                    const RigidBodyFrame& frame) const
{
    return calcAngularTranslationalVelocityInWorldFrameDotJacobianTimesV(cache, frame.bodyIndex, frame.transform);
}

Twist RigidBodyChain::calcAngularTranslationalVelocityInWorldFrameDotJacobianTimesV(const KinematicsCache& cache, int body) const
{
    return calcAngularTranslationalVelocityInWorldFrameDotJacobianTimesV(cache, body, Isometry::Identity());
}

Twist RigidBodyChain::calcBodySpatialAccelerationInWorld(const KinematicsCache& cache, const PositionVector& qdd, int body) const
{
    if (!checkBody(cache, body))
        return Twist::Zero();
    if (!checkCacheValidity(cache))
        return Twist::Zero();
    if (!cache.jacobianTermsCached || !cache.dotJacobianTimesVCached) {
        cache.status = Status::InvalidCache;
        return Twist::Zero();
    }
    // The vector is indexed by joint.qIndex, so it needs one entry for each movable joint, not one
    // for each body. Fixed joints have no entry.
    if (uint64_t(qdd.size()) != nq()) {
        cache.status = Status::InvalidArgument;
        return Twist::Zero();
    }
    // The cached bias of a body already covers all joints below it, so it is taken once, and the
    // loop adds only the part due to qdd: the total is the bias plus the sum of S_k·qdd_k along
    // the path.
    Twist acceleration = cache.bodyDotJacobianTimesV.col(body);
    for (int i = body; i >= 1; --i) {
        const Joint& joint = m_bodies[size_t(i)].joint;
        if (joint.type != JointType::Fixed)
            acceleration += cache.jointTwistInWorld.col(joint.qIndex) * qdd[joint.qIndex];
    }
    return acceleration;
}

// Fills the accelerations of all bodies in one pass, reusing the parent's result instead of
// walking each path anew. The array must have room for one Twist per body of the chain, the world
// included; its length cannot be checked here.
void RigidBodyChain::calcBodySpatialAccelerationInWorld(const KinematicsCache& cache, const PositionVector& qdd, Twist* out,
                                                        bool withBias) const
{
    if (!out) {
        cache.status = Status::InvalidArgument;
        return;
    }
    if (!checkCacheValidity(cache))
        return;
    // Without the bias the result is the Jacobian times qdd alone, so the bias terms may then be
    // missing from the cache.
    if (!cache.jacobianTermsCached || (withBias && !cache.dotJacobianTimesVCached)) {
        cache.status = Status::InvalidCache;
        return;
    }
    if (uint64_t(qdd.size()) != nq()) {
        cache.status = Status::InvalidArgument;
        return;
    }
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        const RigidBody& body = m_bodies[i];
        // Relies on a parent standing before its child in m_bodies, so that its entry is complete
        // when it is read. A body without a parent starts at zero.
        out[i] = body.parentIndex < 0 ? Twist::Zero() : out[size_t(body.parentIndex)];
        if (body.joint.type != JointType::Fixed)
            out[i] += cache.jointTwistInWorld.col(body.joint.qIndex) * qdd[body.joint.qIndex];
    }
    // The bias needs its own pass after the recursion. Each cached column is already the total for
    // its body, so adding it inside the first loop would pass it on to the children: body 3 would
    // then also receive the totals of bodies 1 and 2.
    if (withBias) {
        for (size_t i = 0; i < m_bodies.size(); ++i)
            out[i] += cache.bodyDotJacobianTimesV.col(Eigen::Index(i));
    }
}

// Turns the spatial acceleration into that of the actual point at the body's offset. Besides the
// acceleration terms, this needs the velocity terms and poses in the cache, because the conversion
// uses the point's position and velocity.
Twist RigidBodyChain::calcAngularTranslationalAccelerationInWorld(const KinematicsCache& cache, const PositionVector& qdd, int body,
                                                                  const Isometry& offset) const
{
    const Twist spatial = calcBodySpatialAccelerationInWorld(cache, qdd, body);
    if (cache.status != Status::Success)
        return spatial;
    const Eigen::Vector3d p = calcPoseInWorldFrame(cache, body, offset).translation();
    const Twist velocity = calcAngularTranslationalVelocityInWorldFrame(cache, body, offset);
    return classicalAcceleration(spatial, p, velocity);
}

Twist RigidBodyChain::calcAngularTranslationalAccelerationInWorld(const KinematicsCache& cache, const PositionVector& qdd, int body) const
{
    return calcAngularTranslationalAccelerationInWorld(cache, qdd, body, Isometry::Identity());
}

Twist RigidBodyChain::calcRelativeTwist(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b,
                                        BodyOrFrameInChain e) const
{
    if (!checkCacheValidity(cache))
        return Twist::Zero();
    if (!cache.velocityTermsCached) {
        cache.status = Status::InvalidCache;
        return Twist::Zero();
    }
    const int ia = parseBodyOrFrameID(a, &cache.status);
    const int ib = parseBodyOrFrameID(b, &cache.status);
    if (ia < 0 || ib < 0 || cache.status != Status::Success)
        return Twist::Zero();
    // The two twists can be subtracted directly because both are in world axes and refer to the
    // world origin. The change to e comes afterwards, on the difference.
    Twist twist = cache.bodyTwistInWorld.col(ib) - cache.bodyTwistInWorld.col(ia);
    if (!isWorldBody(e))
        twist = transformTwist(calcRelativeTransform(cache, e, worldBody()), twist);
    return twist;
}

Twist RigidBodyChain::calcRelativeTwistDotJacobianTimesV(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b,
                                                         BodyOrFrameInChain e) const
{
    if (!checkCacheValidity(cache))
        return Twist::Zero();
    if (!cache.dotJacobianTimesVCached || !cache.jacobianTermsCached) {
        cache.status = Status::InvalidCache;
        return Twist::Zero();
    }
    const int ia = parseBodyOrFrameID(a, &cache.status);
    const int ib = parseBodyOrFrameID(b, &cache.status);
    if (ia < 0 || ib < 0 || cache.status != Status::Success)
        return Twist::Zero();
    // The same subtraction as for twists, valid while both columns are in world. Carrying the
    // result into a moving frame adds a velocity term, so transformSpatialAcceleration is used
    // here instead of a plain transformTwist.
    const Twist bias = cache.bodyDotJacobianTimesV.col(ib) - cache.bodyDotJacobianTimesV.col(ia);
    return transformSpatialAcceleration(cache, bias, a, b, worldBody(), e);
}

// With X(t) the motion transform from frame From to frame To, d/dt (X V) = X (dV/dt + V x V_From→To):
// the relative twist V of B with respect to A (in From) crossed with the twist of From relative to To.
Twist RigidBodyChain::transformSpatialAcceleration(const KinematicsCache& cache, const Twist& acceleration, BodyOrFrameInChain a,
                                                   BodyOrFrameInChain b, BodyOrFrameInChain from, BodyOrFrameInChain to) const
{
    // Both indices must match. Within the same expression frame no velocity is needed, so the
    // velocity terms may be missing from the cache; any other pair needs them. Two different
    // frames on one body take the long way, but their relative twist is zero, so only the constant
    // transform acts.
    if (from.bodyIndex == to.bodyIndex && from.frameIndex == to.frameIndex)
        return acceleration;
    const Twist v1 = calcRelativeTwist(cache, a, b, from);
    const Twist v2 = calcRelativeTwist(cache, to, from, from);
    const Isometry fromInTo = calcRelativeTransform(cache, to, from);
    return transformTwist(fromInTo, acceleration + crossMotion(v2, v1));
}

Eigen::Vector4d RigidBodyChain::calcRelativeQuaternion(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b) const
{
    const Eigen::Quaterniond q(calcRelativeTransform(cache, b, a).linear());
    // The scalar part comes first. It is written out by component because Eigen stores quaternion
    // coefficients as x, y, z, w, and copying them directly would shift the order.
    return Eigen::Vector4d(q.w(), q.x(), q.y(), q.z());
}

QuaternionJacobian RigidBodyChain::calcRelativeQuaternionJacobian(const KinematicsCache& cache, BodyOrFrameInChain a,
                                                                  BodyOrFrameInChain b) const
{
    // The arguments are swapped on purpose: the quaternion describes a as seen from b, so its rate
    // needs the angular velocity of a relative to b, along the axes of b. Only the three angular
    // rows enter the product.
    const TwistJacobian twist = calcRelativeTwistJacobian(cache, b, a, b);
    return internal::quaternionRateMatrix(calcRelativeQuaternion(cache, a, b)) * twist.topRows<3>();
}

Eigen::Vector3d RigidBodyChain::calcRelativeRollPitchYaw(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b) const
{
    // The axes 0, 1, 2 give angles with R = Rx·Ry·Rz, the same order that xyzAngleRateMatrix
    // assumes. Changing one without the other would make the Jacobian disagree with the angles.
    return calcRelativeTransform(cache, b, a).linear().eulerAngles(0, 1, 2);
}

PointJacobian RigidBodyChain::calcRelativeRollPitchYawJacobian(const KinematicsCache& cache, BodyOrFrameInChain a,
                                                               BodyOrFrameInChain b) const
{
    const TwistJacobian twist = calcRelativeTwistJacobian(cache, b, a, b);
    return xyzAngleRateMatrix(calcRelativeRollPitchYaw(cache, a, b)) * twist.topRows<3>();
}

PointJacobian RigidBodyChain::calcTransformPoint3DJacobian(const KinematicsCache& cache, const Eigen::Vector3d& point,
                                                           BodyOrFrameInChain a, BodyOrFrameInChain b) const
{
    if (!checkCacheValidity(cache))
        return PointJacobian(3, 0);
    // The point is fixed in a, and the Jacobian describes how its coordinates in b change. It must
    // be brought into b first, since the twist below refers to b's origin and axes.
    const Eigen::Vector3d p = transformPoints(cache, point, a, b);
    const TwistJacobian twist = calcRelativeTwistJacobian(cache, b, a, b);
    PointJacobian jacobian(3, twist.cols());
    for (Eigen::Index k = 0; k < twist.cols(); ++k)
        jacobian.col(k) = twist.col(k).tail<3>() + twist.col(k).head<3>().cross(p);
    return jacobian;
}

Eigen::Matrix3Xd RigidBodyChain::calcTransformPointsJacobian(const KinematicsCache& cache, const Eigen::Vector3d& point,
                                                             BodyOrFrameInChain a, BodyOrFrameInChain b) const
{
    return doTransformPointsJacobian(cache, point, a, b);
}

Eigen::Matrix3Xd RigidBodyChain::doTransformPointsJacobian(const KinematicsCache& cache, const Eigen::Vector3d& point,
                                                           BodyOrFrameInChain a, BodyOrFrameInChain b) const
{
    // An invalid cache gives a matrix without columns, so callers can meet a width of 0 instead of
    // nq().
    if (!checkCacheValidity(cache))
        return Eigen::Matrix3Xd(3, 0);
    return calcTransformPoint3DJacobian(cache, point, a, b);
}

Eigen::VectorXd RigidBodyChain::calcTransformPointsDotJacobianTimesV(const KinematicsCache& cache, const Eigen::Vector3d& point,
                                                                     BodyOrFrameInChain a, BodyOrFrameInChain b) const
{
    return DoTransformPointsDotJacobianTimesV(cache, point, a, b);
}

Eigen::VectorXd RigidBodyChain::DoTransformPointsDotJacobianTimesV(const KinematicsCache& cache, const Eigen::Vector3d& point,
                                                                   BodyOrFrameInChain a, BodyOrFrameInChain b) const
{
    const Eigen::Vector3d p = transformPoints(cache, point, a, b);
    const Twist v = calcRelativeTwist(cache, b, a, b);
    const Twist bias = calcRelativeTwistDotJacobianTimesV(cache, b, a, b);
    const Eigen::Vector3d w = v.head<3>();
    // The second derivative of the point's coordinates in b at zero joint acceleration. The last
    // term crosses w with the point's whole velocity v + w x p, which covers both the centripetal
    // part and the part from the moving reference point.
    return bias.tail<3>() + bias.head<3>().cross(p) + w.cross(v.tail<3>() + w.cross(p));
}

void RigidBodyChain::calcTransform3DPointToWorldJacobian(const KinematicsCache& cache, const Eigen::Vector3d& point,
                                                         BodyOrFrameInChain a, PointJacobian* jacobian,
                                                         Eigen::Vector3d* pointInWorld) const
{
    if (!acceptsCachedJacobian(checkCacheValidity(cache), cache, jacobian, nq()))
        return;
    const int body = parseBodyOrFrameID(a, &cache.status);
    if (body < 0 || cache.status != Status::Success)
        return;
    // Computed once, because every column needs the same world position. The pointInWorld output
    // is optional and is written only after the cache, the size and the body have been accepted.
    const Eigen::Vector3d pw = cache.bodyInWorld[size_t(body)] * point;
    if (pointInWorld)
        *pointInWorld = pw;
    jacobian->setZero();
    for (int i = body; i >= 1; --i) {
        const Joint& joint = m_bodies[size_t(i)].joint;
        if (joint.type == JointType::Fixed)
            continue;
        const Twist s = cache.jointTwistInWorld.col(joint.qIndex);
        // The velocity of the point for a unit rate of this joint. Only three rows are kept, as a
        // point has no orientation.
        jacobian->col(joint.qIndex) = s.tail<3>() + s.head<3>().cross(pw);
    }
}

void RigidBodyChain::calcJointOffsetIdentificationMatrix(const KinematicsCache& cache, IdentificationMatrix* matrix) const
{
    if (!checkCacheValidity(cache))
        return;
    // Each movable joint takes six columns, one for each component of a twist in its body's frame,
    // so the width is six times that of the other Jacobians.
    if (!hasColumns(matrix, matrix ? matrix->cols() : 0, 6 * nq())) {
        cache.status = Status::InvalidArgument;
        return;
    }
    if (!cache.posesCached) {
        cache.status = Status::InvalidCache;
        return;
    }
    matrix->setZero();
    for (size_t i = 1; i < m_bodies.size(); ++i) {
        const Joint& joint = m_bodies[i].joint;
        // The block carries a twist given in body i's own frame into world, so a small
        // displacement of that body can be described in its local axes. A joint with qIndex 2
        // fills columns 12 to 17. Every movable joint of the chain gets a block; fixed joints have
        // none.
        if (joint.type != JointType::Fixed)
            matrix->middleCols<6>(6 * joint.qIndex) = internal::twistTransformMatrix(cache.bodyInWorld[i]);
    }
}

} // namespace orvo::kinematics
