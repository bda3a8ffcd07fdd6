/*
 * Works out the remaining joint angles of an arm pose in closed form once theta4 is in the record,
 * with one small function per graph node. A context computed once per run holds the
 * target-dependent terms. Theta3 and theta1 each fork the record, theta2 then places the wrist
 * point w in the arm plane, and theta5 and theta6 follow from the target's orientation and
 * position. A record reaches the next node only by being passed or branched there, so each step
 * relies on slots written by the steps before it.
 */
#include <cmath>

#include "painting_six_axis_graph.h"

namespace orvo::raw_ik {

namespace {

using Record = RawSolution<PaintingSixAxisGraph::kRecordSize>;
using Run = GraphRun<PaintingSixAxisGraph::kRecordSize>;

// These numbers must agree with kRootSlot and kJointSlots of the graph struct: joint i sits in
// slot i, and slot 0 holds the helper angle theta2 - theta3.
enum Slot { kPsi = 0, kTheta1 = 1, kTheta2 = 2, kTheta3 = 3, kTheta4 = 4, kTheta5 = 5, kTheta6 = 6 };

// What every step reads: the constants, the target, the translation of the inverse target and the
// point w = p - k4 * a, which joint 6 does not move.
struct Context
{
    Context(const PaintingSixAxisGraph& graph, const RawTarget& target)
        : k(graph), t(target),
          tn(-(t.r11 * t.px + t.r21 * t.py + t.r31 * t.pz)),
          to(-(t.r12 * t.px + t.r22 * t.py + t.r32 * t.pz)),
          ta(-(t.r13 * t.px + t.r23 * t.py + t.r33 * t.pz)),
          s5(std::sin(k.k5)), c5(std::cos(k.k5)), s6(std::sin(k.k6)), c6(std::cos(k.k6)),
          wx(t.px - k.k4 * t.r13), wy(t.py - k.k4 * t.r23), wz(t.pz - k.k4 * t.r33),
          sigma(k.k3 * s5), rho(k.k2 + k.k3 * c5)
    {
    }

