/*
 * Checks RobotDynamicLimit, which turns a coupling kind, two link ranges, flip flags and mastering
 * values into bounded linear rows over the joints. The first tests compare those rows with a
 * hand-written table; the later ones use them through the limit test, the range of a single joint
 * and the projection. Projection needs a workspace generated by the same limit or a copy of it,
 * because the two are matched by id. Projected points keep one kLimitTolerance away from the box
 * bounds, so they must pass the limit test afterwards.
 */
#include <orvo/robot_dynamic_limit.h>

#include <cmath>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include <orvo/tolerances.h>

#include "support/random.h"

namespace orvo {
namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

// Each joint has its own value, so a bound built from the wrong joint's mastering shows up as a
// different number.
const Jps kMastering{0.01, 0.02, 0.03, 0.04, 0.05, 0.06};
// Neither link range is symmetric, so swapped or negated bounds are noticed.
const RangeF kLink3(-0.5, 0.7);
const RangeF kLink4(-0.9, 1.1);

RobotDynamicLimit makeLimit(CoupledType type, const std::vector<unsigned char>& flips = {0, 0, 0, 0, 0, 0},
                            const Jps& mastering = kMastering)
{
    return RobotDynamicLimit(type, kLink3, kLink4, flips, mastering);
}

// One row as the table states it, before the flip flags are applied.
struct ExpectedRow
{
    std::vector<std::pair<int, double>> terms; // column, coefficient for s = +1; flips applied below
    bool relative;                             // relative kinds take +s_j, absolute kinds the signs shown
    double lower;
    double upper;
};

TEST(RobotDynamicLimit, RowsOfEveryCouplingKind)
{
    // The bounds are compared exactly, so the table must add its terms in the same order as the
    // limit does; (m3 + kHalfPi) + lower and m3 + (kHalfPi + lower) may differ in the last bit.
    const double m1 = kMastering[1], m2 = kMastering[2], m3 = kMastering[3], m4 = kMastering[4];
    const std::vector<std::pair<CoupledType, std::vector<ExpectedRow>>> table = {
        {CoupledType::NoCoupling, {}},
        {CoupledType::J3Absolute, {{{{1, -1}, {2, 1}}, false, m2 + kLink3.lower, m2 + kLink3.upper}}},
        {CoupledType::J4Absolute, {{{{1, -1}, {2, -1}, {3, 1}}, false, (m3 + kHalfPi) + kLink4.lower, (m3 + kHalfPi) + kLink4.upper}}},
        {CoupledType::J5Absolute, {{{{1, -1}, {2, -1}, {4, 1}}, false, (m4 + kHalfPi) + kLink4.lower, (m4 + kHalfPi) + kLink4.upper}}},
        {CoupledType::J3J4Absolute,
         {{{{1, -1}, {2, 1}}, false, m2 + kLink3.lower, m2 + kLink3.upper},
          {{{1, -1}, {2, -1}, {3, 1}}, false, (m3 + kHalfPi) + kLink4.lower, (m3 + kHalfPi) + kLink4.upper}}},
        {CoupledType::J3Relative, {{{{1, 1}, {2, 1}}, true, kLink3.lower + m1, kLink3.upper + m1}}},
        {CoupledType::J4Relative, {{{{1, 1}, {2, 1}, {3, 1}}, true, kLink4.lower, kLink4.upper}}},
        {CoupledType::J5Relative, {{{{1, 1}, {2, 1}, {4, 1}}, true, kLink4.lower, kLink4.upper}}},
        {CoupledType(8), {{{}, true, 0.0, 0.0}}},
        {CoupledType(255), {{{}, true, 0.0, 0.0}}},
    };
    // No flips, some flips and all flips: the middle set negates columns 1 and 3 alone, which
    // shows that each flag acts on its own column.
    const std::vector<std::vector<unsigned char>> flipSets = {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 0}, {1, 1, 1, 1, 1, 1}};
    for (const auto& flips : flipSets) {
        for (const auto& [type, rows] : table) {
            SCOPED_TRACE(testing::Message() << "kind " << int(type) << " flips " << int(flips[1]) << int(flips[3]));
            const RobotDynamicLimit limit = makeLimit(type, flips);
            ASSERT_EQ(limit.coefficients().rows(), Eigen::Index(rows.size()));
            ASSERT_EQ(limit.coefficients().cols(), 6);
            for (size_t k = 0; k < rows.size(); ++k) {
                Eigen::Matrix<double, 1, 6> expected = Eigen::Matrix<double, 1, 6>::Zero();
                // A flag negates the coefficient and leaves the bounds alone. For J3Absolute with
                // joint 1 flipped, -q1 + q2 becomes q1 + q2 with the same lower and upper bound.
                for (const auto& [column, sign] : rows[k].terms)
                    expected[column] = sign * (flips[size_t(column)] ? -1.0 : 1.0);
                EXPECT_EQ(limit.coefficients().row(Eigen::Index(k)), expected) << "row " << k;
                EXPECT_EQ(limit.lowerBounds()[Eigen::Index(k)], rows[k].lower);
                EXPECT_EQ(limit.upperBounds()[Eigen::Index(k)], rows[k].upper);
            }
        }
    }
}

