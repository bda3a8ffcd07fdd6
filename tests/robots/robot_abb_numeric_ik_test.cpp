/*
 * These tests run the numeric inverse kinematics of two ABB arm models, from its seed helpers up
 * to the joint values a caller gets. The solver starts from seeds, either the reference and its
 * mirrored variants or a table when the reference is empty, and each converged seed may yield a
 * solution. One call lists all the distinct solutions, and a second picks one of them after
 * applying the limits and the turn rule. Targets come from forward kinematics of known joints, so
 * a result is judged by the pose it reproduces and, where the branch matters, by the joints
 * themselves.
 */
#include "robots/robot_abb_numeric_ik.h"

#include <cmath>

#include <QJsonArray>

#include <gtest/gtest.h>

#include "robots/verified_solutions.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

constexpr double kDeg = M_PI / 180.0;

// The cast to a reference throws std::bad_cast when the created robot is of another class, so a
// wrong sample type fails the test at once. The result refers into the model, which must outlive
// it.
const RobotAbbNumericIk& asAbb(const RobotKinematics& model)
{
    return dynamic_cast<const RobotAbbNumericIk&>(model);
}

TEST(RobotAbbNumericIk, SafeWindowsAndMirrorsFollowTheirRules)
{
    // Margins of 36°, 20°, 10° and 5°.
    const struct
    {
        double lower, upper, margin;
    } windows[] = {{-180, 180, 36}, {-100, 100, 20}, {-20, 20, 10}, {0, 20, 5}};
    // The first two margins are a tenth of the range's width, the last two a quarter: 360° gives
    // 36° and the window [-144°, 144°], while 20° gives 5° and [5°, 15°].
    for (const auto& w : windows) {
        const RangeF window = RobotAbbNumericIk::safeWindow(RangeF(w.lower * kDeg, w.upper * kDeg));
        EXPECT_NEAR(window.lower, (w.lower + w.margin) * kDeg, 1e-15);
        EXPECT_NEAR(window.upper, (w.upper - w.margin) * kDeg, 1e-15);
    }
    // The centre is 1 and half the width is 2. The value 0 reflects to 2, a step of exactly 2.
    // From -5 the reflection 7 is too far, so the step of 2 reaches -3, which is then raised to
    // the lower end -1.
    const RangeF window(-1.0, 3.0);
    EXPECT_DOUBLE_EQ(RobotAbbNumericIk::mirrorInWindow(0.0, window), 2.0);
    // A step of at most half the window, and never out of it.
    EXPECT_DOUBLE_EQ(RobotAbbNumericIk::mirrorInWindow(-5.0, window), -1.0);
    // Plain reflection would give -0.9, a step of 3.8; cut to 2 it ends at 0.9.
    EXPECT_DOUBLE_EQ(RobotAbbNumericIk::mirrorInWindow(2.9, window), 0.9);
}

TEST(RobotAbbNumericIk, BothModelsShareTheirFramesExceptJ4sFixedRotation)
{
    const std::vector<double> g{0.2, 0.1, 0.0, 0.25, 0.6, 0.0, 0.1, 0.0, 0.1, 0.45, 0.08, 0.05, 0.1, 0.09};
    const std::vector<double> lower(6, -3.0), upper(6, 3.0);
    // Each joint has its own value, so a mastering applied to the wrong joint shows up in the
    // comparison of the frames.
    const Jps mastering{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    const RobotABBCRB1810_13_1340 a("a", CoupledType::NoCoupling, g, lower, upper, mastering, "");
    const RobotABBPoWa b("b", CoupledType::NoCoupling, g, lower, upper, mastering, "");
    EXPECT_EQ(a.algoType(), RobotKinematics::AlgoType::AbbCrb1810);
    EXPECT_EQ(b.algoType(), RobotKinematics::AlgoType::AbbPoWa);
    EXPECT_EQ(a.upperArmLength(), 0.6);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const OVector3d ra = a.joints()[i].origin.orientation().toRpy();
        const OVector3d rb = b.joints()[i].origin.orientation().toRpy();
        EXPECT_TRUE(a.joints()[i].origin.position() == b.joints()[i].origin.position());
        // Index 3 is J4. Its mastering, 0.4, appears as both roll and yaw, and the two models
        // differ only in the sign.
        if (i == 3) {
            EXPECT_TRUE(a.joints()[i].origin.orientation() == OQuaternion::fromRpy(-0.4, 0, -0.4));
            EXPECT_TRUE(b.joints()[i].origin.orientation() == OQuaternion::fromRpy(0.4, 0, 0.4));
        } else {
            EXPECT_TRUE(ra == rb);
        }
    }
}

