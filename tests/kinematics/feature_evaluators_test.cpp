/*
 * Checks the feature, error and Jacobian that transform evaluators produce, once relative to the
 * world and once relative to another body of the same arm. The helpers first fill a kinematics
 * cache for the joint values, then pass Eigen matrices to the evaluator as views, where an empty
 * view means that no Jacobian is wanted. A feature has 7 values, quaternion then translation, and
 * an error has 6, rotation then translation. Jacobians are compared with central differences, and
 * wrong shapes or unusable caches must be refused.
 */
#include "kinematics/feature_evaluators.h"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/random.h"
#include "support/test_manipulators.h"

namespace orvo::kinematics {
namespace {

using internal::MatrixRef;

// The view points into the storage of m, so m must outlive it and keep its size meanwhile. The
// non-const reference stops a temporary from being passed.
MatrixRef refOf(Eigen::MatrixXd& m)
{
    return MatrixRef{int32_t(m.rows()), int32_t(m.cols()), m.data()};
}

class FeatureEvaluator : public ::testing::Test
{
protected:
    KinematicsCache cacheAt(const Jps& jps) const
    {
        // The order is fixed: the chain sizes the cache, initialize stores the joint values, and
        // doKinematics derives the body poses that the evaluators read.
        KinematicsCache cache = manipulator->chain().makeKinematicsCache();
        manipulator->initialize(jps, cache);
        manipulator->chain().doKinematics(cache, false);
        return cache;
    }
    Eigen::MatrixXd featureAt(const RelativeTransformEvaluator& evaluator, const Jps& jps) const
    {
        Eigen::MatrixXd value(7, 1);
        EXPECT_TRUE(evaluator.evaluate(cacheAt(jps), refOf(value), MatrixRef{}));
        return value;
    }
    // The target is taken by value because refOf needs a mutable matrix, while callers pass const
    // matrices and temporaries.
    Eigen::MatrixXd errorAt(const RelativeTransformEvaluator& evaluator, const Jps& jps, Eigen::MatrixXd target) const
    {
        Eigen::MatrixXd error(6, 1);
        EXPECT_TRUE(evaluator.evaluateError(cacheAt(jps), refOf(target), refOf(error), MatrixRef{}));
        return error;
    }