TEST(RobotDynamicLimit, BuildsNoRowBeyondTheJointCount)
{
    // Kind 3 needs joint index 4, kind 4's second row joint index 3: with three joints neither is built.
    const Jps three{0.1, 0.2, 0.3};
    // Joint index 4 does not exist among three joints, so the whole row is left out rather than
    // shortened.
    EXPECT_EQ(makeLimit(CoupledType::J5Absolute, {0, 0, 0}, three).coefficients().rows(), 0);
    const RobotDynamicLimit both = makeLimit(CoupledType::J3J4Absolute, {0, 0, 0}, three);
    ASSERT_EQ(both.coefficients().rows(), 1);
    EXPECT_EQ(both.coefficients().row(0), Eigen::RowVector3d(0, -1, 1));
    EXPECT_EQ(both.lowerBounds()[0], 0.3 + kLink3.lower);
    // Fewer flags than joints read as unflipped.
    EXPECT_EQ(makeLimit(CoupledType::J5Relative, {}, kMastering).coefficients().row(0),
              (Eigen::Matrix<double, 1, 6>() << 0, 1, 1, 0, 1, 0).finished());
    // Without mastering values there are no joints, hence no columns and no rows.
    EXPECT_EQ(makeLimit(CoupledType::J3Absolute, {}, Jps()).coefficients().size(), 0);
}

TEST(RobotDynamicLimit, RowTestIsInclusiveWithinTolerance)
{
    const RobotDynamicLimit limit = makeLimit(CoupledType::J3Absolute);
    const double upper = limit.upperBounds()[0];
    const double lower = limit.lowerBounds()[0];
    // Row value = q[2] − q[1]; q[1] = 0 so that the row value is q[2] exactly.
    auto at = [](double rowValue) { return Jps{0, 0, rowValue, 0, 0, 0}; };
    EXPECT_TRUE(limit.isJpsInDynamicLimits(at(upper)));
    EXPECT_TRUE(limit.isJpsInDynamicLimits(at(upper + kLimitTolerance)));
    // The next double above the tolerated bound must already fail, so the comparison is exact. The
    // 10.0 gives nextafter its direction and has no other effect.
    EXPECT_FALSE(limit.isJpsInDynamicLimits(at(std::nextafter(upper + kLimitTolerance, 10.0))));
    EXPECT_TRUE(limit.isJpsInDynamicLimits(at(lower - kLimitTolerance)));
    EXPECT_FALSE(limit.isJpsInDynamicLimits(at(std::nextafter(lower - kLimitTolerance, -10.0))));
    // A NaN in a joint that the row reads must be refused; a test written as "outside the bounds"
    // would let it pass, since comparisons with NaN are false.
    EXPECT_FALSE(limit.isJpsInDynamicLimits(at(std::nan(""))));
    // Joints outside the row do not matter, whatever their value.
    EXPECT_TRUE(limit.isJpsInDynamicLimits(Jps{std::nan(""), 0, 0, HUGE_VAL, 0, 0}));
}

TEST(RobotDynamicLimit, LimitsWithoutRealRowsPassEverything)
{
    const Jps q{0.3, -2.0, 2.5, 1.0, -1.0, 0.5};
    // NoCoupling has no row at all, while kind 9 has a row of zeros with bounds 0 and 0, which
    // each finite point meets.
    for (CoupledType type : {CoupledType::NoCoupling, CoupledType(9)}) {
        const RobotDynamicLimit limit = makeLimit(type);
        EXPECT_TRUE(limit.isJpsInDynamicLimits(q));
        for (unsigned int j = 0; j < 6; ++j)
            EXPECT_EQ(limit.getSingleDynamicRange(q, j), RangeF(kLowest, kHighest));
        EXPECT_EQ(limit.getDynamicRanges(q), std::vector<RangeF>(6, RangeF(kLowest, kHighest)));
    }
}

