#include "generated_ik/verified_ik.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

#include <Eigen/LU>
#include <Eigen/SVD>
#include <gtest/gtest.h>
#include <kdl/chainiksolverpos_lma.hpp>

#include "support/kdl_chains.h"
#include "support/random.h"
#include "support/raw_graph_checks.h"
#include "support/yaik_samples.h"

namespace orvo {
namespace {

using test::describeJoints;

template <class Sample>
class VerifiedIk : public ::testing::Test
{
};

using Samples = ::testing::Types<test::AbbCrb15000Sample, test::AbbCrbSample, test::DensoCVR038Sample,
                                 test::DensoPro1300Sample, test::RokaeSR3Sample, test::RokaeSR4Sample,
                                 test::YaskawaHC10Sample, test::PaintingSixAxisSample>;
TYPED_TEST_SUITE(VerifiedIk, Samples);

// Pose counts: the sanitizer build runs the same checks on fewer poses.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPoseScale = 8;
#else
constexpr int kPoseScale = 1;
#endif

/// Every returned solution reproduces its target to this (metres and radians).
constexpr double kExact = 1e-9;
/// Near a branch value two solutions of a pose lie close together (the elbow beside its stretched
/// double root, θ4 = ±3e-5 of the two arccosine branches) and the de-duplication merges them when
/// they are within its tolerance (0.05 degree, eight times that for the wrist): the one kept is an
/// exact solution of the pose as well. There the pose's own joints are looked for to this.
constexpr double kMergedJoints = 8 * kSolutionDeduplicationTolerance;

YaikSolution toSolution(const Jps& s)
{
    YaikSolution joints;
    std::copy(s.begin(), s.end(), joints.begin());
    return joints;
}

/// The smallest wrapped distance of @p q to a solution of @p solutions (NaN when that distance is NaN).
double closestDistance(const std::vector<Jps>& solutions, const YaikSolution& q)
{
    double closest = std::numeric_limits<double>::infinity();
    for (const Jps& s : solutions) {
        const double d = test::wrappedDistance(toSolution(s), q);
        if (!(d >= closest))
            closest = d;
    }
    return closest;
}

/// Checks every solution of @p target: count 6, values in [−π, π], the target reproduced to kExact.
template <class Solver>
void expectExactSolutions(const Solver& solver, const Eigen::Matrix4d& target, const std::vector<Jps>& solutions)
{
    for (const Jps& s : solutions) {
        ASSERT_EQ(s.count(), 6);
        for (double v : s)
            EXPECT_LE(std::abs(v), M_PI) << s.toString();
        EXPECT_LE(poseDeviation(solver.computeFk(toSolution(s)), target), kExact) << s.toString();
    }
}

KDL::Chain kdlChainOf(const OffsetWristLinks& links) { return test::offsetWristKdlChain(links); }
KDL::Chain kdlChainOf(const PaintingSixAxisLinks& links) { return test::paintingSixAxisKdlChain(links); }

/// Robot J3 of the stretched elbow: the forearm from joint 3 to joint 5 continues the upper arm,
/// the double root of the elbow (offset wrists: the x–z part of (c3, a2 + y5·sin q4) turned by q3
/// along (xE, c2)).
double stretchedElbow(const OffsetWristLinks& l, const YaikSolution& q)
{
    return std::atan2(l.xE, l.c2) - std::atan2(l.c3, l.a2 + l.y5 * std::sin(q[3]));
}
// Painting arm: joint 5's axis lies at −k2 along the x axis of Ry(−q3), stretched above joint 3 at q3 = −π/2.
double stretchedElbow(const PaintingSixAxisLinks&, const YaikSolution&) { return -M_PI / 2; }

/// The special joint configurations where the graphs branch, divide by a vanishing sine or meet a
/// double root.
enum class Special
{
    J3,        ///< robot J3 at the value
    J4,        ///< robot J4 at the value
    J5,        ///< robot J5 at the value
    Root,      ///< the raw root joint at the value (a half turn: the root variable tan(θ/2) is infinite)
    Stretched  ///< J3 at the stretched elbow
};

struct SpecialCase
{
    Special kind;
    double value;
};

std::string describe(const SpecialCase& c)
{
    const char* names[] = {"J3", "J4", "J5", "root", "stretched"};
    std::ostringstream s;
    s << names[static_cast<int>(c.kind)] << " = " << c.value;
    return s.str();
}

const std::vector<SpecialCase>& specialCases()
{
    static const std::vector<SpecialCase> cases = {
        {Special::J4, 0.0}, {Special::J4, M_PI / 2}, {Special::J4, -M_PI / 2}, {Special::J4, M_PI},
        {Special::J4, 3e-5}, {Special::J4, -3e-5}, {Special::J4, M_PI - 3e-5},
        {Special::J5, 0.0}, {Special::J5, M_PI / 2}, {Special::J5, -M_PI / 2}, {Special::J5, M_PI},
        {Special::J5, 3e-5}, {Special::J5, M_PI / 2 - 3e-5},
        {Special::Root, M_PI}, {Special::Root, -M_PI}, {Special::Root, M_PI - 3e-5},
        {Special::J3, -M_PI / 2}, {Special::Stretched, 0.0}};
    return cases;
}

template <class Sample>
YaikSolution specialJoints(const SpecialCase& c, YaikSolution q)
{
    using Solver = typename Sample::Solver;
    switch (c.kind) {
    case Special::J3:
        q[2] = c.value;
        break;
    case Special::J4:
        q[3] = c.value;
        break;
    case Special::J5:
        q[4] = c.value;
        break;
    case Special::Root: {
        YaikSolution raw = test::toRaw<Solver>(q);
        raw[Solver::kRawRootJoint] = c.value;
        q = test::toJoints<Solver>(raw);
        break;
    }
    case Special::Stretched:
        q[2] = stretchedElbow(Sample::links(), q);
        break;
    }
    return q;
}

/// How many of the poses had their own joints among the solutions, to kExact and to kMergedJoints.
struct Found
{
    int poses = 0;
    int exact = 0;
    int close = 0;
};

template <class Solver>
void countOwnJoints(const Solver& solver, const YaikSolution& q, Found& found)
{
    const Eigen::Matrix4d target = solver.computeFk(q);
    const std::vector<Jps> solutions = solver.solveIk(target);
    expectExactSolutions(solver, target, solutions);
    const double closest = closestDistance(solutions, q);
    ++found.poses;
    found.exact += closest <= kExact ? 1 : 0;
    found.close += closest <= kMergedJoints ? 1 : 0;
}

TYPED_TEST(VerifiedIk, RandomPosesGiveExactSolutionsWithTheirOwnJoints)
{
    const auto solver = TypeParam::create();
    test::Random random(81);
    Found found;
    for (int i = 0; i < 2000 / kPoseScale; ++i) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(describeJoints(q));
        countOwnJoints(solver, q, found);
        if (i % 50 == 0) {
            const Eigen::Matrix4d target = solver.computeFk(q);
            EXPECT_EQ(solver.solveIk(target), solver.solveIk(target));
        }
    }
    std::printf("[ rates    ] random: %d of %d exact, %d to 7e-3\n", found.exact, found.poses, found.close);
    EXPECT_GE(found.exact, found.poses * 999 / 1000);
}

TYPED_TEST(VerifiedIk, SpecialPosesGiveExactSolutionsWithTheirOwnJoints)
{
    const auto solver = TypeParam::create();
    test::Random random(86);
    for (const SpecialCase& special : specialCases()) {
        SCOPED_TRACE(describe(special));
        Found found;
        for (int i = 0; i < 300 / kPoseScale; ++i) {
            const YaikSolution q = specialJoints<TypeParam>(special, test::randomJoints(random));
            SCOPED_TRACE(describeJoints(q));
            countOwnJoints(solver, q, found);
        }
        std::printf("[ rates    ] %s: %d of %d exact, %d to 7e-3\n", describe(special).c_str(), found.exact, found.poses,
                    found.close);
        EXPECT_GE(found.close, found.poses * 99 / 100);
    }
}

// Every solution that KDL's numerical solver reaches from random seeds (and that reproduces the
// target to 1e-8) is among the returned ones, for random poses and for those at the special values.
TYPED_TEST(VerifiedIk, NumericalSolutionsAreListed)
{
    const auto solver = TypeParam::create();
    const KDL::Chain chain = kdlChainOf(TypeParam::links());
    KDL::ChainIkSolverPos_LMA numerical(chain, 1e-10, 200);
    test::Random random(85);
    std::vector<SpecialCase> cases = specialCases();
    cases.insert(cases.begin(), {Special::J4, std::numeric_limits<double>::quiet_NaN()}); // random poses
    int totalConverged = 0;
    int totalPoses = 0;
    for (const SpecialCase& special : cases) {
        SCOPED_TRACE(describe(special));
        const bool generic = std::isnan(special.value);
        const int poses = std::max((generic ? 100 : 15) / kPoseScale, 3);
        int complete = 0;
        int converged = 0;
        for (int pose = 0; pose < poses; ++pose) {
            YaikSolution q = test::randomJoints(random);
            if (!generic)
                q = specialJoints<TypeParam>(special, q);
            SCOPED_TRACE(describeJoints(q));
            const Eigen::Matrix4d target = solver.computeFk(q);
            const std::vector<Jps> solutions = solver.solveIk(target);
            bool allListed = true;
            for (int k = 0; k < 12; ++k) {
                KDL::JntArray found(6);
                if (numerical.CartToJnt(test::toKdlJoints(test::randomJoints(random)), test::toKdlFrame(target), found) < 0)
                    continue;
                const YaikSolution s = test::fromKdlJoints(found);
                if (!(poseDeviation(solver.computeFk(s), target) <= 1e-8))
                    continue;
                ++converged;
                const bool listed = closestDistance(solutions, s) <= kMergedJoints;
                allListed = allListed && listed;
            }
            complete += allListed ? 1 : 0;
        }
        std::printf("[ rates    ] %s: %d of %d complete\n", describe(special).c_str(), complete, poses);
        EXPECT_GE(complete, poses * 995 / 1000);
        totalConverged += converged;
        totalPoses += poses;
    }
    // The check must have had numerical solutions to compare with (LMA rarely converges to 1e-8 at
    // the singular special poses, so this is counted over all of them).
    EXPECT_GE(totalConverged, totalPoses);
}

/// Solves the pose of @p q, a reachable target: the answer is not empty and every solution is
/// exact. A pose away from a singularity (smallest singular value of the Jacobian at least 1e-4,
/// so its own solution is isolated) counts in @p regular, found when its own joints are listed.
/// False for a regular pose whose own joints are missing.
template <class Solver>
bool countRegularOwnJoints(const Solver& solver, const YaikSolution& q, Found& regular)
{
    const Eigen::Matrix4d target = solver.computeFk(q);
    const std::vector<Jps> solutions = solver.solveIk(target);
    EXPECT_FALSE(solutions.empty());
    expectExactSolutions(solver, target, solutions);
    TwistJacobian jacobian;
    solver.computeTwistJacobian(q, jacobian);
    if (Eigen::JacobiSVD<TwistJacobian>(jacobian).singularValues()[5] < 1e-4)
        return true;
    ++regular.poses;
    const bool found = closestDistance(solutions, q) <= kMergedJoints;
    regular.close += found ? 1 : 0;
    return found;
}

// Several joints at once at 0, ±π/2, π or just beside them (the zero pose among them), where the
// graphs' special branches meet: a reachable target never gets an empty answer, every solution is
// exact, and a pose away from a singularity (its own solution isolated) finds its own joints.
TYPED_TEST(VerifiedIk, CombinedSpecialValuesGiveTheirOwnJoints)
{
    const auto solver = TypeParam::create();
    const std::array<double, 7> values = {0.0, M_PI / 2, -M_PI / 2, M_PI, 1e-9, -1e-6, 3e-5};
    test::Random random(87);
    Found regular;
    for (int i = 0; i < 600 / kPoseScale; ++i) {
        YaikSolution q{};
        if (i > 0)
            for (double& v : q)
                v = random.uniform(0.0, 1.0) < 0.7 ? values[static_cast<size_t>(random.uniform(0.0, 6.999))]
                                                   : random.uniform(-M_PI, M_PI);
        SCOPED_TRACE(describeJoints(q));
        countRegularOwnJoints(solver, q, regular);
    }
    std::printf("[ rates    ] combined, regular: %d of %d to 7e-3\n", regular.close, regular.poses);
    EXPECT_GE(regular.close, regular.poses * 98 / 100);
}

// Every joint at 0, ±π/2 or π at once, exactly and 3e-5 beside (all 4096 combinations, the zero
// pose among them): many branch values meet, the root node's elimination itself may degenerate
// (the Pro1300 with raw θ3 = π and θ5 = 0) and near-double roots lose digits. A reachable target
// never gets an empty answer, every solution is exact, and every pose away from a singularity
// finds its own joints.
TYPED_TEST(VerifiedIk, SpecialValueGridGivesTheirOwnJoints)
{
    const auto solver = TypeParam::create();
    const std::array<double, 4> values = {0.0, M_PI / 2, -M_PI / 2, M_PI};
    for (double beside : {0.0, 3e-5, -3e-5}) {
        Found regular;
        for (int code = 0; code < 4096; code += kPoseScale) {
            YaikSolution q;
            for (int i = 0, rest = code; i < 6; ++i, rest /= 4)
                q[static_cast<size_t>(i)] = values[static_cast<size_t>(rest % 4)] + beside;
            SCOPED_TRACE(describeJoints(q));
            EXPECT_TRUE(countRegularOwnJoints(solver, q, regular)) << "own joints lost";
        }
        std::printf("[ rates    ] grid %g beside, regular: %d of %d to 7e-3\n", beside, regular.close, regular.poses);
    }
}

TYPED_TEST(VerifiedIk, UnreachableOrBrokenTargetsGiveNoSolution)
{
    const auto solver = TypeParam::create();
    Eigen::Matrix4d far = Eigen::Matrix4d::Identity();
    far.topRightCorner<3, 1>() << 3.0, -2.0, 1.5;
    EXPECT_TRUE(solver.solveIk(far).empty());
    Eigen::Matrix4d broken = solver.computeFk(YaikSolution{0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
    broken(0, 3) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(solver.solveIk(broken).empty());
    broken(0, 3) = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(solver.solveIk(broken).empty());
}

TYPED_TEST(VerifiedIk, SpecialAndSingularTargetsStillGiveVerifiedSolutions)
{
    const auto solver = TypeParam::create();
    test::Random random(82);
    for (int i = 0, tested = 0; tested < 40; ++i) {
        YaikSolution q = test::randomJoints(random);
        // For the offset wrists, q5 = 0 with q2 + q3 = π/2 turns joint 6's x axis vertical (a special
        // target of three classes); then the wrist and elbow configurations the graphs branch on.
        if (i % 4 == 0) {
            q[4] = 0.0;
            q[2] = M_PI / 2 - q[1];
        }
        if (i % 4 == 1)
            q[3] = 0.0;
        if (i % 4 == 2)
            q[2] = M_PI / 2;
        if (i % 4 == 3)
            q[3] = -M_PI;
        // Poses near a singularity of the arm are skipped: a perturbed target may leave the
        // workspace there.
        TwistJacobian jacobian;
        solver.computeTwistJacobian(q, jacobian);
        if (Eigen::JacobiSVD<TwistJacobian>(jacobian).singularValues()[5] < 0.05)
            continue;
        ++tested;
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const std::vector<Jps> solutions = solver.solveIk(target);
        EXPECT_FALSE(solutions.empty());
        expectExactSolutions(solver, target, solutions);
    }
}

TEST(PerturbationSeed, TruncatesTheScaledSumToItsLow32Bits)
{
    Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
    t.topRightCorner<3, 1>() << 0.5, 0.25, 0.125;
    EXPECT_EQ(perturbationSeed(t), 1875u);
    t.topRightCorner<3, 1>() << -0.5, -0.6, -0.6; // sum −0.7
    EXPECT_EQ(perturbationSeed(t), 4294967296u - 700u);
    t(0, 3) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(perturbationSeed(t), 0u);
    t(0, 3) = 1e300;
    EXPECT_EQ(perturbationSeed(t), 0u);
}

TEST(PerturbTargetPose, IsASmallRigidMotionFixedByTheTarget)
{
    test::Random random(83);
    for (int i = 0; i < 20; ++i) {
        const Eigen::Matrix4d t = random.pose(1.0).toAffineEigen().matrix();
        const Eigen::Matrix4d p = perturbTargetPose(t);
        EXPECT_EQ(p, perturbTargetPose(t));
        const Eigen::Matrix4d motion = p * t.inverse();
        const Eigen::Matrix3d r = motion.topLeftCorner<3, 3>();
        EXPECT_TRUE((r * r.transpose()).isApprox(Eigen::Matrix3d::Identity(), 1e-14));
        EXPECT_NEAR(Eigen::AngleAxisd(r).angle(), 0.01, 1e-12);
        EXPECT_TRUE((motion.topRightCorner<3, 1>().isApprox(Eigen::Vector3d::Constant(-0.01), 1e-12)));
    }
}

TEST(PerturbTargetPoseAboutAxis, RotatesAboutTheNormalisedAxisAndIgnoresAZeroOne)
{
    const Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
    const Eigen::Matrix4d p = perturbTargetPoseAboutAxis(t, Eigen::Vector3d(0, 0, 5), 0.5, Eigen::Vector3d(1, 2, 3));
    EXPECT_TRUE((p.topLeftCorner<3, 3>().isApprox(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitZ()).toRotationMatrix(), 1e-15)));
    EXPECT_EQ((p.topRightCorner<3, 1>()), Eigen::Vector3d(-1, -2, -3));
    const Eigen::Matrix4d z = perturbTargetPoseAboutAxis(t, Eigen::Vector3d::Zero(), 0.5, Eigen::Vector3d::Zero());
    EXPECT_EQ(z, Eigen::Matrix4d::Identity());
}

// The painting arm 1e-8 beside poses with J1 and J4 aligned (a self-motion): a singular
// Gauss-Newton step runs along it and carries J1 and J4 up to millions of turns away, where a
// value keeps too few digits for the pose; polishing must bring them back, or the solutions come
// out 1e-9 off once wrapped.
TEST(PolishSolution, KeepsItsDigitsAlongASelfMotion)
{
    const auto solver = test::PaintingSixAxisSample::create();
    const double e = 1e-8;
    const YaikSolution poses[] = {
        {M_PI + e, e, M_PI / 2 + e, M_PI / 2 + e, M_PI / 2 + e, M_PI / 2 + e},
        {M_PI + e, M_PI + e, M_PI / 2 + e, M_PI / 2 + e, -M_PI / 2 + e, -M_PI / 2 + e},
        {-M_PI / 2 + e, e, -M_PI / 2 + e, -M_PI / 2 + e, -M_PI / 2 + e, -M_PI / 2 + e},
        {e, e, -M_PI / 2 + e, -M_PI / 2 + e, -M_PI / 2 + e, M_PI + e}};
    for (const YaikSolution& q : poses) {
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const std::vector<Jps> solutions = solver.solveIk(target);
        EXPECT_FALSE(solutions.empty());
        expectExactSolutions(solver, target, solutions);
    }
}

TEST(RefineSolution, PullsANearbySolutionOntoTheTarget)
{
    const auto solver = test::YaskawaHC10Sample::create();
    test::Random random(84);
    for (int i = 0; i < 50; ++i) {
        const YaikSolution q = test::randomJoints(random, 2.5);
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        YaikSolution start = q;
        for (double& v : start)
            v += random.uniform(-0.01, 0.01);
        YaikSolution refined = start;
        refineSolution(solver, target, refined, kRefinementDamping);
        EXPECT_LT(poseError(solver.computeFk(refined), target), 1e-9);
        YaikSolution heavy = start;
        refineSolution(solver, target, heavy, 0.3);
        EXPECT_NE(heavy, refined);
    }
}

// The step is LU's where the estimated reciprocal condition number exceeds 1e-8, else QR's basic
// solution; the cheap bound that skips the estimate must never change which (Jacobians of random
// configurations, with one singular value shrunk from 1e-2 down to 0 about the threshold).
TEST(SolveGaussNewtonStep, TakesLuOnlyWhereTheConditionEstimateAllowsIt)
{
    const auto solver = test::YaskawaHC10Sample::create();
    test::Random random(85);
    int luSteps = 0;
    int qrSteps = 0;
    for (int i = 0; i < 200; ++i) {
        TwistJacobian jacobian;
        solver.computeTwistJacobian(test::randomJoints(random), jacobian);
        const Eigen::JacobiSVD<TwistJacobian> svd(jacobian, Eigen::ComputeFullU | Eigen::ComputeFullV);
        Eigen::Matrix<double, 6, 1> sigma = svd.singularValues();
        sigma[5] = sigma[0] * (i % 10 == 9 ? 0.0 : std::pow(10.0, -2.0 - 0.8 * (i % 10)));
        const TwistJacobian shrunk = svd.matrixU() * sigma.asDiagonal() * svd.matrixV().transpose();
        Eigen::Matrix<double, 6, 1> twist;
        for (int k = 0; k < 6; ++k)
            twist[k] = random.uniform(-1.0, 1.0);
        SCOPED_TRACE(i);
        const Eigen::PartialPivLU<TwistJacobian> lu(shrunk);
        const bool takesLu = lu.rcond() > 1e-8;
        const Eigen::Matrix<double, 6, 1> expected = takesLu ? Eigen::Matrix<double, 6, 1>(lu.solve(twist))
                                                             : Eigen::Matrix<double, 6, 1>(shrunk.colPivHouseholderQr().solve(twist));
        EXPECT_EQ(solveGaussNewtonStep(shrunk, twist), expected);
        (takesLu ? luSteps : qrSteps) += 1;
    }
    EXPECT_GT(luSteps, 30);
    EXPECT_GT(qrSteps, 30);
}

TEST(ToJpsVector, MakesOneSixJointJpsPerSolution)
{
    const std::vector<Jps> jps = toJpsVector({{1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}});
    ASSERT_EQ(jps.size(), 2u);
    EXPECT_EQ(jps[0], Jps({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(jps[1], Jps({-1, -2, -3, -4, -5, -6}));
    EXPECT_TRUE(toJpsVector({}).empty());
}

} // namespace
} // namespace orvo
