/*
 * Checks how robotParameters turns a robot's JSON parameter file into values with angles in
 * radians, and which files it refuses. Most cases start from sixAxis(), alter it with with() or
 * without(), and pass it to the fixture's read(), which writes the file into a temporary library
 * and loads it back under one fixed type name. expectRefused() builds on read() and compares the
 * error that it left in the fixture. Since read() replaces both the file and the error, m_error
 * has to be checked before the next read(). Two cases at the end do without the fixture: one loads
 * the sample robots, the other checks the debug output of Jps.
 */
#include <orvo/robot_parameters.h>

#include <cmath>
#include <stdexcept>

#include <QJsonArray>
#include <QLocale>

#include <orvo/robot_resource_loading_result.h>

#include <gtest/gtest.h>

#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

using Type = RobotResourceLoadingResult::Type;

// Wanted values are written as degrees times this factor, which keeps the numbers of the file
// visible: 170 * kDeg is about 2.967 rad.
constexpr double kDeg = M_PI / 180.0;
// The part before the first underscore names the brand folder, so the parameter file of this type
// is test/test_robot/test_robot_algo.json.
const QString kType = QStringLiteral("test_robot");

QJsonArray array(std::initializer_list<double> values)
{
    // QJsonArray has no constructor from a list of doubles, only from a list of QJsonValue, so the
    // values are appended one by one.
    QJsonArray a;
    for (double v : values)
        a.append(v);
    return a;
}

// Serves the length checks, where only the number of entries matters. With n = 0 the result is an
// empty array, not a missing key.
QJsonArray repeated(int n, double value)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(value);
    return a;
}

/// A complete parameter file of a six-axis spherical-wrist robot.
QJsonObject sixAxis()
{
    // Limits are in degrees, dh lengths are passed on as they stand. The optional entries, such as
    // mastering_joints and the link 3 and link 4 ranges, are left out, so a test that adds one
    // sees its effect alone.
    return {{"algo_type", "SphericalWrist_SixAxis"},
            {"dh", array({0.4, 0.025, 0.455, 0.035, 0.42, 0.08})},
            {"min_limits", array({-170, -190, -120, -185, -120, -350})},
            {"max_limits", array({170, 45, 156, 185, 120, 350})}};
}

// Takes root by value, so the caller's object stays as it was and calls can be nested. An existing
// key is replaced, which means that the outermost call wins when two of them set the same key.
QJsonObject with(QJsonObject root, const QString& key, const QJsonValue& value)
{
    root.insert(key, value);
    return root;
}

// Works on a copy like with(). A key that is not there is no error, so a misspelt key would hand
// back the complete file.
QJsonObject without(QJsonObject root, const QString& key)
{
    root.remove(key);
    return root;
}

// GoogleTest builds a new fixture object for each test, so neither files nor errors carry over
// from one test to the next. Within a test they do.
class RobotParametersTest : public ::testing::Test
{
protected:
    // Goes through a real file instead of handing over the object, so reading and parsing are part
    // of what is tested. The file has to be written before the load. A null result means that the
    // file was refused, with the reason in m_error.
    std::shared_ptr<const RobotParameters> read(const QJsonObject& root)
    {
        m_library.writeAlgo(kType, root);
        // A successful load is not relied on to clear an old error, so it is reset here. Otherwise
        // a refusal earlier in the same test could show up after a good read.
        m_error = ErrorDesc();
        return robotParameters(kType.toStdString(), m_error);
    }

    // A refusal means two things together: no parameters, and the parse error of the algo file
    // with both of its texts. The checks are EXPECT ones, so a loop over many files goes on after
    // a failing one.
    void expectRefused(const QJsonObject& root)
    {
        EXPECT_EQ(read(root), nullptr);
        const ErrorDesc wanted = RobotResourceLoadingResult{Type::AlgoFileParseFailed, kType}.toErrorDesc();
        EXPECT_EQ(m_error.title, wanted.title);
        EXPECT_EQ(m_error.solution, wanted.solution);
    }

    test::TemporaryRobotLibrary m_library{false};
    // Holds the outcome of the latest read() only. Tests that call robotParameters directly use an
    // ErrorDesc of their own.
    ErrorDesc m_error;
};

