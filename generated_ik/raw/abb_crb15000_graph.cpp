#include "abb_crb15000_graph.h"

#include <cmath>

namespace orvo::raw_ik {

namespace {

using namespace abb_crb;

// tan β = 5.7909…, the ratio c3/a2 of the links the graph was made for.
constexpr double kBeta = 1.39979827560533;
// θ3 = π − β (arm folded) and θ3 = 2π − β (stretched).
constexpr SpecialElbow kFolded{-0.170165928690941, -0.170165928690941, 0.985415423419357};
constexpr SpecialElbow kStretched{0.170165928690941, 0.170165928690941, -0.985415423419357};
// Q² at the special elbow written through the angle π/2 − β: its tangent and squared cosine.
constexpr double kTanComplement = 0.172684458398744;
constexpr double kCosComplementSquared = 0.97104355671275;

// Node 6: two branches of 2·c2·(a2·cos θ3 − c3·sin θ3) = K; a wrist point out of reach takes
// the nearest elbow (D clamped at 0).
void branchTheta3(const Links& k, const RawTarget& t, Run& run)
{
    run.visit(6, [&](int32_t index, Record&) {
        const WristPoint w = calcWristPoint(k, t, run.cosSin(index, kTheta6));
        const CosSin theta1 = run.cosSin(index, kTheta1);
        const double rho = theta1.c * w.x + theta1.s * w.y - k.a1;
        const double kk = rho * rho + w.z * w.z - k.c2 * k.c2 - k.a2 * k.a2 - k.c3 * k.c3;
        if (isNotClearOfZero(2.0 * k.c2 * k.a2) && isNotClearOfZero(2.0 * k.c2 * k.c3) && isNotClearOfZero(kk)) {
            run.invalidate(index);
            return;
        }
        const double phi = std::atan2(-2.0 * k.c2 * k.c3, 2.0 * k.c2 * k.a2);
        const double d = k.c3 * k.c3 * 4.0 * k.c2 * k.c2 + k.a2 * k.a2 * 4.0 * k.c2 * k.c2 - kk * kk;
        const double y = d >= 0.0 ? std::sqrt(d) : 0.0;
        run.branch(index, kTheta3, std::atan2(y, kk) + phi, std::atan2(-y, kk) + phi, 8);
    });
}

// Nodes 22 and 25: at a special elbow ρ no longer fixes θ2; two branches from Wz alone.
void branchTheta2SpecialElbow(const Links& k, const RawTarget& t, Run& run, const SpecialElbow& elbow, bool folded,
                              int32_t node, int32_t successor)
{
    run.visit(node, [&](int32_t index, Record&) {
        const WristPoint w = calcWristPoint(k, t, run.cosSin(index, kTheta6));
        const double p = specialElbowP(k, elbow);
        const double q = specialElbowQ(k, elbow);
        if (isNotClearOfZero(q) && isNotClearOfZero(p) && isNotClearOfZero(w.z)) {
            run.invalidate(index);
            return;
        }
        const double phi = folded ? std::atan2(-p, -q) : std::atan2(p, q);
        const double lambda = folded ? w.z : -w.z;
        const double qq = k.c3 * kTanComplement - k.a2;
        const double d = p * p - lambda * lambda + qq * qq * kCosComplementSquared;
        const double y = d >= 0.0 ? std::sqrt(d) : 0.0;
        run.branch(index, kTheta2, std::atan2(y, lambda) + phi, std::atan2(-y, lambda) + phi, successor);
    });
}

} // namespace

void AbbCrb15000Graph::buildRootSystem(const RawTarget& t, RootSystem& system) const
{
    abb_crb::buildRootSystem({a1, c2, a2, zF, c3, c4}, t, system);
}

void AbbCrb15000Graph::runNodeSteps(const RawTarget& t, GraphRun<kRecordSize>& run) const
{
    const Links k{a1, c2, a2, zF, c3, c4};
    holdBackWristOnBaseAxis(k, t, run, 2, 3);
    branchTheta1(k, t, run, 3, 4);
    branchTheta4(t, run, 4, 6);
    branchTheta3(k, t, run);
    dispatchTheta4(run);
    calcTheta235(t, run);
    dispatchTheta3(run, kBeta);
    branchTheta2SpecialElbow(k, t, run, kStretched, false, 25, 26);
    calcTheta5SpecialElbow(t, run, kStretched, 26);
    branchTheta2SpecialElbow(k, t, run, kFolded, true, 22, 23);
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
