/*
 * Compares LeastDistanceQp, which finds the point nearest to a target within box and row bounds,
 * with a brute-force reference. drawProblem fills a Problem from a seeded generator, and the same
 * Problem then goes two ways: enumerateActiveSets tries each combination of active bounds, while
 * solve builds a solver through makeQp and runs it. compareWithEnumeration checks that both agree
 * on feasibility and on the point. The solver must be created, then given a box, then asked to
 * solve. The remaining tests cover repeatability, rows of zeros and refused input.
 */
#include "core/least_distance_qp.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "support/random.h"

namespace orvo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Stands for "no bound" just as the infinities do; the draws mix both forms so that the solver has
// to accept either.
constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

// One problem in plain arrays, sized for up to seven variables and two rows. Entries from n and r
// onwards are unused and stay zero.
struct Problem
{
    int n = 0;
    int r = 0;
    double rows[2][7] = {};
    double rowLower[2] = {};
    double rowUpper[2] = {};
    double lower[7] = {};
    double upper[7] = {};
    double target[7] = {};

    std::string toString() const
    {
        std::ostringstream out;
        // 17 significant digits reproduce a double exactly, so a failing draw can be rebuilt from
        // the trace.
        out.precision(17);
        out << "n=" << n << " r=" << r << "\nbox:";
        for (int i = 0; i < n; ++i)
            out << " [" << lower[i] << ", " << upper[i] << "]";
        for (int k = 0; k < r; ++k) {
            out << "\nrow " << k << ": [" << rowLower[k] << ", " << rowUpper[k] << "] coefficients";
            for (int i = 0; i < n; ++i)
                out << " " << rows[k][i];
        }
        out << "\ntarget:";
        for (int i = 0; i < n; ++i)
            out << " " << target[i];
        return out.str();
    }

    double rowValue(int k, const double* x) const
    {
        double v = 0.0;
        for (int i = 0; i < n; ++i)
            v += rows[k][i] * x[i];
        return v;
    }

    /// Largest violation of a box bound or row bound by @p x, relative to the magnitudes involved.
    double violation(const double* x) const
    {
        double worst = 0.0;
        // Box violations are absolute; rows are divided by their scale below, because the rounding
        // error of a row sum grows with its terms. A missing bound gives minus infinity here and
        // does not raise the maximum.
        for (int i = 0; i < n; ++i)
            worst = std::fmax(worst, std::fmax(lower[i] - x[i], x[i] - upper[i]));
        for (int k = 0; k < r; ++k) {
            double scale = 1.0;
            for (int i = 0; i < n; ++i)
                scale += std::abs(rows[k][i] * x[i]);
            const double v = rowValue(k, x);
            worst = std::fmax(worst, std::fmax(rowLower[k] - v, v - rowUpper[k]) / scale);
        }
        return worst;
    }

    double objective(const double* x) const
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += 0.5 * (x[i] - target[i]) * (x[i] - target[i]);
        return sum;
    }
};

// The objective starts at infinity so that the first passing candidate replaces it.
struct Reference
{
    bool feasible = false;
    double x[7] = {};
    double objective = kInf;
};

