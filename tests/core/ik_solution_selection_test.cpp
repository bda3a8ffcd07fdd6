#include <orvo/robot_kinematics.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <orvo/tolerances.h>

#include "support/bare_model.h"
#include "support/ik_round_trip.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/six_axis_arm.h"

namespace orvo {
namespace {

using test::BareModel;
using test::SixAxisArm;
using Algo = RobotKinematics::AlgoType;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

struct ArmSetup
{
    CoupledType type;
    std::string flips;
    Jps mastering;
};

const std::vector<ArmSetup> kSetups = {
    {CoupledType::NoCoupling, "", Jps(6, 0.0)},
    {CoupledType::J3Absolute, "010010", Jps{0.1, -0.2, 0.3, -0.1, 0.2, -0.3}},
    {CoupledType::J5Absolute, "111111", Jps{-0.2, 0.1, 0.2, 0.3, -0.1, 0.4}},
    {CoupledType::J3J4Absolute, "0011", Jps{0.0, 0.3, -0.2, 0.1, 0.0, 0.2}},
};

/// A pose of the arm with all eight branches well away from singularities, or nothing.
std::vector<Jps> eightBranches(const SixAxisArm& arm, test::Random& random, Pose& flange)
{
    Jps q(6);
    for (size_t i = 0; i < 6; ++i)
        q[i] = random.uniform(-kPi, kPi);
    flange = arm.calcFlangeFk(q);
    std::vector<Jps> joints;
    for (const Jps& v : arm.modelAngleBranches(arm.basePoseInRobotFrame().inverse() * flange)) {
        if (v.empty() || std::abs(std::sin(v[4])) < 0.1)
            return {};
        joints.push_back(arm.jointValuesOfModelAngles(v));
    }
    return joints;
}

TEST(IkSolutionSelection, PostureStatusAtHandWorkedJoints)
{
    const SixAxisArm arm;
    EXPECT_EQ(arm.calcJpsStatus(Jps(6, 0.0)).to_ulong(), 0b111u);
    EXPECT_EQ(arm.calcJpsStatus(Jps{0, 0, 0, 0, -0.5, 0}).to_ulong(), 0b011u);
    // Upper arm bent back: the wrist lies behind J1; the elbow is unchanged.
    EXPECT_EQ(arm.calcJpsStatus(Jps{0, -kPi / 2, 0, 0, 0, 0}).to_ulong(), 0b110u);
    const BareModel four(Algo::Scara, 4);
    EXPECT_EQ(four.calcJpsStatus(Jps(4, 0.0)).to_ulong(), 0u);
}

TEST(IkSolutionSelection, PostureStatusOfTheEightArmConfigurations)
{
    test::Random random(61);
    for (const ArmSetup& setup : kSetups) {
        SixAxisArm arm(setup.type, setup.flips, setup.mastering);
        // Turned about and shifted along the J1 axis, which keeps "ahead of J1" meaning the same.
        arm.setBasePoseInRobotFrame(Pose(OVector3d(0.0, 0.0, -0.3), OQuaternion::fromRpy(0.0, 0.0, 0.4)));
        int checked = 0;
        for (int draw = 0; draw < 200 && checked < 40; ++draw) {
            Pose flange;
            const std::vector<Jps> branches = eightBranches(arm, random, flange);
            if (branches.empty())
                continue;
            ++checked;
            SCOPED_TRACE(testing::Message() << "kind " << int(setup.type) << " pose " << flange.position().x() << " "
                                            << flange.position().y() << " " << flange.position().z());
            unsigned seen = 0;
            for (size_t b = 0; b < 8; ++b) {
                ASSERT_TRUE(arm.calcFlangeFk(branches[b]).isApprox(flange, 1e-9)) << "branch " << b;
                const std::bitset<3> status = arm.calcJpsStatus(branches[b]);
                seen |= 1u << status.to_ulong();
                // Bit 0 follows the shoulder, bit 2 the wrist; each pair of branches that differs in
                // the elbow alone differs in bit 1.
                EXPECT_EQ(status[0], (b & 4) == 0) << "branch " << b;
                EXPECT_EQ(status[2], (b & 1) == 0) << "branch " << b;
                EXPECT_NE(status[1], arm.calcJpsStatus(branches[b ^ 2])[1]) << "branch " << b;
            }
            EXPECT_EQ(seen, 0xffu);
        }
        EXPECT_GT(checked, 20);
    }
}

/// The model's own revision of one solution on a model whose joint 0 has @p soft.
struct RevisionCase
{
    const char* name;
    RangeF soft;
    double reference;
    double value;
    bool kept;
    double expected; ///< the revised value, or the record's rad when dropped
};

TEST(IkSolutionSelection, WholeTurnsIntoNarrowAndWideLimits)
{
    const double nan = std::nan("");
    const std::vector<RevisionCase> cases = {
        {"nearer turn below", RangeF(-kTwoPi, kTwoPi), 0.0, 5.0, true, 5.0 - kTwoPi},
        {"already nearest", RangeF(-kTwoPi, kTwoPi), 0.0, 1.0, true, 1.0},
        {"one turn down into a narrow range", RangeF(-kPi / 2, kPi / 2), 0.0, kTwoPi + 0.3, true, kTwoPi + 0.3 - kTwoPi},
        {"no turn fits a narrow range", RangeF(-kPi / 2, kPi / 2), 0.0, 2.0, false, 2.0 - kTwoPi},
        {"reference clamped first", RangeF(-1.0, 1.0), 5.0, -0.9, true, -0.9},
        {"exactly a turn above the clamped reference", RangeF(-4.0, 7.0), 0.0, kTwoPi, true, 0.0},
        {"tie takes the lower turn", RangeF(-kTwoPi, kTwoPi), 0.0, kPi, true, kPi - kTwoPi},
        {"wide range keeps the turn nearer the reference", RangeF(-3 * kPi, 3 * kPi), 6.0, 0.1, true, 0.1 + kTwoPi},
        {"several turns", RangeF(-kPi, kPi), 0.0, 0.2 + 5 * kTwoPi, true, 0.2 + 5 * kTwoPi - 5 * kTwoPi},
        {"NaN value", RangeF(-kPi, kPi), 0.0, nan, false, nan},
        {"value too large to turn", RangeF(-kPi, kPi), 0.0, 1e16, false, 1e16 - kTwoPi},
    };
    for (const RevisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        BareModel model(Algo::Scara, 2);
        model.addJoint(c.soft.lower, c.soft.upper).addJoint(-1.0, 1.0);
        std::vector<Jps> solutions{Jps{c.value, 0.5}};
        std::vector<SolsExceedLimit> records;
        model.reviseIkSolution(Jps{c.reference, 0.0}, solutions, &records);
        ASSERT_EQ(solutions.size(), c.kept ? 1u : 0u);
        ASSERT_EQ(records.size(), c.kept ? 0u : 1u);
        if (c.kept) {
            EXPECT_DOUBLE_EQ(solutions[0][0], c.expected);
            EXPECT_EQ(solutions[0][1], 0.5);
            continue;
        }
        EXPECT_EQ(records[0].jointIndex, 0u);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(records[0].rad));
        else
            EXPECT_DOUBLE_EQ(records[0].rad, c.expected);
        EXPECT_EQ(records[0].lower, c.soft.lower);
        EXPECT_EQ(records[0].upper, c.soft.upper);
    }
}

TEST(IkSolutionSelection, RevisionEndsForHugeAndInfiniteValues)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    BareModel model(Algo::Scara, 1);
    model.addJoint(-1e10, 1e10);
    std::vector<Jps> solutions{Jps{0.0}};
    // About 1.6e8 turns apart: the turns are not counted one by one.
    model.reviseIkSolution(Jps{1e9}, solutions, nullptr);
    ASSERT_EQ(solutions.size(), 1u);
    EXPECT_LE(std::abs(solutions[0][0] - 1e9), kPi + 1e-6);
    for (double reference : {kInf, -kInf, std::nan(""), 1e300}) {
        BareModel open(Algo::Scara, 1);
        open.addJoint(-kInf, kInf);
        std::vector<Jps> one{Jps{0.25}};
        open.reviseIkSolution(Jps{reference}, one, nullptr);
        ASSERT_EQ(one.size(), 1u) << reference;
        EXPECT_TRUE(std::isfinite(one[0][0])) << reference;
    }
}

