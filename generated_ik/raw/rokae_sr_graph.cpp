#include <cmath>
#include <cstddef>

#include "rokae_sr_graph.h"
#include "wrist_cosine.h"

namespace orvo::raw_ik {

namespace {

using Record = RawSolution<RokaeSRGraph::kRecordSize>;
using Run = GraphRun<RokaeSRGraph::kRecordSize>;

enum Slot { kQ1 = 0, kQ2 = 1, kSigma = 2, kTau = 3, kQ3 = 4, kQ4 = 5, kQ5 = 6, kQ6 = 7 };

constexpr double kTwoPi = 6.283185307179586;
constexpr int32_t kNoSuccessor = -1;

// What every step reads: the constants, the target and the translation o = -R^T p of the inverse
// target (the base origin seen from the target frame).
struct Context
{
    Context(const RokaeSRGraph& graph, const RawTarget& target)
        : k(graph), phi(graph.tilt), t(target),
          ox(-(t.r11 * t.px + t.r21 * t.py) - t.r31 * t.pz),
          oy(-(t.r12 * t.px + t.r22 * t.py) - t.r32 * t.pz),
          oz(-(t.r13 * t.px + t.r23 * t.py) - t.r33 * t.pz)
    {
    }

    const RokaeSRGraph& k;
    const RokaeSRTilt& phi;
    const RawTarget& t;
    double ox, oy, oz;
};

// The two solutions of a cos(theta) + b sin(theta) = c, copy first: atan2(+-y, c) + atan2(b, a) with
// y = sqrt(a^2 + b^2 - c^2) as given by radicand, 0 when it is negative or NaN (then -y is -0, so
// for c < 0 the two values differ by 2 pi). The record is dropped unless one of the three
// magnitudes is clear of zero.
void branchCosineLaw(Run& run, int32_t index, int slot, double a, double b, double c, double radicand,
                     double m1, double m2, double m3, int32_t successor)
{
    if (isNotClearOfZero(m1) && isNotClearOfZero(m2) && isNotClearOfZero(m3)) {
        run.invalidate(index);
        return;
    }
    const double y = radicand >= 0.0 ? std::sqrt(radicand) : 0.0;
    const double offset = std::atan2(b, a);
    const double copyValue = std::atan2(y, c) + offset;
    const double ownValue = std::atan2(-y, c) + offset;
    if (successor != kNoSuccessor) {
        run.branch(index, slot, copyValue, ownValue, successor);
        return;
    }
    // A last step passes neither branch on: the copy only joins the queue (or is lost when it is full).
    Record copy = run.queue().recordAt(index);
    copy[static_cast<std::size_t>(slot)] = copyValue;
    run.queue().push(copy);
    run.queue().recordAt(index)[static_cast<std::size_t>(slot)] = ownValue;
}

// q3 at pi - K stretches the arm, at 2 pi - K folds it: q2 and q5 are then found otherwise.
void dispatchOnQ3(const Context& c, Run& run, int32_t node, int32_t stretched, int32_t folded, int32_t general)
{
    run.visit(node, [&](int32_t index, Record& r) {
        const bool isStretched = isNearZero((r[kQ3] - kPi) + c.phi.k);
        const bool isFolded = isNearZero((r[kQ3] - kTwoPi) + c.phi.k);
        if (isStretched)
            run.pass(index, stretched);
        if (isFolded)
            run.pass(index, folded);
        if (!isStretched && !isFolded)
            run.pass(index, general);
    });
}

// q4 from the lateral offset of the wrist, two branches.
void runNode2(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    run.visit(2, [&](int32_t index, Record&) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        // Taken as ±1 within rounding, inside as well: a record at q4 = 0 or π then reaches the
        // branch made for it with the exact value (the general one divides by sin q4).
        double x = (s1 * t.px - c1 * t.py - c.k.c4 * (s1 * t.r13 - c1 * t.r23)) / c.k.yW;
        if (!snapWristCosine(x)) {
            run.invalidate(index);
            return;
        }
        run.branch(index, kQ4, std::acos(x), -std::acos(x), 4);
    });
}

// q3 from the distance of the wrist point to joint 2, two branches.
void runNode4(const Context& c, Run& run)
{
    const RokaeSRGraph& k = c.k;
    run.visit(4, [&](int32_t index, Record&) {
        const double s4 = run.cosSin(index, kQ4).s;
        const double a = 2 * k.c2E * (k.a2 - k.yW * s4);
        const double b = -2 * k.c2E * k.c3;
        const double e = c.ox * c.ox + c.oy * c.oy + (k.c4 + c.oz) * (k.c4 + c.oz) - k.c2E * k.c2E - k.a2 * k.a2
                         - k.c3 * k.c3 - k.yW * k.yW + 2 * k.a2 * k.yW * s4;
        const double d = a * a + 4 * k.c2E * k.c2E * k.c3 * k.c3 - e * e;
        branchCosineLaw(run, index, kQ3, a, b, e, d, 2 * std::abs(k.c2E * k.c3), a, e, 6);
    });
}

// q4 at 0 or pi aligns the axes of joints 4 and 6; just beside them a copy at the exact value takes
// that branch too (see kNearWristBranch).
void runNode6(Run& run)
{
    run.visit(6, [&](int32_t index, Record& r) {
        const bool isZero = isNearZero(r[kQ4]);
        const bool isHalfTurn = isNear(r[kQ4], kPi);
        if (isZero)
            run.pass(index, 14);
        if (isHalfTurn)
            run.pass(index, 19);
        if (!isZero && !isHalfTurn) {
            run.forkBesideWristBranch(index, kQ4, 14, 19);
            run.pass(index, 7);
        }
    });
}

// q4 = pi: tau = q2 + q3 + q5 from the approach axis.
void runNode19(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    run.visit(19, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        r[kTau] = std::atan2(s1 * t.r23 + c1 * t.r13, t.r33);
        run.pass(index, 20);
    });
}

