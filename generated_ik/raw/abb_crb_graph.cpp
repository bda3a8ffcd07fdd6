#include "abb_crb_graph.h"

#include <cmath>

namespace orvo::raw_ik {

namespace {

using namespace abb_crb;

// tan β = 4.2727…, the ratio c3/a2 of the links the graph was made for.
constexpr double kBeta = 1.34089189866299;
// θ3 = π − β (arm folded) and θ3 = 2π − β (stretched); the graph stores the cosine with a last
// digit one lower in the first atan2 argument of θ5.
constexpr SpecialElbow kFolded{-0.227884467377887, -0.227884467377886, 0.973688178796424};
constexpr SpecialElbow kStretched{0.227884467377887, 0.227884467377886, -0.973688178796424};

// Node 2: two branches of 2·c2·(a2·cos θ3 − c3·sin θ3) = K, before θ1 is known (K from |W|²).
void branchTheta3(const Links& k, const RawTarget& t, Run& run)
{
    run.visit(2, [&](int32_t index, Record&) {
        const WristPoint w = calcWristPoint(k, t, run.cosSin(index, kTheta6));
        const double kk = w.x * w.x + w.y * w.y + w.z * w.z - k.c2 * k.c2 - k.a2 * k.a2 - k.c3 * k.c3;
        if (isNotClearOfZero(2.0 * k.c2 * k.a2) && isNotClearOfZero(2.0 * k.c2 * k.c3) && isNotClearOfZero(kk)) {
            run.invalidate(index);
            return;
        }
        const double phi = std::atan2(-2.0 * k.c2 * k.c3, 2.0 * k.c2 * k.a2);
        const double y = branchRoot(k.c3 * k.c3 * 4.0 * k.c2 * k.c2 + k.a2 * k.a2 * 4.0 * k.c2 * k.c2 - kk * kk);
        run.branch(index, kTheta3, std::atan2(y, kk) + phi, std::atan2(-y, kk) + phi, 4);
    });
}

// Nodes 22 and 25: θ2 at a special elbow from both components of the wrist point.
void calcTheta2SpecialElbow(const Links& k, const RawTarget& t, Run& run, const SpecialElbow& elbow, int32_t node,
                            int32_t successor)
{
    run.visit(node, [&](int32_t index, Record& r) {
        const WristPoint w = calcWristPoint(k, t, run.cosSin(index, kTheta6));
        const double p = specialElbowP(k, elbow);
        const double q = specialElbowQ(k, elbow);
        if (isNotClearOfZero(q) && isNotClearOfZero(p)) {
            run.invalidate(index);
            return;
        }
        const CosSin theta1 = run.cosSin(index, kTheta1);
        const double rho = theta1.c * w.x + theta1.s * w.y;
        r[kTheta2] = std::atan2(-q * rho - p * w.z, p * rho - q * w.z);
        run.pass(index, successor);
    });
}

} // namespace

void AbbCrbGraph::buildRootSystem(const RawTarget& t, RootSystem& system) const
{
    abb_crb::buildRootSystem({0.0, c2, a2, zF, c3, c4}, t, system);
}

void AbbCrbGraph::runNodeSteps(const RawTarget& t, GraphRun<kRecordSize>& run) const
{
    const Links k{0.0, c2, a2, zF, c3, c4};
    branchTheta3(k, t, run);
    holdBackWristOnBaseAxis(k, t, run, 4, 5);
    branchTheta1(k, t, run, 5, 6);
    branchTheta4(t, run, 6, 8);
    dispatchTheta4(run);
    calcTheta235(t, run);
    dispatchTheta3(run, kBeta);
    calcTheta2SpecialElbow(k, t, run, kStretched, 25, 26);
    calcTheta5SpecialElbow(t, run, kStretched, 26);
    calcTheta2SpecialElbow(k, t, run, kFolded, 22, 23);
    calcTheta5SpecialElbow(t, run, kFolded, 23);
    calcTheta2TurnedWrist(k, t, run);
    calcTheta5FromSum(run);
    calcTheta2StraightWrist(k, t, run);
    calcTheta5StraightWrist(t, run);
    calcTheta5(t, run);
    calcTheta23(t, run);
    calcTheta2FromSum(run);
}

} // namespace orvo::raw_ik
