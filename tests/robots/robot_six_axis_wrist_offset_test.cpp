/*
 * Tests the inverse kinematics of six-axis arms with an offset wrist. Most tests turn joint values
 * into a flange pose, solve that pose and require the solutions to reproduce it, for one sample
 * robot per kind. Independent answers come from KDL's numeric solver, and from the general
 * spherical-wrist model for an arm whose offsets are zero. The reference joints passed to the
 * solver decide the order of the solutions and the whole turns they take, so several tests change
 * only the reference. The random generators have fixed seeds, which makes the drawn poses
 * repeatable.
 */
#include "robots/robot_six_axis_wrist_offset.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>

#include <gtest/gtest.h>

#include <orvo/robot_resource_loading_result.h>
#include <orvo_app_util/error_desc.h>

#include "support/ik_round_trip.h"
#include "support/joint_checks.h"
#include "support/kdl_chain.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

static_assert(!std::is_copy_constructible_v<RobotSixAxisWristOffset>, "the model owns its solver");

/// One sample robot per "algo_type" name of the offset-wrist kinds.
const std::vector<std::string>& offsetWristTypes()
{
    static const std::vector<std::string> types{"fanuc_crx10ia",        "denso_cobotta",  "abb_crb15000",
                                                "abb_crb15000_5_095",   "denso_cobottapro1300", "rokae_sr3",
                                                "rokae_sr4",            "abb_crb15000_10_152", "panasonic_tm1800"};
    return types;
}

// Whole turns are not removed, so a joint at -2 rad and the same joint at -2 + 2π are 6.28 apart.
// That lets the order checks tell turns apart. The second argument needs at least as many joints
// as the first.
double jpsL1(const Jps& a, const Jps& b)
{
    double sum = 0.0;
    for (uint8_t i = 0; i < a.count(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum;
}

const RobotSixAxisWristOffset& asOffsetWrist(const RobotKinematics& model)
{
    // Casting to a reference throws std::bad_cast for a model of another class, so a wrongly
    // loaded sample fails the test at once.
    return dynamic_cast<const RobotSixAxisWristOffset&>(model);
}

TEST(RobotSixAxisWristOffset, EverySolutionOfRandomPosesReproducesThePoseAndHoldsTheJoints)
{
    test::Random random(41031);
    for (const std::string& type : offsetWristTypes()) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        // Without this check a sample that loads without a generated solver would not be noticed
        // as such.
        ASSERT_NE(asOffsetWrist(*model).generatedSolver(), nullptr);
        for (int n = 0; n < 200; ++n) {
            const Jps q = test::drawJpsInLimits(*model, random);
            SCOPED_TRACE(q.toString());
            test::expectIkRoundTrip(*model, q);
            // The pose's own joints also serve as the reference here; a later test moves the
            // reference away.
            EXPECT_TRUE(test::expectSolutionsReproduce(*model, q, q));
        }
    }
}

/// The flange in the last joint's frame, read back through the public forward kinematics.
Pose flangeInLastJoint(const RobotKinematics& model)
{
    // The flange is fixed to the last link, so its offset from the last joint is the same at any
    // joint values, and zero serves as well as others. The base pose is multiplied in because the
    // flange pose contains it and the joint frames do not.
    const Jps zero(model.dof());
    return (model.basePoseInRobotFrame() * model.calcTransformOfJoints(zero).at(model.dof() - 1u)).inverse()
           * model.calcFlangeFk(zero);
}

/// Every solution that KDL's ChainIkSolverPos_LMA reaches from 30 seeds in the limits and that reproduces
/// the pose of @p q within 1e-9 must be among the model's solutions (up to whole turns).
void expectEveryKdlSolutionFound(const RobotKinematics& model, const Jps& q, test::Random& random)
{
    const KDL::Chain chain = test::toKdlChain(model.joints(), model.basePoseInRobotFrame(), flangeInLastJoint(model));
    // The arguments after the chain are the pose tolerance, the iteration limit and the smallest
    // joint step. The pose tolerance is well below the 1e-9 asked for later, so converged runs
    // pass that test.
    KDL::ChainIkSolverPos_LMA solver(chain, 1e-12, 500, 1e-15);
    const Pose target = model.calcFlangeFk(q);
    const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, Jps(model.dof()));
    for (int seedIndex = 0; seedIndex < 30; ++seedIndex) {
        // Each seed can lead the iteration to another solution or to none. The generator is shared
        // with the caller, so successive calls get different seeds.
        const Jps seed = test::drawJpsInLimits(model, random);
        KDL::JntArray start(model.dof());
        KDL::JntArray result(model.dof());
        for (unsigned j = 0; j < model.dof(); ++j)
            start(j) = seed[j];
        // The return code is not used; the forward kinematics below decides whether the result
        // counts.
        solver.CartToJnt(start, test::toKdl(target), result);
        Jps found(model.dof());
        for (unsigned j = 0; j < model.dof(); ++j)
            found[j] = result(j);
        // Written as a negated comparison so that a NaN distance from a diverged run is skipped
        // too.
        if (!(test::flangeDistance(model.calcFlangeFk(found), target) <= 1e-9))
            continue;
        // The check runs one way only: a solution that KDL misses is no failure. The joint
        // tolerance of 1e-6 is wider than the pose tolerance because near a singularity a tiny
        // pose error allows a much larger joint error.
        EXPECT_TRUE(std::any_of(solutions.begin(), solutions.end(),
                                [&](const Jps& s) { return test::sameUpToWholeTurns(s, found, 1e-6); }))
            << "KDL found " << found.toString();
    }
}

