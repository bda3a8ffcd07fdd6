#include <orvo/numerical_ik.h>

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "kinematics/constraint_projectors.h"
#include "support/random.h"
#include "support/six_axis_arm.h"
#include "support/test_manipulators.h"

namespace orvo::kinematics {
namespace {

using Manip = std::shared_ptr<const Manipulator>;

// Position and rotation distance of the flange at jps from the target.
std::pair<double, double> poseError(const Manipulator& m, const Jps& jps, const Isometry& target)
{
    const Isometry pose = m.calcFlangeFk(jps);
    const double position = (pose.translation() - target.translation()).norm();
    const double angle = Eigen::AngleAxisd(pose.linear().transpose() * target.linear()).angle();
    return {position, angle};
}

Jps randomJps(test::Random& random, const Manipulator& m, double margin = 0.0)
{
    Jps jps(uint8_t(m.dof()));
    for (size_t i = 0; i < m.dof(); ++i)
        jps[i] = random.uniform(m.softLimit()[i].lower + margin, m.softLimit()[i].upper - margin);
    return jps;
}

struct Rates
{
    int solved = 0;
    int total = 0;
    double rate() const { return 100.0 * solved / total; }
};

// Solves FK(q*) from seeds near q* (or uniform) and checks every success against the target.
template <class Solver>
Rates convergence(const Manip& m, bool nearSeeds, int count, unsigned seed, bool withinLimits)
{
    Solver solver(m, test::flangeOf(*m));
    test::Random random(seed);
    Rates rates;
    for (int n = 0; n < count; ++n) {
        const Jps goal = randomJps(random, *m, 0.3);
        Jps start = goal;
        if (nearSeeds) {
            for (size_t i = 0; i < m->dof(); ++i)
                start[i] += random.uniform(-0.3, 0.3);
        } else {
            start = randomJps(random, *m);
        }
        const Isometry target = m->calcFlangeFk(goal);
        Jps jps;
        const bool ok = solver.solveIK(target, jps, &start);
        ++rates.total;
        if (!ok)
            continue;
        ++rates.solved;
        SCOPED_TRACE(::testing::Message() << "goal " << goal.toString() << " seed " << start.toString() << " result " << jps.toString());
        const auto [position, angle] = poseError(*m, jps, target);
        EXPECT_LE(position, 1e-3);
        EXPECT_LE(angle, 1e-3);
        EXPECT_EQ(jps.count(), m->dof());
        if (withinLimits) {
            for (size_t i = 0; i < m->dof(); ++i) {
                EXPECT_GE(jps[i], m->softLimit()[i].lower - 1.1e-3);
                EXPECT_LE(jps[i], m->softLimit()[i].upper + 1.1e-3);
            }
        }
    }
    return rates;
}

struct Arm
{
    const char* name;
    Manip manipulator;
};

std::vector<Arm> arms()
{
    return {{"6R", test::sixJointManipulator()},
            {"UR-like", test::urLikeManipulator()},
            {"palletizer-like", test::palletizerLikeManipulator()},
            {"7R", test::sevenJointManipulator()}};
}

TEST(NumericalIk, ConvergesFromNearSeeds)
{
    for (const Arm& arm : arms()) {
        SCOPED_TRACE(arm.name);
        const Rates projection = convergence<ProjectionInverseKinematics>(arm.manipulator, true, 1000, 1, false);
        const Rates al = convergence<AugmentedLagrangianInverseKinematics>(arm.manipulator, true, 1000, 2, true);
        EXPECT_GE(projection.rate(), 99.0);
        EXPECT_GE(al.rate(), 99.0);
        std::printf("%s near: projection %.1f %%, AL %.1f %%\n", arm.name, projection.rate(), al.rate());
    }
}

TEST(NumericalIk, ProjectionConvergesFromUniformSeeds)
{
    for (const Arm& arm : {arms()[0], arms()[1]}) {
        SCOPED_TRACE(arm.name);
        const Rates projection = convergence<ProjectionInverseKinematics>(arm.manipulator, false, 1000, 3, false);
        const Rates al = convergence<AugmentedLagrangianInverseKinematics>(arm.manipulator, false, 300, 4, true);
        EXPECT_GE(projection.rate(), 90.0);
        std::printf("%s uniform: projection %.1f %%, AL %.1f %%\n", arm.name, projection.rate(), al.rate());
    }
}

} // namespace
} // namespace orvo::kinematics
