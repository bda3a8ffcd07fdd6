/*
 * Builds pairs of a generated solver and the link description of its chain from the same numbers,
 * and gives the random joint values and the pose distance needed to compare the two. In each
 * sample create() and links() repeat the dimensions separately, so a number changed in one must be
 * changed in the other. The samples hold no state and share the names Solver, create() and
 * links(), so one templated test can run over all of them.
 */
#pragma once

#include <cmath>

#include <Eigen/Core>

#include "generated_ik/offset_wrist_chain.h"
#include "generated_ik/painting_six_axis_chain.h"
#include "generated_ik/yaik_offset_wrist_abb_crb.h"
#include "generated_ik/yaik_offset_wrist_abb_crb15000_10_1_52.h"
#include "generated_ik/yaik_offset_wrist_denso_cvr038.h"
#include "generated_ik/yaik_offset_wrist_denso_pro1300.h"
#include "generated_ik/yaik_offset_wrist_rokae_sr.h"
#include "generated_ik/yaik_offset_wrist_yaskawa_hc10.h"
#include "generated_ik/yaik_robot_painting_six_axis.h"
#include "support/random.h"

namespace orvo::test {

// Sample geometries of the eight generated solvers (metres, radians), of the size of the real arms.
// Each sample gives the solver and the chain it must equal, for tests that compare the two.

struct AbbCrb15000Sample
{
    using Solver = YaikOffsetWristAbbCrb15000_10_1_52;
    static Solver create() { return Solver(0.15, 0.707, 0.11, 0.08, 0.637, 0.101, 0.4); }
    static OffsetWristLinks links()
    {
        // The fields are set in the order of the constructor arguments above, so the two lists can
        // be checked pairwise: the second argument, 0.707, is c2. Fields not set keep the defaults
        // of OffsetWristLinks.
        OffsetWristLinks l;
        l.a1 = 0.15; l.c2 = 0.707; l.a2 = 0.11; l.zF = 0.08; l.c3 = 0.637; l.c4 = 0.101; l.c1 = 0.4;
        return l;
    }
};

struct AbbCrbSample
{
    using Solver = YaikOffsetWristAbbCrb;
    static Solver create() { return Solver(0.444, 0.11, 0.08, 0.47, 0.101, 0.265); }
    static OffsetWristLinks links()
    {
        OffsetWristLinks l;
        l.c2 = 0.444; l.a2 = 0.11; l.zF = 0.08; l.c3 = 0.47; l.c4 = 0.101; l.c1 = 0.265;
        return l;
    }
};

struct DensoCVR038Sample
{
    using Solver = YaikOffsetWristDensoCVR038;
    static Solver create() { return Solver(0.165, 0.012, 0.02, 0.17, 0.03, 0.05, 0.125); }
    static OffsetWristLinks links()
    {
        OffsetWristLinks l;
        l.c2 = 0.165; l.a2 = 0.012; l.b = 0.02; l.c3 = 0.17; l.y5 = 0.03; l.c4 = 0.05; l.c1 = 0.125;
        return l;
    }
};

struct DensoPro1300Sample
{
    using Solver = YaikOffsetWristDensoPro1300;
    static Solver create() { return Solver(0.6, 0.05, 0.65, 0.12, 0.09, 0.3); }
    static OffsetWristLinks links()
    {
        OffsetWristLinks l;
        l.c2 = 0.6; l.b = 0.05; l.c3 = 0.65; l.y5 = 0.12; l.c4 = 0.09; l.c1 = 0.3;
        return l;
    }
};

struct RokaeSR3Sample
{
    using Solver = YaikOffsetWristRokaeSR3;
    static Solver create() { return Solver(0.3, 0.02, 0.27, 0.1, 0.08, 0.3); }
    static OffsetWristLinks links()
    {
        // The solver takes one length, 0.3, which the chain needs as two components at the angle
        // kPhi2; their root sum of squares is 0.3 again. The solver's last argument, also 0.3, is
        // the separate c1.
        OffsetWristLinks l;
        l.xE = 0.3 * std::sin(Solver::kPhi2); l.c2 = 0.3 * std::cos(Solver::kPhi2);
        l.a2 = 0.02; l.c3 = 0.27; l.y5 = 0.1; l.c4 = 0.08; l.c1 = 0.3;
        return l;
    }
};

struct RokaeSR4Sample
{
    using Solver = YaikOffsetWristRokaeSR4;
    static Solver create() { return Solver(0.4, 0.025, 0.35, 0.11, 0.09, 0.35); }
    static OffsetWristLinks links()
    {
        OffsetWristLinks l;
        l.xE = 0.4 * std::sin(Solver::kPhi2); l.c2 = 0.4 * std::cos(Solver::kPhi2);
        l.a2 = 0.025; l.c3 = 0.35; l.y5 = 0.11; l.c4 = 0.09; l.c1 = 0.35;
        return l;
    }
};

struct YaskawaHC10Sample
{
    using Solver = YaikOffsetWristYaskawaHC10;
    static Solver create() { return Solver(0.7, 0.5, 0.162, 0.13, 0.275); }
    static OffsetWristLinks links()
    {
        OffsetWristLinks l;
        l.c2 = 0.7; l.c3 = 0.5; l.y5 = 0.162; l.c4 = 0.13; l.c1 = 0.275;
        return l;
    }
};

struct PaintingSixAxisSample
{
    using Solver = YaikRobotPaintingSixAxis;
    static Solver create() { return Solver(0.9, 0.8, 0.12, 0.1, 0.7, 0.7, 0.5); }
    // The numbers bind by position, so they must follow the member order of PaintingSixAxisLinks
    // as well as the argument order of create().
    static PaintingSixAxisLinks links() { return {0.9, 0.8, 0.12, 0.1, 0.7, 0.7, 0.5}; }
};

/// Six joint values drawn uniformly in (−limit, limit).
inline YaikSolution randomJoints(Random& random, double limit = M_PI)
{
    // The loop overwrites every element, and the generator is the caller's own, so successive
    // calls continue its sequence.
    YaikSolution q;
    for (double& v : q)
        v = random.uniform(-limit, limit);
    return q;
}

/// The squared Frobenius distance of two 4x4 transforms.
inline double poseDistanceSquared(const Eigen::Matrix4d& a, const Eigen::Matrix4d& b) { return (a - b).squaredNorm(); }

} // namespace orvo::test