TEST(IkSolutionSelection, RevisionRecordsAndOrder)
{
    BareModel model(Algo::Scara, 3);
    model.addJoint(-kPi, kPi).addJoint(-0.5, 0.5).addJoint(-kPi, kPi);
    // Solution 1 is turned at joint 2, then fails at joint 1; its record shows joint 2 rewritten.
    std::vector<Jps> solutions{Jps{0.1, 0.2, 0.3}, Jps{0.1, 2.0, 0.3 + kTwoPi}, Jps{0.2 - kTwoPi, -0.1, 0.0}};
    std::vector<SolsExceedLimit> records;
    model.reviseIkSolution(Jps(3, 0.0), solutions, &records);
    ASSERT_EQ(solutions.size(), 2u);
    EXPECT_EQ(solutions[0], (Jps{0.1, 0.2, 0.3}));
    EXPECT_TRUE(solutions[1].isApprox(Jps{0.2, -0.1, 0.0}, 1e-15));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].jointIndex, 1u);
    EXPECT_TRUE(records[0].jps.isApprox(Jps{0.1, 2.0, 0.3}, 1e-15));
    EXPECT_DOUBLE_EQ(records[0].rad, 2.0 - kTwoPi);
    EXPECT_EQ(records[0].lower, -0.5);
    EXPECT_EQ(records[0].upper, 0.5);
    // Without a record list the same solutions go.
    std::vector<Jps> again{Jps{0.1, 0.2, 0.3}, Jps{0.1, 2.0, 0.3 + kTwoPi}};
    model.reviseIkSolution(Jps(3, 0.0), again, nullptr);
    EXPECT_EQ(again.size(), 1u);
}

