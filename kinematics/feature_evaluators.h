#pragma once

#include <cstdint>
#include <memory>

#include <orvo/manipulator.h>
#include <orvo/rigid_body_chain.h>

namespace orvo::kinematics {

namespace internal {

/// A non-owning view of a column-major matrix of doubles; a null data pointer means the caller does not
/// want this output where an operation allows that.
struct MatrixRef
{
    int32_t rows = 0;       ///< row count
    int32_t cols = 0;       ///< column count
    double* data = nullptr; ///< rows x cols values, column-major
    int32_t size() const { return rows * cols; }
};

} // namespace internal

/// A measured quantity of a chain (its feature) with its sizes.
class KinematicFeatureEvaluatorBase
{
public:
    virtual ~KinematicFeatureEvaluatorBase() = default;
    /// Number of values of the feature.
    virtual int featureDimension() const = 0;
    /// Number of values of its error; the feature's by default.
    virtual int errorDimension() const { return featureDimension(); }
};

/// A feature of a manipulator's chain, read from a filled kinematics cache, with its derivative over
/// the joint values (one column per joint value). Immutable; one evaluator may serve several threads,
/// each with its own cache and outputs.
class KinematicFeatureEvaluator : public KinematicFeatureEvaluatorBase
{
public:
    /// Shares @p manipulator; throws std::invalid_argument when it is null.
    explicit KinematicFeatureEvaluator(std::shared_ptr<const Manipulator> manipulator);

    /// Writes the feature into @p value and, when its data is non-null, the feature's Jacobian
    /// (featureDimension() x dof) into @p jacobian; false on a size that does not fit or a cache that
    /// carries a failure.
    virtual bool evaluate(const KinematicsCache& cache, internal::MatrixRef value, internal::MatrixRef jacobian) const = 0;
    /// Writes the feature minus @p target into @p error (sizes equal) and, when its data is non-null,
    /// the error's Jacobian (errorDimension() x dof); false on a size that does not fit.
    virtual bool evaluateError(const KinematicsCache& cache, internal::MatrixRef target, internal::MatrixRef error,
                               internal::MatrixRef jacobian) const;

    const std::shared_ptr<const Manipulator>& manipulator() const { return m_manipulator; }

private:
    std::shared_ptr<const Manipulator> m_manipulator; ///< the measured manipulator
};

/// The pose of @p body in the frame of @p base. Feature (7): quaternion (w, x, y, z), then position.
/// Error (6): rotation then translation from the current pose to the target, in the body's own frame,
/// current minus target; the rotation part is -sin(theta)·u for the turn theta about u, so a half turn
/// reads as zero error (the IK solvers test the trace of the final pose).
class RelativeTransformEvaluator : public KinematicFeatureEvaluator
{
public:
    RelativeTransformEvaluator(std::shared_ptr<const Manipulator> manipulator, BodyOrFrameInChain body, BodyOrFrameInChain base);

    int featureDimension() const override { return 7; }
    int errorDimension() const override { return 6; }
    /// False unless @p value holds 7 values, the jacobian (when wanted) is 7 x dof and the cache's status
    /// is Success.
    bool evaluate(const KinematicsCache& cache, internal::MatrixRef value, internal::MatrixRef jacobian) const override;
    /// False unless @p target holds 7 values (a quaternion, not normalised, then a position), @p error 6,
    /// the jacobian (when wanted) is 6 x dof and the cache's status is Success.
    bool evaluateError(const KinematicsCache& cache, internal::MatrixRef target, internal::MatrixRef error,
                       internal::MatrixRef jacobian) const override;

    BodyOrFrameInChain body() const { return m_body; }
    BodyOrFrameInChain base() const { return m_base; }

private:
    BodyOrFrameInChain m_body; ///< the measured body or frame
    BodyOrFrameInChain m_base; ///< the frame it is measured in
};

/// The pose of a body or frame in the chain's world frame.
class TransformToWorldEvaluator : public RelativeTransformEvaluator
{
public:
    TransformToWorldEvaluator(std::shared_ptr<const Manipulator> manipulator, BodyOrFrameInChain body);
};

} // namespace orvo::kinematics
