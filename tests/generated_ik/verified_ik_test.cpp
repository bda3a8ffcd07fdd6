#include "generated_ik/verified_ik.h"

#include <cmath>
#include <limits>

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

bool isInHalfTurnRange(const Jps& s)
{
    for (double v : s)
        if (!(std::abs(v) <= M_PI))
            return false;
    return true;
}

TYPED_TEST(VerifiedIk, SolutionsReproduceTheTargetAndContainTheJoints)
{
    const auto solver = TypeParam::create();
    test::Random random(81);
    const int trials = 1500;
    int exact = 0;
    int found = 0;
    for (int i = 0; i < trials; ++i) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const std::vector<Jps> solutions = solver.solveIk(target);
        ASSERT_FALSE(solutions.empty());
        double closest = std::numeric_limits<double>::infinity();
        for (const Jps& s : solutions) {
            ASSERT_EQ(s.count(), 6);
            EXPECT_TRUE(isInHalfTurnRange(s)) << s.toString();
            YaikSolution joints;
            std::copy(s.begin(), s.end(), joints.begin());
            EXPECT_LT(poseError(solver.computeFk(joints), target), 1e-4) << s.toString();
            closest = std::min(closest, test::wrappedDistance(joints, q));
        }
        found += closest < 1e-3 ? 1 : 0;
        exact += closest <= 1e-6 ? 1 : 0;
        if (i % 10 == 0) {
            EXPECT_EQ(solver.solveIk(target), solutions);
        }
    }
    // Where two roots of the root polynomial nearly meet they lose accuracy: the first pass then
    // keeps a solution that passes its gate (squared pose error 1e-6) a little off q, and rarely
    // neither pass reaches q at all. Measured: at most 0.8% of the poses off by more than 1e-6,
    // at most 0.07% without q.
    EXPECT_GE(exact, trials * 99 / 100);
    EXPECT_GE(found, trials * 998 / 1000);
}

KDL::Chain kdlChainOf(const OffsetWristLinks& links) { return test::offsetWristKdlChain(links); }
KDL::Chain kdlChainOf(const PaintingSixAxisLinks& links) { return test::paintingSixAxisKdlChain(links); }

YaikSolution toSolution(const Jps& s)
{
    YaikSolution joints;
    std::copy(s.begin(), s.end(), joints.begin());
    return joints;
}

// The root variable tan(θ/2) of a graph is infinite when the raw root joint is a half turn: the
// graph then finds that solution but loses the accuracy of the others, so the verified IK retries
// on a perturbed target. Every solution KDL's numerical solver reaches from random seeds should be
// in the list; the perturbed target of a pose near the edge of a solution branch may lack one, so
// a few poses may miss some.
TYPED_TEST(VerifiedIk, RootJointAtHalfTurnGivesEverySolutionOfThePose)
{
    using Solver = typename TypeParam::Solver;
    const auto solver = TypeParam::create();
    const KDL::Chain chain = kdlChainOf(TypeParam::links());
    KDL::ChainIkSolverPos_LMA numerical(chain, 1e-10, 200);
    test::Random random(85);
    const int poses = 20;
    int complete = 0;
    int converged = 0;
    for (int pose = 0; pose < poses; ++pose) {
        YaikSolution raw = test::toRaw<Solver>(test::randomJoints(random));
        raw[Solver::kRawRootJoint] = M_PI;
        const YaikSolution q = test::toJoints<Solver>(raw);
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const std::vector<Jps> solutions = solver.solveIk(target);
        auto isListed = [&](const YaikSolution& joints) {
            for (const Jps& s : solutions)
                if (test::wrappedDistance(toSolution(s), joints) < 1e-3)
                    return true;
            return false;
        };
        EXPECT_TRUE(isListed(q));
        bool allListed = true;
        for (int k = 0; k < 30; ++k) {
            KDL::JntArray found(6);
            if (numerical.CartToJnt(test::toKdlJoints(test::randomJoints(random)), test::toKdlFrame(target), found) < 0)
                continue;
            const YaikSolution s = test::fromKdlJoints(found);
            if (!(poseError(solver.computeFk(s), target) < 1e-16))
                continue;
            ++converged;
            allListed = allListed && isListed(s);
        }
        complete += allListed ? 1 : 0;
    }
    // Measured: 17 to 20 of the 20 poses complete (before the retry on a half-turn root, the ABB CRB
    // and CVR038 solvers kept about one solution of such a pose).
    EXPECT_GE(complete, poses * 8 / 10);
    EXPECT_GT(converged, poses * 2);
}

// Robot J4 = 0 and J4 = ±π put joint 4 where the wrist steps of the graphs branch on 0 or a half
// turn (and where the wrist arccosine of some graphs meets ±1): the pose's own solution is returned.
TYPED_TEST(VerifiedIk, WristAtZeroOrHalfTurnKeepsThePoseSolution)
{
    const auto solver = TypeParam::create();
    test::Random random(86);
    for (double j4 : {0.0, M_PI, -M_PI}) {
        int found = 0;
        const int trials = 200;
        for (int i = 0; i < trials; ++i) {
            YaikSolution q = test::randomJoints(random);
            q[3] = j4;
            SCOPED_TRACE(describeJoints(q));
            const std::vector<Jps> solutions = solver.solveIk(solver.computeFk(q));
            double closest = std::numeric_limits<double>::infinity();
            for (const Jps& s : solutions)
                closest = std::min(closest, test::wrappedDistance(toSolution(s), q));
            found += closest < 1e-3 ? 1 : 0;
        }
        // Measured: at most 1 in 1000 poses without q (a near-double root, as for generic poses).
        EXPECT_GE(found, trials * 99 / 100) << "J4 = " << j4;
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
        for (const Jps& s : solutions) {
            YaikSolution joints;
            std::copy(s.begin(), s.end(), joints.begin());
            EXPECT_LT(poseError(solver.computeFk(joints), target), 1e-4) << s.toString();
        }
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