// q4 = pi: q6 from the first two columns.
void runNode20(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    run.visit(20, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        r[kQ6] = std::atan2(s1 * t.r11 - c1 * t.r21, s1 * t.r12 - c1 * t.r22);
        run.pass(index, 22);
    });
}

// Folded arm: q5 from the inverse target's translation, two branches.
void runFoldedQ5(const Context& c, Run& run, int32_t node, int32_t successor)
{
    const RokaeSRGraph& k = c.k;
    run.visit(node, [&](int32_t index, Record&) {
        const double a = k.c4 + c.oz;
        const CosSin q6 = run.cosSin(index, kQ6);
        const double b = q6.c * c.ox - q6.s * c.oy;
        const double cc = c.phi.cosPhi * k.c2E + k.c3;
        const double d = a * a + b * b - cc * cc;
        branchCosineLaw(run, index, kQ5, a, b, cc, d, cc, a, b, successor);
    });
}

// Folded arm: q2 from the height of the wrist point, two branches, last.
void runFoldedQ2(const Context& c, Run& run, int32_t node)
{
    const RokaeSRGraph& k = c.k;
    const RokaeSRTilt& phi = c.phi;
    const RawTarget& t = c.t;
    run.visit(node, [&](int32_t index, Record&) {
        const double a = k.c3 * phi.sinPhi - k.a2 * phi.cosPhi;
        const double b = k.a2 * phi.sinPhi + k.c2E + k.c3 * phi.cosPhi;
        const CosSin q6 = run.cosSin(index, kQ6);
        const double cc = k.c4 * t.r33 - t.pz - k.yW * (t.r31 * q6.s + t.r32 * q6.c);
        const double tilted = k.c3 * phi.tanPhi - k.a2;
        const double d = b * b - cc * cc + tilted * tilted * phi.cosPhiSq;
        branchCosineLaw(run, index, kQ2, a, b, cc, d, k.a2 * phi.cosPhi - k.c3 * phi.sinPhi, b, cc, kNoSuccessor);
    });
}

// Stretched arm: q2 from the height of the wrist point, two branches.
void runStretchedQ2(const Context& c, Run& run, int32_t node, int32_t successor)
{
    const RokaeSRGraph& k = c.k;
    const RokaeSRTilt& phi = c.phi;
    const RawTarget& t = c.t;
    run.visit(node, [&](int32_t index, Record&) {
        const double a = k.c3 * phi.sinPhi - k.a2 * phi.cosPhi;
        const double b = k.a2 * phi.sinPhi - k.c2E + k.c3 * phi.cosPhi;
        const CosSin q6 = run.cosSin(index, kQ6);
        const double cc = t.pz + k.yW * (t.r31 * q6.s + t.r32 * q6.c) - k.c4 * t.r33;
        const double tilted = k.c3 * phi.tanPhi - k.a2;
        const double d = b * b - cc * cc + tilted * tilted * phi.cosPhiSq;
        branchCosineLaw(run, index, kQ2, a, b, cc, d, k.a2 * phi.cosPhi - k.c3 * phi.sinPhi, b, cc, successor);
    });
}