    // Both are references, so a Context must not outlive the graph and target it was built from;
    // runNodeSteps keeps it on its own stack.
    const PaintingSixAxisGraph& k;
    const RawTarget& t;
    double tn, to, ta;
    double s5, c5, s6, c6;
    double wx, wy, wz;
    // Declared after s5 and c5 because members are initialised in declaration order and these two
    // read them. rho is the reach of w along the forearm axis, sigma its offset from that axis: k2
    // = 0.6, k3 = 0.1, k5 = 60° give rho = 0.65 and sigma = 0.0866.
    double sigma, rho;
};

// theta3 from the distance of w to joint 2: P cos theta3 + Q sin theta3 = E, two branches; a
// negative discriminant is taken as 0 (both branches equal).
void runNode2(const Context& c, Run& run)
{
    const PaintingSixAxisGraph& k = c.k;
    run.visit(2, [&](int32_t index, Record&) {
        const double p = 2 * k.k1 * k.k3 * c.s5 * run.cosSin(index, kTheta4).s;
        const double q = -2 * k.k1 * (k.k2 + k.k3 * c.c5);
        // ta is -a·p, so for an orthonormal target the first five terms add up to |p - k4 * a|²,
        // the squared distance of w from joint 2.
        const double e = c.tn * c.tn + c.to * c.to + c.ta * c.ta + 2 * k.k4 * c.ta + k.k4 * k.k4 - k.k1 * k.k1
                         - k.k2 * k.k2 - k.k3 * k.k3 - 2 * k.k2 * k.k3 * c.c5;
        if (isNotClearOfZero(p) && isNotClearOfZero(q) && isNotClearOfZero(e)) {
            run.invalidate(index);
            return;
        }
        double d = p * p + q * q - e * e;
        // Written as a negation so that NaN also becomes 0, which a test for d < 0 would let
        // through.
        if (!(d >= 0.0))
            d = 0.0;
        const double y = std::sqrt(d);
        // For p = 0, q = -0.5, e = -0.25, y is 0.433 and the branches are 2π/3 - π/2 = π/6 and
        // -2π/3 - π/2 = -7π/6, so a stored angle can lie outside ±π.
        run.branch(index, kTheta3, std::atan2(y, e) + std::atan2(q, p), std::atan2(-y, e) + std::atan2(q, p), 4);
    });
}

// w on the axis of joint 1 leaves theta1 free: held back.
void runNode4(const Context& c, Run& run)
{
    run.visit(4, [&](int32_t index, Record&) {
        const double lateral = c.sigma * run.cosSin(index, kTheta4).c;
        // Holding back differs from invalidating: the record's flag is not touched here, it just
        // does not reach node 5.
        if (!(isNearZero(lateral) && isNearZero(c.wx) && isNearZero(c.wy)))
            run.pass(index, 5);
    });
}

// theta1 from the lateral offset of w, two branches; a negative discriminant is taken as 0.
void runNode5(const Context& c, Run& run)
{
    run.visit(5, [&](int32_t index, Record&) {
        const double lateral = c.sigma * run.cosSin(index, kTheta4).c;
        if (isNotClearOfZero(lateral) && isNotClearOfZero(c.wx) && isNotClearOfZero(c.wy)) {
            run.invalidate(index);
            return;
        }
        double d = c.wx * c.wx + c.wy * c.wy - lateral * lateral;
        if (!(d >= 0.0))
            d = 0.0;
        const double y = std::sqrt(d);
        // Solves wx sin theta1 - wy cos theta1 = lateral. With wx = 0.5, wy = 0, lateral = 0.3: y
        // = 0.4, base = π/2, and theta1 is 2.498 or 0.644, both with sine 0.6.
        const double base = std::atan2(c.wx, -c.wy);
        run.branch(index, kTheta1, base + std::atan2(y, lateral), base + std::atan2(-y, lateral), 6);
    });
}

// w at joint 2 leaves theta2 free: held back.
void runNode6(const Context& c, Run& run)
{
    run.visit(6, [&](int32_t index, Record&) {
        const CosSin theta1 = run.cosSin(index, kTheta1);
        const double u = theta1.c * c.wx + theta1.s * c.wy;
        if (!(isNearZero(c.wz) && isNearZero(u)))
            run.pass(index, 7);
    });
}

// theta2 from w in the arm plane.
void runNode7(const Context& c, Run& run)
{
    run.visit(7, [&](int32_t index, Record& r) {
        const CosSin theta1 = run.cosSin(index, kTheta1);
        const double u = theta1.c * c.wx + theta1.s * c.wy;
        if (isNotClearOfZero(c.wz) && isNotClearOfZero(u)) {
            run.invalidate(index);
            return;
        }
        const auto [c3, s3] = run.cosSin(index, kTheta3);
        const double s4 = run.cosSin(index, kTheta4).s;
        // alpha and beta are the coordinates of w across and along the upper arm. Rotating them by
        // theta2 must give (u, wz), and the atan2 below solves that for theta2; the common factor
        // alpha² + beta² is not negative and cancels.
        const double alpha = c.rho * c3 + c.sigma * s3 * s4;
        const double beta = c.k.k1 - c.rho * s3 + c.sigma * c3 * s4;
        r[kTheta2] = std::atan2(alpha * u - beta * c.wz, beta * u + alpha * c.wz);
        run.pass(index, 8);
    });
}

void runNode8(Run& run)
{
    run.visit(8, [&](int32_t index, Record& r) {
        // psi is the forearm's tilt from the vertical in the arm plane, 0 when it points straight
        // up. Nodes 10 and 12 read it, so it must follow theta2.
        r[kPsi] = r[kTheta2] - r[kTheta3];
        run.pass(index, 10);
    });
}

// theta5 from the approach axis a in the frame of joint 4.
void runNode10(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    run.visit(10, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        const auto [c4, s4] = run.cosSin(index, kTheta4);
        const auto [cPsi, sPsi] = run.cosSin(index, kPsi);
        const double g = c1 * t.r23 - s1 * t.r13;
        const double h = c1 * t.r13 + s1 * t.r23;
        const double y = s4 * g + c4 * (cPsi * h - sPsi * t.r33);
        // y equals s6 sin theta5 and x equals s5 s6 cos theta5, hence the extra division of x by
        // s5 below. At theta5 = 0 the two tilts add up and a makes the angle k5 + k6 with the
        // forearm.
        const double x = c.c5 * c.c6 - cPsi * t.r33 - sPsi * h;
        if (isNotClearOfZero(c.s5 * c.s6) && isNotClearOfZero(y) && isNotClearOfZero(x) && isNotClearOfZero(c.s6)) {
            run.invalidate(index);
            return;
        }
        r[kTheta5] = std::atan2(y * (1 / c.s6), x * (1 / c.s6) / c.s5);
        run.pass(index, 12);
    });
}

// theta6 from the position of joint 2 seen from the target frame.
void runNode12(const Context& c, Run& run)
{
    const RawTarget& t = c.t;
    const PaintingSixAxisGraph& k = c.k;
    run.visit(12, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        const auto [c2, s2] = run.cosSin(index, kTheta2);
        const auto [cPsi, sPsi] = run.cosSin(index, kPsi);
        const double m = c1 * t.r11 + s1 * t.r21;
        const double mo = c1 * t.r12 + s1 * t.r22;
        // -tn is n·p; taking off the upper arm and forearm shares leaves the wrist link's part
        // along n, lambda sin theta6. k4 does not appear because the last link runs along a,
        // perpendicular to n and o.
        const double yn = -c.tn - k.k1 * (c2 * m - s2 * t.r31) - k.k2 * (sPsi * m + cPsi * t.r31);
        const double xn = -c.to - k.k1 * (c2 * mo - s2 * t.r32) - k.k2 * (sPsi * mo + cPsi * t.r32);
        const double lambda = k.k3 * c.s6;
        if (isNotClearOfZero(lambda) && isNotClearOfZero(yn) && isNotClearOfZero(xn)) {
            run.invalidate(index);
            return;
        }
        // The factor 1 / lambda is not redundant: a negative lambda flips both signs and so turns
        // theta6 by π.
        r[kTheta6] = std::atan2(yn * (1 / lambda), xn * (1 / lambda));
    });
}

} // namespace

void PaintingSixAxisGraph::runNodeSteps(const RawTarget& target, GraphRun<kRecordSize>& run) const
{
    const Context c(*this, target);
    runNode2(c, run);
    runNode4(c, run);
    runNode5(c, run);
    runNode6(c, run);
    runNode7(c, run);
    runNode8(run);
    runNode10(c, run);
    runNode12(c, run);
}

} // namespace orvo::raw_ik
