/*
 * Builds KDL chains from link lengths and converts joint values and poses between KDL and the
 * solvers' types. A KDL segment first moves its joint and then applies its fixed tip frame, so the
 * builders fold the constant offsets after a rotation into that rotation's segment. kdlFk joins
 * the pieces: it converts the joints, runs the recursive solver and returns a 4x4 matrix.
 */
#pragma once

#include <Eigen/Core>
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>

#include "generated_ik/chain_frame.h"
#include "generated_ik/offset_wrist_chain.h"
#include "generated_ik/painting_six_axis_chain.h"

namespace orvo::test {

// KDL chains of the generated solvers' geometries: a second, independent evaluation of their
// forward kinematics, and the chains of the numerical solver they are compared with. Link with
// ${orocos_kdl_LIBRARIES}.

/// Tz(c1)·Rz(q1)·Tx(a1)·Ry(q2)·T(xE, b, c2)·Ry(q3)·Tz(a2)·Rx(q4)·T(c3, y5, 0)·Ry(q5)·T(c4, 0, zF)·Rx(q6).
inline KDL::Chain offsetWristKdlChain(const OffsetWristLinks& l)
{
    using KDL::Frame;
    using KDL::Joint;
    using KDL::Segment;
    using KDL::Vector;
    KDL::Chain chain;
    // A fixed joint takes no entry in the joint array, so the chain has seven segments but six
    // joint values.
    chain.addSegment(Segment(Joint(Joint::None), Frame(Vector(0, 0, l.c1))));
    chain.addSegment(Segment(Joint(Joint::RotZ), Frame(Vector(l.a1, 0, 0))));
    chain.addSegment(Segment(Joint(Joint::RotY), Frame(Vector(l.xE, l.b, l.c2))));
    chain.addSegment(Segment(Joint(Joint::RotY), Frame(Vector(0, 0, l.a2))));
    chain.addSegment(Segment(Joint(Joint::RotX), Frame(Vector(l.c3, l.y5, 0))));
    chain.addSegment(Segment(Joint(Joint::RotY), Frame(Vector(l.c4, 0, l.zF))));
    // With all joints at zero the tip lies at (a1 + xE + c3 + c4, b + y5, c1 + c2 + a2 + zF).
    chain.addSegment(Segment(Joint(Joint::RotX), Frame::Identity()));
    return chain;
}

/// Tz(k7)·Rz(q1)·Ry(q2)·Tz(k1)·Ry(−q3)·Rx(−q4)·Tx(−k2)·Ry(−k5)·Rx(−q5)·Tx(−k3)·Ry(k6)·Tx(−k4)·Rx(−q6):
/// a joint turning in the negative sense is a joint about the negated axis.
inline KDL::Chain paintingSixAxisKdlChain(const PaintingSixAxisLinks& l)
{
    using KDL::Frame;
    using KDL::Joint;
    using KDL::Rotation;
    using KDL::Segment;
    using KDL::Vector;
    const Vector origin = Vector::Zero();
    KDL::Chain chain;
    chain.addSegment(Segment(Joint(Joint::None), Frame(Vector(0, 0, l.k7))));
    chain.addSegment(Segment(Joint(Joint::RotZ), Frame::Identity()));
    chain.addSegment(Segment(Joint(Joint::RotY), Frame(Vector(0, 0, l.k1))));
    chain.addSegment(Segment(Joint(origin, Vector(0, -1, 0), Joint::RotAxis), Frame::Identity()));
    // Frame(R, p) translates by p and then rotates by R, which gives Tx(-k2) before Ry(-k5).
    chain.addSegment(Segment(Joint(origin, Vector(-1, 0, 0), Joint::RotAxis), Frame(Rotation::RotY(-l.k5), Vector(-l.k2, 0, 0))));
    // The -k4 offset runs along the x axis already turned by k6, so it needs a second frame and
    // cannot be added to -k3.
    chain.addSegment(Segment(Joint(origin, Vector(-1, 0, 0), Joint::RotAxis),
                             Frame(Rotation::RotY(l.k6), Vector(-l.k3, 0, 0)) * Frame(Vector(-l.k4, 0, 0))));
    chain.addSegment(Segment(Joint(origin, Vector(-1, 0, 0), Joint::RotAxis), Frame::Identity()));
    return chain;
}

inline KDL::JntArray toKdlJoints(const YaikSolution& q)
{
    KDL::JntArray joints(6);
    for (unsigned i = 0; i < 6; ++i)
        joints(i) = q[i];
    return joints;
}

inline YaikSolution fromKdlJoints(const KDL::JntArray& joints)
{
    YaikSolution q;
    for (unsigned i = 0; i < 6; ++i)
        q[i] = joints(i);
    return q;
}

inline Eigen::Matrix4d fromKdlFrame(const KDL::Frame& frame)
{
    // The identity supplies the bottom row 0, 0, 0, 1, which the loops leave untouched.
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m(r, c) = frame.M(r, c);
        m(r, 3) = frame.p(r);
    }
    return m;
}

inline KDL::Frame toKdlFrame(const Eigen::Matrix4d& m)
{
    // KDL::Rotation takes its nine elements row by row; the bottom row of m is not read.
    return KDL::Frame(KDL::Rotation(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2)),
                      KDL::Vector(m(0, 3), m(1, 3), m(2, 3)));
}

inline Eigen::Matrix4d kdlFk(const KDL::Chain& chain, const YaikSolution& q)
{
    KDL::ChainFkSolverPos_recursive solver(chain);
    KDL::Frame frame;
    // The joint array holds six values, so the chain must have exactly six moving joints.
    solver.JntToCart(toKdlJoints(q), frame);
    return fromKdlFrame(frame);
}

} // namespace orvo::test