// Stretched arm: q5 from the approach axis, last.
void runStretchedQ5(const Context& c, Run& run, int32_t node)
{
    const RokaeSRTilt& phi = c.phi;
    const RawTarget& t = c.t;
    run.visit(node, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        const auto [c2, s2] = run.cosSin(index, kQ2);
        const auto [c4, s4] = run.cosSin(index, kQ4);
        const double sigmaY = s2 * phi.cosPhi + c2 * phi.sinPhiSecond;
        const double kappaY = s2 * phi.sinPhiSecond - c2 * phi.cosPhi;
        const double sigmaX = s2 * phi.cosPhi + c2 * phi.sinPhi;
        const double kappaX = s2 * phi.sinPhi - c2 * phi.cosPhi;
        const double y = -(s4 * s1 - c4 * sigmaY * c1) * t.r13 + (c4 * sigmaY * s1 + c1 * s4) * t.r23
                         - c4 * kappaY * t.r33;
        const double x = -kappaX * (s1 * t.r23 + c1 * t.r13) - sigmaX * t.r33;
        r[kQ5] = std::atan2(y, x);
    });
}

// q2 from the wrist point in the arm plane; rho is the wrist point's horizontal reach.
template <class Reach>
void runGeneralQ2(const Context& c, Run& run, int32_t node, int32_t successor, Reach reach)
{
    const RokaeSRGraph& k = c.k;
    const RawTarget& t = c.t;
    run.visit(node, [&](int32_t index, Record& r) {
        const auto [c3, s3] = run.cosSin(index, kQ3);
        const double pm = -k.a2 * s3 - k.c3 * c3;
        const double pn = k.a2 * c3 + k.c2E - k.c3 * s3;
        if (isNotClearOfZero(k.a2 * s3 + k.c3 * c3) && isNotClearOfZero(pn)) {
            run.invalidate(index);
            return;
        }
        const double rho = reach(index);
        const double d = t.pz - k.c4 * t.r33;
        r[kQ2] = std::atan2(rho * pm - pn * d, rho * pn + pm * d);
        run.pass(index, successor);
    });
}

void runNode22(const Context& c, Run& run) { dispatchOnQ3(c, run, 22, 32, 35, 23); }
void runNode35(const Context& c, Run& run) { runFoldedQ5(c, run, 35, 36); }
void runNode36(const Context& c, Run& run) { runFoldedQ2(c, run, 36); }
void runNode32(const Context& c, Run& run) { runStretchedQ2(c, run, 32, 33); }
void runNode33(const Context& c, Run& run) { runStretchedQ5(c, run, 33); }

// q4 = pi: the wrist point is c4 * sin(tau) short of the flange horizontally.
void runNode23(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    runGeneralQ2(c, run, 23, 24, [&](int32_t index) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        return s1 * t.py + c1 * t.px - c.k.c4 * run.cosSin(index, kTau).s;
    });
}

// q4 = pi: q5 = tau - q2 - q3, last.
void runNode24(Run& run)
{
    run.visit(24, [&](int32_t, Record& r) { r[kQ5] = r[kTau] - r[kQ2] - r[kQ3]; });
}

// q4 = 0: q6 from the first two columns.
void runNode14(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    run.visit(14, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        r[kQ6] = std::atan2(c1 * t.r21 - s1 * t.r11, c1 * t.r22 - s1 * t.r12);
        run.pass(index, 15);
    });
}

void runNode15(const Context& c, Run& run) { dispatchOnQ3(c, run, 15, 26, 29, 16); }
void runNode29(const Context& c, Run& run) { runFoldedQ5(c, run, 29, 30); }
void runNode30(const Context& c, Run& run) { runFoldedQ2(c, run, 30); }
void runNode26(const Context& c, Run& run) { runStretchedQ2(c, run, 26, 27); }
void runNode27(const Context& c, Run& run) { runStretchedQ5(c, run, 27); }

// q4 = 0: the wrist point lies c4 along the approach axis.
void runNode16(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    runGeneralQ2(c, run, 16, 17, [&](int32_t index) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        return s1 * t.py + c1 * t.px - c.k.c4 * t.r13 * c1 - c.k.c4 * t.r23 * s1;
    });
}

