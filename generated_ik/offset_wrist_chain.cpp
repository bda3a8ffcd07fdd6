/*
 * Gets the pose of joint 6's frame and the twist Jacobian from one shared walk along the chain, so
 * both follow the same order of links and rotations. The overloads that take joint values build a
 * JointTrig and forward to those that take cosines and sines. Targets pass between base and solver
 * frame through one common helper.
 */
#include "offset_wrist_chain.h"

#include <cmath>

namespace orvo {

namespace {

// Walks the chain, handing each joint's frame (before its own rotation) to @p atJoint.
template <class AtJoint>
ChainFrame walkOffsetWristChain(const OffsetWristLinks& l, const JointTrig& q, AtJoint&& atJoint)
{
    ChainFrame f;
    f.translateZ(l.c1);
    // Called once the origin has reached the joint, because twistColumn takes it as a point on the
    // axis. The axis index must match the rotate call that follows.
    atJoint(0, f, 2);
    f.rotateZ(q.c[0], q.s[0]);
    f.translateX(l.a1);
    atJoint(1, f, 1);
    f.rotateY(q.c[1], q.s[1]);
    f.translate(l.xE, l.b, l.c2);
    atJoint(2, f, 1);
    f.rotateY(q.c[2], q.s[2]);
    f.translateZ(l.a2);
    atJoint(3, f, 0);
    f.rotateX(q.c[3], q.s[3]);
    f.translateXY(l.c3, l.y5);
    atJoint(4, f, 1);
    f.rotateY(q.c[4], q.s[4]);
    f.translateXZ(l.c4, l.zF);
    atJoint(5, f, 0);
    f.rotateX(q.c[5], q.s[5]);
    return f;
}

// Swapping x and z while negating y keeps the determinant at +1, and doing it twice restores the
// columns, so both directions share this map and differ only in the sign of dz.
Eigen::Matrix4d relabelAxes(const Eigen::Matrix4d& t, double dz)
{
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    m.col(0).head<3>() = t.col(2).head<3>();
    m.col(1).head<3>() = -t.col(1).head<3>();
    m.col(2).head<3>() = t.col(0).head<3>();
    m.col(3).head<3>() = t.col(3).head<3>();
    m(2, 3) += dz;
    return m;
}

} // namespace

Eigen::Matrix4d calcOffsetWristFk(const OffsetWristLinks& links, const YaikSolution& q)
{
    return calcOffsetWristFk(links, JointTrig(q));
}

Eigen::Matrix4d calcOffsetWristFk(const OffsetWristLinks& links, const JointTrig& trig)
{
    return walkOffsetWristChain(links, trig, [](int, const ChainFrame&, int) {}).toMatrix();
}

void calcOffsetWristTwistJacobian(const OffsetWristLinks& links, const YaikSolution& q, TwistJacobian& jacobian)
{
    calcOffsetWristTwistJacobian(links, JointTrig(q), jacobian);
}

void calcOffsetWristTwistJacobian(const OffsetWristLinks& links, const JointTrig& trig, TwistJacobian& jacobian)
{
    walkOffsetWristChain(links, trig,
                         [&](int joint, const ChainFrame& f, int axis) { jacobian.col(joint) = f.twistColumn(axis); });
}

Eigen::Matrix4d toOffsetWristRawTarget(const Eigen::Matrix4d& target, double c1) { return relabelAxes(target, -c1); }

Eigen::Matrix4d fromOffsetWristRawTarget(const Eigen::Matrix4d& rawTarget, double c1) { return relabelAxes(rawTarget, c1); }

} // namespace orvo
