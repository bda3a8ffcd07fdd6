#include "hessenberg_eigenvalues.h"

#include <cmath>
#include <limits>

#include <Eigen/Eigenvalues>

namespace orvo::raw_ik {

namespace {

// As Eigen's real Schur iteration: at most 40 steps per row in all, exceptional shifts after 10
// and 20 steps without a deflation.
constexpr int kMaxStepsPerRow = 40;

double withSignOf(double magnitude, double sign) { return sign >= 0.0 ? std::abs(magnitude) : -std::abs(magnitude); }

} // namespace

template <int N>
bool calcHessenbergEigenvalues(const CompanionMatrix<N>& matrix, CompanionEigenvalues<N>& eigenvalues)
{
    if (!matrix.allFinite())
        return false;
    CompanionMatrix<N> a = Eigen::HessenbergDecomposition<CompanionMatrix<N>>(matrix).matrixH();
    constexpr int n = N;
    constexpr double eps = std::numeric_limits<double>::epsilon();
    double norm = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = std::max(i - 1, 0); j < n; ++j)
            norm += std::abs(a(i, j));

    // Wilkinson–Reinsch hqr: nn is the last row of the active window, l its first; shifts that
    // were applied exceptionally accumulate in t.
    int nn = n - 1;
    double t = 0.0;
    int total = 0;
    while (nn >= 0) {
        int steps = 0;
        int l = 0;
        do {
            // The smallest l with a negligible subdiagonal entry a(l, l − 1) splits the window.
            for (l = nn; l >= 1; --l) {
                double s = std::abs(a(l - 1, l - 1)) + std::abs(a(l, l));
                if (s == 0.0)
                    s = norm;
                if (std::abs(a(l, l - 1)) <= eps * s) {
                    a(l, l - 1) = 0.0;
                    break;
                }
            }
            double x = a(nn, nn);
            if (l == nn) { // one real eigenvalue
                eigenvalues[nn] = {x + t, 0.0};
                --nn;
                steps = 0;
                continue;
            }
            double y = a(nn - 1, nn - 1);
            double w = a(nn, nn - 1) * a(nn - 1, nn);
            if (l == nn - 1) { // a 2x2 block: a real pair or a complex pair
                const double p = 0.5 * (y - x);
                const double q = p * p + w;
                double z = std::sqrt(std::abs(q));
                x += t;
                if (q >= 0.0) {
                    z = p + withSignOf(z, p);
                    eigenvalues[nn - 1] = {x + z, 0.0};
                    eigenvalues[nn] = {z != 0.0 ? x - w / z : x + z, 0.0};
                } else {
                    eigenvalues[nn - 1] = {x + p, -z};
                    eigenvalues[nn] = {x + p, z};
                }
                nn -= 2;
                steps = 0;
                continue;
            }
            if (++total > kMaxStepsPerRow * n)
                return false;
            if (steps == 10 || steps == 20) { // exceptional shift
                t += x;
                for (int i = 0; i <= nn; ++i)
                    a(i, i) -= x;
                const double s = std::abs(a(nn, nn - 1)) + std::abs(a(nn - 1, nn - 2));
                x = y = 0.75 * s;
                w = -0.4375 * s * s;
            }
            ++steps;
            // Two consecutive small subdiagonal entries: the double-shift step starts at row m.
            int m = nn - 2;
            double p = 0.0, q = 0.0, r = 0.0, z = 0.0;
            for (; m >= l; --m) {
                z = a(m, m);
                r = x - z;
                double s = y - z;
                p = (r * s - w) / a(m + 1, m) + a(m, m + 1);
                q = a(m + 1, m + 1) - z - r - s;
                r = a(m + 2, m + 1);
                s = std::abs(p) + std::abs(q) + std::abs(r);
                p /= s;
                q /= s;
                r /= s;
                if (m == l)
                    break;
                const double u = std::abs(a(m, m - 1)) * (std::abs(q) + std::abs(r));
                const double v = std::abs(p) * (std::abs(a(m - 1, m - 1)) + std::abs(z) + std::abs(a(m + 1, m + 1)));
                if (u <= eps * v)
                    break;
            }
            for (int i = m + 2; i <= nn; ++i) {
                a(i, i - 2) = 0.0;
                if (i != m + 2)
                    a(i, i - 3) = 0.0;
            }
            // The double-shift QR step on rows and columns l..nn, chasing the bulge down.
            for (int k = m; k <= nn - 1; ++k) {
                if (k != m) {
                    p = a(k, k - 1);
                    q = a(k + 1, k - 1);
                    r = k != nn - 1 ? a(k + 2, k - 1) : 0.0;
                    x = std::abs(p) + std::abs(q) + std::abs(r);
                    if (x != 0.0) {
                        p /= x;
                        q /= x;
                        r /= x;
                    }
                }
                const double s = withSignOf(std::sqrt(p * p + q * q + r * r), p);
                if (s == 0.0)
                    continue;
                if (k == m) {
                    if (l != m)
                        a(k, k - 1) = -a(k, k - 1);
                } else {
                    a(k, k - 1) = -s * x;
                }
                p += s;
                x = p / s;
                y = q / s;
                z = r / s;
                q /= p;
                r /= p;
                // The reflector acts on three rows and columns, on two at the last step; the two
                // cases are separate loops so that neither tests the case per entry.
                const int last = std::min(nn, k + 3);
                if (k != nn - 1) {
                    for (int j = k; j <= nn; ++j) {
                        const double h = a(k, j) + q * a(k + 1, j) + r * a(k + 2, j);
                        a(k, j) -= h * x;
                        a(k + 1, j) -= h * y;
                        a(k + 2, j) -= h * z;
                    }
                    for (int i = l; i <= last; ++i) {
                        const double h = x * a(i, k) + y * a(i, k + 1) + z * a(i, k + 2);
                        a(i, k) -= h;
                        a(i, k + 1) -= h * q;
                        a(i, k + 2) -= h * r;
                    }
                } else {
                    for (int j = k; j <= nn; ++j) {
                        const double h = a(k, j) + q * a(k + 1, j);
                        a(k, j) -= h * x;
                        a(k + 1, j) -= h * y;
                    }
                    for (int i = l; i <= last; ++i) {
                        const double h = x * a(i, k) + y * a(i, k + 1);
                        a(i, k) -= h;
                        a(i, k + 1) -= h * q;
                    }
                }
            }
        } while (l < nn - 1);
    }
    return eigenvalues.allFinite();
}

template bool calcHessenbergEigenvalues<16>(const CompanionMatrix<16>&, CompanionEigenvalues<16>&);
template bool calcHessenbergEigenvalues<24>(const CompanionMatrix<24>&, CompanionEigenvalues<24>&);

} // namespace orvo::raw_ik
