/*
 * Checks how parameter files become kinematic models: a call either yields a usable robot or
 * reports an error and a null pointer. Tests write JSON variants of sample robots into a temporary
 * library, build models through the local create() helper and compare them with separately loaded
 * parameters or with their own forward kinematics. A library object must exist before the files
 * are written and the model is created, since the factory looks types up by name. Inverse
 * kinematics is checked by feeding solutions back through forward kinematics, because the joint
 * values alone may differ between valid solutions.
 */
#include <orvo/robot_kinematics.h>

#include <chrono>
#include <cmath>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <orvo/robot_parameters.h>
#include <orvo/robot_resource_loading_result.h>

#include <gtest/gtest.h>

#include "robot_library/robot_model_kinds.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

using Type = RobotResourceLoadingResult::Type;

// Puts the factory's raw pointer into a unique_ptr at once, so that a test that leaves early
// through an ASSERT still deletes the model. A refused type arrives as a null pointer, with the
// reason in the error argument.
std::unique_ptr<RobotKinematics> create(const std::string& type, ErrorDesc& error)
{
    return std::unique_ptr<RobotKinematics>(RobotKinematics::create(type, error));
}

// Appends the same value n times; n = 0 gives an empty array, not a null value.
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
    // The array lengths come from the size table, so this helper follows when a kind's joint count
    // or minimum changes. A six-joint kind, for example, gets six limits of -90 and six of 90.
    const ModelKindSizes& sizes = modelKindSizes(kind);
    QJsonObject root{{"algo_type", algoType},
                     {"min_limits", repeated(sizes.dof, -90)},
                     {"max_limits", repeated(sizes.dof, 90)},
                     {"dh", repeated(sizes.minDh, 0.3)}};
    // The four DH row arrays must have equal length, one value per row. Kinds that need no rows
    // leave the keys out altogether instead of storing empty arrays.
    if (sizes.minDhRows > 0) {
        for (const char* key : {"a", "link", "theta", "alpha"})
            root.insert(key, repeated(sizes.minDhRows, 0.1));
    }
    // Only the layouts described by four passive link lengths get this key; other uses of passive
    // links are left out so that the file stays minimal.
    if (sizes.passiveLinks == PassiveLinkUse::FourLengths)
        root.insert("dhPassive", repeated(4, 0.1));
    return root;
}

TEST(RobotKinematicsCreate, BuildsTheSampleRobots)
{
    // Each type is built by the factory and then compared with its parameters loaded separately,
    // so a value lost between the file and the model shows up here.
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
        // The same error object is reused, which is fine because its state was already checked
        // right after create().
        const auto parameters = robotParameters(type, error);
        ASSERT_NE(parameters, nullptr);
        EXPECT_TRUE(model->basePoseInRobotFrame() == parameters->basePoseInRobotFrame);
        EXPECT_EQ(model->coupledType(), parameters->coupledType);
        // The file holds one range per joint, and both the hard limit and the soft limit start
        // from it. One bound of each is compared: the lower hard one and the upper soft one. The
        // size check above must come first, as this loop indexes six joints.
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(model->joints()[i].limit.lower, parameters->minLimits[i]);
            EXPECT_EQ(model->joints()[i].softLimit.upper, parameters->maxLimits[i]);
        }
    }
    ErrorDesc error;
    // The linkage count depends on the robot's layout, so one sample with a linkage is checked by
    // name outside the loop.
    EXPECT_EQ(create("abb_irb6660", error)->j3PassiveLinkageLinksCount(), 2);
}

TEST(RobotKinematicsCreate, BuildsTheSampleRobotsOfTheWristDerivedFamilies)
{
    using Algo = RobotKinematics::AlgoType;
    // Expected joint count and solver family for each sample. Different wrist geometries share the
    // SphericalWrist family here, so algoType() alone does not tell which solver class was built.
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
        // The reference joints are NaN, so no solution can be called nearest to them. The bound is
        // loose on purpose: an empty result passes, and so does a full set of joints; what matters
        // is that the call returns.
        EXPECT_LE(model->calcJpsFlangeIk(model->calcFlangeFk(Jps(row.dof, 0.1)), Jps(row.dof, NAN), 0).count(), row.dof);
    }
}