TEST(IkSolutionSelection, PrismaticJointsAreTestedNeverTurned)
{
    BareModel model(Algo::Cartesian, 2);
    model.addJoint(0.0, 0.5, 1).addJoint(-kPi, kPi);
    std::vector<Jps> solutions{Jps{0.3, 0.0}, Jps{0.7, 0.0}, Jps{0.5 + 0.5 * kLimitTolerance, 0.0}};
    std::vector<SolsExceedLimit> records;
    model.reviseIkSolution(Jps{0.3 + kTwoPi, 0.0}, solutions, &records);
    ASSERT_EQ(solutions.size(), 2u);
    EXPECT_EQ(solutions[0][0], 0.3);
    EXPECT_EQ(solutions[1][0], 0.5 + 0.5 * kLimitTolerance);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].jointIndex, 0u);
    EXPECT_EQ(records[0].rad, 0.7);
    EXPECT_EQ(records[0].lower, 0.0);
    EXPECT_EQ(records[0].upper, 0.5);
}

TEST(IkSolutionSelection, CoupledPassDropsSolutionsOutsideTheirRanges)
{
    // Kind 1 without flags: row −q1 + q2 within [−1, 1].
    SixAxisArm arm(CoupledType::J3Absolute);
    arm.rJoints()[2].setSoftLimit(RangeF(-2.5, 2.5));
    std::vector<Jps> solutions{Jps{0, 0.2, 0.5, 0, 0, 0}, Jps{0, 0.2, 1.5, 0, 0, 0}, Jps{0, 0.2, 3.0, 0, 0, 0}};
    std::vector<SolsExceedLimit> records;
    arm.reviseIkSolution(Jps(6, 0.0), solutions, &records);
    ASSERT_EQ(solutions.size(), 1u);
    EXPECT_EQ(solutions[0], (Jps{0, 0.2, 0.5, 0, 0, 0}));
    // Each dropped solution yields one record: the last in pass 1 (3.0 turned to 3.0 − 2π is below
    // −2.5), the middle one in pass 2 at joint 1, whose range there is [0.5, 2.5].
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].jointIndex, 2u);
    EXPECT_EQ(records[1].jointIndex, 1u);
    EXPECT_EQ(records[1].rad, 0.2);
    EXPECT_NEAR(records[1].lower, 0.5, 1e-15);
    EXPECT_NEAR(records[1].upper, 2.5, 1e-15);

    // A kind above 7 has no dynamic joints to test.
    SixAxisArm unknown(CoupledType(9));
    std::vector<Jps> kept{Jps{0, 0.2, 3.0, 0, 0, 0}};
    unknown.reviseIkSolution(Jps(6, 0.0), kept, nullptr);
    EXPECT_EQ(kept.size(), 1u);
}

// Pass 1 turns each joint towards the reference on its own; where that breaks a coupled row, another
// whole turn within the soft limits that meets the row keeps the solution.
TEST(IkSolutionSelection, CoupledPassTurnsJointsBackIntoTheirRanges)
{
    // Kind 1 without flags: row −q1 + q2 within [−1, 1]. J3 towards 6 becomes 0.5 + 2π, beyond the row.
    SixAxisArm arm(CoupledType::J3Absolute);
    arm.rJoints()[2].setSoftLimit(RangeF(-4.0, 7.0));
    std::vector<Jps> solutions{Jps{0, 0.2, 0.5, 0, 0, 0}, Jps{0, 0.2, 1.5, 0, 0, 0}};
    arm.reviseIkSolution(Jps{0, 0, 6.0, 0, 0, 0}, solutions, nullptr);
    EXPECT_EQ(solutions, (std::vector<Jps>{Jps{0, 0.2, 0.5, 0, 0, 0}}));

    // The sample arm with a coupled J2/J3 range and J3 over more than a turn, solved from a seed whose
    // J3 lies a turn away.
    const auto model = test::createRobot("fanuc_lrmate200id");
    const Jps q{0.0, 0.817219, -1.445818, -2.393931, 1.564375, 4.099519};
    ASSERT_TRUE(model->isJpsInLimits(q));
    const Pose target = model->calcFlangeFk(q);
    const Jps best = model->calcJpsFlangeIk(target, Jps{0.529885, -0.700455, 2.205152, 1.141166, -1.893182, 5.936664}, 0);
    ASSERT_EQ(best.count(), 6);
    EXPECT_TRUE(model->isJpsInLimits(best)) << best.toString();
    EXPECT_LE(test::flangeDistance(model->calcFlangeFk(best), target), 1e-9) << best.toString();
}

