#include "robots/robot_spherical_wrist.h"

#include <cmath>

#include <gtest/gtest.h>

#include "robots/closed_form_solutions.h"
#include "support/joint_checks.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

constexpr double kDeg = M_PI / 180.0;

const RobotSphericalWrist& asSphericalWrist(const RobotKinematics& model)
{
    return dynamic_cast<const RobotSphericalWrist&>(model);
}

double poseError(const Pose& a, const Pose& b)
{
    const Eigen::Isometry3d x = a.toAffineEigen();
    const Eigen::Isometry3d y = b.toAffineEigen();
    return std::max((x.translation() - y.translation()).norm(), (x.linear() - y.linear()).norm());
}

/// The J5 model angle of @p q, and the distance of its wrist centre from the limits of the arm's reach.
struct Conditioning
{
    double sinJ5;
    double reachMargin;
    double axisDistance;
};

Conditioning conditioning(const RobotSphericalWrist& model, const Jps& q, const SphericalWristLengths& l)
{
    const Jps d = model.decoupleJps(q);
    const double v5 = model.axisSign(4) * d[4] - model.mastering(4);
    const Pose flange = model.basePoseInRobotFrame().inverse() * model.calcFlangeFk(q);
    const Eigen::Isometry3d last =
        (flange * Pose(OQuaternion::fromRpy(0, M_PI_2, 0)).inverse()).toAffineEigen();
    const Eigen::Vector3d w = calcWristCentre(l, last);
    const double radial = std::hypot(w.x(), w.y());
    const double r = std::hypot(l.c3, l.a2);
    double margin = INFINITY;
    for (double e : {radial - l.a1, -radial - l.a1}) {
        const double dist = std::hypot(e, w.z() - l.c1);
        margin = std::min({margin, std::abs(dist - (l.c2 + r)), std::abs(dist - std::abs(l.c2 - r))});
    }
    return {std::sin(v5), margin, radial};
}

/// The lengths of a sample robot, from its "dh" values.
SphericalWristLengths sampleLengths(const std::string& type)
{
    const QJsonArray dh = test::TemporaryRobotLibrary::sampleAlgo(QString::fromStdString(type)).value("dh").toArray();
    return {dh[0].toDouble(), dh[1].toDouble(), dh[2].toDouble(), 0.0, dh[3].toDouble(), dh[4].toDouble(),
            dh[5].toDouble()};
}

TEST(RobotSphericalWrist, ForwardKinematicsOfTheSampleRobotsMatchesHandWorkedPoses)
{
    const Pose flangeDown(OQuaternion::fromRpy(0, M_PI_2, 0));
    const struct
    {
        const char* type;
        Jps q;
        OVector3d position;
        OQuaternion orientation;
    } table[] = {
        // Joint zero of the KUKA lies a quarter turn from the model zero in J2 and J3: arm stretched forward.
        {"kuka_kr6r900sixx", Jps(6), {0.025 + 0.455 + 0.420 + 0.080, 0, 0.400 + 0.035},
         flangeDown.orientation()},
        // Its home: upper arm up, forearm forward; J1 is flipped, so +90° turns the arm to -y.
        {"kuka_kr6r900sixx", Jps{90 * kDeg, -90 * kDeg, 90 * kDeg, 0, 0, 0}, {0, -(0.025 + 0.420 + 0.080), 0.400 + 0.455 + 0.035},
         OQuaternion::fromRpy(0, 0, -M_PI_2) * flangeDown.orientation()},
        // Mounted 0.1 m up and turned by a half turn: the base pose is the inverse of that.
        {"abb_irb120", Jps(6), {-(0.302 + 0.072), 0, 0.290 + 0.270 + 0.070 - 0.1},
         OQuaternion::fromRpy(0, 0, M_PI) * flangeDown.orientation()},
        {"fanuc_lrmate200id", Jps(6), {0.050 + 0.335 + 0.080, 0, 0.330 + 0.330 + 0.035}, flangeDown.orientation()},
        // FANUC's J3 is flipped and counted from the horizontal: J2 alone leaves the forearm level.
        {"fanuc_lrmate200id", Jps{0, 90 * kDeg, 0, 0, 0, 0}, {0.050 + 0.330 + 0.335 + 0.080, 0, 0.330 + 0.035},
         flangeDown.orientation()},
        {"abb_irb6660", Jps(6), {0.300 + 0.8935 + 0.200, 0, 0.8145 + 0.700 + 0.280}, flangeDown.orientation()},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.type + (" " + row.q.toString()));
        const auto model = test::createRobot(row.type);
        const Pose flange = model->calcFlangeFk(row.q);
        EXPECT_LT(poseError(flange, Pose(row.position, row.orientation)), 1e-12)
            << flange.position().x() << " " << flange.position().y() << " " << flange.position().z();
    }
}

