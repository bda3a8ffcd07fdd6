#pragma once

#include <algorithm>
#include <cmath>

namespace orvo::raw_ik {

/// How far from ±1 the arccosine (or arcsine) argument of a wrist step (θ4 or θ5) may lie and still count as ±1.
///
/// Where the argument meets ±1 (θ4 = 0 or π for an arccosine, among them the common pose with the
/// robot's J4 at 0; ±π/2 for an arcsine), the two branches of the step meet, the argument is exactly ±1,
/// but it comes out beyond ±1 through rounding in about every third such pose, and the root it is
/// computed from is accurate to about 1e-12 only. Without a margin such a candidate is dropped and
/// the pose loses that solution. Candidates are checked by forward kinematics afterwards, so the
/// margin cannot admit a wrong solution.
constexpr double kWristCosineRounding = 1e-10;

/// How far beyond ±1 a wrist cosine may come out and still count as ±1. Wider than the rounding
/// margin: where two solutions share the root value (beside θ4 = 0 or π, the two branches of the
/// arccosine meet), the root is a near-double one and comes out accurate to about √ε only (1e-8),
/// which takes the cosine up to 2e-9 beyond ±1 (the Rokae SR3 with J2 = π, J4 = 3e-5 beside 0).
/// Such a record still belongs to the pose; its angle at exactly 0 or π lies within about
/// √(2·overshoot) of the solution, which polishing closes.
constexpr double kWristCosineOvershoot = 1e-7;

/// |sin θ4| below which a record of the general wrist branch also sends a copy with θ4 at exactly 0
/// or π down the special branch. Just beside those values the general branch divides by the tiny
/// sin θ4 and its later angles lose their accuracy (at θ4 = 3e-5 they may be off by tenths of a
/// radian); the copy's solution lies within about |θ4| of the pose's, close enough for the
/// verification to polish it onto the pose.
constexpr double kNearWristBranch = 1e-3;

/// Takes @p v beyond ±1 by at most kWristCosineOvershoot as ±1; false, leaving @p v, when it lies
/// farther out or is NaN (the candidate is dropped).
inline bool clampWristCosine(double& v)
{
    if (std::abs(v) <= 1.0)
        return true;
    if (!(std::abs(v) <= 1.0 + kWristCosineOvershoot))
        return false;
    v = std::copysign(1.0, v);
    return true;
}

/// As clampWristCosine, and takes @p v within kWristCosineRounding inside ±1 as ±1 as well: for a
/// cosine known only to about 1e-11, the arccosine cannot tell θ4 within about 1e-5 of 0 or π from
/// exactly 0 or π, and the general branch fails there (it divides by sin θ4), so such a record goes
/// to the branch of θ4 = 0 or π with the exact value.
inline bool snapWristCosine(double& v)
{
    if (!clampWristCosine(v))
        return false;
    if (std::abs(v) >= 1.0 - kWristCosineRounding)
        v = std::copysign(1.0, v);
    return true;
}

/// As snapWristCosine for the θ5 arcsine argument v = g / sin θ4, with the margin beyond ±1
/// widened by 1 / sin²θ4 (sin θ4 taken no smaller than kNearWristBranch). sin θ4 comes from a
/// wrist cosine m known to about 1e-11: √(1 − m²) then carries a relative error of about
/// 1e-11 / sin²θ4, and so does v. At θ5 = ±π/2 (v exactly ±1) with sin θ4 = 0.04 it comes out
/// 1 + 3e-9, beyond the plain margin, and the pose would lose that solution. Values inside ±1 are
/// snapped with the plain margin only, so the arcsine of a genuine argument stays as computed.
inline bool snapWristQuotient(double& v, double sinTheta4)
{
    const double sine = std::max(std::abs(sinTheta4), kNearWristBranch);
    if (!(std::abs(v) <= 1.0 + kWristCosineRounding / (sine * sine)))
        return false;
    if (std::abs(v) >= 1.0 - kWristCosineRounding)
        v = std::copysign(1.0, v);
    return true;
}

} // namespace orvo::raw_ik
