/*
 * Takes records that already hold θ6 and θ3 through the remaining joints, one function per graph
 * node. θ1 comes from the wrist point and θ4 from the orientation; then the records split into a
 * general route, one for θ4 = 0 and one for θ4 = π, the last with two special elbows. The steps
 * hand results on through the record's slots and the node number given to pass or branch. A step
 * must therefore run after the one that sends records to its node, and a successor must match the
 * node a later step visits.
 */
#include "abb_crb_arm.h"

#include <cmath>

#include "wrist_cosine.h"

namespace orvo::raw_ik::abb_crb {

namespace {

// The elbow terms: ρ = Pc·cos θ2 − Ps·sin θ2 and Wz = −Pc·sin θ2 − Ps·cos θ2.
double elbowPs(const Links& k, CosSin theta3) { return k.a2 * theta3.s + k.c3 * theta3.c; }
// At θ3 = 0 these give Ps = c3 and Pc = a2 + c2, so θ2 = 0 puts the wrist at radius c2 + a2 and
// height −c3.
double elbowPc(const Links& k, CosSin theta3) { return k.a2 * theta3.c + k.c2 - k.c3 * theta3.s; }

// θ2 from the wrist point in the arm plane (radial ρ, height Wz); false when both elbow terms vanish.
bool calcTheta2InArmPlane(const Links& k, CosSin theta3, double rho, double wz, double& theta2)
{
    const double ps = elbowPs(k, theta3);
    const double pc = elbowPc(k, theta3);
    // With both terms zero the wrist lies on joint 2's axis, where every θ2 fits and atan2 would
    // return an arbitrary angle. theta2 is left untouched then, and the callers invalidate the
    // record.
    if (isNotClearOfZero(ps) && isNotClearOfZero(pc))
        return false;
    // Solving the two elbow equations for sin θ2 and cos θ2 leaves the factor Ps² + Pc² on both;
    // it is positive here and cancels inside atan2, so no division is needed.
    theta2 = std::atan2(-ps * rho - pc * wz, pc * rho - ps * wz);
    return true;
}

} // namespace

void holdBackWristOnBaseAxis(const Links& k, const RawTarget& t, Run& run, int32_t node, int32_t successor)
{
    run.visit(node, [&](int32_t index, Record&) {
        const WristPoint w = calcWristPoint(k, t, run.cosSin(index, kTheta6));
        // On joint 1's axis the wrist point gives no direction for θ1. Such a record is neither
        // passed on nor invalidated here.
        if (!(isNearZero(w.x) && isNearZero(w.y)))
            run.pass(index, successor);
    });
}

void branchTheta1(const Links& k, const RawTarget& t, Run& run, int32_t node, int32_t successor)
{
    run.visit(node, [&](int32_t index, Record&) {
        const WristPoint w = calcWristPoint(k, t, run.cosSin(index, kTheta6));
        if (isNotClearOfZero(w.x) && isNotClearOfZero(w.y)) {
            run.invalidate(index);
            return;
        }
        // The arm plane contains the wrist point either in front of the base or behind it. For w =
        // (0.3, 0.3) the branches are π/4 and 5π/4.
        const double phi = std::atan2(w.y, w.x);
        run.branch(index, kTheta1, phi, phi + kPi, successor);
    });
}

void branchTheta4(const RawTarget& t, Run& run, int32_t node, int32_t successor)
{
    run.visit(node, [&](int32_t index, Record&) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        const auto [c6, s6] = run.cosSin(index, kTheta6);
        // v is the component of joint 5's axis, sin θ6·n + cos θ6·o, along joint 1's normal (−sin
        // θ1, cos θ1, 0), which equals cos θ4. It must pass the clamp before acos, whose domain is
        // [−1, 1].
        double v = (c1 * t.r21 - s1 * t.r11) * s6 + (c1 * t.r22 - s1 * t.r12) * c6;
        if (!clampWristCosine(v)) {
            run.invalidate(index);
            return;
        }
        run.branch(index, kTheta4, std::acos(v), -std::acos(v), successor);
    });
}