TEST(RobotSphericalWrist, EverySolutionOfRandomReachablePosesReproducesThePose)
{
    test::Random random(41011);
    for (const std::string& type : test::sampleRobotTypes()) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        const RobotSphericalWrist& wrist = asSphericalWrist(*model);
        const SphericalWristLengths lengths = sampleLengths(type);
        int tested = 0;
        for (int n = 0; n < 1500; ++n) {
            const Jps q = test::drawJpsInLimits(*model, random);
            ASSERT_EQ(q.count(), 6);
            // Singular wrists merge solutions and poses at the edge of the reach are solved within the
            // acos tolerance only; both have tests of their own.
            const Conditioning c = conditioning(wrist, q, lengths);
            if (std::abs(c.sinJ5) < 1e-3 || c.reachMargin < 1e-4 || c.axisDistance < 1e-3)
                continue;
            SCOPED_TRACE(q.toString());
            ++tested;
            const Pose target = model->calcFlangeFk(q);
            const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(target, q);
            EXPECT_LE(solutions.size(), 8u);
            bool found = false;
            for (const Jps& s : solutions) {
                EXPECT_LT(poseError(model->calcFlangeFk(s), target), 1e-9) << s.toString();
                found = found || test::sameUpToWholeTurns(s, q, 1e-8);
            }
            EXPECT_TRUE(found);
            const Jps best = model->calcJpsFlangeIk(target, q, 0);
            EXPECT_TRUE(best.isApprox(q, 1e-8)) << best.toString();
        }
        EXPECT_GT(tested, 1000);
    }
}

TEST(RobotSphericalWrist, KeepsModelAnglesWhenAsked)
{
    const auto model = test::createRobot("kuka_kr6r900sixx");
    const RobotSphericalWrist& wrist = asSphericalWrist(*model);
    const Pose target = model->calcFlangeFk(Jps{0.3, -1.2, 1.1, 0.4, 0.7, -0.2});
    std::vector<Jps> modelAngles = wrist.solveSphericalWristIk(target, true);
    const std::vector<Jps> joints = wrist.solveSphericalWristIk(target, false);
    ASSERT_EQ(modelAngles.size(), 8u);
    for (Jps& v : modelAngles)
        v = modelAnglesToJps(*model, v);
    wrapIntoJointLimitWindow(model->joints(), modelAngles);
    EXPECT_EQ(modelAngles, joints);
    EXPECT_EQ(model->upperArmLength(), 0.455);
}

TEST(RobotSphericalWrist, HasNoSolutionOutOfReachOrWithTheWristCentreOnTheJ1Axis)
{
    const auto model = test::createRobot("abb_irb120");
    const Pose base = model->basePoseInRobotFrame();
    const Pose flangeDown(OQuaternion::fromRpy(0, M_PI, 0));
    // Above J1, the flange pointing down: the wrist centre lies on the J1 axis.
    const Pose onAxis = base * Pose(OVector3d(0, 0, 0.45), flangeDown.orientation());
    EXPECT_TRUE(model->calcAllFlangeIkSolution(onAxis, Jps(6)).empty());
    EXPECT_EQ(model->calcJpsFlangeIk(onAxis, Jps(6), 0).count(), 0);
    const Pose far = base * Pose(OVector3d(2.0, 0.3, 0.5), flangeDown.orientation());
    EXPECT_TRUE(model->calcAllFlangeIkSolution(far, Jps(6)).empty());
    EXPECT_EQ(model->calcJpsFlangeIk(far, Jps(6), 0).count(), 0);
}

