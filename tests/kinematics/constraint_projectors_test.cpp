/*
 * Drives the two constraint projectors on a six-joint manipulator, then checks a resizable matrix
 * and a rotation helper on their own. The fixture writes a flange pose into a projector's target
 * as seven numbers, and the tests project a seed and look at the returned flag, the joint values
 * and how many error evaluations were spent. That count lives in one evaluator shared by the
 * projectors of a test, so it has to be set back to 0 between runs that are asserted separately.
 */
#include "kinematics/constraint_projectors.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/test_manipulators.h"

namespace orvo::kinematics {
namespace {

using internal::SmallMatrix;

// Counts the error evaluations, one per projector iteration.
class CountingEvaluator : public TransformToWorldEvaluator
{
public:
    using TransformToWorldEvaluator::TransformToWorldEvaluator;
    bool evaluateError(const KinematicsCache& cache, internal::MatrixRef target, internal::MatrixRef error,
                       internal::MatrixRef jacobian) const override
    {
        // Counted before the base class runs, so an evaluation that is refused still counts; the
        // wrong-size target test relies on this.
        ++calls;
        return TransformToWorldEvaluator::evaluateError(cache, target, error, jacobian);
    }
    mutable int calls = 0;
};

class Projectors : public ::testing::Test
{
protected:
    // The feature of the flange at jps.
    void setTargetTo(KinematicConstraintProjector& projector, const Jps& jps) const
    {
        const Isometry pose = manipulator->calcFlangeFk(jps);
        const Eigen::Quaterniond q(pose.linear());
        // Eigen stores quaternion coefficients as x, y, z, w, so the components are named one by
        // one to put w first, as the feature expects.
        const double values[7] = {q.w(), q.x(), q.y(), q.z(), pose.translation().x(), pose.translation().y(), pose.translation().z()};
        std::copy(values, values + 7, projector.target().data());
    }

