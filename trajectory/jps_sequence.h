#pragma once

#include <vector>

#include <orvo/jps.h>
#include <orvo/trajectory.h>
#include <orvo/value_operators.h>
#include <orvo_util/pose.h>

namespace orvo {

/// Fills the joint vectors of @p traj from its TCP poses: @p flangeIk(flange pose, seed) gives the
/// solution of one flange pose (count 0 when there is none). Behaves as
/// Trajectory::calcJpsSequence() says; a shorter time-stamp sequence is compacted within its length.
template <typename FlangeIk>
bool solveJpsSequence(Trajectory& traj, const Jps& seed, const Pose& flangeInTcp, bool keepGoing, FlangeIk&& flangeIk)
{
    std::vector<Pose>& poses = traj.tcpPoses();
    std::vector<Jps>& jps = traj.jpsSequence();
    std::vector<double>& times = traj.timeStamps();
    jps.assign(poses.size(), Jps());
    if (poses.empty())
        return true;

    Jps currentSeed = seed;
    // Solved samples are moved down over the failed ones as the loop goes.
    size_t solved = 0;
    size_t keptTimes = 0;
    for (size_t i = 0; i < poses.size(); ++i) {
        const Jps q = flangeIk(poses[i] * flangeInTcp, currentSeed);
        if (q.count() == 0) {
            if (!keepGoing) {
                traj.clear();
                return false;
            }
            continue;
        }
        currentSeed = q;
        jps[solved] = q;
        poses[solved] = poses[i];
        if (i < times.size())
            times[keptTimes++] = times[i];
        ++solved;
    }
    if (solved < poses.size()) {
        jps.resize(solved);
        poses.resize(solved);
        times.resize(keptTimes);
    }
    // Nothing solved is a failure, not an empty success.
    return solved > 0;
}

/// Replaces the TCP poses of @p traj by one per joint vector: @p flangeFk(q) · @p tcpInFlange.
template <typename FlangeFk>
void fillTcpPoses(Trajectory& traj, const Pose& tcpInFlange, FlangeFk&& flangeFk)
{
    std::vector<Pose>& poses = traj.tcpPoses();
    poses.clear();
    poses.reserve(traj.jpsSequence().size());
    for (const Jps& q : traj.jpsSequence())
        poses.push_back(flangeFk(q) * tcpInFlange);
}

} // namespace orvo