TEST(RobotSphericalWrist, SplitsJ4AndJ6AtTheWristSingularityLikeTheReference)
{
    // J4 and J6 are flipped on this robot, so the split works on their model angles.
    const auto model = test::createRobot("kuka_kr6r900sixx");
    std::vector<Jps> solutions{Jps{0, 0, 0, 0.2, 0, 0.4}};
    model->reviseIkSolution(Jps{0, 0, 0, 1, 0, 0.5}, solutions, nullptr);
    ASSERT_EQ(solutions.size(), 1u);
    EXPECT_TRUE(solutions[0].isApprox(Jps{0, 0, 0, 0.55, 0, 0.05}, 1e-15)) << solutions[0].toString();

    // The best solution of a singular pose keeps the pose and follows the reference.
    const Jps q{0.3, -1.2, 1.1, 0.4, 0.0, -0.2};
    const Pose target = model->calcFlangeFk(q);
    const Jps reference{0.3, -1.2, 1.1, 1.0, 0.0, 0.1};
    const Jps best = model->calcJpsFlangeIk(target, reference, 0);
    ASSERT_EQ(best.count(), 6);
    EXPECT_LT(poseError(model->calcFlangeFk(best), target), 1e-9);
    EXPECT_NEAR(best[3] - reference[3], best[5] - reference[5], 1e-12);
    EXPECT_NEAR(best[3] + best[5], q[3] + q[5], 1e-12);
}

TEST(RobotSphericalWrist, SplitsAtJ5HalfTurnAndTestsTheLimitsAfterTheSplit)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("abb_irb120");
    algo["min_limits"] = QJsonArray{-165, -110, -110, -20, -200, -400};
    algo["max_limits"] = QJsonArray{165, 110, 70, 20, 200, 400};
    algo.remove("robot_frame_in_robot_base_frame");
    library.writeAlgo("abb_wide", algo);
    const auto model = test::createRobot("abb_wide");

    // At J5 = π only J4 - J6 matters; it is split like the reference's J4 - J6.
    const Jps q{0.2, 0.3, -0.4, 0.1, M_PI, 0.5};
    const Pose target = model->calcFlangeFk(q);
    const std::vector<Jps> raw = model->calcAllFlangeIkSolution(target, q);
    EXPECT_TRUE(std::any_of(raw.begin(), raw.end(), [](const Jps& s) { return s[4] == M_PI && s[3] == 0.0; }));
    const Jps reference{0.2, 0.3, -0.4, 0.2, M_PI, 0.3};
    const Jps best = model->calcJpsFlangeIk(target, reference, 0);
    ASSERT_EQ(best.count(), 6);
    EXPECT_LT(poseError(model->calcFlangeFk(best), target), 1e-9);
    EXPECT_NEAR(best[3] - reference[3], -(best[5] - reference[5]), 1e-12);
    EXPECT_NEAR(best[3] - best[5], q[3] - q[5], 1e-12);

    // A split that would leave J4's narrow window drops the solution instead of returning it.
    std::vector<Jps> solutions{Jps{0.2, 0.3, -0.4, 0.0, 0.0, 0.6}};
    model->reviseIkSolution(Jps{0.2, 0.3, -0.4, 0.0, 0.0, 3.0}, solutions, nullptr);
    EXPECT_TRUE(solutions.empty());
    for (double r6 : {2.0, -2.5, 0.6}) {
        std::vector<Jps> revised = model->calcAllFlangeIkSolution(model->calcFlangeFk(Jps{0.2, 0.3, -0.4, 0, 0, 0.6}),
                                                                  Jps(6));
        model->reviseIkSolution(Jps{0.2, 0.3, -0.4, 0.0, 0.0, r6}, revised, nullptr);
        for (const Jps& s : revised)
            EXPECT_TRUE(model->isJpsInLimits(s)) << s.toString();
    }
}