TEST(RobotSixAxisWristOffset, FindsEverySolutionAtTheSpecialPosesOfTheGeneratedSolvers)
{
    test::Random random(41032);
    // Only one joint at a time is moved from this pose to its special value, so a failure points
    // to that joint.
    const Jps base{0.3, 0.4, 0.5, 0.2, 0.6, 0.2};
    const struct
    {
        const char* what;
        size_t joint;
        double value;
    } table[] = {
        {"J4 at 0", 3, 0.0},          {"J4 at pi/2", 3, M_PI_2}, {"J4 at -pi/2", 3, -M_PI_2},
        {"J4 at pi", 3, M_PI},        {"J1 at pi", 0, M_PI},     {"J1 at -pi", 0, -M_PI},
        {"J1 beside pi", 0, M_PI - 1e-9}, {"J5 at 0", 4, 0.0},   {"J6 at pi/2", 5, M_PI_2},
    };
    for (const std::string& type : offsetWristTypes()) {
        const auto model = test::createRobot(type);
        for (const auto& row : table) {
            Jps q = base;
            q[row.joint] = row.value;
            // Some arms cannot reach a row's value, and their own limits decide which rows apply.
            if (!model->isJpsInLimits(q))
                continue;
            SCOPED_TRACE(type + " " + row.what);
            test::expectIkRoundTrip(*model, q);
            expectEveryKdlSolutionFound(*model, q, random);
        }
    }
}

TEST(RobotSixAxisWristOffset, TakesTheTurnsOfTheReference)
{
    // J6 of this arm turns by ±360°, so the pose's J6 at -2 rad is also reached at -2 + 2π.
    const auto model = test::createRobot("panasonic_tm1800");
    const Jps q{0.3, 0.4, 0.5, 0.2, 0.6, -2.0};
    Jps reference = q;
    reference[5] += 2 * M_PI;
    // With J6 left at -2 the solution would be 6.28 away from the reference, with the added turn
    // it is at distance 0, so the turned one must come first.
    const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(model->calcFlangeFk(q), reference);
    ASSERT_FALSE(solutions.empty());
    EXPECT_TRUE(solutions.front().isApprox(reference, 1e-9)) << solutions.front().toString();
    // Nearest first.
    for (size_t i = 1; i < solutions.size(); ++i)
        EXPECT_LE(jpsL1(solutions[i - 1], reference), jpsL1(solutions[i], reference));
    EXPECT_TRUE(model->calcJpsFlangeIk(model->calcFlangeFk(q), reference, 0).isApprox(reference, 1e-9));
}

TEST(RobotSixAxisWristOffset, SolvesTheTiltedTargetsWhenNoSolutionIsNearTheReference)
{
    test::Random random(41034);
    for (const std::string& type : offsetWristTypes()) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        for (int n = 0; n < 20; ++n) {
            const Jps q = test::drawJpsInLimits(*model, random);
            // J1 a quarter turn from the pose's: no solution's J1 lies within π/3 of it.
            Jps reference = q;
            // The reference may lie outside J1's limits, as it is only a starting point. The pose
            // still comes from q, so its solutions exist all the same.
            reference[0] += M_PI_2;
            SCOPED_TRACE(q.toString());
            EXPECT_TRUE(test::expectSolutionsReproduce(*model, q, reference));
        }
    }
}

TEST(RobotSixAxisWristOffset, KeepsNineAndMoreSolutionsNearestFirst)
{
    test::Random random(41035);
    int found = 0;
    for (const std::string& type : offsetWristTypes()) {
        const auto model = test::createRobot(type);
        for (int n = 0; n < 100; ++n) {
            const Jps q = test::drawJpsInLimits(*model, random);
            const Pose target = model->calcFlangeFk(q);
            // The zero reference gives the count to compare with: another reference may reorder
            // the list but must not shorten it.
            const std::vector<Jps> all = model->calcAllFlangeIkSolution(target, Jps(6));
            // A spherical wrist gives at most eight solutions, so nine or more show what the
            // offset adds and would expose a list capped at eight.
            if (all.size() < 9)
                continue;
            SCOPED_TRACE(type + " " + q.toString());
            ++found;
            const std::vector<Jps> nearestFirst = model->calcAllFlangeIkSolution(target, q);
            EXPECT_EQ(nearestFirst.size(), all.size());
            for (size_t i = 1; i < nearestFirst.size(); ++i)
                EXPECT_LE(jpsL1(nearestFirst[i - 1], q), jpsL1(nearestFirst[i], q));
            // The reference is itself a solution, at distance 0, so it has to lead the list.
            EXPECT_TRUE(nearestFirst.front().isApprox(q, 1e-9));
        }
    }
    // Fails when none of the drawn poses had nine solutions, since the checks above would then
    // never have run.
    EXPECT_GT(found, 0);
}