TEST(RobotKinematicsCreate, CopiesTheBasePoseWhateverTheModel)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("kuka_kr6r900sixx");
    // Three lengths followed by three angles in degrees. The file gives the robot frame as seen
    // from the base, whereas the model keeps the opposite direction: 0.5 up and a 90 degree turn
    // about z become -0.5 along z and a -90 degree turn.
    algo["robot_frame_in_robot_base_frame"] = QJsonArray{0, 0, 0.5, 0, 0, 90};
    library.writeAlgo("kuka_mounted", algo);
    ErrorDesc error;
    const auto model = create("kuka_mounted", error);
    ASSERT_NE(model, nullptr);
    const Pose robotInBase(OVector3d(0, 0, 0.5), OQuaternion::fromAngleAxis(M_PI_2, OVector3d(0, 0, 1)));
    EXPECT_TRUE(model->basePoseInRobotFrame().isApprox(robotInBase.inverse(), 1e-15));
    // Forward kinematics places the chain after the base pose.
    const auto plain = create("kuka_kr6r900sixx", error);
    // Both models get the same joints, so the only difference between their flange poses is the
    // base pose multiplied on the left. Swapping the factors would give another pose, because the
    // base contains a rotation.
    const Jps q{0.1, -1.0, 1.2, 0.3, 0.4, 0.5};
    EXPECT_TRUE(model->calcFlangeFk(q).isApprox(robotInBase.inverse() * plain->calcFlangeFk(q), 1e-12));
}

TEST(RobotKinematicsCreate, ReportsParameterFailures)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("abb_irb120");
    // This name is not a key of the layout table, which holds longer names such as
    // SphericalWrist_SixAxis. The file exists and is valid JSON, so the failure is a parsing one
    // and not a missing robot.
    algo["algo_type"] = "SphericalWrist";
    library.writeAlgo("abb_unknown", algo);
    const struct
    {
        const char* type;
        Type kind;
    } table[] = {{"abb_unknown", Type::AlgoFileParseFailed},
                 {"abb_missing", Type::RobotNotFound},
                 {"../abb_irb120", Type::RobotNotFound}};
    // Two stages are told apart: a file that is found but cannot be used, and a type for which no
    // file is found. A type with a parent step in it falls into the second group, even though a
    // sample of the plain name exists.
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        ErrorDesc error;
        EXPECT_EQ(create(row.type, error), nullptr);
        // The expected text is built from the same result type that the loader reports, so the
        // test follows the wording and pins only the kind of failure and the robot's name.
        const ErrorDesc wanted = RobotResourceLoadingResult{row.kind, row.type}.toErrorDesc();
        EXPECT_EQ(error.title, wanted.title);
        EXPECT_EQ(error.solution, wanted.solution);
    }
}

TEST(RobotKinematicsCreate, FuzzedParameterFilesNeverHangAnIkCall)
{
    // Values of the sample robot's file replaced by extreme numbers: each file is either refused or
    // gives a model whose IK answers. A call that hangs is reported after its time limit (the worker is
    // left behind; the process ends with the test program).
    test::TemporaryRobotLibrary library(false);
    const QJsonObject sample = test::TemporaryRobotLibrary::sampleAlgo("kuka_kr6r900sixx");
    const double extremes[] = {1e19, -1e19, 1e300, -1e300, 1e17, 3e16, -5e15, 1e15, 1e6, 36000, -36000, 0.0, 1e-300};
    const char* keys[] = {"min_limits", "max_limits", "mastering_joints"};
    test::Random random(12);
    for (int trial = 0; trial < 120; ++trial) {
        QJsonObject algo = sample;
        QString changes;
        // Makes one to three changes; the counter is tested before it is decremented, so k = 3
        // runs the body three times. The same key and index may be drawn again, in which case the
        // later value wins.
        for (int k = random.integer(1, 3); k-- > 0;) {
            const QString key = QString::fromLatin1(keys[random.integer(0, 2)]);
            QJsonArray values = algo.value(key).toArray();
            // A key missing from the sample reads as an empty array. Filling it with six zeros
            // keeps the index range at 0 to 5; without it the upper bound would be -1.
            if (values.isEmpty())
                values = repeated(6, 0.0);
            const int index = random.integer(0, int(values.size()) - 1);
            const double value = extremes[random.integer(0, int(std::size(extremes)) - 1)];
            values[index] = value;
            algo.insert(key, values);
            changes += QStringLiteral("%1[%2]=%3 ").arg(key).arg(index).arg(value);
        }
        SCOPED_TRACE(changes.toStdString());
        library.writeAlgo("kuka_fuzzed", algo);
        // The lambda captures nothing and builds its own model and error. A worker that outlives
        // the trial therefore never touches locals of a test that has already ended.
        std::packaged_task<bool()> task([] {
            ErrorDesc error;
            const std::unique_ptr<RobotKinematics> model = create("kuka_fuzzed", error);
            // A refusal passes only if it also carries an error; a null model without one makes
            // the task return false.
            if (!model)
                return error.isError();
            const Jps q{0.1, -1.2, 1.3, 0.2, 0.8, -0.3};
            const Jps solution = model->calcJpsFlangeIk(model->calcFlangeFk(q), q, 0);
            // Zero joints means that no solution was found, which is accepted. Any other answer
            // must lead back to the same flange pose, though not necessarily to the same joints.
            return solution.count() == 0 || model->calcFlangeFk(solution).isApprox(model->calcFlangeFk(q), 1e-9);
        });
        // The future must be taken before the task is moved into the thread. Unlike one from
        // std::async, it does not block in its destructor, so a hanging worker cannot hold up the
        // test here.
        std::future<bool> answer = task.get_future();
        std::thread(std::move(task)).detach();
        // A timeout has to end the test and not just mark it failed: get() on the next line would
        // wait without limit, and the next trial would rewrite the file under the running worker.
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_TRUE(answer.get());
    }
}