// Joint values of every sample robot drawn inside the limits, away from the arm's reach limits and the
// J1 axis, for the tests that place one joint where they need it.
std::vector<Jps> armPoses(const RobotKinematics& model, const std::string& type, test::Random& random, int count)
{
    const SphericalWristLengths lengths = sampleLengths(type);
    std::vector<Jps> poses;
    while (int(poses.size()) < count) {
        const Jps q = test::drawJpsInLimits(model, random);
        const Conditioning c = conditioning(asSphericalWrist(model), q, lengths);
        if (q.count() == 6 && c.reachMargin > 1e-3 && c.axisDistance > 1e-2)
            poses.push_back(q);
    }
    return poses;
}

// @p s equals @p q up to whole turns. Beside a wrist singularity J4 and J6 are fixed only to the arm's
// rounding error over sin J5 each, while their sum (difference near a half turn) is exact.
bool isNearWristSolution(const Jps& s, const Jps& q)
{
    const double wristTolerance = 1e-8 + 1e-12 / std::abs(std::sin(q[4]));
    for (uint8_t i = 0; i < 6; ++i) {
        const double tolerance = i == 3 || i == 5 ? wristTolerance : 1e-8;
        if (!(std::abs(std::remainder(s[i] - q[i], 2.0 * M_PI)) <= tolerance))
            return false;
    }
    return true;
}

TEST(RobotSphericalWrist, SolvesPosesWithJ5NearZeroAndHalfTurn)
{
    test::Random random(4101);
    for (const std::string& type : test::sampleRobotTypes()) {
        const auto model = test::createRobot(type);
        for (Jps q : armPoses(*model, type, random, 10)) {
            for (double j5 : {0.0, 1e-7, -1e-7, 2e-6, -2e-6, 1e-5, -1e-5, 1e-4, -1e-4, M_PI - 1e-6}) {
                q[4] = j5;
                SCOPED_TRACE(type + " " + q.toString());
                const Pose target = model->calcFlangeFk(q);
                const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(target, q);
                bool found = false;
                for (const Jps& s : solutions) {
                    EXPECT_LE(poseError(model->calcFlangeFk(s), target), 1e-9) << s.toString();
                    found = found || isNearWristSolution(s, q);
                }
                // At J5 = 0 exactly, J4 and J6 share one rotation: the split of the revision finds them.
                EXPECT_TRUE(found || j5 == 0.0);
                if (!model->isJpsInLimits(q))
                    continue;
                const Jps best = model->calcJpsFlangeIk(target, q, 0);
                ASSERT_EQ(best.count(), 6);
                EXPECT_LE(poseError(model->calcFlangeFk(best), target), 1e-9) << best.toString();
                EXPECT_TRUE(isNearWristSolution(best, q)) << best.toString();
            }
        }
    }
}

// Just beside the wrist singularity J4 and J6 carry rounding noise of order eps / sin J5; seeded by its
// own joints the best solution is the pose's own, to far below that.
TEST(RobotSphericalWrist, BestSolutionBesideTheWristSingularityIsTheSeedItself)
{
    test::Random random(4102);
    for (const std::string& type : test::sampleRobotTypes()) {
        const auto model = test::createRobot(type);
        for (Jps q : armPoses(*model, type, random, 10)) {
            for (double j5 : {1e-9, -1e-9, 1e-7, -3e-7, M_PI - 1e-9}) {
                q[4] = j5;
                if (!model->isJpsInLimits(q))
                    continue;
                SCOPED_TRACE(type + " " + q.toString());
                const Pose target = model->calcFlangeFk(q);
                const Jps best = model->calcJpsFlangeIk(target, q, 0);
                ASSERT_EQ(best.count(), 6);
                EXPECT_LE(poseError(model->calcFlangeFk(best), target), 1e-9) << best.toString();
                EXPECT_TRUE(best.isApprox(q, 1e-8)) << best.toString();
            }
        }
    }
}