TEST(RobotAbbNumericIk, SeedsFromTheReferenceAreMirroredDistinctAndInTheirWindows)
{
    const auto model = test::createRobot("abb_crb1810");
    const RobotAbbNumericIk& abb = asAbb(*model);
    // Well inside every window: the reference and its seven mirrored variants.
    const Jps inside{0.5, 0.6, -1.2, 0.3, 0.7, 0.2};
    const std::vector<Jps> seeds = abb.makeSeedsFromReference(inside);
    // Eight is two to the power of three: three joints are each either kept or mirrored, and the
    // unchanged reference comes first.
    ASSERT_EQ(seeds.size(), 8u);
    EXPECT_EQ(seeds[0], inside);
    EXPECT_DOUBLE_EQ(seeds[1][0], RobotAbbNumericIk::mirrorInWindow(0.5, RobotAbbNumericIk::safeWindow(model->joints()[0].softLimit)));
    // At a window's centre a mirror does not move: those variants are dropped.
    const RangeF j1 = RobotAbbNumericIk::safeWindow(model->joints()[0].softLimit);
    Jps centred = inside;
    centred[0] = 0.5 * (j1.lower + j1.upper);
    // With J1 at its centre, each variant that mirrors J1 equals one that keeps it, so half of the
    // eight remain.
    EXPECT_EQ(abb.makeSeedsFromReference(centred).size(), 4u);
    // Outside J1's window: still the first seed, the variants that keep J1 are dropped.
    Jps outside = inside;
    outside[0] = 170 * kDeg;
    const std::vector<Jps> fromOutside = abb.makeSeedsFromReference(outside);
    EXPECT_EQ(fromOutside[0], outside);
    for (size_t i = 1; i < fromOutside.size(); ++i)
        EXPECT_LE(fromOutside[i][0], j1.upper);
    // The reference itself plus the four variants that mirror J1 back into its window; the three
    // others that keep 170° are gone.
    EXPECT_EQ(fromOutside.size(), 5u);
}

TEST(RobotAbbNumericIk, SolvesTargetsFromNearSeedsAndFromTheSeedTable)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("abb_crb1810");
    algo["axis_flip"] = "111111";
    algo["robot_frame_in_robot_base_frame"] = QJsonArray{0.1, -0.1, 0.3, 0, 0, 30};
    // The variant must be written before createRobot looks it up by name in the loop below.
    library.writeAlgo("abb_crb1810_mounted", algo);
    test::Random random(41120);
    for (const char* type : {"abb_crb1810", "abb_crb1820", "abb_crb1810_mounted"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        int nearSolved = 0, tableSolved = 0;
        constexpr int kTargets = 20;
        for (int n = 0; n < kTargets; ++n) {
            const Jps q = test::drawJpsInLimits(*model, random);
            SCOPED_TRACE(q.toString());
            const Pose target = model->calcFlangeFk(q);
            Jps seed = q;
            // The offset of 0.05 rad, about 3°, is not clipped, so a seed may lie slightly outside
            // the limits.
            for (uint8_t i = 0; i < 6; ++i)
                seed[i] += 0.05;
            for (const Jps& reference : {seed, Jps()}) {
                const Jps s = model->calcJpsFlangeIk(target, reference, 0);
                // Failing to converge is allowed here and only lowers the counts checked after the
                // loop; a solution that is returned must be exact and within the limits.
                if (s.count() == 0)
                    continue;
                (reference.count() ? nearSolved : tableSolved) += 1;
                EXPECT_LE(poseDistance(model->calcFlangeFk(s), target), 1e-9) << s.toString();
                EXPECT_TRUE(model->isJpsInLimits(s)) << s.toString();
            }
        }
        // Near seeds may miss one target of 20. Without a reference, half of the targets are
        // enough.
        EXPECT_GE(nearSolved, kTargets - 1);
        EXPECT_GE(tableSolved, kTargets / 2);
    }
}

