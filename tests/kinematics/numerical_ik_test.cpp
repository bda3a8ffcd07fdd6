/*
 * Runs the two numerical solvers, projection and augmented Lagrangian, on targets made by forward
 * kinematics, so that a solution is known to exist. Most checks go through convergence(), which
 * draws a goal, starts from a seed, solves, and measures any reported success by the pose it
 * reaches rather than by the joint values. A reported failure lowers the rate, while a false
 * success fails the test at once. The remaining tests cover seeds, the target's feature vector,
 * copies and moves, null input and half turns.
 */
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
    // The transpose is the inverse rotation, so this is the angle of the turn still missing
    // between pose and target. A half turn reads as pi here, not as 0.
    const double angle = Eigen::AngleAxisd(pose.linear().transpose() * target.linear()).angle();
    return {position, angle};
}

Jps randomJps(test::Random& random, const Manipulator& m, double margin = 0.0)
{
    Jps jps(uint8_t(m.dof()));
    // The margin shrinks the soft range at both ends, so the range has to be at least twice the
    // margin wide. Limits [-1, 2] with margin 0.3 give draws from [-0.7, 1.7].
    for (size_t i = 0; i < m.dof(); ++i)
        jps[i] = random.uniform(m.softLimit()[i].lower + margin, m.softLimit()[i].upper - margin);
    return jps;
}

struct Rates
{
    int solved = 0;
    int total = 0;
    // The factor 100.0 comes first so that the division is done in floating point; 990 of 1000
    // gives 99.0. With a total of 0 the result is NaN, which fails a lower-bound check.
    double rate() const { return 100.0 * solved / total; }
};