/// True when @p status meets every rule of @p constraint for the reference status @p ref.
bool meets(std::bitset<3> status, std::bitset<3> ref, int constraint)
{
    for (size_t c = 0; c < 3; ++c) {
        const int rule = (constraint >> (4 - 2 * c)) & 3;
        if ((rule == 1 && status[c] != ref[c]) || (rule == 2 && !status[c]) || (rule == 3 && status[c]))
            return false;
    }
    return true;
}

TEST(IkSolutionSelection, BestSolutionForEachConstraintCode)
{
    test::Random random(62);
    for (const ArmSetup& setup : kSetups) {
        // Coupled rows wide enough to keep all eight branches.
        SixAxisArm arm(setup.type, setup.flips, setup.mastering, {}, RangeF(-100.0, 100.0), RangeF(-100.0, 100.0));
        arm.setBasePoseInRobotFrame(Pose(OVector3d(0.1, -0.2, 0.3), OQuaternion::fromRpy(0.2, -0.1, 0.5)));
        int checked = 0;
        for (int draw = 0; draw < 100 && checked < 10; ++draw) {
            Pose flange;
            if (eightBranches(arm, random, flange).empty())
                continue;
            ++checked;
            Jps reference(6);
            for (size_t i = 0; i < 6; ++i)
                reference[i] = random.uniform(-kPi, kPi);
            SCOPED_TRACE(testing::Message() << "kind " << int(setup.type) << " reference " << reference.toString());
            std::vector<Jps> solutions = arm.calcAllFlangeIkSolution(flange, reference);
            arm.reviseIkSolution(reference, solutions, nullptr);
            ASSERT_EQ(solutions.size(), 8u);
            const std::bitset<3> refStatus = arm.calcJpsStatus(reference);
            for (int code = 0; code < 64; ++code) {
                const Jps best = arm.bestIKsolution(solutions, reference, code);
                ASSERT_EQ(best.count(), 6) << "code " << code;
                EXPECT_TRUE(meets(arm.calcJpsStatus(best), refStatus, code)) << "code " << code;
                EXPECT_TRUE(arm.calcFlangeFk(best).isApprox(flange, 1e-9)) << "code " << code;
                double bestL1 = 0;
                for (size_t i = 0; i < 6; ++i)
                    bestL1 += std::abs(best[i] - reference[i]);
                for (const Jps& other : solutions) {
                    if (!meets(arm.calcJpsStatus(other), refStatus, code))
                        continue;
                    double l1 = 0;
                    for (size_t i = 0; i < 6; ++i)
                        l1 += std::abs(other[i] - reference[i]);
                    EXPECT_GE(l1, bestL1) << "code " << code;
                }
                EXPECT_EQ(arm.calcJpsFlangeIk(flange, reference, code), best) << "code " << code;
                // Bits above bit 5 are ignored.
                EXPECT_EQ(arm.bestIKsolution(solutions, reference, code | 0x40), best);
            }
        }
        EXPECT_GT(checked, 5);
    }
}

TEST(IkSolutionSelection, CostAndTieRules)
{
    const SixAxisArm arm;
    const Jps reference(6, 0.0);
    EXPECT_EQ(arm.bestIKsolution({}, reference, 0), Jps());
    // Within 1 radian per joint every solution costs 0; equal distances: the later one wins.
    const Jps a{0.5, 0, 0, 0, 0, 0}, b{0, -0.5, 0, 0, 0, 0}, far{0.1, 0, 0, 0, 0, 100.0};
    const Jps best = arm.bestIKsolution({a, b}, reference, 0);
    EXPECT_EQ(best, b);
    // A squared difference of 10000 is infeasible even under code 0; a NaN never wins.
    EXPECT_EQ(arm.bestIKsolution({far}, reference, 0), Jps());
    const Jps nanJps{std::nan(""), 0, 0, 0, 0, 0};
    EXPECT_EQ(arm.bestIKsolution({nanJps, a}, reference, 0), a);
    EXPECT_EQ(arm.bestIKsolution({Jps{1e200, 0, 0, 0, 0, 0}}, reference, 0), Jps());
    // Models with at most four joints ignore the code.
    const BareModel four(Algo::Scara, 4);
    EXPECT_EQ(four.bestIKsolution({Jps{0.2, 0, 0, 0}}, Jps(4, 0.0), 0b111111), (Jps{0.2, 0, 0, 0}));
    EXPECT_EQ(four.bestIKsolution({Jps{0, 0, 0, 100.0}}, Jps(4, 0.0), 0), Jps());
}

