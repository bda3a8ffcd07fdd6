#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "generated_ik/raw/node_runtime.h"

namespace orvo {

/// Six joint values of a generated solver, joints 1 to 6.
using YaikSolution = raw_ik::YaikSolution;
/// A spatial twist Jacobian of six joints: rows [angular; linear], one column per joint.
using TwistJacobian = Eigen::Matrix<double, 6, 6>;

/// The cosines and sines of the six values of a joint vector. Computed once, they serve both the
/// forward kinematics and the twist Jacobian at that vector (six calls of the math library each).
struct JointTrig
{
    JointTrig() = default;
    explicit JointTrig(const YaikSolution& q)
    {
        for (std::size_t i = 0; i < q.size(); ++i) {
            c[i] = std::cos(q[i]);
            s[i] = std::sin(q[i]);
        }
    }

    std::array<double, 6> c{};
    std::array<double, 6> s{};
};

/// JointTrig of many joint vectors that share values bit for bit (the raw candidates of one graph
/// run branch from common records): each distinct value of a joint is computed once, while it
/// holds its place in a small direct-mapped table (keyed by the value's bits, so a hit gives
/// exactly what std::cos and std::sin give).
class JointTrigCache
{
public:
    JointTrig of(const YaikSolution& q)
    {
        JointTrig trig;
        for (std::size_t i = 0; i < q.size(); ++i) {
            uint64_t bits;
            std::memcpy(&bits, &q[i], sizeof bits);
            const uint64_t slot = bits % kSlots;
            const uint64_t flag = uint64_t{1} << slot;
            Entry& entry = m_entries[i][slot];
            if ((m_filled[i] & flag) == 0 || entry.bits != bits) {
                entry = {bits, std::cos(q[i]), std::sin(q[i])};
                m_filled[i] |= flag;
            }
            trig.c[i] = entry.c;
            trig.s[i] = entry.s;
        }
        return trig;
    }

private:
    struct Entry
    {
        uint64_t bits;
        double c;
        double s;
    };
    static constexpr std::size_t kSlots = 64;
    /// Per joint, bit k set: slot k holds a value and its cosine and sine; the slots themselves
    /// are left undefined until filled, so the table costs nothing to set up.
    std::array<uint64_t, 6> m_filled{};
    std::array<std::array<Entry, kSlots>, 6> m_entries;
};

/// A frame walked along a serial chain from the base: rotation and origin in base coordinates.
/// Elementary rotations are applied on the right, so each costs two column updates.
struct ChainFrame
{
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
    Eigen::Vector3d origin = Eigen::Vector3d::Zero();

    /// Moves the origin by (x, y, z) in the current frame.
    void translate(double x, double y, double z) { origin.noalias() += rotation * Eigen::Vector3d(x, y, z); }
    /// translate with the components a chain holds as zero left out: the same values (a zero term
    /// adds nothing), fewer operations.
    void translateX(double x) { origin += rotation.col(0) * x; }
    void translateZ(double z) { origin += rotation.col(2) * z; }
    void translateXY(double x, double y) { origin += rotation.col(0) * x + rotation.col(1) * y; }
    void translateXZ(double x, double z) { origin += rotation.col(0) * x + rotation.col(2) * z; }
    /// Turns about the current x, y or z axis by the angle of cosine @p c and sine @p s.
    void rotateX(double c, double s) { turn<1, 2>(c, s); }
    void rotateY(double c, double s) { turn<2, 0>(c, s); }
    void rotateZ(double c, double s) { turn<0, 1>(c, s); }

    /// The homogeneous 4x4 form, bottom row (0, 0, 0, 1).
    Eigen::Matrix4d toMatrix() const
    {
        Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
        m.topLeftCorner<3, 3>() = rotation;
        m.topRightCorner<3, 1>() = origin;
        return m;
    }

    /// The Jacobian column of a revolute joint about the current @p axis (0, 1, 2 = x, y, z),
    /// turning in the sense @p sign: (ω; p × ω), the twist of the base-origin point.
    Eigen::Matrix<double, 6, 1> twistColumn(int axis, double sign = 1.0) const
    {
        Eigen::Matrix<double, 6, 1> column;
        const Eigen::Vector3d omega = sign * rotation.col(axis);
        column.head<3>() = omega;
        column.tail<3>() = origin.cross(omega);
        return column;
    }

private:
    // R·R_axis(θ) mixes the two columns orthogonal to the axis: (a, b) → (c·a + s·b, c·b − s·a).
    template <int A, int B>
    void turn(double c, double s)
    {
        for (int i = 0; i < 3; ++i) {
            const double first = rotation(i, A);
            const double second = rotation(i, B);
            rotation(i, A) = c * first + s * second;
            rotation(i, B) = c * second - s * first;
        }
    }
};

} // namespace orvo