void expectValues(const std::vector<double>& actual, std::initializer_list<double> wanted)
{
    // Must be fatal, because the loop below indexes actual by the wanted count. ASSERT leaves just
    // this function, so the calling test still runs on.
    ASSERT_EQ(actual.size(), wanted.size());
    size_t i = 0;
    for (double w : wanted) {
        // Allows a few units in the last place, since the loader may round differently from the
        // product with kDeg.
        EXPECT_DOUBLE_EQ(actual[i], w) << "index " << i;
        ++i;
    }
}

// Limits and mastering values are scaled, for example -190 to about -3.316 rad, while the dh
// lengths stay as stored. The checks at the end cover entries missing from the file: no coupling,
// and identity for base pose and flange.
TEST_F(RobotParametersTest, ConvertsDegreesToRadians)
{
    const auto r = read(with(sixAxis(), "mastering_joints", array({0, -90, 90, 0, 0, 0})));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(m_error.isError());
    EXPECT_EQ(r->modelKind, RobotModelKind::SphericalWristSixAxis);
    expectValues(r->minLimits, {-170 * kDeg, -190 * kDeg, -120 * kDeg, -185 * kDeg, -120 * kDeg, -350 * kDeg});
    expectValues(r->maxLimits, {170 * kDeg, 45 * kDeg, 156 * kDeg, 185 * kDeg, 120 * kDeg, 350 * kDeg});
    EXPECT_EQ(r->masteringJoints, (Jps{0.0, -90 * kDeg, 90 * kDeg, 0.0, 0.0, 0.0}));
    expectValues(r->dh, {0.4, 0.025, 0.455, 0.035, 0.42, 0.08});
    EXPECT_EQ(r->coupledType, CoupledType::NoCoupling);
    EXPECT_TRUE(r->basePoseInRobotFrame == Pose());
    EXPECT_TRUE(r->flangeOrientation == OQuaternion());
}

// Which entries count as lengths depends on the algo_type, not on the file. A prismatic joint is
// divided by 1000, so 200 becomes 0.2, and the other joints are turned from degrees into radians.
TEST_F(RobotParametersTest, TakesPrismaticJointsAsMillimetres)
{
    // Only the third joint is prismatic here. The same split applies to mastering_joints: 10 at
    // index 0 is an angle, 150 at index 2 becomes 0.15.
    const QJsonObject scara{{"algo_type", "Scara_FourAxis"},
                            {"dh", array({0.3, 0.1, 0.05, 0.325, 0.275})},
                            {"min_limits", array({-130, -145, 200, -360})},
                            {"max_limits", array({130, 145, 400, 360})},
                            {"mastering_joints", array({10, 0, 150, 0})}};
    const auto r = read(scara);
    ASSERT_NE(r, nullptr);
    expectValues(r->minLimits, {-130 * kDeg, -145 * kDeg, 0.2, -360 * kDeg});
    expectValues(r->maxLimits, {130 * kDeg, 145 * kDeg, 0.4, 360 * kDeg});
    EXPECT_DOUBLE_EQ(r->masteringJoints[0], 10 * kDeg);
    EXPECT_DOUBLE_EQ(r->masteringJoints[2], 0.15);

    // All three joints are prismatic, so -500 becomes -0.5 and no entry is treated as an angle.
    const QJsonObject gantry{{"algo_type", "Cartesian"},
                             {"dh", array({0.0, 0.0, 0.0})},
                             {"min_limits", array({0, -500, 100})},
                             {"max_limits", array({2000, 500, 900})}};
    const auto g = read(gantry);
    ASSERT_NE(g, nullptr);
    expectValues(g->minLimits, {0.0, -0.5, 0.1});
    expectValues(g->maxLimits, {2.0, 0.5, 0.9});

    // The prismatic joint comes first in this type. The third value, -150, is therefore an angle,
    // although the same position is a length in the plain Scara above.
    const QJsonObject translation1st{{"algo_type", "Scara_FourAxis_Translation_1st"},
                                     {"dh", array({0.3, 0.2, 0.1, 0.1, 0.0})},
                                     {"min_limits", array({-100, -120, -150, -360})},
                                     {"max_limits", array({800, 120, 150, 360})}};
    const auto t = read(translation1st);
    ASSERT_NE(t, nullptr);
    expectValues(t->minLimits, {-0.1, -120 * kDeg, -150 * kDeg, -360 * kDeg});
}