TEST(IkSolutionSelection, ChooseFeasibleSolutions)
{
    const SixAxisArm arm;
    const Jps reference(6, 0.0);
    std::vector<Jps> empty;
    arm.chooseFeasibleIkSols(reference, 0, empty, nullptr);
    EXPECT_TRUE(empty.empty());
    // Status 7 at zero; rule "bit 2 clear" (code 3) rejects solutions with J5 >= 0.
    const Jps up0{0.1, 0, 0, 0, 0.2, 0}, down{0.2, 0, 0, 0, -0.3, 0}, up1{0.3, 0, 0, 0, 0.4, 0}, down2{0.05, 0, 0, 0, -0.1, 0};
    std::vector<Jps> solutions{up0, down, up1, down2};
    std::vector<Jps> rejected{Jps{9.0}};
    arm.chooseFeasibleIkSols(reference, 3, solutions, &rejected);
    EXPECT_EQ(solutions, (std::vector<Jps>{down, down2}));
    EXPECT_EQ(rejected, (std::vector<Jps>{Jps{9.0}, up1, up0}));

    std::vector<Jps> sorted{up0, down, up1, down2};
    arm.chooseFeasibleIkSolsAndSort(reference, 3, sorted, DistanceType::JpsDistance, nullptr);
    EXPECT_EQ(sorted, (std::vector<Jps>{down2, down}));
}

// A target with a non-finite entry or a quaternion that is not a unit one names no rigid pose: no family
// returns a solution for it, while a quaternion off the unit norm by rounding is solved as its rotation.
TEST(IkSolutionSelection, TargetsThatAreNoRigidPoseHaveNoSolution)
{
    const double inf = std::numeric_limits<double>::infinity();
    test::Random random(4711);
    for (const char* type : {"kuka_kr6r900sixx", "ur_ur5", "ur_ur5_precise", "abb_crb1810", "generic_painting", "abb_irb460",
                             "demo_scara3", "demo_gantry3", "fanuc_crx10ia"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        const Jps q = test::drawJpsInLimits(*model, random);
        const Pose target = model->calcFlangeFk(q);
        const OVector3d& p = target.position();
        const OQuaternion& o = target.orientation();
        const auto scaled = [&](double f) { return OQuaternion(f * o.w(), f * o.x(), f * o.y(), f * o.z()); };
        const std::vector<Pose> bad = {Pose(OVector3d(NAN, p.y(), p.z()), o), Pose(OVector3d(p.x(), inf, p.z()), o),
                                       Pose(p, OQuaternion(NAN, 0, 0, 0)), Pose(p, OQuaternion(o.w(), inf, 0, 0)),
                                       Pose(p, OQuaternion(0, 0, 0, 0)), Pose(p, scaled(2.0)), Pose(p, scaled(0.5))};
        for (size_t k = 0; k < bad.size(); ++k) {
            EXPECT_TRUE(model->calcAllFlangeIkSolution(bad[k], q).empty()) << k;
            EXPECT_EQ(model->calcJpsFlangeIk(bad[k], q, 0).count(), 0) << k;
        }
        const Pose rounded(p, scaled(1.0 + 1e-9));
        const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(rounded, q);
        EXPECT_FALSE(solutions.empty());
        // The three-axis SCARA reaches the position only.
        const bool positionOnly = std::string(type) == "demo_scara3";
        for (const Jps& s : solutions) {
            const Pose fk = model->calcFlangeFk(s);
            EXPECT_LE(positionOnly ? (fk.toAffineEigen().translation() - target.toAffineEigen().translation()).norm()
                                   : test::flangeDistance(fk, target),
                      1e-9)
                << s.toString();
        }
        EXPECT_TRUE(model->calcJpsFlangeIk(rounded, q, 0).isApprox(q, 1e-6)) << q.toString();
    }
}

} // namespace
} // namespace orvo