void dispatchTheta4(Run& run)
{
    run.visit(8, [&](int32_t index, Record& r) {
        // The general route from node 9 divides by sin θ4, which vanishes at 0 and π. There joints
        // 2, 3 and 5 are parallel, so only their combined angle follows from the orientation.
        if (isNearZero(r[kTheta4]))
            run.pass(index, 14);
        else if (isNear(r[kTheta4], kPi))
            run.pass(index, 17);
        else
            run.pass(index, 9);
    });
}

void calcTheta5(const RawTarget& t, Run& run)
{
    run.visit(9, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        const auto [c6, s6] = run.cosSin(index, kTheta6);
        const double s4 = run.cosSin(index, kTheta4).s;
        if (isNotClearOfZero(s1 * t.r13 - c1 * t.r23)
            && isNotClearOfZero(c6 * (s1 * t.r11 - c1 * t.r21) + s6 * (c1 * t.r22 - s1 * t.r12))
            && isNotClearOfZero(s4)) {
            run.invalidate(index);
            return;
        }
        // Multiplying by 1/sin θ4 matters for its sign, although atan2 ignores a positive scale.
        // Numerators (0.3, 0.4) give θ5 = 0.644 for positive sin θ4, but −2.498, half a turn away,
        // for negative. The two θ4 branches differ in just this sign.
        r[kTheta5] = std::atan2((c1 * t.r23 - s1 * t.r13) * (1.0 / s4),
                                (s6 * (c1 * t.r22 - s1 * t.r12) - c6 * (c1 * t.r21 - s1 * t.r11)) * (1.0 / s4));
        run.pass(index, 10);
    });
}

void calcTheta23(const RawTarget& t, Run& run)
{
    run.visit(10, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        const auto [c6, s6] = run.cosSin(index, kTheta6);
        const double s4 = run.cosSin(index, kTheta4).s;
        if (isNotClearOfZero(t.r31 * s6 + t.r32 * c6)
            && isNotClearOfZero((c1 * t.r11 + s1 * t.r21) * s6 + (c1 * t.r12 + s1 * t.r22) * c6)
            && isNotClearOfZero(s4)) {
            run.invalidate(index);
            return;
        }
        // The height and radial components of joint 5's axis are −sin θ23·sin θ4 and cos θ23·sin
        // θ4, so the sign of sin θ4 counts here as it does for θ5.
        r[kTheta23] = std::atan2((-t.r31 * s6 - t.r32 * c6) * (1.0 / s4),
                                 ((s1 * t.r22 + c1 * t.r12) * c6 + (c1 * t.r11 + s1 * t.r21) * s6) * (1.0 / s4));
        run.pass(index, 12);
    });
}

void calcTheta2FromSum(Run& run)
{
    // θ3 was fixed before θ1, so the sum leaves θ2 as the last unknown; the record has no further
    // node to go to.
    run.visit(12, [&](int32_t, Record& r) { r[kTheta2] = r[kTheta23] - r[kTheta3]; });
}

void calcTheta2StraightWrist(const Links& k, const RawTarget& t, Run& run)
{
    run.visit(14, [&](int32_t index, Record& r) {
        const WristPoint w = calcWristPoint(k, t, run.cosSin(index, kTheta6));
        const CosSin theta1 = run.cosSin(index, kTheta1);
        const double rho = theta1.c * w.x + theta1.s * w.y - k.a1;
        if (!calcTheta2InArmPlane(k, run.cosSin(index, kTheta3), rho, w.z, r[kTheta2])) {
            run.invalidate(index);
            return;
        }
        run.pass(index, 15);
    });
}

void calcTheta5StraightWrist(const RawTarget& t, Run& run)
{
    run.visit(15, [&](int32_t index, Record& r) {
        const auto [c2, s2] = run.cosSin(index, kTheta2);
        const auto [c3, s3] = run.cosSin(index, kTheta3);
        // gammaC and gammaS are the cosine and sine of θ2 + θ3. With σ = atan2(u, r33) the atan2
        // below yields θ2 + θ3 − σ: a sum of 1.0 and σ = 0.4 give θ5 = 0.6.
        const double gammaC = c2 * c3 - s3 * s2;
        const double gammaS = c2 * s3 + c3 * s2;
        const CosSin theta1 = run.cosSin(index, kTheta1);
        const double u = theta1.c * t.r13 + theta1.s * t.r23;
        r[kTheta5] = std::atan2(gammaS * t.r33 - gammaC * u, gammaS * u + gammaC * t.r33);
    });
}

