#include <cmath>

#include <gtest/gtest.h>

#include "generated_ik/raw/rokae_sr_graph.h"
#include "support/random.h"
#include "support/raw_ik_round_trip.h"
#include "support/tangent_polynomial.h"
#include "support/yaik_samples.h"

namespace orvo {
namespace {

// Each of the six rows is an equation in q1, q5 and q6 alone: it vanishes at the raw joints of any
// pose of the arm.
template <class Sample>
void expectRowsVanishAtRawJoints(const raw_ik::RokaeSRTilt& tilt, unsigned seed)
{
    const typename Sample::Solver solver = Sample::create();
    const raw_ik::RokaeSRGraph graph = test::rokaeSRGraphOf<Sample>(tilt);
    test::Random random(seed);
    for (int n = 0; n < 2000; ++n) {
        const YaikSolution q = test::randomJoints(random);
        YaikSolution raw;
        for (int i = 0; i < 6; ++i)
            raw[i] = std::remainder(q[i] - Sample::Solver::kJointZeroOffsets[i], 2 * M_PI);
        if (std::abs(raw[0]) > 3.1 || std::abs(raw[4]) > 3.1 || std::abs(raw[5]) > 3.1)
            continue;
        SCOPED_TRACE(::testing::Message() << "q = " << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << " "
                                          << q[4] << " " << q[5]);
        raw_ik::RootSystem system;
        system.setZero();
        graph.buildRootSystem(raw_ik::RawTarget(solver.toRawTarget(solver.computeFk(q))), system);
        raw_ik::TangentCoefficients x2, x1, x0;
        ASSERT_TRUE(raw_ik::calcRootPolynomial(system, x2, x1, x0));
        EXPECT_LT(test::relativeRootResidual(x2, x1, x0, raw[0], raw[4], raw[5]), 1e-12);
    }
}

TEST(RokaeSRGraph, RootRowsVanishAtRawJointsOfSR3)
{
    expectRowsVanishAtRawJoints<test::RokaeSR3Sample>(raw_ik::kRokaeSR3Tilt, 7);
}

TEST(RokaeSRGraph, RootRowsVanishAtRawJointsOfSR4)
{
    expectRowsVanishAtRawJoints<test::RokaeSR4Sample>(raw_ik::kRokaeSR4Tilt, 8);
}

// A zero c2E or a2 makes the elimination matrix singular: no root polynomial.
TEST(RokaeSRGraph, ZeroUpperArmOrElbowOffsetGivesNoRootPolynomial)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    const raw_ik::RawTarget target(solver.toRawTarget(solver.computeFk({0.1, 0.2, 0.3, 0.4, 0.5, 0.6})));
    for (int zeroed = 0; zeroed < 2; ++zeroed) {
        raw_ik::RokaeSRGraph graph = test::rokaeSRGraphOf<test::RokaeSR3Sample>(raw_ik::kRokaeSR3Tilt);
        (zeroed == 0 ? graph.c2E : graph.a2) = 0.0;
        raw_ik::RootSystem system;
        system.setZero();
        graph.buildRootSystem(target, system);
        raw_ik::TangentCoefficients x2, x1, x0;
        EXPECT_FALSE(raw_ik::calcRootPolynomial(system, x2, x1, x0));
    }
}

} // namespace
} // namespace orvo
