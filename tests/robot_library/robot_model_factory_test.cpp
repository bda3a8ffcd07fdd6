#include <orvo/robot_kinematics.h>

#include <cmath>
#include <memory>

#include <QJsonArray>

#include <orvo/robot_parameters.h>
#include <orvo/robot_resource_loading_result.h>

#include <gtest/gtest.h>

#include "robot_library/robot_model_kinds.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

using Type = RobotResourceLoadingResult::Type;

std::unique_ptr<RobotKinematics> create(const std::string& type, ErrorDesc& error)
{
    return std::unique_ptr<RobotKinematics>(RobotKinematics::create(type, error));
}

QJsonArray repeated(int n, double value)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(value);
    return a;
}

/// The smallest parameter file that the size table of @p kind accepts.
QJsonObject minimalFile(const QString& algoType, RobotModelKind kind)
{
    const ModelKindSizes& sizes = modelKindSizes(kind);
    QJsonObject root{{"algo_type", algoType},
                     {"min_limits", repeated(sizes.dof, -90)},
                     {"max_limits", repeated(sizes.dof, 90)},
                     {"dh", repeated(sizes.minDh, 0.3)}};
    if (sizes.minDhRows > 0) {
        for (const char* key : {"a", "link", "theta", "alpha"})
            root.insert(key, repeated(sizes.minDhRows, 0.1));
    }
    if (sizes.passiveLinks == PassiveLinkUse::FourLengths)
        root.insert("dhPassive", repeated(4, 0.1));
    return root;
}

TEST(RobotKinematicsCreate, BuildsTheSampleRobots)
{
    for (const std::string& type : test::sampleRobotTypes()) {
        SCOPED_TRACE(type);
        ErrorDesc error;
        const auto model = create(type, error);
        ASSERT_NE(model, nullptr) << error.title.toStdString();
        EXPECT_FALSE(error.isError());
        EXPECT_EQ(model->robotType(), type);
        EXPECT_EQ(model->dof(), 6);
        EXPECT_TRUE(model->isSphericalWrist());
        EXPECT_EQ(model->joints().size(), 6u);
        const auto parameters = robotParameters(type, error);
        ASSERT_NE(parameters, nullptr);
        EXPECT_TRUE(model->basePoseInRobotFrame() == parameters->basePoseInRobotFrame);
        EXPECT_EQ(model->coupledType(), parameters->coupledType);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(model->joints()[i].limit.lower, parameters->minLimits[i]);
            EXPECT_EQ(model->joints()[i].softLimit.upper, parameters->maxLimits[i]);
        }
    }
    ErrorDesc error;
    EXPECT_EQ(create("abb_irb6660", error)->j3PassiveLinkageLinksCount(), 2);
}

TEST(RobotKinematicsCreate, BuildsTheSampleRobotsOfTheWristDerivedFamilies)
{
    using Algo = RobotKinematics::AlgoType;
    const struct
    {
        const char* type;
        uint8_t dof;
        Algo algo;
    } table[] = {{"staubli_tx2_60", 6, Algo::SphericalWrist},       {"fanuc_crx10ia", 6, Algo::SphericalWrist},
                 {"denso_cobotta", 6, Algo::SphericalWrist},        {"abb_crb15000", 6, Algo::SphericalWrist},
                 {"abb_crb15000_5_095", 6, Algo::SphericalWrist},   {"denso_cobottapro1300", 6, Algo::SphericalWrist},
                 {"rokae_sr3", 6, Algo::SphericalWrist},            {"rokae_sr4", 6, Algo::SphericalWrist},
                 {"abb_crb15000_10_152", 6, Algo::SphericalWrist},  {"panasonic_tm1800", 6, Algo::SphericalWrist},
                 {"generic_five_axis", 5, Algo::FiveAxis},          {"generic_five_axis_plink", 5, Algo::FiveAxis},
                 {"generic_painting", 6, Algo::PaintingSixAxis}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        ErrorDesc error;
        const auto model = create(row.type, error);
        ASSERT_NE(model, nullptr) << error.title.toStdString();
        EXPECT_EQ(model->robotType(), row.type);
        EXPECT_EQ(model->dof(), row.dof);
        EXPECT_EQ(model->joints().size(), row.dof);
        EXPECT_EQ(model->algoType(), row.algo);
        const auto parameters = robotParameters(row.type, error);
        ASSERT_NE(parameters, nullptr);
        EXPECT_TRUE(model->basePoseInRobotFrame() == parameters->basePoseInRobotFrame);
        // A pose that is not finite has no solution, and no reference breaks the IK.
        const Pose notFinite(OVector3d(NAN, 0.2, 0.3), OQuaternion());
        EXPECT_TRUE(model->calcAllFlangeIkSolution(notFinite, Jps(row.dof)).empty());
        EXPECT_LE(model->calcJpsFlangeIk(model->calcFlangeFk(Jps(row.dof, 0.1)), Jps(row.dof, NAN), 0).count(), row.dof);
    }
}