void calcTheta235(const RawTarget& t, Run& run)
{
    run.visit(17, [&](int32_t index, Record& r) {
        const CosSin theta1 = run.cosSin(index, kTheta1);
        // With θ4 = π the tool axis a stays in the arm plane, and its tilt from the vertical is θ2
        // + θ3 + θ5. The later nodes split this sum.
        r[kTheta235] = std::atan2(theta1.s * t.r23 + theta1.c * t.r13, t.r33);
        run.pass(index, 18);
    });
}

void dispatchTheta3(Run& run, double beta)
{
    run.visit(18, [&](int32_t index, Record& r) {
        // These are the elbows θ3 = π − β and 2π − β, about 1.801 and 4.942 for the β that
        // AbbCrbGraph passes. For links with c3/a2 = tan β, Ps vanishes at both.
        if (isNearZero((r[kTheta3] - kPi) + beta))
            run.pass(index, 22);
        else if (isNearZero((r[kTheta3] - 2.0 * kPi) + beta))
            run.pass(index, 25);
        else
            run.pass(index, 19);
    });
}

void calcTheta2TurnedWrist(const Links& k, const RawTarget& t, Run& run)
{
    run.visit(19, [&](int32_t index, Record& r) {
        const WristPoint w = calcWristPoint(k, t, run.cosSin(index, kTheta6));
        const CosSin theta1 = run.cosSin(index, kTheta1);
        const CosSin theta235 = run.cosSin(index, kTheta235);
        // This is the radial part of the wrist point written with θ235 instead of θ6: for θ4 = π
        // the radial component of a is sin θ235 and that of cos θ6·n − sin θ6·o is −cos θ235. The
        // height still comes from calcWristPoint.
        const double rho = theta1.c * t.px + theta1.s * t.py - k.a1
                           + k.zF * theta235.c - k.c4 * theta235.s;
        if (!calcTheta2InArmPlane(k, run.cosSin(index, kTheta3), rho, w.z, r[kTheta2])) {
            run.invalidate(index);
            return;
        }
        run.pass(index, 20);
    });
}

void calcTheta5FromSum(Run& run)
{
    run.visit(20, [&](int32_t, Record& r) { r[kTheta5] = r[kTheta235] - r[kTheta2] - r[kTheta3]; });
}

void calcTheta5SpecialElbow(const RawTarget& t, Run& run, const SpecialElbow& elbow, int32_t node)
{
    run.visit(node, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        const auto [c2, s2] = run.cosSin(index, kTheta2);
        const double u = c1 * t.r13 + s1 * t.r23;
        // The stored cosine and sine of θ3 replace the record's own, so elbow must belong to the
        // node visited. The two cosines differ in the last digit; merging them can change the last
        // bits of θ5.
        const double firstGammaC = c2 * elbow.kappaCFirst - s2 * elbow.kappaS;
        const double firstGammaS = s2 * elbow.kappaCFirst + c2 * elbow.kappaS;
        const double gammaC = c2 * elbow.kappaC - s2 * elbow.kappaS;
        const double gammaS = s2 * elbow.kappaC + c2 * elbow.kappaS;
        // At θ4 = π, cos θ4 = −1 turns θ2 + θ3 − σ into σ − θ2 − θ3, the same relation that
        // calcTheta5FromSum uses.
        r[kTheta5] = std::atan2(run.cosSin(index, kTheta4).c * (firstGammaS * t.r33 - firstGammaC * u)
                                    + run.cosSin(index, kTheta4).s * (c1 * t.r23 - s1 * t.r13),
                                gammaS * u + gammaC * t.r33);
    });
}

} // namespace orvo::raw_ik::abb_crb
