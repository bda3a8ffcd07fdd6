#include "abb_crb_arm.h"

#include <cmath>

#include "wrist_cosine.h"

namespace orvo::raw_ik::abb_crb {

namespace {

// The elbow terms: ρ = Pc·cos θ2 − Ps·sin θ2 and Wz = −Pc·sin θ2 − Ps·cos θ2.
double elbowPs(const Links& k, double theta3) { return k.a2 * std::sin(theta3) + k.c3 * std::cos(theta3); }
double elbowPc(const Links& k, double theta3) { return k.a2 * std::cos(theta3) + k.c2 - k.c3 * std::sin(theta3); }

// θ2 from the wrist point in the arm plane (radial ρ, height Wz); false when both elbow terms vanish.
bool calcTheta2InArmPlane(const Links& k, double theta3, double rho, double wz, double& theta2)
{
    const double ps = elbowPs(k, theta3);
    const double pc = elbowPc(k, theta3);
    if (isNotClearOfZero(ps) && isNotClearOfZero(pc))
        return false;
    theta2 = std::atan2(-ps * rho - pc * wz, pc * rho - ps * wz);
    return true;
}

} // namespace

void holdBackWristOnBaseAxis(const Links& k, const RawTarget& t, Run& run, int32_t node, int32_t successor)
{
    run.visit(node, [&](int32_t index, Record& r) {
        const WristPoint w = calcWristPoint(k, t, r[kTheta6]);
        if (!(isNearZero(w.x) && isNearZero(w.y)))
            run.pass(index, successor);
    });
}

void branchTheta1(const Links& k, const RawTarget& t, Run& run, int32_t node, int32_t successor)
{
    run.visit(node, [&](int32_t index, Record& r) {
        const WristPoint w = calcWristPoint(k, t, r[kTheta6]);
        if (isNotClearOfZero(w.x) && isNotClearOfZero(w.y)) {
            run.invalidate(index);
            return;
        }
        const double phi = std::atan2(w.y, w.x);
        run.branch(index, kTheta1, phi, phi + kPi, successor);
    });
}

void branchTheta4(const RawTarget& t, Run& run, int32_t node, int32_t successor)
{
    run.visit(node, [&](int32_t index, Record& r) {
        const double c1 = std::cos(r[kTheta1]), s1 = std::sin(r[kTheta1]);
        const double c6 = std::cos(r[kTheta6]), s6 = std::sin(r[kTheta6]);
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
        const double c1 = std::cos(r[kTheta1]), s1 = std::sin(r[kTheta1]);
        const double c6 = std::cos(r[kTheta6]), s6 = std::sin(r[kTheta6]);
        const double s4 = std::sin(r[kTheta4]);
        if (isNotClearOfZero(s1 * t.r13 - c1 * t.r23)
            && isNotClearOfZero(c6 * (s1 * t.r11 - c1 * t.r21) + s6 * (c1 * t.r22 - s1 * t.r12))
            && isNotClearOfZero(s4)) {
            run.invalidate(index);
            return;
        }
        r[kTheta5] = std::atan2((c1 * t.r23 - s1 * t.r13) * (1.0 / s4),
                                (s6 * (c1 * t.r22 - s1 * t.r12) - c6 * (c1 * t.r21 - s1 * t.r11)) * (1.0 / s4));
        run.pass(index, 10);
    });
}

void calcTheta23(const RawTarget& t, Run& run)
{
    run.visit(10, [&](int32_t index, Record& r) {
        const double c1 = std::cos(r[kTheta1]), s1 = std::sin(r[kTheta1]);
        const double c6 = std::cos(r[kTheta6]), s6 = std::sin(r[kTheta6]);
        const double s4 = std::sin(r[kTheta4]);
        if (isNotClearOfZero(t.r31 * s6 + t.r32 * c6)
            && isNotClearOfZero((c1 * t.r11 + s1 * t.r21) * s6 + (c1 * t.r12 + s1 * t.r22) * c6)
            && isNotClearOfZero(s4)) {
            run.invalidate(index);
            return;
        }
        r[kTheta23] = std::atan2((-t.r31 * s6 - t.r32 * c6) * (1.0 / s4),
                                 ((s1 * t.r22 + c1 * t.r12) * c6 + (c1 * t.r11 + s1 * t.r21) * s6) * (1.0 / s4));
        run.pass(index, 12);
    });
}

void calcTheta2FromSum(Run& run)
{
    run.visit(12, [&](int32_t, Record& r) { r[kTheta2] = r[kTheta23] - r[kTheta3]; });
}

void calcTheta2StraightWrist(const Links& k, const RawTarget& t, Run& run)
{
    run.visit(14, [&](int32_t index, Record& r) {
        const WristPoint w = calcWristPoint(k, t, r[kTheta6]);
        const double rho = std::cos(r[kTheta1]) * w.x + std::sin(r[kTheta1]) * w.y - k.a1;
        if (!calcTheta2InArmPlane(k, r[kTheta3], rho, w.z, r[kTheta2])) {
            run.invalidate(index);
            return;
        }
        run.pass(index, 15);
    });
}

void calcTheta5StraightWrist(const RawTarget& t, Run& run)
{
    run.visit(15, [&](int32_t, Record& r) {
        const double c2 = std::cos(r[kTheta2]), s2 = std::sin(r[kTheta2]);
        const double c3 = std::cos(r[kTheta3]), s3 = std::sin(r[kTheta3]);
        const double gammaC = c2 * c3 - s3 * s2;
        const double gammaS = c2 * s3 + c3 * s2;
        const double u = std::cos(r[kTheta1]) * t.r13 + std::sin(r[kTheta1]) * t.r23;
        r[kTheta5] = std::atan2(gammaS * t.r33 - gammaC * u, gammaS * u + gammaC * t.r33);
    });
}

void calcTheta235(const RawTarget& t, Run& run)
{
    run.visit(17, [&](int32_t index, Record& r) {
        r[kTheta235] = std::atan2(std::sin(r[kTheta1]) * t.r23 + std::cos(r[kTheta1]) * t.r13, t.r33);
        run.pass(index, 18);
    });
}

void dispatchTheta3(Run& run, double beta)
{
    run.visit(18, [&](int32_t index, Record& r) {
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
        const WristPoint w = calcWristPoint(k, t, r[kTheta6]);
        const double rho = std::cos(r[kTheta1]) * t.px + std::sin(r[kTheta1]) * t.py - k.a1
                           + k.zF * std::cos(r[kTheta235]) - k.c4 * std::sin(r[kTheta235]);
        if (!calcTheta2InArmPlane(k, r[kTheta3], rho, w.z, r[kTheta2])) {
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
    run.visit(node, [&](int32_t, Record& r) {
        const double c1 = std::cos(r[kTheta1]), s1 = std::sin(r[kTheta1]);
        const double c2 = std::cos(r[kTheta2]), s2 = std::sin(r[kTheta2]);
        const double u = c1 * t.r13 + s1 * t.r23;
        const double firstGammaC = c2 * elbow.kappaCFirst - s2 * elbow.kappaS;
        const double firstGammaS = s2 * elbow.kappaCFirst + c2 * elbow.kappaS;
        const double gammaC = c2 * elbow.kappaC - s2 * elbow.kappaS;
        const double gammaS = s2 * elbow.kappaC + c2 * elbow.kappaS;
        r[kTheta5] = std::atan2(std::cos(r[kTheta4]) * (firstGammaS * t.r33 - firstGammaC * u)
                                    + std::sin(r[kTheta4]) * (c1 * t.r23 - s1 * t.r13),
                                gammaS * u + gammaC * t.r33);
    });
}

} // namespace orvo::raw_ik::abb_crb