// q4 = 0: q5 from the approach axis, last.
void runNode17(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    run.visit(17, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        const auto [c2, s2] = run.cosSin(index, kQ2);
        const auto [c3, s3] = run.cosSin(index, kQ3);
        const double s23 = c2 * s3 + c3 * s2;
        const double c23 = c2 * c3 - s3 * s2;
        const double v = c1 * t.r13 + s1 * t.r23;
        r[kQ5] = std::atan2(s23 * t.r33 - c23 * v, c23 * t.r33 + s23 * v);
    });
}

// q5 from the approach axis in the frame of joint 1, two branches.
void runNode7(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    run.visit(7, [&](int32_t index, Record&) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        // At q5 = ±π/2 the argument is ±1 and comes out beyond it by rounding, the more so the
        // smaller sin q4: snapped as for q4, within a margin that grows with 1 / sin²q4.
        const double s4 = run.cosSin(index, kQ4).s;
        double x = (c1 * t.r23 - s1 * t.r13) / s4;
        if (!snapWristQuotient(x, s4)) {
            run.invalidate(index);
            return;
        }
        run.branch(index, kQ5, std::asin(x), kPi - std::asin(x), 8);
    });
}

// A target on the axis of joint 1 leaves q2 + q3 free: held back.
void runNode8(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    run.visit(8, [&](int32_t index, Record&) {
        const CosSin q1 = run.cosSin(index, kQ1);
        const double reach = q1.s * t.py + q1.c * t.px;
        if (!(isNearZero(t.pz) && isNearZero(reach)))
            run.pass(index, 9);
    });
}

// sigma = q2 + q3 from the flange position in the arm plane.
void runNode9(const Context& c, Run& run)
{
    const RokaeSRGraph& k = c.k;
    const RawTarget& t = c.t;
    run.visit(9, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        if (isNotClearOfZero(t.pz) && isNotClearOfZero(s1 * t.py + c1 * t.px)) {
            run.invalidate(index);
            return;
        }
        const auto [c4, s4] = run.cosSin(index, kQ4);
        const auto [c5, s5] = run.cosSin(index, kQ5);
        const double w = -c1 * t.px - s1 * t.py;
        const double a = k.c2E * run.cosSin(index, kQ3).s - k.c3 + k.c4 * c5;
        const double b = -k.c2E * run.cosSin(index, kQ3).c - k.a2 + k.yW * s4 + k.c4 * s5 * c4;
        r[kSigma] = std::atan2(t.pz * b - a * w, t.pz * a + w * b);
        run.pass(index, 10);
    });
}

void runNode10(Run& run)
{
    run.visit(10, [&](int32_t index, Record& r) {
        r[kQ2] = r[kSigma] - r[kQ3];
        run.pass(index, 12);
    });
}

// q6 from the first two columns, last.
void runNode12(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    run.visit(12, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kQ1);
        const auto [c4, s4] = run.cosSin(index, kQ4);
        const auto [cSigma, sSigma] = run.cosSin(index, kSigma);
        const double e1 = c1 * c4 + cSigma * s4 * s1;
        const double e2 = c4 * s1 - cSigma * s4 * c1;
        const double e3 = sSigma * s4;
        r[kQ6] = std::atan2(e1 * t.r21 - e2 * t.r11 - e3 * t.r31, e1 * t.r22 - e2 * t.r12 - e3 * t.r32);
    });
}

} // namespace

void RokaeSRGraph::runNodeSteps(const RawTarget& target, GraphRun<kRecordSize>& run) const
{
    const Context c(*this, target);
    runNode2(c, run);
    runNode4(c, run);
    runNode6(run);
    runNode19(c, run);
    runNode20(c, run);
    runNode22(c, run);
    runNode35(c, run);
    runNode36(c, run);
    runNode32(c, run);
    runNode33(c, run);
    runNode23(c, run);
    runNode24(run);
    runNode14(c, run);
    runNode15(c, run);
    runNode29(c, run);
    runNode30(c, run);
    runNode26(c, run);
    runNode27(c, run);
    runNode16(c, run);
    runNode17(c, run);
    runNode7(c, run);
    runNode8(c, run);
    runNode9(c, run);
    runNode10(run);
    runNode12(c, run);
}

} // namespace orvo::raw_ik