// With a swapped definition the joint 5 limits become the link 4 range, and the link 4 range of
// the file becomes the joint 5 limits with its sign turned. Negating a range also exchanges its
// ends: -30..50 gives -50 as lower and 30 as upper limit.
TEST_F(RobotParametersTest, SwapsTheJoint5DefinitionIntoTheLink4Range)
{
    const QJsonObject base =
        with(with(sixAxis(), "link4_dynamic_limits", array({-30, 50})), "min_limits", array({-170, -190, -120, -185, -120, -350}));
    // Either key is enough by itself. The third file shows that joint5_definition need not be 0
    // when display_j is given.
    for (const QJsonObject& root : {with(base, "display_j", "J5"), with(base, "joint5_definition", 0),
                                    with(with(base, "display_j", "any"), "joint5_definition", 1)}) {
        const auto r = read(root);
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(r->link4DynamicLimits.lower, -120 * kDeg);
        EXPECT_DOUBLE_EQ(r->link4DynamicLimits.upper, 120 * kDeg);
        EXPECT_DOUBLE_EQ(r->minLimits[4], -50 * kDeg);
        EXPECT_DOUBLE_EQ(r->maxLimits[4], 30 * kDeg);
        EXPECT_EQ(r->coupledType, CoupledType::J5Relative);
    }
    // The same file without either key is the counterpart: both ranges stay where the file puts
    // them and the coupling is J5Absolute.
    const auto plain = read(base);
    ASSERT_NE(plain, nullptr);
    EXPECT_DOUBLE_EQ(plain->link4DynamicLimits.lower, -30 * kDeg);
    EXPECT_DOUBLE_EQ(plain->link4DynamicLimits.upper, 50 * kDeg);
    EXPECT_DOUBLE_EQ(plain->minLimits[4], -120 * kDeg);
    EXPECT_EQ(plain->coupledType, CoupledType::J5Absolute);
}

// A link range counts only if its lower end is below its upper end. Link 3 alone gives a J3
// coupling, and a definition of 0 makes it relative. Link 4 alone couples J5 on the six-axis robot
// but J4 on the palletizer. With both ranges the result is J3J4Absolute, unless joint 3 is
// relative, in which case J3Relative wins.
TEST_F(RobotParametersTest, DerivesTheCoupledTypeFromRangesAndDefinitions)
{
    const QJsonObject palletizer{{"algo_type", "Palletizer"},
                                 {"dh", array({0.5, 0.2, 1.0, 1.2, 0.25, 0.3})},
                                 {"min_limits", array({-180, -40, -20, -360})},
                                 {"max_limits", array({180, 85, 120, 360})}};
    // Each row carries a complete file, so rows do not depend on each other and can be reordered.
    // Only the row numbers in the failure messages shift then.
    const struct
    {
        QJsonObject file;
        CoupledType type;
    } table[] = {
        {sixAxis(), CoupledType::NoCoupling},
        {with(sixAxis(), "link3_dynamic_limits", array({-20, 100})), CoupledType::J3Absolute},
        {with(with(sixAxis(), "link3_dynamic_limits", array({-20, 100})), "joint3_definition", 0), CoupledType::J3Relative},
        {with(with(with(sixAxis(), "link3_dynamic_limits", array({-20, 100})), "joint3_definition", 0),
              "link4_dynamic_limits", array({-10, 10})),
         CoupledType::J3Relative},
        {with(with(sixAxis(), "link3_dynamic_limits", array({-20, 100})), "link4_dynamic_limits", array({-10, 10})),
         CoupledType::J3J4Absolute},
        {with(sixAxis(), "link4_dynamic_limits", array({-10, 10})), CoupledType::J5Absolute},
        {with(palletizer, "link4_dynamic_limits", array({-10, 10})), CoupledType::J4Absolute},
        {with(with(palletizer, "link4_dynamic_limits", array({-10, 10})), "joint5_definition", 0), CoupledType::J4Relative},
        // An empty or reversed range is no range; a single value is none either.
        {with(sixAxis(), "link3_dynamic_limits", array({10, 10})), CoupledType::NoCoupling},
        {with(sixAxis(), "link3_dynamic_limits", array({10, -10})), CoupledType::NoCoupling},
        {with(sixAxis(), "link3_dynamic_limits", array({-10})), CoupledType::NoCoupling},
    };
    int row = 0;
    for (const auto& entry : table) {
        SCOPED_TRACE(row++);
        const auto r = read(entry.file);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->coupledType, entry.type);
    }
    // Values after the second are ignored rather than refused, so {-20, 100, 7} reads as the range
    // -20..100.
    const auto r = read(with(sixAxis(), "link3_dynamic_limits", array({-20, 100, 7})));
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(r->link3DynamicLimits.lower, -20 * kDeg);
    EXPECT_DOUBLE_EQ(r->link3DynamicLimits.upper, 100 * kDeg);
}