    std::shared_ptr<const Manipulator> manipulator = test::sixJointManipulator();
    // Must stay declared after manipulator, because members are initialised in declaration order
    // and this one is built from it.
    std::shared_ptr<CountingEvaluator> evaluator = std::make_shared<CountingEvaluator>(manipulator, test::flangeOf(*manipulator));
    const Jps seed{0.3, -0.5, 0.7, 0.2, -0.4, 0.9};
};

TEST_F(Projectors, SeedOnTarget)
{
    ConstraintSquaredPenaltyProjector penalty(evaluator);
    setTargetTo(penalty, seed);
    Jps jps;
    EXPECT_TRUE(penalty.project(seed, jps));
    EXPECT_EQ(jps, seed);
    // One evaluation means the first check accepts the seed and no step follows.
    EXPECT_EQ(evaluator->calls, 1);

    evaluator->calls = 0;
    EqualityConstraintAugmentedLagrangianProjector al(evaluator);
    setTargetTo(al, seed);
    EXPECT_TRUE(al.project(seed, jps));
    EXPECT_TRUE(jps.isApprox(seed, 1e-12)) << jps.toString();
    EXPECT_EQ(evaluator->calls, 1);
}

TEST_F(Projectors, UnreachableTargetStopsAtTheLimits)
{
    ConstraintSquaredPenaltyProjector penalty(evaluator);
    EqualityConstraintAugmentedLagrangianProjector al(evaluator);
    for (KinematicConstraintProjector* p : {static_cast<KinematicConstraintProjector*>(&penalty), static_cast<KinematicConstraintProjector*>(&al)}) {
        // Identity rotation, with w = 1 at index 0, and x = 10 at index 4 right after the four
        // quaternion values.
        p->target().setZero();
        p->target()[0] = 1.0;
        p->target()[4] = 10.0;
    }
    Jps jps;
    EXPECT_FALSE(penalty.project(seed, jps));
    EXPECT_EQ(evaluator->calls, 100);
    evaluator->calls = 0;
    EXPECT_FALSE(al.project(seed, jps));
    // Only an upper bound here, whereas the penalty projector must use exactly 100 evaluations.
    EXPECT_LE(evaluator->calls, 200);
    // Running out of iterations still writes a result, unlike the refusals in the next test, and
    // it must hold six finite joint values.
    ASSERT_EQ(jps.count(), 6);
    for (double v : jps)
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Projectors, RefusalsLeaveTheResultUntouched)
{
    KinematicConstraintProjector base(evaluator);
    // A single value cannot be mistaken for a six-joint result, so a write during a refused call
    // shows up.
    const Jps untouched{9.0};
    Jps jps = untouched;
    EXPECT_FALSE(base.project(seed, jps));
    EXPECT_EQ(jps, untouched);
    EXPECT_EQ(base.target().size(), 7);

    ConstraintSquaredPenaltyProjector noEvaluator(nullptr);
    EqualityConstraintAugmentedLagrangianProjector noEvaluatorAl(nullptr);
    EXPECT_FALSE(noEvaluator.project(seed, jps));
    EXPECT_FALSE(noEvaluatorAl.project(seed, jps));
    EXPECT_EQ(jps, untouched);

    ConstraintSquaredPenaltyProjector penalty(evaluator);
    EqualityConstraintAugmentedLagrangianProjector al(evaluator);
    // Seven joints or none do not fit the six-joint manipulator, and the mismatch is caught before
    // the first evaluation, so the count stays at 0.
    const Jps seven{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
    EXPECT_FALSE(penalty.project(seven, jps));
    EXPECT_FALSE(al.project(seven, jps));
    EXPECT_FALSE(al.project(Jps(), jps));
    EXPECT_EQ(jps, untouched);
    EXPECT_EQ(evaluator->calls, 0);

    // A target of the wrong size is refused by the evaluator on the first iteration.
    const double values[3] = {1, 2, 3};
    ConstraintSquaredPenaltyProjector wrongTarget(evaluator);
    wrongTarget.target().resize(3, 1);
    std::copy(values, values + 3, wrongTarget.target().data());
    EXPECT_FALSE(wrongTarget.project(seed, jps));
    EXPECT_EQ(evaluator->calls, 1);
    // Three values are taken at construction although the evaluator's feature has seven; the size
    // is judged only when projecting.
    const KinematicConstraintProjector given(evaluator, 3, 1, values);
    EXPECT_EQ(given.target().rows, 3);
    EXPECT_EQ(given.target()[2], 3.0);
}

TEST_F(Projectors, AugmentedLagrangianToleratesSmallOvershoot)
{
    // Soft limits of the six-joint manipulator are ±pi; a seed on target with joint 0 beyond the upper one.
    for (const auto& [beyond, succeeds] : std::vector<std::pair<double, bool>>{{0.0, true}, {0.5e-4, true}, {1e-4, false}}) {
        // The target is taken from the start itself, so the pose error is zero and the limit
        // overshoot alone decides: 0 and 0.5e-4 pass at the first evaluation, 1e-4 forces more.
        Jps start = seed;
        start[0] = M_PI + beyond;
        EqualityConstraintAugmentedLagrangianProjector al(evaluator);
        setTargetTo(al, start);
        evaluator->calls = 0;
        Jps jps;
        const bool ok = al.project(start, jps);
        if (succeeds) {
            EXPECT_TRUE(ok) << beyond;
            EXPECT_EQ(evaluator->calls, 1) << beyond;
        } else {
            // Whether the projection succeeds in the end is left open; only the extra evaluations
            // are required.
            EXPECT_GT(evaluator->calls, 1) << beyond;
        }
    }
}

TEST(SmallMatrix, ResizeAndCopy)
{
    SmallMatrix<6> m;
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.cols, 1);
    m.resize(2, 1);
    m[0] = 4.0;
    m[1] = 5.0;
    // Growing keeps the old values and zeroes the new ones: 4, 5 becomes 4, 5, 0.
    m.resize(3, 1);
    EXPECT_EQ(m.size(), 3);
    EXPECT_EQ(m[0], 4.0);
    EXPECT_EQ(m[1], 5.0);
    EXPECT_EQ(m[2], 0.0);
    m.resize(1, 1);
    EXPECT_EQ(m.size(), 1);
    EXPECT_EQ(m[0], 4.0);
    // Past the inline capacity the values move to the heap and are kept.
    m.resize(3, 4);
    m[11] = 7.0;
    EXPECT_EQ(m[0], 4.0);
    SmallMatrix<18> big;
    big.resize(4, 3);
    EXPECT_TRUE(big.copyFrom(m));
    EXPECT_EQ(big[11], 7.0);
    // Seven values cannot take the 12 of m, so the copy is refused and the destination keeps its
    // zeros.
    SmallMatrix<7> seven(7);
    EXPECT_FALSE(seven.copyFrom(m));
    EXPECT_EQ(seven[0], 0.0);
    seven.setZero();
    EXPECT_EQ(seven.size(), 7);
}

TEST(RotateByRotationVector, TurnsAboutTheVector)
{
    Isometry x = Isometry::Identity();
    x.translation() = Eigen::Vector3d(1.0, 0.0, 0.0);
    x.linear() = Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitY()).toRotationMatrix();
    // A rotation vector this short must count as no turn at all: the tolerance of 0.0 demands an
    // unchanged transform, while a real turn by 1e-11 would move y by 1e-11.
    EXPECT_TRUE(rotateByRotationVector(x, Eigen::Vector3d(0, 0, 1e-11)).isApprox(x, 0.0));
    // The turn is applied from the left, so it swings the translation from (1, 0, 0) to (0, 1, 0)
    // as well as turning the axes.
    const Isometry turned = rotateByRotationVector(x, Eigen::Vector3d(0, 0, M_PI / 2));
    EXPECT_LE((turned.translation() - Eigen::Vector3d(0, 1, 0)).norm(), 1e-15);
    EXPECT_LE((turned.linear() - Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ()).toRotationMatrix() * x.linear()).norm(), 1e-15);
}

} // namespace
} // namespace orvo::kinematics