TEST(RobotDynamicLimit, RangesKeepTheRowsAtTheirBounds)
{
    // Kind 1 without flags: row −q1 + q2 within [m2 − 0.5, m2 + 0.7] = [−0.47, 0.73].
    const RobotDynamicLimit limit = makeLimit(CoupledType::J3Absolute);
    const Jps q{0, 0.2, 0.3, 0, 0, 0};
    const RangeF j2 = limit.getSingleDynamicRange(q, 2);
    // q2 = row + q1, so with q1 = 0.2 the row bounds shift up to [-0.27, 0.93].
    EXPECT_NEAR(j2.lower, -0.47 + 0.2, 1e-15);
    EXPECT_NEAR(j2.upper, 0.73 + 0.2, 1e-15);
    const RangeF j1 = limit.getSingleDynamicRange(q, 1);
    // q1 = q2 - row: the coefficient is negative, so the row's upper bound gives the lower end.
    // With q2 = 0.3 the range is [-0.43, 0.77].
    EXPECT_NEAR(j1.lower, 0.3 - 0.73, 1e-15);
    EXPECT_NEAR(j1.upper, 0.3 + 0.47, 1e-15);
    EXPECT_EQ(limit.getSingleDynamicRange(q, 0), RangeF(kLowest, kHighest));
    // An index past the last joint is answered with the unbounded range.
    EXPECT_EQ(limit.getSingleDynamicRange(q, 6), RangeF(kLowest, kHighest));
    const std::vector<RangeF> ranges = limit.getDynamicRanges(q);
    ASSERT_EQ(ranges.size(), 6u);
    EXPECT_EQ(ranges[1], j1);
    EXPECT_EQ(ranges[2], j2);

    // For every kind and flag set, the ends of each range put a row exactly on its bound.
    test::Random random(21);
    for (int kind = 1; kind <= 7; ++kind) {
        for (int draw = 0; draw < 50; ++draw) {
            std::vector<unsigned char> flips(6);
            for (auto& flag : flips)
                flag = static_cast<unsigned char>(random.integer(0, 1));
            const RobotDynamicLimit l = makeLimit(CoupledType(kind), flips);
            Jps x(6);
            for (int i = 0; i < 6; ++i)
                x[size_t(i)] = random.uniform(-0.3, 0.3);
            // Points that already break a row are skipped: moving one joint to the end of its
            // range need not repair a row that does not read this joint.
            if (!l.isJpsInDynamicLimits(x))
                continue;
            SCOPED_TRACE(testing::Message() << "kind " << kind << " q " << x.toString());
            const std::vector<RangeF> all = l.getDynamicRanges(x);
            for (unsigned int j = 0; j < 6; ++j) {
                const RangeF range = l.getSingleDynamicRange(x, j);
                EXPECT_EQ(all[j], range);
                // A joint is limited exactly when some row has a nonzero coefficient in its
                // column; rows of kinds 1 to 7 are bounded on both sides, so its upper end must
                // then be below kHighest.
                const bool constrained = (l.coefficients().col(j).array() != 0.0).any();
                EXPECT_EQ(range.upper < kHighest, constrained);
                if (!constrained)
                    continue;
                for (double end : {range.lower, range.upper}) {
                    Jps y = x;
                    y[j] = end;
                    // Rounding may put the row a little past its bound; kLimitTolerance absorbs
                    // that.
                    EXPECT_TRUE(l.isJpsInDynamicLimits(y));
                    // The coefficients are 1 or -1, so a step of 1e-6 moves the row by as much.
                    // The check holds while kLimitTolerance stays well below 1e-6.
                    y[j] = end + (end == range.upper ? 1e-6 : -1e-6);
                    EXPECT_FALSE(l.isJpsInDynamicLimits(y));
                }
            }
        }
    }
}