// The file gives the robot frame as seen from the base, the result holds the opposite direction.
// The first three numbers are used unscaled, the last three are degrees. A turn about z leaves z
// alone, so a height of 0.5 comes back as -0.5.
TEST_F(RobotParametersTest, InvertsTheRobotFrameIntoTheBasePose)
{
    const auto r = read(with(sixAxis(), "robot_frame_in_robot_base_frame", array({0, 0, 0.5, 0, 0, 90})));
    ASSERT_NE(r, nullptr);
    const Pose robotInBase(OVector3d(0, 0, 0.5), OQuaternion::fromAngleAxis(M_PI_2, OVector3d(0, 0, 1)));
    EXPECT_TRUE(r->basePoseInRobotFrame.isApprox(robotInBase.inverse(), 1e-15));
    EXPECT_NEAR(r->basePoseInRobotFrame.position().z(), -0.5, 1e-15);

    // The angles are intrinsic x, y, z: Rx(10°)·Ry(20°)·Rz(30°).
    const auto tilted = read(with(sixAxis(), "robot_frame_in_robot_base_frame", array({0.1, -0.2, 0.3, 10, 20, 30})));
    ASSERT_NE(tilted, nullptr);
    // The order of the factors matters, as rotations do not commute. The first case has a single
    // non-zero angle and could not reveal a wrong order, which is why this one uses three
    // different angles.
    const OQuaternion rotation = OQuaternion::fromAngleAxis(10 * kDeg, OVector3d(1, 0, 0))
                                 * OQuaternion::fromAngleAxis(20 * kDeg, OVector3d(0, 1, 0))
                                 * OQuaternion::fromAngleAxis(30 * kDeg, OVector3d(0, 0, 1));
    EXPECT_TRUE(tilted->basePoseInRobotFrame.isApprox(Pose(OVector3d(0.1, -0.2, 0.3), rotation).inverse(), 1e-15));

    // The array must have exactly six values or none: three and seven are refused, while an empty
    // one means the identity.
    expectRefused(with(sixAxis(), "robot_frame_in_robot_base_frame", array({0, 0, 0.5})));
    expectRefused(with(sixAxis(), "robot_frame_in_robot_base_frame", array({0, 0, 0.5, 0, 0, 0, 1})));
    const auto identity = read(with(sixAxis(), "robot_frame_in_robot_base_frame", QJsonArray()));
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(identity->basePoseInRobotFrame == Pose());
}

// Only lower-case x and y turn the flange. Anything else, including a capital X or a number, gives
// the identity and is not an error, so a wrong letter in a file goes unreported.
TEST_F(RobotParametersTest, ReadsTheFlangeOrientationLetter)
{
    const struct
    {
        QJsonValue value;
        OQuaternion orientation;
    } table[] = {{"x", OQuaternion::fromRpy(0, -M_PI_2, 0)},
                 {"y", OQuaternion::fromRpy(M_PI_2, 0, 0)},
                 {"X", OQuaternion()},
                 {"z", OQuaternion()},
                 {1, OQuaternion()}};
    for (const auto& row : table) {
        const auto r = read(with(sixAxis(), "flange_frame_orientation", row.value));
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->flangeOrientation == row.orientation);
    }
}