TEST(RobotSixAxisWristOffset, WithoutOffsetsIteratesToTheGeneralSphericalWristSolutions)
{
    // The ABB CRB 15000 layout without its offset of J6 above J5.
    const std::vector<double> lower(6, -2 * M_PI);
    const std::vector<double> upper(6, 2 * M_PI);
    // Both models get the same six lengths and limits, and the wrist offsets are zero, so they
    // describe the same arm. The pose made by one can then be solved by the other.
    const RobotSixAxisWristOffset offset("abb_flat", CoupledType::NoCoupling, 2, 0.265, 0.0, 0.444, 0.110, 0.470,
                                         0.101, 0.0, 0.0, 0.0, 0.0, lower, upper, Jps(6), "", {0, 0}, OQuaternion());
    const RobotGeneralSphericalWrist general("abb_general", CoupledType::NoCoupling, 0.265, 0.0, 0.444, 0.110, 0.470,
                                             0.101, lower, upper, Jps(6), "", 0.0, {0, 0}, {0, 0}, OQuaternion(), {});
    test::Random random(41036);
    for (int n = 0; n < 200; ++n) {
        const Jps q = test::drawJpsInLimits(general, random);
        // With J5 near 0 or π the axes of J4 and J6 line up and only their combined turn is fixed,
        // so the two lists could differ and both be right.
        if (std::abs(std::sin(q[4])) < 1e-3)
            continue;
        SCOPED_TRACE(q.toString());
        const Pose target = general.calcFlangeFk(q);
        // The iteration is called directly, so its result is tested without the steps of the usual
        // entry point.
        const std::vector<Jps> iterated = offset.calcIterativeOffsetWristIk(target);
        const std::vector<Jps> expected = general.calcAllFlangeIkSolution(target, Jps(6));
        // Equal counts together with the search below also rule out extra iterated solutions,
        // which the search alone would miss.
        EXPECT_EQ(iterated.size(), expected.size());
        for (const Jps& s : expected) {
            EXPECT_TRUE(std::any_of(iterated.begin(), iterated.end(),
                                    [&](const Jps& a) { return test::sameUpToWholeTurns(a, s, 1e-9); }))
                << s.toString();
        }
    }
}

TEST(RobotSixAxisWristOffset, RefusesRokaeArmsWithAnotherUpperArmTilt)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("rokae_sr3");
    QJsonArray dh = algo["dh"].toArray();
    dh[3] = 0.06;
    // The array taken from the JSON object is a copy, so the change takes effect only once it is
    // stored back.
    algo["dh"] = dh;
    library.writeAlgo("rokae_tilted", algo);
    QJsonObject shortDh = test::TemporaryRobotLibrary::sampleAlgo("denso_cobotta");
    QJsonArray six = shortDh["dh"].toArray();
    // One value short of the sample's list, which must make loading fail rather than leave a
    // length unset.
    six.removeLast();
    shortDh["dh"] = six;
    library.writeAlgo("denso_short", shortDh);
    for (const char* type : {"rokae_tilted", "denso_short"}) {
        SCOPED_TRACE(type);
        ErrorDesc error;
        EXPECT_EQ(RobotKinematics::create(type, error), nullptr);
        // The expected texts are built from the same error type and robot name, so the test does
        // not depend on their wording.
        const ErrorDesc wanted =
            RobotResourceLoadingResult{RobotResourceLoadingResult::Type::AlgoFileParseFailed, type}.toErrorDesc();
        EXPECT_EQ(error.title, wanted.title);
        EXPECT_EQ(error.solution, wanted.solution);
    }
}

TEST(RobotSixAxisWristOffset, HasNoSolutionOutOfReachAndGivesIdenticalListsOnEveryCall)
{
    const auto model = test::createRobot("denso_cobottapro1300");
    // This target is over 2.5 m from the origin. It is tried with a zero and a nonzero reference,
    // as neither may bring up a solution.
    const Pose far(OVector3d(2.5, 0.3, 0.5), OQuaternion::fromRpy(0, M_PI, 0));
    EXPECT_TRUE(model->calcAllFlangeIkSolution(far, Jps(6)).empty());
    EXPECT_TRUE(model->calcAllFlangeIkSolution(far, Jps{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}).empty());
    EXPECT_EQ(model->calcJpsFlangeIk(far, Jps(6), 0).count(), 0);

    const Jps q{0.3, 0.4, 1.5, 0.2, 0.6, 0.2};
    const Pose target = model->calcFlangeFk(q);
    const std::vector<Jps> first = model->calcAllFlangeIkSolution(target, q);
    // Exact equality shows that the first call leaves nothing behind in the model that changes the
    // second.
    EXPECT_EQ(model->calcAllFlangeIkSolution(target, q), first);
    // Keeps the comparison above from passing on two empty lists.
    EXPECT_GE(first.size(), 4u);
}

} // namespace
} // namespace orvo
