/*
 * Computes forward kinematics of a serial chain, either into a reusable cache or directly for a
 * single query. A cache is sized by makeKinematicsCache(), loaded by initialize(), then filled by
 * doKinematics() in a fixed order: poses, joint twists, body twists with their bias, each pass
 * reading what the one before stored. The flags record which results belong to the current
 * positions, and the status carries failures: once it is not Success the passes refuse to run
 * until initialize() is called again. The pose overloads that take positions instead of a cache
 * walk the joints themselves and leave no state behind.
 */
#include <orvo/kinematics_cache.h>

#include <orvo/rigid_body_chain.h>

#include "kinematics/spatial_math.h"

namespace orvo::kinematics {

using internal::crossMotion;

namespace {

using Status = KinematicCalculationStatus;

// The kernels below work on the column-major 4 x 4 storage of the isometries directly: Eigen's
// generic 3 x 3 block products are not inlined and cost more than the arithmetic.

// out = a · b for rigid transforms (the last rows stay (0, 0, 0, 1)); out must not alias a or b.
inline void compose(const Isometry& a, const Isometry& b, Isometry& out)
{
    // Columns 0 to 2 hold the rotation and column 3 the translation, so element (r, c) sits at 4 *
    // c + r. An aliased output would overwrite entries of a or b that later columns still read.
    const double* x = a.data();
    const double* y = b.data();
    double* o = out.data();
    for (int c = 0; c < 4; ++c) {
        const double y0 = y[4 * c], y1 = y[4 * c + 1], y2 = y[4 * c + 2];
        for (int r = 0; r < 3; ++r)
            o[4 * c + r] = x[r] * y0 + x[4 + r] * y1 + x[8 + r] * y2;
    }
    // The loop above treated b's translation as a direction, so a's own is added once here: with a
    // shifting by (1, 0, 0) and b by (0, 2, 0), the column holds (0, 2, 0) before this and (1, 2,
    // 0) after.
    for (int r = 0; r < 3; ++r)
        o[12 + r] += x[12 + r];
    o[3] = o[7] = o[11] = 0.0;
    o[15] = 1.0;
}

// Right-multiplies @p t by the joint motion of @p joint at q (t = t · Motion(q)); q is read only for
// moving joints. A turn about a coordinate axis changes only the two columns perpendicular to it:
// R·Rot = [.., c·a + s·b, c·b - s·a, ..] with a, b the columns after the axis in cyclic order. False for
// a type or axis outside the joint table, t untouched then.
inline bool applyJointMotion(const Joint& joint, const PositionVector& q, Isometry& t)
{
    if (joint.type == JointType::Fixed)
        return true;
    const double value = joint.reversed ? -q[joint.qIndex] : q[joint.qIndex];
    double* m = t.data();
    if (joint.type == JointType::Revolute && joint.axis >= RotationX && joint.axis <= RotationZ) {
        const double c = std::cos(value), s = std::sin(value);
        // For axis value 2 the offsets are 0 and 1: the first two columns turn and the third, the
        // axis itself, stays.
        double* a = m + 4 * ((joint.axis + 1) % 3);
        double* b = m + 4 * ((joint.axis + 2) % 3);
        for (int r = 0; r < 3; ++r) {
            const double ar = a[r], br = b[r];
            a[r] = c * ar + s * br;
            b[r] = c * br - s * ar;
        }
        return true;
    }
    if (joint.type == JointType::Prismatic && joint.axis >= TranslationX && joint.axis <= TranslationZ) {
        // The slide follows the axis as already oriented in t, and the rotation is unchanged: a
        // value of 0.1 along a column (0, 1, 0) adds 0.1 to y only.
        const double* column = m + 4 * (joint.axis - TranslationX);
        for (int r = 0; r < 3; ++r)
            m[12 + r] += value * column[r];
        return true;
    }
    return false;
}

// The body's pose in its parent at q: the joint frame, then its motion.
inline bool calcBodyPoseInParent(const RigidBody& body, const PositionVector& q, Isometry& out)
{
    // Works on a copy so that a refused joint leaves the output as it was.
    Isometry t = body.joint.transform;
    if (!applyJointMotion(body.joint, q, t))
        return false;
    out = t;
    return true;
}

// The unit twist in world of a moving joint, transformTwist(W, ±e_axis) written out: a revolute joint
// about column a of the body's rotation R through its origin p gives [±R_a; p x ±R_a], a prismatic one
// [0; ±R_a].
inline Twist jointTwistInWorld(const Joint& joint, const Isometry& bodyInWorld)
{
    // The sign must agree with the negated coordinate in applyJointMotion(), or the Jacobian of a
    // reversed joint would point against its motion.
    const double sign = joint.reversed ? -1.0 : 1.0;
    const bool revolute = joint.type == JointType::Revolute;
    // The pose after the joint's own motion serves as well as the one before it: a turn leaves its
    // axis column unchanged and a slide leaves the whole rotation.
    const Eigen::Vector3d axis = sign * bodyInWorld.linear().col(revolute ? joint.axis : joint.axis - TranslationX);
    Twist twist;
    if (revolute) {
        twist.head<3>() = axis;
        // This is the velocity of the point passing through the world origin, which lets twists of
        // different joints be added directly. With the axis along z and p = (1, 0, 0) it is (0,
        // -1, 0).
        twist.tail<3>() = bodyInWorld.translation().cross(axis);
    } else {
        twist.head<3>().setZero();
        twist.tail<3>() = axis;
    }
    return twist;
}

} // namespace

KinematicsCache::KinematicsCache() = default;

KinematicsCache::KinematicsCache(int positions, int bodies)
{
    // The inline storage ends at 7 positions and 9 bodies; anything larger would overflow the matrices.
    if (positions < 0 || positions > kMaxPositions || bodies < 0 || bodies > kMaxBodies) {
        status = KinematicCalculationStatus::InvalidCache;
        return;
    }
    q.setZero(positions);
    v.setZero(positions);
    nq = positions;
    // Returns before the body arrays are sized, so checkCacheValidity() refuses such a cache for a
    // chain that has bodies.
    if (positions == 0) {
        status = KinematicCalculationStatus::NoPositions;
        return;
    }
    status = KinematicCalculationStatus::Success;
    bodyInParent.resize(size_t(bodies), Isometry::Identity());
    bodyInWorld.resize(size_t(bodies), Isometry::Identity());
    jointTwistInWorld.setZero(6, positions);
    bodyTwistInWorld.setZero(6, bodies);
    bodyDotJacobianTimesV.setZero(6, bodies);
}

void KinematicsCache::initialize(const PositionVector& positions)
{
    // A wrong length leaves the old positions and flags in place and only the status changes.
    if (positions.size() != q.size()) {
        status = KinematicCalculationStatus::InvalidArgument;
        return;
    }
    q = positions;
    // These results belong to the old positions; a flag left set would let stale poses pass as
    // current.
    hasVelocity = posesCached = jacobianTermsCached = velocityTermsCached = dotJacobianTimesVCached = false;
    // Clears an earlier failure, which lets the passes run again.
    if (status != KinematicCalculationStatus::NoPositions)
        status = KinematicCalculationStatus::Success;
}

void KinematicsCache::initialize(const PositionVector& positions, const PositionVector& velocities)
{
    initialize(positions);
    if (status == KinematicCalculationStatus::InvalidArgument)
        return;
    if (velocities.size() != v.size()) {
        status = KinematicCalculationStatus::InvalidArgument;
        return;
    }
    v = velocities;
    hasVelocity = true;
}

KinematicsCache RigidBodyChain::makeKinematicsCache() const
{
    return KinematicsCache(static_cast<int>(nq()), getNumBodies());
}

bool RigidBodyChain::checkCacheValidity(const KinematicsCache& cache) const
{
    // Compares sizes as well as status, because a cache built for another chain could otherwise be
    // indexed past its columns.
    const size_t bodies = m_bodies.size();
    const bool fits = cache.bodyInParent.size() == bodies && cache.bodyInWorld.size() == bodies &&
                      cache.jointTwistInWorld.cols() == cache.nq && size_t(cache.bodyTwistInWorld.cols()) == bodies &&
                      size_t(cache.bodyDotJacobianTimesV.cols()) == bodies && uint64_t(cache.q.size()) == nq() &&
                      cache.nq == cache.q.size();
    if (fits && cache.status == Status::Success)
        return true;
    // Replaces whatever failure was there, so the first cause must be read before another call
    // checks the cache.
    cache.status = Status::InvalidCache;
    return false;
}

void RigidBodyChain::calcAndCacheRigidBodyPose(KinematicsCache& cache) const
{
    if (!checkCacheValidity(cache))
        return;
    cache.bodyInWorld[0].setIdentity();
    cache.bodyInParent[0].setIdentity();
    // Bodies must be stored parents first: compose() reads the parent's world pose, which has to
    // be written in an earlier round.
    for (size_t i = 1; i < m_bodies.size(); ++i) {
        const RigidBody& body = m_bodies[i];
        if (!calcBodyPoseInParent(body, cache.q, cache.bodyInParent[i])) {
            // posesCached is not set on this path, so a partly filled pose array is not announced
            // as complete to the later passes.
            cache.status = Status::InvalidArgument;
            return;
        }
        compose(cache.bodyInWorld[size_t(body.parentIndex)], cache.bodyInParent[i], cache.bodyInWorld[i]);
    }
    cache.posesCached = true;
}

void RigidBodyChain::calcAndCacheJacobianTerms(KinematicsCache& cache) const
{
    if (!checkCacheValidity(cache))
        return;
    if (!cache.posesCached) {
        cache.status = Status::InvalidCache;
        return;
    }
    for (size_t i = 1; i < m_bodies.size(); ++i) {
        const Joint& joint = m_bodies[i].joint;
        // Columns are addressed by coordinate, not by body; a fixed joint owns none and its qIndex
        // is not used.
        if (joint.type != JointType::Fixed)
            cache.jointTwistInWorld.col(joint.qIndex) = jointTwistInWorld(joint, cache.bodyInWorld[i]);
    }
    cache.jacobianTermsCached = true;
}

void RigidBodyChain::calcAndCacheVelocityTerms(KinematicsCache& cache, bool dotJacobianTimesV) const
{
    if (!checkCacheValidity(cache))
        return;
    if (!cache.hasVelocity || !cache.posesCached || !cache.jacobianTermsCached) {
        cache.status = Status::InvalidCache;
        return;
    }
    cache.bodyTwistInWorld.setZero();
    if (dotJacobianTimesV)
        cache.bodyDotJacobianTimesV.setZero();
    for (size_t i = 1; i < m_bodies.size(); ++i) {
        const RigidBody& body = m_bodies[i];
        const Eigen::Index p = body.parentIndex;
        const Eigen::Index b = Eigen::Index(i);
        if (body.joint.type == JointType::Fixed) {
            cache.bodyTwistInWorld.col(b) = cache.bodyTwistInWorld.col(p);
            if (dotJacobianTimesV)
                cache.bodyDotJacobianTimesV.col(b) = cache.bodyDotJacobianTimesV.col(p);
            continue;
        }
        const Eigen::Index k = body.joint.qIndex;
        const Twist u = cache.jointTwistInWorld.col(k) * cache.v[k];
        cache.bodyTwistInWorld.col(b) = cache.bodyTwistInWorld.col(p) + u;
        // d/dt (S_k v_k) at zero acceleration is V_i x S_k v_k (the joint axis moves with its body).
        if (dotJacobianTimesV)
            cache.bodyDotJacobianTimesV.col(b) =
                cache.bodyDotJacobianTimesV.col(p) + crossMotion(cache.bodyTwistInWorld.col(b), u);
    }
    cache.velocityTermsCached = true;
    cache.dotJacobianTimesVCached = dotJacobianTimesV;
}

void RigidBodyChain::doKinematics(KinematicsCache& cache, KinematicsCacheOption option) const
{
    if (!checkCacheValidity(cache))
        return;
    // Velocity terms depend on joint twists, so a request without them, or without stored
    // velocities, is dropped quietly rather than failed.
    const bool velocity = option.velocityTerms && cache.hasVelocity && option.jacobianTerms;
    const bool bias = option.dotJacobianTimesVTerms && velocity && option.jacobianTerms;
    calcAndCacheRigidBodyPose(cache);
    // The passes return nothing; the status is the only sign that one stopped early.
    if (cache.status != Status::Success)
        return;
    if (option.jacobianTerms) {
        calcAndCacheJacobianTerms(cache);
        if (cache.status != Status::Success)
            return;
    }
    if (velocity) {
        calcAndCacheVelocityTerms(cache, bias);
        if (cache.status != Status::Success)
            return;
    }
    // Lowers the flags of terms not requested this time, even when an earlier call had computed
    // them.
    cache.jacobianTermsCached = option.jacobianTerms;
    cache.velocityTermsCached = velocity;
    cache.dotJacobianTimesVCached = bias;
}

void RigidBodyChain::doKinematics(KinematicsCache& cache, bool dotJacobianTimesV) const
{
    if (checkCacheValidity(cache))
        doKinematics(cache, KinematicsCacheOption{true, cache.hasVelocity, dotJacobianTimesV && cache.hasVelocity});
}

KinematicsCache RigidBodyChain::doKinematics(const PositionVector& q) const
{
    KinematicsCache cache = makeKinematicsCache();
    cache.initialize(q);
    // A wrong-length q was marked InvalidArgument by initialize(); this check turns it into
    // InvalidCache, which is the status the caller receives.
    if (checkCacheValidity(cache))
        doKinematics(cache, KinematicsCacheOption{true, false, false});
    return cache;
}

KinematicsCache RigidBodyChain::doKinematics(const PositionVector& q, const PositionVector& v, bool dotJacobianTimesV) const
{
    KinematicsCache cache = makeKinematicsCache();
    cache.initialize(q, v);
    // Both a wrong-length q and a wrong-length v stop here, and the cache comes back with a failed
    // status and no computed terms.
    doKinematics(cache, dotJacobianTimesV);
    return cache;
}

KinematicCalculationStatus RigidBodyChain::calcAllBodyPoseInWorld(const PositionVector& q, std::vector<Isometry>& out) const
{
    if (uint64_t(q.size()) != nq())
        return Status::InvalidArgument;
    out.resize(m_bodies.size());
    out[0].setIdentity();
    for (size_t i = 1; i < m_bodies.size(); ++i) {
        // The joint frame is composed straight into the output and the motion applied in place,
        // which equals the parent's pose times calcBodyPoseInParent() without a temporary. A
        // refused joint leaves the poses from this body on unfinished.
        compose(out[size_t(m_bodies[i].parentIndex)], m_bodies[i].joint.transform, out[i]);
        if (!applyJointMotion(m_bodies[i].joint, q, out[i]))
            return Status::InvalidArgument;
    }
    return Status::Success;
}

Isometry RigidBodyChain::calcPoseInWorldFrame(const PositionVector& q, int body, const Isometry& offset,
                                              KinematicCalculationStatus* status) const
{
    auto fail = [status](Status s) {
        if (status)
            *status = s;
        return Isometry::Identity();
    };
    if (!isBody(body))
        return fail(Status::IndexOutOfRange);
    if (uint64_t(q.size()) != nq())
        return fail(Status::InvalidArgument);
    // The chain is serial, so the path from the world to the body is bodies 1 to body; walking it
    // outwards composes each joint frame and turns only the two columns its axis moves.
    Isometry t = Isometry::Identity(), next;
    if (body >= 1) {
        t = m_bodies[1].joint.transform;
        if (!applyJointMotion(m_bodies[1].joint, q, t))
            return fail(Status::InvalidArgument);
    }
    for (int b = 2; b <= body; ++b) {
        const Joint& joint = m_bodies[size_t(b)].joint;
        // A second variable is needed because compose() must not write into its input.
        compose(t, joint.transform, next);
        if (!applyJointMotion(joint, q, next))
            return fail(Status::InvalidArgument);
        t = next;
    }
    if (status)
        *status = Status::Success;
    compose(t, offset, next);
    return next;
}

Isometry RigidBodyChain::calcPoseInWorldFrame(const PositionVector& q, int body, KinematicCalculationStatus* status) const
{
    return calcPoseInWorldFrame(q, body, Isometry::Identity(), status);
}

Isometry RigidBodyChain::calcPoseInWorldFrame(const PositionVector& q, const RigidBodyFrame& frame,
                                              KinematicCalculationStatus* status) const
{
    return calcPoseInWorldFrame(q, frame.bodyIndex, frame.transform, status);
}

Isometry RigidBodyChain::calcPoseInWorldFrame(const KinematicsCache& cache, int body, const Isometry& offset) const
{
    // Only the pose flag is tested here, not the status, so poses stay readable after a later step
    // has failed.
    if (!cache.posesCached) {
        cache.status = Status::NotCached;
        return Isometry::Identity();
    }
    if (!isBody(body) || size_t(body) >= cache.bodyInWorld.size()) {
        cache.status = Status::IndexOutOfRange;
        return Isometry::Identity();
    }
    return cache.bodyInWorld[size_t(body)] * offset;
}

Isometry RigidBodyChain::calcPoseInWorldFrame(const KinematicsCache& cache, int body) const
{
    return calcPoseInWorldFrame(cache, body, Isometry::Identity());
}

Isometry RigidBodyChain::calcPoseInWorldFrame(const KinematicsCache& cache, const RigidBodyFrame& frame) const
{
    return calcPoseInWorldFrame(cache, frame.bodyIndex, frame.transform);
}

Isometry RigidBodyChain::calcRelativeTransform(const KinematicsCache& cache, BodyOrFrameInChain base,
                                               BodyOrFrameInChain target) const
{
    if (!checkCacheValidity(cache))
        return Isometry::Identity();
    if (!cache.posesCached) {
        cache.status = Status::InvalidCache;
        return Isometry::Identity();
    }
    if (base.bodyIndex == target.bodyIndex && base.frameIndex == target.frameIndex)
        return Isometry::Identity();
    Isometry baseOffset, targetOffset;
    const int b = parseBodyOrFrameIDAndTransform(base, &baseOffset, &cache.status);
    const int t = parseBodyOrFrameIDAndTransform(target, &targetOffset, &cache.status);
    if (cache.status != Status::Success)
        return Isometry::Identity();
    const Isometry baseInWorld = cache.bodyInWorld[size_t(b)] * baseOffset;
    const Isometry targetInWorld = cache.bodyInWorld[size_t(t)] * targetOffset;
    // The isometry hint inverts by transposing the rotation. With no rotation, a base at x = 1 and
    // a target at x = 3 give x = 2.
    return baseInWorld.inverse(Eigen::Isometry) * targetInWorld;
}

Eigen::Vector3d RigidBodyChain::transformPoints(const KinematicsCache& cache, const Eigen::Vector3d& point,
                                                BodyOrFrameInChain from, BodyOrFrameInChain to) const
{
    // The arguments swap: the pose of from, seen in to, is what carries coordinates from the first
    // frame to the second.
    return calcRelativeTransform(cache, to, from) * point;
}

} // namespace orvo::kinematics