// One file with both offsets is read under three types. The spherical-wrist type gives 0.0 even
// though the keys are present, so the algo_type decides and not the presence of the keys.
TEST_F(RobotParametersTest, ReadsShoulderAndElbowOffsetsOnlyForUrLikeTypes)
{
    // The precise UR-like layout also needs its six DH rows.
    const QJsonObject offsets = with(
        with(with(with(with(with(sixAxis(), "shoulder_offset", 0.12), "elbow_offset", -0.09), "a", repeated(6, 0.1)),
                  "link", repeated(6, 0.1)),
             "theta", repeated(6, 0)),
        "alpha", repeated(6, 0));
    const auto spherical = read(offsets);
    ASSERT_NE(spherical, nullptr);
    EXPECT_EQ(spherical->shoulderOffset, 0.0);
    EXPECT_EQ(spherical->elbowOffset, 0.0);
    for (const char* name : {"UR_UR5_Like", "UR_UR5_Like_Precise"}) {
        const auto ur = read(with(offsets, "algo_type", name));
        ASSERT_NE(ur, nullptr) << name;
        EXPECT_EQ(ur->shoulderOffset, 0.12);
        EXPECT_EQ(ur->elbowOffset, -0.09);
    }
}

// If the first alpha is above 45 degrees, a and alpha move down one row while d and theta stay in
// place. Row 0 then gets zeros, and the last stored a and alpha are dropped. This file starts with
// 90, so it is shifted.
TEST_F(RobotParametersTest, BuildsDhRowsAndShiftsAFirstTwistAbove45Degrees)
{
    const QJsonObject dh = with(with(with(with(sixAxis(), "a", array({0.1, 0.2, 0.3, 0.4, 0.5, 0.6})), "link",
                                               array({0.01, 0.02, 0.03, 0.04, 0.05, 0.06})),
                                          "theta", array({0, -90, 0, 0, 0, 180})),
                                     "alpha", array({90, 0, 90, -90, 90, 0}));
    const auto r = read(dh);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->dhRows.size(), 6u);
    // Stored a values 0.1 to 0.6 become 0 to 0.5: each row takes the value of the row before, and
    // 0.6 appears nowhere.
    const double a[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5};
    const double alpha[] = {0, 90, 0, 90, -90, 90};
    const double d[] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06};
    const double theta[] = {0, -90, 0, 0, 0, 180};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(r->dhRows[i].a, a[i]);
        EXPECT_DOUBLE_EQ(r->dhRows[i].d, d[i]);
        EXPECT_DOUBLE_EQ(r->dhRows[i].theta, theta[i] * kDeg);
        EXPECT_DOUBLE_EQ(r->dhRows[i].alpha, alpha[i] * kDeg);
    }
    // The limit itself does not shift: with exactly 45 the first row keeps its own a of 0.1 and
    // its own alpha.
    const auto unshifted = read(with(dh, "alpha", array({45, 0, 90, -90, 90, 0})));
    ASSERT_NE(unshifted, nullptr);
    EXPECT_DOUBLE_EQ(unshifted->dhRows[0].a, 0.1);
    EXPECT_DOUBLE_EQ(unshifted->dhRows[0].alpha, 45 * kDeg);

    // Five theta values cannot fill the six rows that the other three arrays describe, so the
    // whole file is refused instead of being cut to five rows.
    expectRefused(with(dh, "theta", array({0, 0, 0, 0, 0})));
}