TEST(RobotKinematicsCreate, BuildsEveryLayoutOrRefusesItsValuesAsUnparsable)
{
    test::TemporaryRobotLibrary library(false);
    for (auto it = kAlgoTypeModelKinds.cbegin(); it != kAlgoTypeModelKinds.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Joins the kind's number and the first four letters of the layout name in lower case:
        // SphericalWrist_SixAxis with kind 0 becomes test_0sphe. The underscore splits it into a
        // brand and a model part, as in the sample types.
        const QString type = "test_" + QString::number(static_cast<int>(it.value())) + it.key().left(4).toLower();
        library.writeAlgo(type, minimalFile(it.key(), it.value()));
        ErrorDesc error;
        const auto model = create(type.toStdString(), error);
        // Building the model is enough to pass; the checks below concern refusals only.
        if (model)
            continue;
        // A minimal file whose values the layout's model cannot use (e.g. equal Rokae lengths, whose upper
        // arm tilt their solvers do not have, or DH rows of another arm) is refused as unparsable.
        const ErrorDesc unusable = RobotResourceLoadingResult{Type::AlgoFileParseFailed, type}.toErrorDesc();
        EXPECT_EQ(error.title, unusable.title);
        EXPECT_EQ(error.solution, unusable.solution);
    }
}

TEST(RobotKinematicsCreate, RefusesAPalletizerWithAShortDhAsUnparsable)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("kuka_kr180r3200pa");
    // Five lengths are fewer than this palletizer's model needs. The rest of the file is the
    // untouched sample, so the shortened array is the only cause of the refusal.
    algo["dh"] = QJsonArray{1.045, 0.350, 1.350, 1.200, 0.290};
    library.writeAlgo("kuka_short", algo);
    ErrorDesc error;
    EXPECT_EQ(create("kuka_short", error), nullptr);
    EXPECT_EQ(error.title, "File kuka_short_algo.json parsing failed");
    EXPECT_EQ(error.solution, "Failed to parse file kuka_short_algo.json. Please try to reinstall the corresponding "
                              "robot's package, or select another robot.");
}

// A precise UR-like file may leave out "dh": the nominal lengths then come from its DH rows, d1, -a3,
// -a4, d4, d5 and d6 (before, the model read a length list of none and threw).
TEST(RobotKinematicsCreate, TakesThePreciseUrLikeLengthsFromTheDhRowsWithoutDh)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("ur_ur5_precise");
    algo.remove("dh");
    library.writeAlgo("ur_rows_only", algo);
    // An explicit JSON null must act like the absent key, so both spellings are written as
    // separate robots.
    algo["dh"] = QJsonValue::Null;
    library.writeAlgo("ur_null_dh", algo);
    ErrorDesc error;
    const auto sample = create("ur_ur5_precise", error);
    ASSERT_NE(sample, nullptr);
    for (const char* type : {"ur_rows_only", "ur_null_dh"}) {
        SCOPED_TRACE(type);
        const auto model = create(type, error);
        ASSERT_NE(model, nullptr) << error.title.toStdString();
        // The upper arm is the negated a3, so a row value of -0.4252 gives 0.4252. The comparison
        // is exact because a change of sign does not round.
        EXPECT_EQ(model->upperArmLength(), 0.4252);
        // The calibrated chain is the sample's; the nominal arm only seeds the solver.
        const Jps q{0.3, -1.2, 1.1, -0.9, 0.8, 0.4};
        const Pose target = model->calcFlangeFk(q);
        EXPECT_TRUE(target.toAffineEigen().isApprox(sample->calcFlangeFk(q).toAffineEigen(), 1e-15));
        const std::vector<Jps> all = model->calcAllFlangeIkSolution(target, q);
        EXPECT_FALSE(all.empty());
        // Solutions may differ in posture, so each is judged by its flange pose: the norm of the
        // difference of the two matrices covers rotation and position at once.
        for (const Jps& s : all)
            EXPECT_LE((model->calcFlangeFk(s).toAffineEigen().matrix() - target.toAffineEigen().matrix()).norm(), 1e-9);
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
    // Changes one model after both exist. If they shared joint data, the new soft limit would show
    // in the other one too and the two would compare equal.
    a->rJoints()[0].setSoftLimit(RangeF(-0.1, 0.1));
    EXPECT_NE(b->joints()[0].softLimit, a->joints()[0].softLimit);
}

} // namespace
} // namespace orvo