// Brute force: for every choice of active bounds (each variable free, at its lower or at its upper
// bound; each row inactive, at its lower or at its upper bound) the point nearest to the target on
// those bounds, solved in closed form; the nearest of these points that satisfies every bound within
// @p tolerance. The optimum is such a point for the active bounds it meets, and every other candidate
// that passes is feasible, so the nearest passing candidate is the optimum.
Reference enumerateActiveSets(const Problem& p, double tolerance)
{
    Reference best;
    // One base-3 digit per variable, then one per row: 0 is free or inactive, 1 is at the lower
    // bound, 2 is at the upper bound. Nine digits hold seven variables and two rows.
    int states[9] = {};
    const int count = p.n + p.r;
    for (;;) {
        bool usable = true;
        double x[7];
        bool isFree[7];
        for (int i = 0; i < p.n; ++i) {
            isFree[i] = states[i] == 0;
            const double b = states[i] == 1 ? p.lower[i] : p.upper[i];
            // The threshold catches both the infinities and the largest finite doubles: a bound
            // that stands for "none" cannot be active.
            if (!isFree[i] && std::abs(b) > 1e300)
                usable = false;
            x[i] = isFree[i] ? p.target[i] : b;
        }
        int activeRows[2];
        double rowTargets[2];
        int activeCount = 0;
        for (int k = 0; k < p.r; ++k) {
            if (states[p.n + k] == 0)
                continue;
            const double b = states[p.n + k] == 1 ? p.rowLower[k] : p.rowUpper[k];
            if (std::abs(b) > 1e300)
                usable = false;
            activeRows[activeCount] = k;
            rowTargets[activeCount++] = b;
        }
        if (usable && activeCount > 0) {
            // Residuals c − A_F·t_F of the active rows over the free variables, and their Gram matrix.
            double residual[2];
            double gram[2][2] = {};
            for (int a = 0; a < activeCount; ++a) {
                // x holds the targets of the free variables and the bounds of the fixed ones at
                // this point, so the residual is what the free variables still have to add. x must
                // not be moved before all residuals are taken.
                residual[a] = rowTargets[a] - p.rowValue(activeRows[a], x);
                for (int b = 0; b < activeCount; ++b) {
                    for (int i = 0; i < p.n; ++i) {
                        if (isFree[i])
                            gram[a][b] += p.rows[activeRows[a]][i] * p.rows[activeRows[b]][i];
                    }
                }
            }
            double y[2] = {0.0, 0.0};
            const double det = activeCount == 2 ? gram[0][0] * gram[1][1] - gram[0][1] * gram[1][0] : 0.0;
            // The determinant is compared with the product of the diagonal, so scaling a row does
            // not change whether two rows count as dependent.
            if (activeCount == 2 && det > 1e-12 * gram[0][0] * gram[1][1]) {
                // Cramer's rule for the 2x2 system gram * y = residual.
                y[0] = (gram[1][1] * residual[0] - gram[0][1] * residual[1]) / det;
                y[1] = (gram[0][0] * residual[1] - gram[1][0] * residual[0]) / det;
            } else {
                // One row, or two dependent rows: the row of the larger norm alone; the check below
                // drops the candidate when the other one is not met as well.
                const int a = activeCount == 2 && gram[1][1] > gram[0][0] ? 1 : 0;
                // A row without free variables has a zero entry here; y stays 0, x keeps its fixed
                // values, and the violation check decides.
                if (gram[a][a] > 1e-300)
                    y[a] = residual[a] / gram[a][a];
            }
            for (int i = 0; i < p.n; ++i) {
                if (!isFree[i])
                    continue;
                // The nearest point on the active rows is reached by moving along the rows
                // themselves. For x0 + x1 = 0 and target (1, 1), the residual is -2 and the Gram
                // entry 2, so y = -1 and x becomes (0, 0).
                for (int a = 0; a < activeCount; ++a)
                    x[i] += p.rows[activeRows[a]][i] * y[a];
            }
        }
        if (usable && p.violation(x) <= tolerance) {
            const double objective = p.objective(x);
            if (objective < best.objective) {
                best.feasible = true;
                best.objective = objective;
                std::copy(x, x + p.n, best.x);
            }
        }
        // Counts up like an odometer: leading digits at 2 return to 0 and the next one rises, so
        // 2,2,0 becomes 0,0,1. When every digit was 2 the search ends; seven variables and two
        // rows give 3^9 = 19683 candidates.
        int position = 0;
        while (position < count && states[position] == 2)
            states[position++] = 0;
        if (position == count)
            break;
        ++states[position];
    }
    return best;
}