TEST(RobotDynamicLimit, JointsOutsideTheRowsDoNotChangeTheRanges)
{
    // Kind 1's row reads joints 1 and 2 only: an infinite or NaN joint elsewhere leaves its ranges and
    // its test as they are at finite values.
    const RobotDynamicLimit limit = makeLimit(CoupledType::J3Absolute);
    const Jps finite{0, 0.2, 0.3, 0, 0, 0};
    // Zero times NaN or infinity is NaN, so a plain product over the whole row would spoil the
    // result; columns with a zero coefficient must stay out of the sum.
    const Jps q{std::nan(""), 0.2, 0.3, INFINITY, -INFINITY, 0};
    for (unsigned int j : {1u, 2u})
        EXPECT_EQ(limit.getSingleDynamicRange(q, j), limit.getSingleDynamicRange(finite, j)) << j;
    const std::vector<RangeF> ranges = limit.getDynamicRanges(q);
    const std::vector<RangeF> finiteRanges = limit.getDynamicRanges(finite);
    ASSERT_EQ(ranges.size(), 6u);
    EXPECT_EQ(ranges[1], finiteRanges[1]);
    EXPECT_EQ(ranges[2], finiteRanges[2]);
    EXPECT_TRUE(limit.isJpsInDynamicLimits(q));
}

TEST(RobotDynamicLimit, CopiesShareTheIdAndItsWorkspaces)
{
    const RobotDynamicLimit limit = makeLimit(CoupledType::J3Relative);
    const RobotDynamicLimit copy = limit;
    // Built from the same arguments and still given its own id: the id follows construction and
    // copying, not content.
    RobotDynamicLimit assigned = makeLimit(CoupledType::J3Relative);
    const RobotDynamicLimit other = makeLimit(CoupledType::J3Relative);
    EXPECT_EQ(copy.id(), limit.id());
    EXPECT_NE(other.id(), limit.id());
    EXPECT_NE(assigned.id(), limit.id());
    assigned = copy;
    EXPECT_EQ(assigned.id(), limit.id());

    const Jps lower(6, -1.0), upper(6, 1.0), target(6, 0.1);
    Jps out;
    auto fromLimit = limit.generateProjectionWorkspace();
    auto fromCopy = copy.generateProjectionWorkspace();
    // Workspaces are exchanged both ways between the original and its copy, and the assigned limit
    // takes one too.
    EXPECT_TRUE(copy.project(lower, upper, target, fromLimit, out));
    EXPECT_TRUE(limit.project(lower, upper, target, fromCopy, out));
    EXPECT_TRUE(assigned.project(lower, upper, target, fromLimit, out));
    out = Jps{9.0};
    // The rows are equal, yet the foreign id is enough for a refusal, and out keeps its value.
    EXPECT_FALSE(other.project(lower, upper, target, fromLimit, out));
    EXPECT_EQ(out, Jps{9.0});
}

TEST(RobotDynamicLimit, ProjectionRefusals)
{
    const RobotDynamicLimit limit = makeLimit(CoupledType::J3J4Absolute);
    const Jps lower(6, -2.0), upper(6, 2.0), target(6, 0.5);
    // A single 4.0 marks the output; the refusals that follow must leave it as it is.
    Jps out{4.0};
    auto workspace = limit.generateProjectionWorkspace();
    EXPECT_FALSE(limit.project(Jps(5, -2.0), upper, target, workspace, out));
    // The three sizes agree with each other but not with the limit's six columns.
    EXPECT_FALSE(limit.project(Jps(5, -2.0), Jps(5, 2.0), Jps(5, 0.5), workspace, out));
    EXPECT_FALSE(limit.project(lower, upper, Jps(5, 0.5), workspace, out));
    // A box narrower than twice the tolerance has no interior once shrunk.
    Jps narrowUpper = upper;
    // Each side moves in by one tolerance, so a width of 1.5 tolerances leaves the lower end half
    // a tolerance above the upper end.
    narrowUpper[0] = lower[0] + 1.5 * kLimitTolerance;
    EXPECT_FALSE(limit.project(lower, narrowUpper, target, workspace, out));
    EXPECT_FALSE(limit.project(lower, upper, Jps(6, std::nan("")), workspace, out));
    Jps nanLower = lower;
    nanLower[3] = std::nan("");
    EXPECT_FALSE(limit.project(nanLower, upper, target, workspace, out));
    EXPECT_EQ(out, Jps{4.0});

    // The refused box left the workspace usable; a box exactly twice the tolerance wide is a point.
    Jps pointUpper = upper;
    // At exactly two tolerances both ends meet at lower[0] + kLimitTolerance, and joint 0 has that
    // single value left.
    pointUpper[0] = lower[0] + 2.0 * kLimitTolerance;
    ASSERT_TRUE(limit.project(lower, pointUpper, target, workspace, out));
    EXPECT_EQ(out[0], lower[0] + kLimitTolerance);

    // Moving hands the solver state over; the emptied workspace must then be refused rather than
    // used.
    RobotDynamicLimit::ProjectionWorkspace moved(std::move(workspace));
    EXPECT_TRUE(limit.project(lower, upper, target, moved, out));
    EXPECT_FALSE(limit.project(lower, upper, target, workspace, out));

    // Refused at setup: no columns; a row narrower than twice the tolerance; kinds beyond 7.
    const RobotDynamicLimit empty = makeLimit(CoupledType::NoCoupling, {}, Jps());
    auto emptyWorkspace = empty.generateProjectionWorkspace();
    EXPECT_FALSE(empty.project(Jps(), Jps(), Jps(), emptyWorkspace, out));
    const RobotDynamicLimit narrow(CoupledType::J3Absolute, RangeF(0.0, 1.5 * kLimitTolerance), kLink4, {}, kMastering);
    auto narrowWorkspace = narrow.generateProjectionWorkspace();
    EXPECT_FALSE(narrow.project(lower, upper, target, narrowWorkspace, out));
    // The projection refuses this kind, although isJpsInDynamicLimits accepts points for kinds
    // beyond 7.
    const RobotDynamicLimit unknown = makeLimit(CoupledType(8));
    auto unknownWorkspace = unknown.generateProjectionWorkspace();
    EXPECT_FALSE(unknown.project(lower, upper, target, unknownWorkspace, out));
}

