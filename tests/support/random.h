#pragma once

#include <cmath>
#include <random>

#include <orvo_util/pose.h>

namespace orvo::test {

/// The one generator of the tests and benchmarks; every suite draws from a fixed seed so a failure replays.
class Random
{
public:
    explicit Random(unsigned seed = 42) : m_engine(seed) {}

    double uniform(double lower, double upper) { return std::uniform_real_distribution<double>(lower, upper)(m_engine); }
    int integer(int lower, int upper) { return std::uniform_int_distribution<int>(lower, upper)(m_engine); }
    /// A rotation drawn uniformly over SO(3) (Shoemake's subgroup algorithm).
    OQuaternion rotation()
    {
        const double u1 = uniform(0.0, 1.0);
        const double u2 = uniform(0.0, 2.0 * M_PI);
        const double u3 = uniform(0.0, 2.0 * M_PI);
        const double a = std::sqrt(1.0 - u1);
        const double b = std::sqrt(u1);
        return {a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)};
    }
    /// A pose with a uniform rotation and a position in the cube [-extent, extent]^3.
    Pose pose(double extent)
    {
        return Pose(OVector3d(uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent)), rotation());
    }

    std::mt19937_64& engine() { return m_engine; }

private:
    std::mt19937_64 m_engine;
};

} // namespace orvo::test