// Solves FK(q*) from seeds near q* (or uniform) and checks every success against the target.
template <class Solver>
Rates convergence(const Manip& m, bool nearSeeds, int count, unsigned seed, bool withinLimits)
{
    // One solver object serves the whole run, so state left by one solve would show up in the
    // next.
    Solver solver(m, test::flangeOf(*m));
    test::Random random(seed);
    Rates rates;
    for (int n = 0; n < count; ++n) {
        // The margin equals the largest seed offset below, so near seeds stay inside the soft
        // limits too. The draws come from one seeded sequence: adding or dropping a draw changes
        // the problems that follow it, and with them the measured rate.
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
        // A solve that gives up is no error in itself; it counts in the total and the caller
        // judges the rate.
        if (!ok)
            continue;
        ++rates.solved;
        SCOPED_TRACE(::testing::Message() << "goal " << goal.toString() << " seed " << start.toString() << " result " << jps.toString());
        const auto [position, angle] = poseError(*m, jps, target);
        EXPECT_LE(position, 1e-3);
        EXPECT_LE(angle, 1e-3);
        EXPECT_EQ(jps.count(), m->dof());
        // The calls in this file ask for this with the augmented Lagrangian solver and not with
        // the projection solver, whose results may therefore lie outside the soft limits. The
        // slack of 1.1e-3 allows for a limit met to within a small tolerance.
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
    // The order matters: the uniform-seed test picks the first two arms by index.
    return {{"6R", test::sixJointManipulator()},
            {"UR-like", test::urLikeManipulator()},
            {"palletizer-like", test::palletizerLikeManipulator()},
            {"7R", test::sevenJointManipulator()}};
}

TEST(NumericalIk, ConvergesFromNearSeeds)
{
    for (const Arm& arm : arms()) {
        SCOPED_TRACE(arm.name);
        // The two solvers get different random seeds and so different problems; their rates are
        // not a comparison on the same goals.
        const Rates projection = convergence<ProjectionInverseKinematics>(arm.manipulator, true, 1000, 1, false);
        const Rates al = convergence<AugmentedLagrangianInverseKinematics>(arm.manipulator, true, 1000, 2, true);
        EXPECT_GE(projection.rate(), 99.0);
        EXPECT_GE(al.rate(), 99.0);
        std::printf("%s near: projection %.1f %%, AL %.1f %%\n", arm.name, projection.rate(), al.rate());
    }
}

TEST(NumericalIk, ProjectionConvergesFromUniformSeeds)
{
    // The list holds copies of the two arms, which stay alive for the whole loop although the
    // vectors they came from are gone.
    for (const Arm& arm : {arms()[0], arms()[1]}) {
        SCOPED_TRACE(arm.name);
        const Rates projection = convergence<ProjectionInverseKinematics>(arm.manipulator, false, 1000, 3, false);
        // This rate is printed without a threshold. The run still fails if a reported success
        // misses the target or the limits.
        const Rates al = convergence<AugmentedLagrangianInverseKinematics>(arm.manipulator, false, 300, 4, true);
        EXPECT_GE(projection.rate(), 90.0);
        std::printf("%s uniform: projection %.1f %%, AL %.1f %%\n", arm.name, projection.rate(), al.rate());
    }
}

TEST(NumericalIk, CoupledArmMeetsTheModelsTarget)
{
    test::SixAxisArm arm(CoupledType::J3Absolute, "010000");
    const Manip m = std::make_shared<const Manipulator>(arm.createManipulator());
    // Both solvers work on the manipulator built from the coupled arm, so their results are joint
    // values that have passed through its coupling map.
    ProjectionInverseKinematics projection(m, test::flangeOf(*m));
    AugmentedLagrangianInverseKinematics al(m, test::flangeOf(*m));
    test::Random random(150);
    int solved = 0;
    for (int n = 0; n < 200; ++n) {
        Jps goal(6), start(6);
        for (size_t i = 0; i < 6; ++i) {
            goal[i] = random.uniform(-2.5, 2.5);
            start[i] = goal[i] + random.uniform(-0.3, 0.3);
        }
        // The target comes from the arm model and not from the manipulator, and the result is
        // checked with the model as well. An error in the coupling map would thus show instead of
        // cancelling out.
        const Pose target = arm.calcFlangeFk(goal);
        for (bool useAl : {false, true}) {
            Jps jps;
            const bool ok = useAl ? al.solveIK(target.toAffineEigen(), jps, &start) : projection.solveIK(target.toAffineEigen(), jps, &start);
            if (!ok)
                continue;
            ++solved;
            SCOPED_TRACE(::testing::Message() << goal.toString() << " -> " << jps.toString());
            EXPECT_TRUE(arm.calcFlangeFk(jps).isApprox(target, 1e-3));
        }
    }
    // 200 goals with two solvers make 400 solves, so 396 means 99 percent.
    EXPECT_GE(solved, 396);
}

TEST(NumericalIk, TargetFeatureQuaternion)
{
    const Manip m = test::sixJointManipulator();
    ProjectionInverseKinematics solver(m, test::flangeOf(*m));
    // The expected quaternion is stored as w, x, y, z with w first.
    struct Case
    {
        Eigen::Matrix3d rotation;
        std::array<double, 4> quaternion;
    };
    Eigen::Matrix3d traceZero; // a turn by 2pi/3 about (1, 1, 1) has trace 0
    traceZero << 0, 0, 1, 1, 0, 0, 0, 1, 0;
    // The trace equals 4w^2 - 1: identity has 3 and w = 1, the two half turns have -1 and w = 0,
    // and the last has 0 and w = 0.5. With w = 0 the sign is open, since q and -q are the same
    // rotation, and the cases expect the positive one.
    const std::vector<Case> cases = {{Eigen::Matrix3d::Identity(), {1, 0, 0, 0}},
                                     {Eigen::Vector3d(1, -1, -1).asDiagonal(), {0, 1, 0, 0}},
                                     {Eigen::Vector3d(-1, -1, 1).asDiagonal(), {0, 0, 0, 1}},
                                     {traceZero, {0.5, 0.5, 0.5, 0.5}}};
    for (const Case& c : cases) {
        Isometry target = Isometry::Identity();
        target.linear() = c.rotation;
        target.translation() = Eigen::Vector3d(0.1, 0.2, 0.3);
        Jps jps;
        // The result is ignored because the target need not be reachable. The call is needed since
        // it sets the feature read on the next line.
        solver.solveIK(target, jps, nullptr);
        const std::array<double, 7>& f = solver.targetFeature();
        for (size_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(f[i], c.quaternion[i]) << i;
        // The translation follows the quaternion, from index 4 to 6.
        EXPECT_EQ(f[4], 0.1);
        EXPECT_EQ(f[6], 0.3);
    }
}

TEST(NumericalIk, SeedsOfAnotherLengthStartFromZeros)
{
    const Manip m = test::urLikeManipulator();
    AugmentedLagrangianInverseKinematics solver(m, test::flangeOf(*m));
    EXPECT_EQ(solver.defaultSeed(), Jps(6, 0.0));
    const Isometry target = m->calcFlangeFk(Jps{0.2, -0.4, 0.5, 0.1, 0.3, -0.2});
    Jps fromZeros, fromNull, fromEmpty, fromThree;
    // The three-value seed has nonzero entries, so padding it with zeros would start from {1, 2,
    // 3, 0, 0, 0} and could end elsewhere. It has to be dropped as a whole.
    const Jps zeros(6, 0.0), empty, three{1.0, 2.0, 3.0};
    const bool ok = solver.solveIK(target, fromZeros, &zeros);
    // Whether the solve succeeds is left open; the four runs must agree on it. The joint values
    // are compared exactly, which works because the same start has to give the same steps.
    EXPECT_EQ(solver.solveIK(target, fromNull, nullptr), ok);
    EXPECT_EQ(solver.solveIK(target, fromEmpty, &empty), ok);
    EXPECT_EQ(solver.solveIK(target, fromThree, &three), ok);
    EXPECT_EQ(fromNull, fromZeros);
    EXPECT_EQ(fromEmpty, fromZeros);
    EXPECT_EQ(fromThree, fromZeros);
}

TEST(NumericalIk, CopiesAndMovesSolveAlike)
{
    const Manip m = test::sixJointManipulator();
    ProjectionInverseKinematics original(m, test::flangeOf(*m));
    const Jps goal{0.5, -0.3, 0.4, 0.2, -0.6, 0.1};
    const Jps seed{0.4, -0.2, 0.3, 0.3, -0.5, 0.2};
    const Isometry target = m->calcFlangeFk(goal);
    Jps expected;
    ASSERT_TRUE(original.solveIK(target, expected, &seed));
    // The loop below solves with the original again after this move, so moving must leave the
    // source a working solver.
    ProjectionInverseKinematics moved(std::move(original));
    ProjectionInverseKinematics assigned(m, test::flangeOf(*m));
    // The target of the assignment already has a state of its own, which the copy has to replace.
    assigned = moved;
    for (ProjectionInverseKinematics* solver : {&original, &moved, &assigned}) {
        Jps jps;
        EXPECT_TRUE(solver->solveIK(target, jps, &seed));
        // Exact equality, not closeness: a copy that lost a setting or kept a stale value could
        // still converge, but to slightly different numbers.
        EXPECT_EQ(jps, expected);
    }
    AugmentedLagrangianInverseKinematics al(m, test::flangeOf(*m));
    AugmentedLagrangianInverseKinematics alMoved(std::move(al));
    Jps a, b;
    EXPECT_TRUE(al.solveIK(target, a, &seed));
    EXPECT_TRUE(alMoved.solveIK(target, b, &seed));
    EXPECT_EQ(a, b);
}

TEST(NumericalIk, RefusesANullManipulator)
{
    EXPECT_THROW(ProjectionInverseKinematics(nullptr, BodyOrFrameInChain{1, 0}), std::invalid_argument);
    EXPECT_THROW(AugmentedLagrangianInverseKinematics(nullptr, BodyOrFrameInChain{1, 0}), std::invalid_argument);
}

// The pose error reads a half turn as no error; a solver must not return the seed as a solution then.
TEST(NumericalIk, HalfTurnIsNoSuccess)
{
    RigidBodyChain chain;
    // The range of -4 to 4 holds both pi and -pi, so the limits do not rule out either solution.
    chain.addRigidBody(Joint(0, JointType::Revolute, RotationZ, Isometry::Identity(), false), "turn", -4.0, 4.0);
    chain.addFrame(RigidBodyFrame("flange_frame", 1, Isometry::Identity(), -1));
    const Manip single = test::makeManipulator(chain, -4.0, 4.0);
    Isometry halfTurn = Isometry::Identity();
    halfTurn.linear() = Eigen::AngleAxisd(M_PI, Eigen::Vector3d::UnitZ()).toRotationMatrix();
    const Jps zero{0.0};
    ProjectionInverseKinematics projection(single, test::flangeOf(*single));
    AugmentedLagrangianInverseKinematics al(single, test::flangeOf(*single));
    for (int useAl = 0; useAl < 2; ++useAl) {
        Jps jps;
        const bool ok = useAl ? al.solveIK(halfTurn, jps, &zero) : projection.solveIK(halfTurn, jps, &zero);
        if (ok) {
            // Giving up is accepted, and so is a turn in either direction. What may not come back
            // as a success is the seed 0.
            EXPECT_NEAR(std::abs(jps[0]), M_PI, 1e-3) << useAl;
        }
    }
    // The UR-like flange at home turned by pi about J6, from home.
    const Manip ur = test::urLikeManipulator();
    const Jps home{0.0, -M_PI / 2, 0.0, -M_PI / 2, 0.0, 0.0};
    // Multiplying on the right turns the flange about its own z axis through its origin, so the
    // position stays the same. The seed returned unchanged would have a position error near 0 and
    // an angle of pi, and the angle check below would catch it.
    const Isometry target = ur->calcFlangeFk(home) * Eigen::AngleAxisd(M_PI, Eigen::Vector3d::UnitZ());
    ProjectionInverseKinematics urProjection(ur, test::flangeOf(*ur));
    AugmentedLagrangianInverseKinematics urAl(ur, test::flangeOf(*ur));
    for (int useAl = 0; useAl < 2; ++useAl) {
        Jps jps;
        const bool ok = useAl ? urAl.solveIK(target, jps, &home) : urProjection.solveIK(target, jps, &home);
        if (ok) {
            const auto [position, angle] = poseError(*ur, jps, target);
            EXPECT_LE(position, 1e-3) << useAl;
            EXPECT_LE(angle, 1e-3) << useAl;
        }
    }
}

} // namespace
} // namespace orvo::kinematics