// Copies the arrays into the solver's types and sets the box. The result is empty when create
// refuses the rows; a refused box is recorded as a test failure but the solver is still returned.
std::optional<LeastDistanceQp> makeQp(const Problem& p)
{
    LeastDistanceQp::Rows rows(p.r, p.n);
    LeastDistanceQp::RowBounds rowLower(p.r), rowUpper(p.r);
    for (int k = 0; k < p.r; ++k) {
        for (int i = 0; i < p.n; ++i)
            rows(k, i) = p.rows[k][i];
        rowLower[k] = p.rowLower[k];
        rowUpper[k] = p.rowUpper[k];
    }
    auto qp = LeastDistanceQp::create(rows, rowLower, rowUpper);
    if (!qp)
        return qp;
    LeastDistanceQp::Vector lower(p.n), upper(p.n);
    for (int i = 0; i < p.n; ++i) {
        lower[i] = p.lower[i];
        upper[i] = p.upper[i];
    }
    EXPECT_TRUE(qp->setBox(lower, upper));
    return qp;
}

// Writes p.n values to x on success and leaves x untouched on false. A refusal at setup also
// returns false but records a failure, so it cannot pass for an infeasible problem.
bool solve(const Problem& p, double* x)
{
    auto qp = makeQp(p);
    if (!qp) {
        ADD_FAILURE() << "refused at setup";
        return false;
    }
    LeastDistanceQp::Vector target(p.n), result;
    for (int i = 0; i < p.n; ++i)
        target[i] = p.target[i];
    if (!qp->solve(target, result))
        return false;
    EXPECT_EQ(result.size(), p.n);
    std::copy(result.data(), result.data() + p.n, x);
    return true;
}

enum class Shape { Generic, Narrow, Infeasible };

// Mixes whole numbers with uniform values so that zero entries and linearly dependent rows turn
// up, which purely uniform draws would hardly produce.
double coefficient(test::Random& random)
{
    return random.integer(0, 4) < 3 ? double(random.integer(-1, 1)) : random.uniform(-2.0, 2.0);
}

double unboundedLower(test::Random& random) { return random.integer(0, 1) ? -kInf : kLowest; }
double unboundedUpper(test::Random& random) { return random.integer(0, 1) ? kInf : kHighest; }

// The values depend on the order of the calls to random, and some calls are made for certain
// shapes alone. Adding or moving a call therefore changes the later problems of a given seed.
Problem drawProblem(test::Random& random, Shape shape)
{
    Problem p;
    p.n = random.integer(1, 7);
    p.r = shape == Shape::Infeasible ? random.integer(1, 2) : random.integer(0, 2);
    for (int i = 0; i < p.n; ++i) {
        p.lower[i] = random.uniform(-3.0, 1.0);
        p.upper[i] = p.lower[i] + random.uniform(0.0, 4.0);
        // Equal bounds fix the variable.
        if (shape == Shape::Narrow && random.integer(0, 5) == 0)
            p.upper[i] = p.lower[i];
        // Bounds are removed after the upper one has been derived from the lower one, since a
        // width added to an infinite value would be lost. The infeasible shape keeps a finite box
        // because the reachable row values are computed from it below.
        if (shape != Shape::Infeasible && random.integer(0, 6) == 0)
            p.lower[i] = unboundedLower(random);
        if (shape != Shape::Infeasible && random.integer(0, 6) == 0)
            p.upper[i] = unboundedUpper(random);
        p.target[i] = random.uniform(-6.0, 6.0);
    }
    for (int k = 0; k < p.r; ++k) {
        for (int i = 0; i < p.n; ++i)
            p.rows[k][i] = coefficient(random);
        p.rowLower[k] = random.uniform(-3.0, 2.0);
        // Width 0.0 turns the row into an equality; the others leave a very thin slab.
        const double widths[] = {0.0, 1e-12, 1e-9, 2.384185791015625e-7, 1e-4};
        p.rowUpper[k] = p.rowLower[k] + (shape == Shape::Narrow ? widths[random.integer(0, 4)] : random.uniform(0.0, 3.0));
        if (shape == Shape::Generic && random.integer(0, 5) == 0)
            p.rowLower[k] = unboundedLower(random);
        if (shape == Shape::Generic && random.integer(0, 5) == 0)
            p.rowUpper[k] = unboundedUpper(random);
    }
    if (shape == Shape::Infeasible) {
        // Row 0 pushed beyond the values it can reach over the (bounded) box.
        double low = 0.0, high = 0.0;
        for (int i = 0; i < p.n; ++i) {
            const double a = p.rows[0][i];
            // The sign of the coefficient decides which end gives the minimum. With a = -2 and the
            // box [-1, 3] the products are 2 and -6, so low takes -6 and high takes 2.
            low += std::fmin(a * p.lower[i], a * p.upper[i]);
            high += std::fmax(a * p.lower[i], a * p.upper[i]);
        }
        // The gap is absolute while violation divides by the row's scale, so a small gap can pass
        // the 1e-6 enumeration; compareWithEnumeration then skips the draw.
        const double gap = random.uniform(1e-6, 1.0);
        if (random.integer(0, 1)) {
            p.rowLower[0] = high + gap;
            p.rowUpper[0] = p.rowLower[0] + random.uniform(0.0, 2.0);
        } else {
            p.rowUpper[0] = low - gap;
            p.rowLower[0] = p.rowUpper[0] - random.uniform(0.0, 2.0);
        }
    }
    return p;
}