TEST(RobotDynamicLimit, ProjectionReportsEmptyIntersection)
{
    // Row −q1 + q2 >= m2 − 0.5 = −0.47 cannot hold with q1 in [0.5, 1] and q2 in [−1, −0.5].
    const RobotDynamicLimit limit = makeLimit(CoupledType::J3Absolute);
    auto workspace = limit.generateProjectionWorkspace();
    // The largest value of -q1 + q2 over this box is -0.5 - 0.5 = -1, below the required -0.47.
    const Jps lower{-1, 0.5, -1, -1, -1, -1};
    const Jps upper{1, 1, -0.5, 1, 1, 1};
    Jps out{3.0};
    EXPECT_FALSE(limit.project(lower, upper, Jps(6, 0.0), workspace, out));
    EXPECT_EQ(out, Jps{3.0});
}

TEST(RobotDynamicLimit, ProjectedPointsPassTheLimitTests)
{
    test::Random random(22);
    for (int kind = 0; kind <= 7; ++kind) {
        const RobotDynamicLimit limit = makeLimit(CoupledType(kind), {0, 1, 0, 0, 1, 0});
        // One workspace serves all 200 draws of a kind, so state left behind by an earlier
        // projection would show up in a later one.
        auto workspace = limit.generateProjectionWorkspace();
        for (int draw = 0; draw < 200; ++draw) {
            Jps lower(6), upper(6), target(6);
            for (size_t i = 0; i < 6; ++i) {
                // The box contains [-1, 1] in every joint, where the rows of each kind can be met.
                // For kind 2 the row must reach at least 0.04 + 1.5708 - 0.9 = 0.7108, and three
                // joints can give up to 3, so each projection has to succeed.
                lower[i] = random.uniform(-3.0, -1.0);
                // The largest double stands for a missing upper bound; subtracting the tolerance
                // does not change it.
                upper[i] = random.integer(0, 5) == 0 ? kHighest : random.uniform(1.0, 3.0);
                target[i] = random.uniform(-4.0, 4.0);
            }
            SCOPED_TRACE(testing::Message() << "kind " << kind << " target " << target.toString());
            Jps out;
            ASSERT_TRUE(limit.project(lower, upper, target, workspace, out));
            ASSERT_EQ(out.count(), 6);
            EXPECT_TRUE(limit.isJpsInDynamicLimits(out));
            for (size_t i = 0; i < 6; ++i) {
                // Compared with the shrunk bounds without further slack, so the result may lie on
                // them but not beyond.
                EXPECT_GE(out[i], lower[i] + kLimitTolerance);
                EXPECT_LE(out[i], upper[i] - kLimitTolerance);
            }
            // A point inside the shrunk limits is its own projection.
            Jps again;
            // The first result becomes the target and must come back unchanged up to rounding; a
            // drift here would mean the solver moves points that already meet the limits.
            ASSERT_TRUE(limit.project(lower, upper, out, workspace, again));
            EXPECT_TRUE(again.isApprox(out, 1e-12));
        }
    }
}

} // namespace
} // namespace orvo