    // Must stay first: the flange handle and both evaluators below are initialised from it.
    std::shared_ptr<const Manipulator> manipulator = test::urLikeManipulator();
    BodyOrFrameInChain flange = test::flangeOf(*manipulator);
    TransformToWorldEvaluator toWorld{manipulator, flange};
    // The base is body 3; a frame index of -1 selects the body itself instead of a frame attached
    // to it.
    RelativeTransformEvaluator relative{manipulator, flange, {3, -1}};
    const Jps jps{0.3, -1.1, 0.8, 0.4, -0.6, 1.2};
};

TEST_F(FeatureEvaluator, Dimensions)
{
    EXPECT_EQ(toWorld.featureDimension(), 7);
    EXPECT_EQ(toWorld.errorDimension(), 6);
    // Defines its feature size alone and so inherits an error size equal to it, 4 and 4, where the
    // transform evaluators have 7 and 6.
    struct Plain : KinematicFeatureEvaluatorBase
    {
        int featureDimension() const override { return 4; }
    };
    EXPECT_EQ(Plain().errorDimension(), 4);
    EXPECT_THROW(TransformToWorldEvaluator(nullptr, flange), std::invalid_argument);
    EXPECT_THROW(RelativeTransformEvaluator(nullptr, flange, flange), std::invalid_argument);
}

TEST_F(FeatureEvaluator, ErrorOfKnownTargets)
{
    // The casts give the braced list one common pointer type, so both evaluators run through the
    // same checks.
    for (const RelativeTransformEvaluator* evaluator : {static_cast<const RelativeTransformEvaluator*>(&toWorld), static_cast<const RelativeTransformEvaluator*>(&relative)}) {
        const Eigen::MatrixXd own = featureAt(*evaluator, jps);
        EXPECT_LE(errorAt(*evaluator, jps, own).norm(), 1e-12);
        EXPECT_LE(std::abs(own.topRows(4).norm() - 1.0), 1e-15);
        // The pose of the body in the base, moved 1 along its own x or turned a half turn about its z.
        const KinematicsCache cache = cacheAt(jps);
        const Isometry pose = manipulator->chain().calcRelativeTransform(cache, evaluator->base(), evaluator->body());
        auto featureOf = [](const Isometry& t) {
            const Eigen::Quaterniond q(t.linear());
            Eigen::MatrixXd f(7, 1);
            f << q.w(), q.x(), q.y(), q.z(), t.translation();
            return f;
        };
        // The target lies 1 ahead along the body's own x, so the error, current minus target, is
        // -1 in the fourth entry. It is measured along the body's axes; in base axes the entry
        // would depend on the pose.
        const Eigen::MatrixXd along = errorAt(*evaluator, jps, featureOf(pose * Eigen::Translation3d(1.0, 0.0, 0.0)));
        EXPECT_LE((along - (Eigen::MatrixXd(6, 1) << 0, 0, 0, -1, 0, 0).finished()).norm(), 1e-12);
        // The rotation part vanishes at a half turn as well as at the target, as the sine of an
        // angle does, so those three entries alone do not tell the two apart.
        const Eigen::MatrixXd halfTurn = errorAt(*evaluator, jps, featureOf(pose * Eigen::AngleAxisd(M_PI, Eigen::Vector3d::UnitZ())));
        EXPECT_LE(halfTurn.topRows(3).norm(), 1e-12);
    }
}

TEST_F(FeatureEvaluator, JacobiansMatchDifferences)
{
    test::Random random(130);
    // With a central difference the truncation error is of order h squared, about 1e-12, and
    // rounding adds about 1e-16 / 1e-6 = 1e-10, both far below the 1e-6 allowed.
    const double h = 1e-6;
    for (int n = 0; n < 20; ++n) {
        Jps at(6);
        for (size_t i = 0; i < 6; ++i)
            at[i] = random.uniform(-3.0, 3.0);
        SCOPED_TRACE(at.toString());
        for (const RelativeTransformEvaluator* evaluator : {static_cast<const RelativeTransformEvaluator*>(&toWorld), static_cast<const RelativeTransformEvaluator*>(&relative)}) {
            const KinematicsCache cache = cacheAt(at);
            Eigen::MatrixXd value(7, 1), featureJacobian(7, 6), error(6, 1), errorJacobian(6, 6);
            ASSERT_TRUE(evaluator->evaluate(cache, refOf(value), refOf(featureJacobian)));
            // At its own target the error vanishes and its Jacobian is exact.
            Eigen::MatrixXd target = value;
            ASSERT_TRUE(evaluator->evaluateError(cache, refOf(target), refOf(error), refOf(errorJacobian)));
            for (size_t k = 0; k < 6; ++k) {
                Jps plus = at, minus = at;
                plus[k] += h;
                minus[k] -= h;
                Eigen::MatrixXd fp = featureAt(*evaluator, plus), fm = featureAt(*evaluator, minus);
                // q and -q are the same rotation, so each neighbour is flipped to the sign of the
                // centre value. Without this, a sign change between the two sides would give a
                // difference of about 2 / (2 * 1e-6) = 1e6.
                fp.topRows(4) *= fp.col(0).head(4).dot(value.col(0).head(4)) < 0.0 ? -1.0 : 1.0;
                fm.topRows(4) *= fm.col(0).head(4).dot(value.col(0).head(4)) < 0.0 ? -1.0 : 1.0;
                EXPECT_LE((featureJacobian.col(Eigen::Index(k)) - (fp - fm) / (2 * h)).cwiseAbs().maxCoeff(), 1e-6) << k;
                // The target stays at the centre configuration while the joint moves by h to
                // either side, so this differentiates the error with respect to the joint only.
                const Eigen::MatrixXd ep = errorAt(*evaluator, plus, target), em = errorAt(*evaluator, minus, target);
                EXPECT_LE((errorJacobian.col(Eigen::Index(k)) - (ep - em) / (2 * h)).cwiseAbs().maxCoeff(), 1e-6) << k;
            }
        }
    }
}

TEST_F(FeatureEvaluator, WorldBodyFeatureIsTheIdentity)
{
    const TransformToWorldEvaluator world(manipulator, manipulator->chain().worldBody());
    // Equality is exact and holds whatever the joint values, since the world body does not move: w
    // = 1, the rest 0.
    EXPECT_EQ(featureAt(world, jps), (Eigen::MatrixXd(7, 1) << 1, 0, 0, 0, 0, 0, 0).finished());
}

TEST_F(FeatureEvaluator, RefusesShapesAndFailedCaches)
{
    const KinematicsCache cache = cacheAt(jps);
    // The digits in the names are the shapes: value7 is 7 by 1, j75 is 7 by 5.
    Eigen::MatrixXd value7(7, 1), value6(6, 1), target7(7, 1), target6(6, 1), error6(6, 1), error7(7, 1);
    Eigen::MatrixXd j76(7, 6), j75(7, 5), j66(6, 6), j67(6, 7), j76b(7, 6);
    // Four zeros are not a rotation, so w is set to 1 to give the accepted calls a proper identity
    // target.
    target7.setZero();
    target7(0) = 1.0;
    EXPECT_TRUE(toWorld.evaluate(cache, refOf(value7), refOf(j76)));
    EXPECT_FALSE(toWorld.evaluate(cache, refOf(value6), MatrixRef{}));
    // The feature Jacobian must be 7 by 6: j75 lacks a joint column and j66 lacks a feature row.
    // For the error Jacobian below, j66 is the right shape.
    EXPECT_FALSE(toWorld.evaluate(cache, refOf(value7), refOf(j75)));
    EXPECT_FALSE(toWorld.evaluate(cache, refOf(value7), refOf(j66)));
    EXPECT_TRUE(toWorld.evaluateError(cache, refOf(target7), refOf(error6), refOf(j66)));
    EXPECT_FALSE(toWorld.evaluateError(cache, refOf(target6), refOf(error6), MatrixRef{}));
    EXPECT_FALSE(toWorld.evaluateError(cache, refOf(target7), refOf(error7), MatrixRef{}));
    EXPECT_FALSE(toWorld.evaluateError(cache, refOf(target7), refOf(error6), refOf(j76b)));
    EXPECT_FALSE(toWorld.evaluateError(cache, refOf(target7), refOf(error6), refOf(j67)));
    // The default error (feature minus target) needs equal sizes.
    EXPECT_FALSE(toWorld.KinematicFeatureEvaluator::evaluateError(cache, refOf(target6), refOf(value7), MatrixRef{}));
    // Qualifying the name bypasses the override, so the 7-value output that toWorld itself refused
    // above is accepted here.
    EXPECT_TRUE(toWorld.KinematicFeatureEvaluator::evaluateError(cache, refOf(target7), refOf(value7), MatrixRef{}));

    // Asking for body 99 marks the cache as failed even though it is const; the evaluators then
    // see that status and refuse.
    const KinematicsCache failed = cacheAt(jps);
    manipulator->chain().calcPoseInWorldFrame(failed, 99);
    ASSERT_NE(failed.status, KinematicCalculationStatus::Success);
    EXPECT_FALSE(toWorld.evaluate(failed, refOf(value7), MatrixRef{}));
    EXPECT_FALSE(toWorld.evaluateError(failed, refOf(target7), refOf(error6), refOf(j66)));
    // Sized, but never given joint values or run through doKinematics, so it has no poses to read.
    KinematicsCache unfilled = manipulator->chain().makeKinematicsCache();
    EXPECT_FALSE(toWorld.evaluateError(unfilled, refOf(target7), refOf(error6), MatrixRef{}));
}

} // namespace
} // namespace orvo::kinematics