// Draws problems of one shape and compares the solver with the enumeration. Draws whose feasibility
// depends on the enumeration's tolerance (an intersection thinner than 1e-6) are skipped.
void compareWithEnumeration(Shape shape, unsigned seed, int draws)
{
    test::Random random(seed);
    int feasibleCount = 0;
    int infeasibleCount = 0;
    for (int drawn = 0; drawn < draws; ++drawn) {
        const Problem p = drawProblem(random, shape);
        SCOPED_TRACE(p.toString());
        const Reference tight = enumerateActiveSets(p, 1e-10);
        if (!tight.feasible && enumerateActiveSets(p, 1e-6).feasible)
            continue;
        double x[7];
        const bool solved = solve(p, x);
        ASSERT_EQ(solved, tight.feasible);
        // x is unset when solve returns false, so the loop must move on before reading it.
        if (!solved) {
            ++infeasibleCount;
            continue;
        }
        ++feasibleCount;
        EXPECT_LE(p.violation(x), 1e-12);
        for (int i = 0; i < p.n; ++i) {
            // Box bounds are checked without slack, unlike the rows, which get 1e-12 relative to
            // their scale.
            EXPECT_GE(x[i], p.lower[i]);
            EXPECT_LE(x[i], p.upper[i]);
            EXPECT_NEAR(x[i], tight.x[i], 1e-7) << "variable " << i;
        }
        // Nearly parallel narrow rows can push the solution far away: the objective is compared relatively.
        EXPECT_LE(p.objective(x), tight.objective * (1.0 + 1e-12) + 1e-9);
    }
    // Guards against a comparison that passes because most draws were skipped or fell on the other
    // side: 600 infeasible draws need more than 300 confirmed refusals.
    if (shape == Shape::Infeasible)
        EXPECT_GT(infeasibleCount, draws / 2);
    else
        EXPECT_GT(feasibleCount, draws / 2);
}

TEST(LeastDistanceQp, MatchesEnumerationOfActiveSets)
{
    compareWithEnumeration(Shape::Generic, 11, 1500);
}

TEST(LeastDistanceQp, MatchesEnumerationWithNarrowRowsAndFixedVariables)
{
    compareWithEnumeration(Shape::Narrow, 12, 1000);
}

TEST(LeastDistanceQp, RefusesBoxAndRowsThatDoNotIntersect)
{
    compareWithEnumeration(Shape::Infeasible, 13, 600);
}

