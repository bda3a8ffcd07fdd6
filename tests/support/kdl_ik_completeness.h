#pragma once

#include <algorithm>
#include <vector>

#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/jntarray.hpp>

#include <gtest/gtest.h>

#include <orvo/robot_kinematics.h>

#include "robots/closed_form_solutions.h"
#include "robots/model_angle_refinement.h"
#include "support/ik_round_trip.h"
#include "support/joint_checks.h"
#include "support/kdl_chain.h"
#include "support/random.h"
#include "support/sample_robots.h"

namespace orvo::test {

/// The flange in the last joint's frame, read back through the public forward kinematics.
inline Pose flangeInLastJoint(const RobotKinematics& model)
{
    const Jps zero(model.dof());
    return model.calcTransformOfJoints(zero).at(model.dof() - 1u).inverse() * model.calcFlangeFk(zero);
}

/// Every solution that KDL's ChainIkSolverPos_LMA reaches from 30 seeds in the limits must be among the
/// model's solutions, up to whole turns. KDL stalls near 1e-7, so a run that ends within 1e-6 of the
/// pose of @p q is polished onto it first (the model's own refinement), then compared within 1e-6 rad. For models
/// without joint coupling, whose joint values are the chain's. Returns how many KDL solutions it checked.
inline int expectEveryKdlSolutionFound(const RobotKinematics& model, const Jps& q, Random& random)
{
    const KDL::Chain chain = toKdlChain(model.joints(), model.basePoseInRobotFrame(), flangeInLastJoint(model));
    KDL::ChainIkSolverPos_LMA solver(chain, 1e-14, 100, 1e-14);
    const Pose target = model.calcFlangeFk(q);
    const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, Jps(model.dof()));
    int checked = 0;
    for (int seedIndex = 0; seedIndex < 30; ++seedIndex) {
        const Jps seed = drawJpsInLimits(model, random);
        KDL::JntArray start(model.dof());
        KDL::JntArray result(model.dof());
        for (unsigned j = 0; j < model.dof(); ++j)
            start(j) = seed[j];
        solver.CartToJnt(start, toKdl(target), result);
        Jps found(model.dof());
        for (unsigned j = 0; j < model.dof(); ++j)
            found[j] = result(j);
        if (!(flangeDistance(model.calcFlangeFk(found), target) <= 1e-6))
            continue;
        // The chain's values are s·q, the model angles s·q − m.
        Jps angles(model.dof());
        for (uint8_t j = 0; j < model.dof(); ++j)
            angles[j] = model.axisSign(j) * found[j] - model.mastering(j);
        const Pose targetInBase = model.basePoseInRobotFrame().inverse() * target;
        if (!refineModelAnglesOntoPose(model, flangeInLastJoint(model), targetInBase.toAffineEigen(), angles))
            continue;
        found = modelAnglesToJps(model, angles);
        ++checked;
        EXPECT_TRUE(std::any_of(solutions.begin(), solutions.end(),
                                [&](const Jps& s) { return sameUpToWholeTurns(s, found, 1e-6); }))
            << "KDL found " << found.toString();
    }
    return checked;
}

} // namespace orvo::test