TEST(RobotKinematicsCreate, CopiesTheBasePoseWhateverTheModel)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("kuka_kr6r900sixx");
    algo["robot_frame_in_robot_base_frame"] = QJsonArray{0, 0, 0.5, 0, 0, 90};
    library.writeAlgo("kuka_mounted", algo);
    ErrorDesc error;
    const auto model = create("kuka_mounted", error);
    ASSERT_NE(model, nullptr);
    const Pose robotInBase(OVector3d(0, 0, 0.5), OQuaternion::fromAngleAxis(M_PI_2, OVector3d(0, 0, 1)));
    EXPECT_TRUE(model->basePoseInRobotFrame().isApprox(robotInBase.inverse(), 1e-15));
    // Forward kinematics places the chain after the base pose.
    const auto plain = create("kuka_kr6r900sixx", error);
    const Jps q{0.1, -1.0, 1.2, 0.3, 0.4, 0.5};
    EXPECT_TRUE(model->calcFlangeFk(q).isApprox(robotInBase.inverse() * plain->calcFlangeFk(q), 1e-12));
}

TEST(RobotKinematicsCreate, ReportsParameterFailures)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("abb_irb120");
    algo["algo_type"] = "SphericalWrist";
    library.writeAlgo("abb_unknown", algo);
    const struct
    {
        const char* type;
        Type kind;
    } table[] = {{"abb_unknown", Type::AlgoFileParseFailed},
                 {"abb_missing", Type::RobotNotFound},
                 {"../abb_irb120", Type::RobotNotFound}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        ErrorDesc error;
        EXPECT_EQ(create(row.type, error), nullptr);
        const ErrorDesc wanted = RobotResourceLoadingResult{row.kind, row.type}.toErrorDesc();
        EXPECT_EQ(error.title, wanted.title);
        EXPECT_EQ(error.solution, wanted.solution);
    }
}

TEST(RobotKinematicsCreate, RefusesLayoutsWithoutAModelClassClearly)
{
    test::TemporaryRobotLibrary library(false);
    for (auto it = kAlgoTypeModelKinds.cbegin(); it != kAlgoTypeModelKinds.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QString type = "test_" + QString::number(static_cast<int>(it.value())) + it.key().left(4).toLower();
        library.writeAlgo(type, minimalFile(it.key(), it.value()));
        ErrorDesc error;
        const auto model = create(type.toStdString(), error);
        const bool built = it.value() == RobotModelKind::SphericalWristSixAxis
                           || it.value() == RobotModelKind::SphericalWristSixAxisJ3Plink
                           || it.value() == RobotModelKind::SphericalWristSixAxisStaubliTx260
                           || it.value() == RobotModelKind::PaintingSixAxis
                           || it.value() == RobotModelKind::SphericalWristFiveAxis
                           || it.value() == RobotModelKind::SphericalWristFiveAxisJ3Plink
                           || (it.value() >= RobotModelKind::OffsetWristYFanucCrx10ia
                               && it.value() <= RobotModelKind::OffsetWristZAbbCrb15000Long);
        // Equal lengths give the Rokae upper arm a tilt that their solvers do not have, and the painting
        // arm offsets E2 and E4 that its solver has no place for.
        const bool unusable = it.value() == RobotModelKind::OffsetWristYRokaeSr3
                              || it.value() == RobotModelKind::OffsetWristYRokaeSr4
                              || it.value() == RobotModelKind::PaintingSixAxis;
        EXPECT_EQ(model != nullptr, built && !unusable);
        if (built) {
            if (unusable) {
                const ErrorDesc wanted = RobotResourceLoadingResult{Type::AlgoFileParseFailed, type}.toErrorDesc();
                EXPECT_EQ(error.title, wanted.title);
                EXPECT_EQ(error.solution, wanted.solution);
            }
            continue;
        }
        EXPECT_EQ(error.title, "Robot " + type + " not supported");
        EXPECT_EQ(error.solution, "The kinematic model " + QString::number(static_cast<int>(it.value())) + " of robot "
                                      + type + " is not available in this version. Please select another robot.");
    }
}

TEST(RobotKinematicsCreate, GivesIndependentModelsOnEveryCall)
{
    ErrorDesc error;
    const auto a = create("abb_irb120", error);
    const auto b = create("abb_irb120", error);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
    a->rJoints()[0].setSoftLimit(RangeF(-0.1, 0.1));
    EXPECT_NE(b->joints()[0].softLimit, a->joints()[0].softLimit);
}

} // namespace
} // namespace orvo
