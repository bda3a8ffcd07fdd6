/*
 * Fits a tool centre point to flange poses that touch one fixed point and compares it with a known
 * answer. The poses are computed backwards from a chosen TCP and tip, exactly or with small
 * position noise. The other cases cover poses that cannot determine a TCP: the result is then a
 * zero vector, and the error output is left alone, set from the position spread or set to
 * infinity.
 */
#include <orvo/tcp_calibration.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <orvo/value_operators.h>

#include "support/random.h"

namespace orvo {
namespace {

/// Flange poses that put the TCP @p tcp at the fixed point @p tip under the given rotations.
std::vector<Pose> touchingPoses(const OVector3d& tcp, const OVector3d& tip, const std::vector<OQuaternion>& rotations)
{
    // Each position solves position + r * tcp = tip, so different rotations still bring the TCP to
    // the same tip.
    std::vector<Pose> poses;
    for (const OQuaternion& r : rotations)
        poses.emplace_back(tip - r * tcp, r);
    return poses;
}

TEST(CalcTcpFromFlangePoses, RecoversTcpExactlyFromThreePoses)
{
    const OVector3d tcp(0.01, -0.02, 0.15);
    const std::vector<Pose> poses = touchingPoses(
        tcp, OVector3d(0.8, 0.1, 0.3),
        {OQuaternion(), OQuaternion::fromAngleAxis(0.6, OVector3d(1, 0, 0)),
         OQuaternion::fromAngleAxis(-0.5, OVector3d(0, 1, 0))});
    double error = -1.0;
    const OVector3d fitted = calcTcpFromFlangePoses(poses, error);
    EXPECT_NEAR((fitted - tcp).norm(), 0.0, 1e-12);
    EXPECT_NEAR(error, 0.0, 1e-12);
}

TEST(CalcTcpFromFlangePoses, RecoversKnownTcpFromNoisyPoses)
{
    test::Random random(7);
    for (int trial = 0; trial < 50; ++trial) {
        const OVector3d tcp(random.uniform(-0.1, 0.1), random.uniform(-0.1, 0.1), random.uniform(0.05, 0.3));
        const OVector3d tip(random.uniform(0.3, 1.0), random.uniform(-0.5, 0.5), random.uniform(0.0, 0.8));
        std::vector<OQuaternion> rotations;
        for (int i = 0; i < 8; ++i)
            rotations.push_back(random.rotation());
        std::vector<Pose> poses = touchingPoses(tcp, tip, rotations);
        const double noise = 1e-4; // a tenth of a millimetre of touch-up error
        for (Pose& pose : poses) {
            pose.setPosition(pose.position() + OVector3d(random.uniform(-noise, noise), random.uniform(-noise, noise),
                                                         random.uniform(-noise, noise)));
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial << " tcp " << tcp.x() << ", " << tcp.y() << ", "
                                        << tcp.z());
        double error = -1.0;
        const OVector3d fitted = calcTcpFromFlangePoses(poses, error);
        EXPECT_LT((fitted - tcp).norm(), 1e-3);
        EXPECT_GT(error, 0.0);
        // The noise is bounded by 1e-4 per axis, so one offset can be about 1.7e-4 long. The
        // reported error must still stay below 1e-4, while the TCP may be off by up to 1e-3.
        EXPECT_LT(error, noise);
    }
}

TEST(CalcTcpFromFlangePoses, FewerThanThreePosesGiveZeroAndKeepError)
{
    const std::vector<Pose> two{Pose(), Pose(OQuaternion::fromAngleAxis(1.0, OVector3d(0, 0, 1)))};
    double error = 42.0;
    EXPECT_EQ(calcTcpFromFlangePoses(two, error), OVector3d());
    EXPECT_EQ(calcTcpFromFlangePoses({}, error), OVector3d());
    EXPECT_EQ(error, 42.0);
}

TEST(CalcTcpFromFlangePoses, OneOrientationGivesZeroAndPositionSpread)
{
    // With one shared orientation, r * tcp is the same in each pose and cancels from their
    // differences, so the positions say nothing about the TCP.
    const std::vector<Pose> poses{Pose(OVector3d(0, 0, 0)), Pose(OVector3d(0.3, 0, 0)), Pose(OVector3d(0, 0.4, 0))};
    double error = -1.0;
    EXPECT_EQ(calcTcpFromFlangePoses(poses, error), OVector3d());
    // The positions form a right triangle with legs 0.3 and 0.4, so the largest distance is 0.5
    // and the expected error is half of it, 0.25.
    EXPECT_NEAR(error, 0.5 / 2.0, 1e-15);
}

TEST(CalcTcpFromFlangePoses, NonFinitePoseGivesZeroAndInfiniteError)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Pose> poses{Pose(), Pose(OVector3d(nan, 0, 0), OQuaternion::fromAngleAxis(1.0, OVector3d(1, 0, 0))),
                                  Pose(OQuaternion::fromAngleAxis(1.0, OVector3d(0, 1, 0)))};
    double error = 0.0;
    EXPECT_EQ(calcTcpFromFlangePoses(poses, error), OVector3d());
    EXPECT_TRUE(std::isinf(error));
}

} // namespace
} // namespace orvo
