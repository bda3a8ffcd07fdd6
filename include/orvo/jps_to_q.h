#pragma once

#include <array>
#include <cstdint>

#include <boost/container/small_vector.hpp>

namespace orvo::kinematics::internal {

/// The linear map from a joint vector to the coordinates of a rigid-body chain:
/// q[i] = jpsScale[i]·jps[i] for every joint value i, plus factor·jps[jpsIndex] added to q[qIndex]
/// for every term.
struct JpsToQ
{
    /// One coupling term.
    struct Term
    {
        int32_t qIndex;   ///< chain coordinate that receives the term
        int32_t jpsIndex; ///< joint value it is made of
        double factor;    ///< its factor
    };

    /// All scales 0, no terms.
    JpsToQ(int qSize, int jpsSize) : qSize(qSize), jpsSize(jpsSize) {}
    JpsToQ(const JpsToQ&) = default;
    JpsToQ& operator=(const JpsToQ&) = default;
    /// Takes the terms over; @p other is left without terms.
    JpsToQ(JpsToQ&& other) noexcept
        : jpsScale(other.jpsScale), terms(std::move(other.terms)), qSize(other.qSize), jpsSize(other.jpsSize)
    {
        other.terms.clear();
    }
    JpsToQ& operator=(JpsToQ&& other) noexcept
    {
        jpsScale = other.jpsScale;
        terms = std::move(other.terms);
        other.terms.clear();
        qSize = other.qSize;
        jpsSize = other.jpsSize;
        return *this;
    }

    std::array<double, 7> jpsScale{};                   ///< direct factor of each joint value
    boost::container::small_vector<Term, 7> terms;      ///< coupling terms
    int32_t qSize;                                      ///< number of chain coordinates
    int32_t jpsSize;                                    ///< number of joint values
};

} // namespace orvo::kinematics::internal