TEST(LeastDistanceQp, IsDeterministic)
{
    test::Random random(14);
    for (int drawn = 0; drawn < 200; ++drawn) {
        const Problem p = drawProblem(random, Shape::Generic);
        SCOPED_TRACE(p.toString());
        double first[7], second[7];
        const bool solvedFirst = solve(p, first);
        ASSERT_EQ(solve(p, second), solvedFirst);
        // Compares bits, so even 0.0 against -0.0 would fail. Each solve call builds its own
        // solver, which makes this a check across instances.
        for (int i = 0; solvedFirst && i < p.n; ++i)
            EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(double)), 0);
    }
}

TEST(LeastDistanceQp, RowOfZerosIsMetOrUnreachable)
{
    Problem p;
    p.n = 2;
    p.r = 1;
    p.lower[0] = p.lower[1] = -1.0;
    p.upper[0] = p.upper[1] = 1.0;
    p.target[0] = 3.0;
    p.target[1] = -0.5;
    p.rows[0][0] = 1e-17; // at most 2^-52: counts as 0
    p.rowLower[0] = -1.0;
    p.rowUpper[0] = 1.0;
    double x[7];
    // The row value counts as 0, which lies within [-1, 1], so the row has no effect and the
    // target (3, -0.5) is just clamped to the box.
    ASSERT_TRUE(solve(p, x));
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], -0.5);
    // A row fixed at 0 cannot reach 0.5, whatever x is.
    p.rowLower[0] = 0.5;
    EXPECT_FALSE(solve(p, x));
}

TEST(LeastDistanceQp, RefusesMalformedProblems)
{
    using Rows = LeastDistanceQp::Rows;
    using Bounds = LeastDistanceQp::RowBounds;
    // Used as both lower and upper bound, this makes the row an equality with 0.
    const Bounds one = Bounds::Constant(1, 0.0);
    EXPECT_FALSE(LeastDistanceQp::create(Rows(1, 0), one, one));
    EXPECT_FALSE(LeastDistanceQp::create(Rows::Ones(1, 3), Bounds::Constant(1, 1.0), Bounds::Constant(1, 0.5)));
    EXPECT_FALSE(LeastDistanceQp::create(Rows::Ones(1, 3), Bounds::Constant(1, std::nan("")), one));
    // Equal bounds are in order, but no finite row value reaches plus infinity.
    EXPECT_FALSE(LeastDistanceQp::create(Rows::Ones(1, 3), Bounds::Constant(1, kInf), Bounds::Constant(1, kInf)));
    EXPECT_FALSE(LeastDistanceQp::create(Rows::Constant(1, 3, kInf), one, one));
    EXPECT_FALSE(LeastDistanceQp::create(Rows::Ones(1, 3), Bounds(0), Bounds(0)));

    auto qp = LeastDistanceQp::create(Rows::Ones(1, 3), one, one);
    ASSERT_TRUE(qp);
    using Vector = LeastDistanceQp::Vector;
    EXPECT_FALSE(qp->setBox(Vector::Zero(2), Vector::Ones(2)));
    EXPECT_FALSE(qp->setBox(Vector::Ones(3), Vector::Zero(3)));
    EXPECT_FALSE(qp->setBox(Vector::Constant(3, std::nan("")), Vector::Ones(3)));
    // The refused boxes above must leave the solver able to take a valid one.
    ASSERT_TRUE(qp->setBox(Vector::Constant(3, -1.0), Vector::Ones(3)));
    // 7.0 marks the output, so that a refused solve that wrote to it would show.
    Vector x = Vector::Constant(3, 7.0);
    EXPECT_FALSE(qp->solve(Vector::Zero(2), x));
    EXPECT_FALSE(qp->solve(Vector::Constant(3, kInf), x));
    EXPECT_FALSE(qp->solve(Vector::Constant(3, std::nan("")), x));
    EXPECT_EQ(x, Vector::Constant(3, 7.0));
    // The nearest point to (1, 1, 1) with sum 0 is the origin, well inside the box.
    ASSERT_TRUE(qp->solve(Vector::Constant(3, 1.0), x));
    EXPECT_NEAR(x.sum(), 0.0, 1e-15);
}

} // namespace
} // namespace orvo