// A solution that the limit window turns a whole turn away (J1 just beyond -180°, within the limit's
// tolerance) comes back towards the reference in the revision and is then the nearest.
TEST(RobotAbbNumericIk, SeededByItsOwnJointsReturnsThemAtTheLimits)
{
    const auto model = test::createRobot("abb_crb1810");
    for (const Jps& q : {Jps{-M_PI - 1e-9, -0.926003, -1.496477, 1.158573, -0.096636, -3.381351},
                         Jps{M_PI + 1e-9, -0.926003, -1.496477, 1.158573, -0.096636, -3.381351},
                         Jps{0.3, -0.926003, -1.496477, M_PI + 1e-9, -0.096636, -3 * M_PI / 2 - 1e-9}}) {
        SCOPED_TRACE(q.toString());
        // The joints overshoot by 1e-9 rad, which the limit check has to tolerate; otherwise q
        // would not be a valid answer to ask for.
        ASSERT_TRUE(model->isJpsInLimits(q));
        const Jps best = model->calcJpsFlangeIk(model->calcFlangeFk(q), q, 0);
        // Comparing poses would not be enough: J1 a whole turn away gives the same pose but
        // differs from q by 2π.
        EXPECT_TRUE(best.isApprox(q, 1e-6)) << best.toString();
    }
}

TEST(RobotAbbNumericIk, MergesSeedsThatConvergeToOneConfiguration)
{
    const auto model = test::createRobot("abb_crb1820");
    const Jps q{0.3, 0.4, -0.8, 0.5, 0.6, -0.4};
    const Pose target = model->calcFlangeFk(q);
    const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(target, Jps());
    ASSERT_FALSE(solutions.empty());
    for (size_t i = 0; i < solutions.size(); ++i) {
        EXPECT_LE(poseDistance(model->calcFlangeFk(solutions[i]), target), 1e-9);
        // Each pair is compared once. Two solutions closer than 0.1° in their joints count as one
        // configuration that was not merged.
        for (size_t k = 0; k < i; ++k)
            EXPECT_FALSE(solutions[i].isApprox(solutions[k], 0.1 * kDeg)) << solutions[i].toString();
    }
    // The reference and its mirrors near q all find q, once.
    const std::vector<Jps> near = model->calcAllFlangeIkSolution(target, q);
    ASSERT_FALSE(near.empty());
    EXPECT_TRUE(near[0].isApprox(q, 1e-9)) << near[0].toString();
    // Zero would mean that q was lost, two that converged duplicates were kept.
    EXPECT_EQ(std::count_if(near.begin(), near.end(), [&](const Jps& s) { return s.isApprox(q, 1e-6); }), 1);
}

TEST(RobotAbbNumericIk, GivesTheEmptyJpsOutOfReachOrBeyondAHundredDegrees)
{
    const auto model = test::createRobot("abb_crb1810");
    const Jps reference{0.3, 0.4, -0.8, 0.5, 0.6, -0.4};
    const Pose far(OVector3d(10.0, 0.0, 0.5));
    for (const Jps& r : {reference, Jps()}) {
        const Jps s = model->calcJpsFlangeIk(far, r, 0);
        EXPECT_EQ(s.count(), 0);
        EXPECT_EQ(s, Jps());
    }
    // A target whose solutions all turn J1 by more than 100° from the reference.
    const Pose target = model->calcFlangeFk(reference);
    // J1 goes from about 17° to 137°, while the target still belongs to 17°.
    Jps turned = reference;
    turned[0] += 120 * kDeg;
    // The full list is not subject to the turn rule, so it proves that the target is solvable and
    // that the empty result below comes from the choice.
    EXPECT_FALSE(model->calcAllFlangeIkSolution(target, turned).empty());
    EXPECT_EQ(model->calcJpsFlangeIk(target, turned, 0).count(), 0);
    // A reference of one value skips that rule.
    EXPECT_EQ(model->calcJpsFlangeIk(target, Jps{turned[0]}, 0).count(), 6);
}

TEST(RobotAbbNumericIk, ReturnsOnlySolutionsWithinTheSoftLimits)
{
    const auto model = test::createRobot("abb_crb1810");
    const Jps q{0.3, 0.4, -0.8, 0.5, 0.6, -0.4};
    const Pose target = model->calcFlangeFk(q);
    // J1 of q is 0.3, below the new range, so the configuration that produced the target is no
    // longer allowed.
    model->rJoints()[0].setSoftLimit(RangeF(0.5, 1.0));
    const std::vector<Jps> all = model->calcAllFlangeIkSolution(target, q);
    ASSERT_FALSE(all.empty());
    const Jps s = model->calcJpsFlangeIk(target, q, 0);
    // Another configuration may or may not fit the narrowed range, so both an empty result and a
    // valid one pass.
    if (s.count() != 0) {
        EXPECT_TRUE(model->isJpsInSoftLimits(s)) << s.toString();
        EXPECT_LE(poseDistance(model->calcFlangeFk(s), target), 1e-9);
    }
    EXPECT_FALSE(s.isApprox(q, 1e-6));
}

} // namespace
} // namespace orvo