// Neither entry is converted or trimmed: the flip stays a string, and the trailing zeros of
// dhPassive are still there afterwards.
TEST_F(RobotParametersTest, KeepsAxisFlipDhAndPassiveLengthsAsStored)
{
    const auto r = read(with(with(with(sixAxis(), "axis_flip", "100101"), "dhPassive", array({0.3, 0.2, 0, 0, 0, 0})),
                             "algo_type", "SphericalWrist_SixAxis_J3Plink"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->modelKind, RobotModelKind::SphericalWristSixAxisJ3Plink);
    EXPECT_EQ(r->axisFlip, "100101");
    expectValues(r->dhPassive, {0.3, 0.2, 0, 0, 0, 0});
}

// Two values for six joints are dropped as a whole, the 10 and 20 are not kept in part. Not every
// short list is treated this way: five values are refused in
// RefusesArraysThatDoNotFitTheModelKind. The parentheses in Jps(6) matter, because braces would
// list joint values.
TEST_F(RobotParametersTest, MissingOrShortMasteringIsZero)
{
    for (const QJsonObject& root : {sixAxis(), with(sixAxis(), "mastering_joints", array({10, 20})),
                                    with(sixAxis(), "mastering_joints", "0,0,0")}) {
        const auto r = read(root);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->masteringJoints, Jps(6));
    }
    // With the right length, entries are judged one by one. The string and the boolean count as 0
    // but keep their places, so 90 still lands on the third joint.
    const auto r = read(with(sixAxis(), "mastering_joints", QJsonArray{0, "x", 90, 0, true, 0}));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->masteringJoints, (Jps{0.0, 0.0, 90 * kDeg, 0.0, 0.0, 0.0}));
}

// An exception leaving robotParameters would make the test fail, so these cases also check that
// too many values end in an ordinary refusal. Eight limits are tried with seven, two and no
// mastering values, because each length could take a different way through the loader.
TEST_F(RobotParametersTest, RefusesMoreThanSevenMasteringValuesOrJointsWithoutThrowing)
{
    expectRefused(with(sixAxis(), "mastering_joints", repeated(8, 1.0)));
    for (const QJsonValue& mastering : {QJsonValue(repeated(7, 1.0)), QJsonValue(repeated(2, 1.0)), QJsonValue()}) {
        QJsonObject root = with(with(sixAxis(), "min_limits", repeated(8, -90)), "max_limits", repeated(8, 90));
        // The null entry of the list stands for a file without the key. It is skipped, not stored
        // as a JSON null.
        if (!mastering.isNull())
            root.insert("mastering_joints", mastering);
        expectRefused(root);
    }
}

// The smallest refused value, 6e5 degrees, is about 10472 rad and thus just past 1e4. The accepted
// 36000 degrees are 100 turns, about 628 rad.
TEST_F(RobotParametersTest, RefusesLimitsAndMasteringTooLargeToTurn)
{
    // Beyond about 1e4 rad a whole turn is no longer kept exactly, and near 1e17 rad it is lost in
    // rounding altogether; such values make no joint of any robot.
    for (double value : {1e19, -1e19, 1e300, 6e5, -6e5}) {
        SCOPED_TRACE(value);
        // The value is tried in all three arrays and at different positions, so a check of only
        // one array or only the first entry would be noticed.
        expectRefused(with(sixAxis(), "max_limits", array({170, 45, 156, 185, 120, value})));
        expectRefused(with(sixAxis(), "min_limits", array({value, -190, -120, -185, -120, -350})));
        expectRefused(with(sixAxis(), "mastering_joints", array({0, -90, 90, 0, value, 0})));
    }
    // Many whole turns are still joint values.
    EXPECT_NE(read(with(sixAxis(), "max_limits", array({170, 45, 156, 185, 120, 36000}))), nullptr);
}

TEST_F(RobotParametersTest, RefusesMoreThan255LimitValuesBeforeConversion)
{
    // 262 values would wrap an 8-bit joint count to 6.
    for (int n : {256, 262, 1000}) {
        SCOPED_TRACE(n);
        // Both arrays get the same length, so a mismatch between them cannot be the reason for the
        // refusal. In eight bits 256 would wrap to 0 and 1000 to 232.
        expectRefused(with(with(sixAxis(), "min_limits", repeated(n, -90)), "max_limits", repeated(n, 90)));
    }
}

// The name has to match exactly: other case and a trailing underscore are refused, as are a number
// and a missing key. There is no default model kind.
TEST_F(RobotParametersTest, RefusesUnknownAlgoTypes)
{
    expectRefused(with(sixAxis(), "algo_type", "sphericalwrist_sixaxis"));
    expectRefused(with(sixAxis(), "algo_type", "SphericalWrist_SixAxis_"));
    expectRefused(with(sixAxis(), "algo_type", 0));
    expectRefused(without(sixAxis(), "algo_type"));
}

