#pragma once

#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/jntarray.hpp>

#include <orvo/jps.h>

#include "kinematics/jps_to_q.h"
#include "support/kdl_chain.h"

namespace orvo::test {

/// The chain coordinates of the joint values @p j under @p map.
inline Jps chainCoordinates(const kinematics::internal::JpsToQ& map, const Jps& j)
{
    Jps q(uint8_t(map.qSize));
    for (int i = 0; i < map.jpsSize && i < map.qSize; ++i)
        q[size_t(i)] = map.jpsScale[size_t(i)] * j[size_t(i)];
    for (const auto& term : map.terms)
        q[size_t(term.qIndex)] += term.factor * j[size_t(term.jpsIndex)];
    return q;
}

/// The tip pose of @p chain at the coordinates @p q. Link with orocos-kdl.
inline Pose kdlFk(const KDL::Chain& chain, const Jps& q)
{
    KDL::JntArray joints(chain.getNrOfJoints());
    for (unsigned i = 0; i < chain.getNrOfJoints(); ++i)
        joints(i) = q[i];
    KDL::Frame frame;
    KDL::ChainFkSolverPos_recursive(chain).JntToCart(joints, frame);
    return fromKdl(frame);
}

} // namespace orvo::test
