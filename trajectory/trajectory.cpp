/*
 * Keeps a sampled motion as three vectors that share an index (time stamp, joint vector, tool
 * pose) and derives velocities and end-to-end distances from them. Adding, clearing and erasing
 * act on all three so that the index stays common, while the velocity methods stop at the shortest
 * length they depend on, because a sequence may still be filling. A velocity comes from the two
 * neighbours of a sample, so the first and last samples report zero.
 */
#include <orvo/trajectory.h>

#include <algorithm>
#include <cmath>

#include <Eigen/Core>

#include <orvo/value_operators.h>

namespace orvo {

namespace {

// Removes [first, last) from one sequence, within its own length: a sequence still being filled may
// be shorter than the others.
template <typename T>
void eraseWithin(std::vector<T>& values, size_t first, size_t last)
{
    // A last beyond the end is clipped, and a first at or beyond it removes nothing: the range 2
    // to 9 on four values drops indices 2 and 3.
    const size_t end = std::min(last, values.size());
    if (first < end)
        values.erase(values.begin() + std::ptrdiff_t(first), values.begin() + std::ptrdiff_t(end));
}

} // namespace

Trajectory::Trajectory(const Jps& jps, const Pose& tcpPose)
{
    push_back(0.0, jps, tcpPose);
}

void Trajectory::push_back(double time, const Jps& jps, const Pose& tcpPose)
{
    m_timeStamps.push_back(time);
    m_jpsSequence.push_back(jps);
    m_tcpPoses.push_back(tcpPose);
}

void Trajectory::reserve(size_t n)
{
    m_timeStamps.reserve(n);
    m_jpsSequence.reserve(n);
    m_tcpPoses.reserve(n);
}

void Trajectory::clear()
{
    m_timeStamps.clear();
    m_jpsSequence.clear();
    m_tcpPoses.clear();
}

void Trajectory::erase(size_t first, size_t last)
{
    eraseWithin(m_timeStamps, first, last);
    eraseWithin(m_jpsSequence, first, last);
    eraseWithin(m_tcpPoses, first, last);
}

// The time stamps stay in place so that time still runs forward: with stamps 0, 1, 3 the former
// last sample is now at 0 and the former first at 3.
void Trajectory::reverseTraj()
{
    std::reverse(m_jpsSequence.begin(), m_jpsSequence.end());
    std::reverse(m_tcpPoses.begin(), m_tcpPoses.end());
}

Jps Trajectory::calcJointVel(size_t index) const
{
    if (index >= m_jpsSequence.size())
        return {};
    const Jps& here = m_jpsSequence[index];
    Jps velocity(here.count());
    // The bound of the poses is kept so that a trajectory without poses has no joint velocity either.
    const size_t bound = std::min({m_tcpPoses.size(), m_jpsSequence.size(), m_timeStamps.size()});
    if (index == 0 || index + 1 >= bound)
        return velocity;
    // Central difference: joint values 0.10, 0.12, 0.16 at 0.00, 0.01, 0.02 s give (0.16 - 0.10) /
    // 0.02 = 3 at the middle sample.
    const double dt = m_timeStamps[index + 1] - m_timeStamps[index - 1];
    if (dt == 0.0)
        return velocity;
    const Jps& next = m_jpsSequence[index + 1];
    const Jps& previous = m_jpsSequence[index - 1];
    const uint8_t count = std::min({here.count(), next.count(), previous.count()});
    for (uint8_t j = 0; j < count; ++j)
        velocity[j] = (next[j] - previous[j]) / dt;
    return velocity;
}

OVector3d Trajectory::calcTransVel(size_t index) const
{
    const size_t bound = std::min(m_tcpPoses.size(), m_timeStamps.size());
    if (index == 0 || index + 1 >= bound)
        return {};
    const double dt = m_timeStamps[index + 1] - m_timeStamps[index - 1];
    if (dt == 0.0)
        return {};
    return (m_tcpPoses[index + 1].position() - m_tcpPoses[index - 1].position()) * (1.0 / dt);
}

OVector3d Trajectory::calcRotVel(size_t index) const
{
    const size_t bound = std::min(m_tcpPoses.size(), m_timeStamps.size());
    if (index == 0 || index + 1 >= bound)
        return {};
    const double dt = m_timeStamps[index + 1] - m_timeStamps[index - 1];
    if (dt == 0.0)
        return {};
    // dR/dt · Rᵀ is the skew matrix of the angular velocity in the base frame.
    const Eigen::Matrix3d rateOfChange = (m_tcpPoses[index + 1].orientation().toRotationMatrix()
                                          - m_tcpPoses[index - 1].orientation().toRotationMatrix())
        / dt;
    // The difference of two rotations is a chord, not an arc: samples 0.1 s apart that each turn
    // 0.1 rad give 2 · sin(0.1) / 0.2, about 0.998 rad/s.
    const Eigen::Matrix3d skew = rateOfChange * m_tcpPoses[index].orientation().inverse().toRotationMatrix();
    return {skew(2, 1), skew(0, 2), skew(1, 0)};
}

// Straight-line distance in joint space between the first and last samples, whatever lies between
// them: a motion that returns to its start gives 0.
double Trajectory::calcJpsTotalDistance() const
{
    if (m_jpsSequence.empty())
        return 0.0;
    const Jps& first = m_jpsSequence.front();
    const Jps& last = m_jpsSequence.back();
    const uint8_t count = std::min(first.count(), last.count());
    double sum = 0.0;
    for (uint8_t j = 0; j < count; ++j)
        sum += (last[j] - first[j]) * (last[j] - first[j]);
    return std::sqrt(sum);
}

double Trajectory::calcTcpPosesTotalDistance() const
{
    if (m_tcpPoses.empty())
        return 0.0;
    return (m_tcpPoses.back().position() - m_tcpPoses.front().position()).norm();
}

} // namespace orvo