TEST_F(RobotParametersTest, RefusesArraysThatDoNotFitTheModelKind)
{
    const QJsonObject six = sixAxis();
    // Limits need one value per joint, and a longer array is not cut. For dhPassive the content
    // counts too: four values with non-zero third and fourth entries are refused for this type,
    // while AcceptsWhatTheModelKindReads takes the same length ending in zeros. The rows with
    // another algo_type lack something that type needs, such as enough dh values or six DH rows.
    const QJsonObject table[] = {
        without(six, "min_limits"),
        with(six, "min_limits", array({-90, -90})),
        without(six, "max_limits"),
        with(six, "max_limits", array({90, 90, 90, 90, 90})),
        with(six, "max_limits", array({90, 90, 90, 90, 90, 90, 90})),
        with(with(six, "min_limits", repeated(7, -90)), "max_limits", repeated(7, 90)),
        with(with(six, "min_limits", repeated(5, -90)), "max_limits", repeated(5, 90)),
        with(six, "dh", array({0.4, 0.025, 0.455, 0.035, 0.42})),
        without(six, "dh"),
        with(six, "mastering_joints", array({0, 0, 0, 0, 0})),
        with(six, "mastering_joints", array({0, 0, 0, 0, 0, 0, 0})),
        with(six, "mastering_joints", repeated(9, 0)),
        with(with(six, "min_limits", repeated(9, -90)), "max_limits", repeated(9, 90)),
        with(six, "axis_flip", "1001011"),
        with(six, "dhPassive", array({0.3, 0.2, 0})),
        with(six, "dhPassive", array({0.3, 0.2, 0.1, 0.4})),
        with(six, "dhPassive", array({0.3, 0.2, 0, 0, 0})),
        with(six, "dhPassive", array({0.3, 0.2, 0, 0, 0, 0, 0})),
        with(with(six, "algo_type", "SphericalWrist_SixAxis_STAUBLI_TX2_60_Like"), "dh", array({1, 1, 1, 1, 1, 1})),
        with(with(six, "algo_type", "SphericalWrist_SixAxis_KAWASAKI_BX250L_Like"), "dh", array({1, 1, 1, 1, 1, 1, 1})),
        with(with(six, "algo_type", "UR_UR5_Like_Precise"), "dh", QJsonArray()),
        with(with(with(with(with(six, "algo_type", "UR_UR5_Like_Precise"), "a", repeated(5, 0.1)), "link", repeated(5, 0.1)),
                  "theta", repeated(5, 0)),
             "alpha", repeated(5, 0)),
    };
    int row = 0;
    for (const QJsonObject& root : table) {
        SCOPED_TRACE(row++);
        expectRefused(root);
    }
}

TEST_F(RobotParametersTest, AcceptsWhatTheModelKindReads)
{
    const QJsonObject six = sixAxis();
    // These are the near neighbours of the refused files. A flip string may be shorter than the
    // joint count, a seventh dh value does no harm, and the precise UR-like type does without dh
    // once its six rows are complete.
    const QJsonObject table[] = {
        with(six, "axis_flip", "10"),
        with(six, "dhPassive", array({0.3, 0.2, 0, 0})),
        with(six, "dhPassive", array({0.3, 0.2, 0.1, 0.4, 0.5, 0.6})),
        with(six, "dh", array({0.4, 0.025, 0.455, 0.035, 0.42, 0.08, 0.1})),
        with(with(with(six, "algo_type", "SphericalWrist_SixAxis_KAWASAKI_BX250L_Like"), "dh", array({1, 1, 1, 1, 1, 1, 1})),
             "dhPassive", array({0, 0, 0.1, 0.2})),
        with(with(with(with(with(with(six, "algo_type", "UR_UR5_Like_Precise"), "dh", QJsonArray()), "a", repeated(6, 0.1)),
                       "link", repeated(6, 0.1)),
                  "theta", repeated(6, 0)),
             "alpha", repeated(6, 0)),
    };
    int row = 0;
    for (const QJsonObject& root : table) {
        SCOPED_TRACE(row++);
        EXPECT_NE(read(root), nullptr);
        EXPECT_FALSE(m_error.isError());
    }
}

