/*
 * Walks a six-joint chain with two fixed tilts in its wrist and reads either the end pose or the
 * Jacobian columns from that walk. The tilts' cosines and sines are prepared by the constructor,
 * the joints' arrive in a JointTrig. Two free functions convert targets to and from the solver
 * frame.
 */
#include "painting_six_axis_chain.h"

#include <cmath>

namespace orvo {

namespace {

Eigen::Matrix4d withColumns(const Eigen::Vector3d& x, const Eigen::Vector3d& y, const Eigen::Vector3d& z,
                            const Eigen::Vector3d& p)
{
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    m.col(0).head<3>() = x;
    m.col(1).head<3>() = y;
    m.col(2).head<3>() = z;
    m.col(3).head<3>() = p;
    return m;
}

} // namespace

// The walk reads the tilts only through these four values, so they must stay in step with k5 and
// k6 in m_links.
PaintingSixAxisChain::PaintingSixAxisChain(const PaintingSixAxisLinks& links)
    : m_links(links), m_cosK5(std::cos(links.k5)), m_sinK5(std::sin(links.k5)), m_cosK6(std::cos(links.k6)),
      m_sinK6(std::sin(links.k6))
{
}

template <class AtJoint>
ChainFrame PaintingSixAxisChain::walk(const JointTrig& q, AtJoint&& atJoint) const
{
    const PaintingSixAxisLinks& l = m_links;
    ChainFrame f;
    f.translateZ(l.k7);
    atJoint(0, f, 2, 1.0);
    f.rotateZ(q.c[0], q.s[0]);
    atJoint(1, f, 1, 1.0);
    f.rotateY(q.c[1], q.s[1]);
    f.translateZ(l.k1);
    atJoint(2, f, 1, -1.0);
    // Turning by −q3 needs only the sine negated, as cos(−q) = cos(q). The −1.0 handed to atJoint
    // must agree with this sign, or the Jacobian column would point the wrong way.
    f.rotateY(q.c[2], -q.s[2]);
    atJoint(3, f, 0, -1.0);
    f.rotateX(q.c[3], -q.s[3]);
    f.translateX(-l.k2);
    f.rotateY(m_cosK5, -m_sinK5);
    atJoint(4, f, 0, -1.0);
    f.rotateX(q.c[4], -q.s[4]);
    f.translateX(-l.k3);
    f.rotateY(m_cosK6, m_sinK6);
    f.translateX(-l.k4);
    atJoint(5, f, 0, -1.0);
    f.rotateX(q.c[5], -q.s[5]);
    return f;
}

Eigen::Matrix4d PaintingSixAxisChain::calcFk(const JointTrig& trig) const
{
    return walk(trig, [](int, const ChainFrame&, int, double) {}).toMatrix();
}

void PaintingSixAxisChain::calcTwistJacobian(const JointTrig& trig, TwistJacobian& jacobian) const
{
    walk(trig, [&](int joint, const ChainFrame& f, int axis, double sign) { jacobian.col(joint) = f.twistColumn(axis, sign); });
}

Eigen::Matrix4d toPaintingSixAxisRawTarget(const Eigen::Matrix4d& target, double k7)
{
    const Eigen::Vector3d x = target.col(0).head<3>();
    const Eigen::Vector3d y = target.col(1).head<3>();
    const Eigen::Vector3d z = target.col(2).head<3>();
    return withColumns(z, y, -x, target.col(3).head<3>() - Eigen::Vector3d(0.0, 0.0, k7));
}

Eigen::Matrix4d fromPaintingSixAxisRawTarget(const Eigen::Matrix4d& rawTarget, double k7)
{
    const Eigen::Vector3d x = rawTarget.col(0).head<3>();
    const Eigen::Vector3d y = rawTarget.col(1).head<3>();
    const Eigen::Vector3d z = rawTarget.col(2).head<3>();
    return withColumns(-z, y, x, rawTarget.col(3).head<3>() + Eigen::Vector3d(0.0, 0.0, k7));
}

} // namespace orvo
