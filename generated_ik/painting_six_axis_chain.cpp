#include "painting_six_axis_chain.h"

#include <cmath>

namespace orvo {

namespace {

// Walks the chain, handing each joint's frame (before its own rotation), axis and sense to @p atJoint.
template <class AtJoint>
ChainFrame walkPaintingChain(const PaintingSixAxisLinks& l, const YaikSolution& q, AtJoint&& atJoint)
{
    ChainFrame f;
    f.translate(0.0, 0.0, l.k7);
    atJoint(0, f, 2, 1.0);
    f.rotateZ(std::cos(q[0]), std::sin(q[0]));
    atJoint(1, f, 1, 1.0);
    f.rotateY(std::cos(q[1]), std::sin(q[1]));
    f.translate(0.0, 0.0, l.k1);
    atJoint(2, f, 1, -1.0);
    f.rotateY(std::cos(q[2]), -std::sin(q[2]));
    atJoint(3, f, 0, -1.0);
    f.rotateX(std::cos(q[3]), -std::sin(q[3]));
    f.translate(-l.k2, 0.0, 0.0);
    f.rotateY(std::cos(l.k5), -std::sin(l.k5));
    atJoint(4, f, 0, -1.0);
    f.rotateX(std::cos(q[4]), -std::sin(q[4]));
    f.translate(-l.k3, 0.0, 0.0);
    f.rotateY(std::cos(l.k6), std::sin(l.k6));
    f.translate(-l.k4, 0.0, 0.0);
    atJoint(5, f, 0, -1.0);
    f.rotateX(std::cos(q[5]), -std::sin(q[5]));
    return f;
}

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

Eigen::Matrix4d calcPaintingSixAxisFk(const PaintingSixAxisLinks& links, const YaikSolution& q)
{
    return walkPaintingChain(links, q, [](int, const ChainFrame&, int, double) {}).toMatrix();
}

void calcPaintingSixAxisTwistJacobian(const PaintingSixAxisLinks& links, const YaikSolution& q, TwistJacobian& jacobian)
{
    walkPaintingChain(links, q, [&](int joint, const ChainFrame& f, int axis, double sign) {
        jacobian.col(joint) = f.twistColumn(axis, sign);
    });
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