// Errors from reading the file must arrive unchanged. A missing folder and a name that leaves the
// library both give RobotNotFound, and only a file that exists but cannot be parsed gives
// AlgoFileParseFailed.
TEST_F(RobotParametersTest, PassesReaderFailuresOn)
{
    ErrorDesc error;
    EXPECT_EQ(robotParameters("abb_nothere", error), nullptr);
    EXPECT_EQ(error.title, RobotResourceLoadingResult({Type::RobotNotFound, "abb_nothere"}).toTitle());
    ErrorDesc unsafe;
    EXPECT_EQ(robotParameters("../abb_irb120", unsafe), nullptr);
    EXPECT_EQ(unsafe.title, RobotResourceLoadingResult({Type::RobotNotFound, "../abb_irb120"}).toTitle());
    // Written as raw text, because a QJsonObject could not produce the unfinished JSON needed
    // here.
    m_library.writeFile("test/test_robot/test_robot_algo.json", "{");
    ErrorDesc broken;
    EXPECT_EQ(robotParameters(kType.toStdString(), broken), nullptr);
    EXPECT_EQ(broken.title, RobotResourceLoadingResult({Type::AlgoFileParseFailed, kType}).toTitle());
}

// No temporary library is set up, so this needs the sample robots to be present in the library
// path in force when it runs.
TEST(RobotParameters, ReadsTheSampleRobots)
{
    const struct
    {
        const char* type;
        RobotModelKind kind;
        CoupledType coupled;
        // True if the base pose differs from the identity, which is expected of abb_irb120 alone.
        bool basePose;
    } table[] = {
        {"kuka_kr6r900sixx", RobotModelKind::SphericalWristSixAxis, CoupledType::NoCoupling, false},
        {"abb_irb120", RobotModelKind::SphericalWristSixAxis, CoupledType::NoCoupling, true},
        {"fanuc_lrmate200id", RobotModelKind::SphericalWristSixAxis, CoupledType::J3Absolute, false},
        {"abb_irb6660", RobotModelKind::SphericalWristSixAxisJ3Plink, CoupledType::J3Relative, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        ErrorDesc error;
        const auto r = robotParameters(row.type, error);
        ASSERT_NE(r, nullptr) << error.title.toStdString();
        EXPECT_EQ(r->modelKind, row.kind);
        EXPECT_EQ(r->coupledType, row.coupled);
        EXPECT_EQ(r->basePoseInRobotFrame != Pose(), row.basePose);
        EXPECT_EQ(r->masteringJoints.count(), 6);
    }
}

// QDebug writes straight into the string. With space left on, a blank follows the closing brace;
// nospace() removes it, and the wanted texts below differ accordingly.
QString streamed(const Jps& jps, bool space = true)
{
    QString text;
    QDebug debug(&text);
    if (!space)
        debug.nospace();
    debug << jps;
    return text;
}

// Numbers are cut to six significant digits, so 1234567 is written as 1.23457e+06. The output is
// for logs and cannot be read back without loss.
TEST(JpsDebugStream, WritesValuesInBracesIndependentOfTheLocale)
{
    EXPECT_EQ(streamed(Jps{1.0, 2.5}), "{1, 2.5} ");
    EXPECT_EQ(streamed(Jps{1.0, 2.5}, false), "{1, 2.5}");
    EXPECT_EQ(streamed(Jps()), "{} ");
    EXPECT_EQ(streamed(Jps{0.123456789, -1e-7, 1234567.0}), "{0.123457, -1e-07, 1.23457e+06} ");
    // A German locale writes a decimal comma, so 2.5 would appear as 2,5 if the default locale
    // were used. The default applies to the whole process and is put back right after the check.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(streamed(Jps{2.5}), "{2.5} ");
    QLocale::setDefault(QLocale::c());
    // Quoting is left off, automatic spaces as they were.
    QString text;
    {
        QDebug debug(&text);
        // A QString is normally streamed in quotes. The plain x in the wanted text shows that the
        // switch made for the joint values stays in force for what follows.
        debug << Jps{1.0} << QStringLiteral("x");
    }
    EXPECT_EQ(text, "{1} x ");
}

} // namespace
} // namespace orvo