TEST(RobotSphericalWrist, SolvesPosesWithAJointOnItsSoftLimit)
{
    test::Random random(4102);
    for (const std::string& type : test::sampleRobotTypes()) {
        const auto model = test::createRobot(type);
        int tested = 0;
        for (const Jps& drawn : armPoses(*model, type, random, 12)) {
            for (uint8_t j = 0; j < 6; ++j) {
                for (bool upper : {false, true}) {
                    Jps q = drawn;
                    const RangeF& limit = model->joints()[j].softLimit;
                    q[j] = upper ? limit.upper : limit.lower;
                    const Conditioning c = conditioning(asSphericalWrist(*model), q, sampleLengths(type));
                    if (!model->isJpsInLimits(q) || std::abs(c.sinJ5) < 1e-3 || c.reachMargin < 1e-3 || c.axisDistance < 1e-2)
                        continue;
                    SCOPED_TRACE(type + " " + q.toString());
                    ++tested;
                    const Pose target = model->calcFlangeFk(q);
                    const Jps best = model->calcJpsFlangeIk(target, q, 0);
                    ASSERT_EQ(best.count(), 6);
                    EXPECT_TRUE(model->isJpsInLimits(best));
                    EXPECT_LE(poseError(model->calcFlangeFk(best), target), 1e-9);
                }
            }
        }
        EXPECT_GT(tested, 50) << type;
    }
}

TEST(RobotSphericalWrist, HugeOrUndefinedReferencesGiveOnlySolutionsInsideTheLimits)
{
    test::Random random(4103);
    const double references[] = {-1e300, -2e15, -INFINITY, NAN, 1e300, 2e15};
    for (const std::string& type : test::sampleRobotTypes()) {
        const auto model = test::createRobot(type);
        for (Jps q : armPoses(*model, type, random, 4)) {
            for (bool singular : {false, true}) {
                if (singular)
                    q[4] = 0.0;
                const Pose target = model->calcFlangeFk(q);
                for (uint8_t j = 0; j < 6; ++j) {
                    for (double value : references) {
                        Jps reference = q;
                        reference[j] = value;
                        SCOPED_TRACE(type + " target " + q.toString() + " reference " + reference.toString());
                        std::vector<Jps> solutions = model->calcAllFlangeIkSolution(target, reference);
                        model->reviseIkSolution(reference, solutions, nullptr);
                        for (const Jps& s : solutions) {
                            EXPECT_TRUE(model->isJpsInLimits(s)) << s.toString();
                            EXPECT_LE(poseError(model->calcFlangeFk(s), target), 1e-9) << s.toString();
                        }
                        const Jps best = model->calcJpsFlangeIk(target, reference, 0);
                        if (best.count() > 0) {
                            EXPECT_TRUE(model->isJpsInLimits(best)) << best.toString();
                            EXPECT_LE(poseError(model->calcFlangeFk(best), target), 1e-9) << best.toString();
                        }
                    }
                }
            }
        }
    }
    // A value that cannot be turned is tested against both bounds, not only the upper one.
    const auto model = test::createRobot("kuka_kr6r900sixx");
    for (double value : {-1e20, -double(INFINITY), 1e20, double(INFINITY), double(NAN)}) {
        std::vector<Jps> solutions{Jps{value, -1.2, 1.1, 0.4, 0.7, -0.2}};
        model->reviseIkSolution(Jps{0.0, -1.2, 1.1, 0.4, 0.7, -0.2}, solutions, nullptr);
        EXPECT_TRUE(solutions.empty()) << value;
    }
}

TEST(RobotSphericalWrist, CoupledSampleRobotsReportAbsoluteJ3)
{
    // FANUC's J3 is counted from the horizontal (coupling J3Absolute): with J3 fixed, moving J2 keeps the
    // forearm's direction and so the flange orientation.
    const auto model = test::createRobot("fanuc_lrmate200id");
    EXPECT_EQ(model->coupledType(), CoupledType::J3Absolute);
    const Pose a = model->calcFlangeFk(Jps{0.1, 0.0, 0.2, 0.3, 0.4, 0.5});
    const Pose b = model->calcFlangeFk(Jps{0.1, 0.5, 0.2, 0.3, 0.4, 0.5});
    EXPECT_LT(poseError(Pose(a.orientation()), Pose(b.orientation())), 1e-12);
}

} // namespace
} // namespace orvo
