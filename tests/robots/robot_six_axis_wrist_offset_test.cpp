#include "robots/robot_six_axis_wrist_offset.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>

#include <gtest/gtest.h>

#include <orvo/robot_resource_loading_result.h>
#include <orvo_app_util/error_desc.h>

#include "support/ik_round_trip.h"
#include "support/joint_checks.h"
#include "support/kdl_chain.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

static_assert(!std::is_copy_constructible_v<RobotSixAxisWristOffset>, "the model owns its solver");

/// One sample robot per "algo_type" name of the offset-wrist kinds.
const std::vector<std::string>& offsetWristTypes()
{
    static const std::vector<std::string> types{"fanuc_crx10ia",        "denso_cobotta",  "abb_crb15000",
                                                "abb_crb15000_5_095",   "denso_cobottapro1300", "rokae_sr3",
                                                "rokae_sr4",            "abb_crb15000_10_152", "panasonic_tm1800"};
    return types;
}

const RobotSixAxisWristOffset& asOffsetWrist(const RobotKinematics& model)
{
    return dynamic_cast<const RobotSixAxisWristOffset&>(model);
}

TEST(RobotSixAxisWristOffset, EverySolutionOfRandomPosesReproducesThePoseAndHoldsTheJoints)
{
    test::Random random(41031);
    for (const std::string& type : offsetWristTypes()) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        ASSERT_NE(asOffsetWrist(*model).generatedSolver(), nullptr);
        for (int n = 0; n < 200; ++n) {
            const Jps q = test::drawJpsInLimits(*model, random);
            SCOPED_TRACE(q.toString());
            test::expectIkRoundTrip(*model, q);
            EXPECT_TRUE(test::expectSolutionsReproduce(*model, q, q));
        }
    }
}

} // namespace
} // namespace orvo
