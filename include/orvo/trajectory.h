#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QString>

#include <orvo/jps.h>
#include <orvo/orvo_export.h>
#include <orvo_util/o_vector3d.h>
#include <orvo_util/pose.h>

namespace orvo {

class RobotKinematics;
class RobotObject;

/// The kind of motion a trajectory was generated with. trajBlend blends two joint motions in joint
/// space and any pair with a Cartesian motion in Cartesian space; every value other than Joint
/// counts as Cartesian.
enum class MotionType : uint8_t {
    Joint = 0,    ///< joint-space motion (calcTrajJoint)
    Line = 1,     ///< straight TCP line (calcTrajLine)
    Circular = 2, ///< TCP arc (calcTrajCircular)
};

/// A time-stamped sequence of robot samples: time stamp, joint vector and TCP pose.
///
/// The element operations act on all three sequences together. The generators fill one sequence
/// after another, so a trajectory under construction may hold fewer joint vectors or poses than time
/// stamps; every operation that indexes samples stays within the sequences it reads.
class ORVO_EXPORT Trajectory
{
public:
    /// The empty trajectory.
    Trajectory() = default;
    /// One sample at time 0.0.
    Trajectory(const Jps& jps, const Pose& tcpPose);

    /// Appends one sample to all three sequences.
    void push_back(double time, const Jps& jps, const Pose& tcpPose);
    /// Reserves room for @p n samples in each sequence.
    void reserve(size_t n);
    /// Empties all three sequences; their capacity stays.
    void clear();
    /// Removes samples [first, last) from each sequence (within that sequence's length); later
    /// samples move down.
    void erase(size_t first, size_t last);
    /// True when there is no joint vector (the other sequences are not looked at).
    bool empty() const { return m_jpsSequence.empty(); }
    /// The number of joint vectors.
    size_t size() const { return m_jpsSequence.size(); }
    /// Reverses the order of the joint vectors and of the poses; the time stamps stay, so the
    /// reversed motion runs on the same time stamps.
    void reverseTraj();

    /// Time stamps in seconds from the start of the motion.
    const std::vector<double>& timeStamps() const { return m_timeStamps; }
    std::vector<double>& timeStamps() { return m_timeStamps; }
    /// Joint vectors (radians, metres for prismatic joints).
    const std::vector<Jps>& jpsSequence() const { return m_jpsSequence; }
    std::vector<Jps>& jpsSequence() { return m_jpsSequence; }
    /// TCP poses in the robot base frame.
    const std::vector<Pose>& tcpPoses() const { return m_tcpPoses; }
    std::vector<Pose>& tcpPoses() { return m_tcpPoses; }

    /// Fills the joint vectors from the TCP poses by IK (constraint code 0), each sample seeded with
    /// the last solution found, the first with @p seed; the flange pose is TCP pose · @p flangeInTcp.
    /// With @p keepGoing, samples without a solution are dropped with their time stamp and pose;
    /// without it, the first such sample empties the trajectory. Returns false when a sample failed
    /// without @p keepGoing or when no sample was solved (the trajectory is then empty); true with
    /// no poses. @p model is borrowed for the call and must not be null.
    bool calcJpsSequence(const RobotKinematics* model, const Jps& seed, const Pose& flangeInTcp, bool keepGoing);
    /// The same with the robot's model and its flangeInTcp. A robot without a model solves nothing
    /// (false and empty unless there are no poses).
    bool calcJpsSequence(const RobotObject& robot, const Jps& seed, bool keepGoing);
    /// Replaces the TCP poses by one pose per joint vector: flange FK · @p tcpInFlange.
    void calcTcpPoses(const RobotKinematics* model, const Pose& tcpInFlange);
    /// The same with the robot's model and its tcpInFlange; a robot without a model leaves no poses.
    void calcTcpPoses(const RobotObject& robot);

    /// Joint velocity at sample @p index by central difference. Zero values (with the count of that
    /// joint vector) at the first and the last sample and across a zero time interval; the empty Jps
    /// beyond the joint vectors.
    Jps calcJointVel(size_t index) const;
    /// TCP translational velocity at sample @p index in m/s, by central difference; the zero vector at
    /// the first and the last sample, beyond them and across a zero time interval.
    OVector3d calcTransVel(size_t index) const;
    /// TCP angular velocity at sample @p index in rad/s in the base frame, by central difference; zero
    /// where calcTransVel() is.
    OVector3d calcRotVel(size_t index) const;
    /// Straight joint-space distance from the first to the last joint vector (not the path length);
    /// 0.0 without joint vectors.
    double calcJpsTotalDistance() const;
    /// Straight distance in metres from the first to the last TCP position; 0.0 without poses.
    double calcTcpPosesTotalDistance() const;

    /// True when the peak joint velocity or acceleration, scaled by the reduction ratio @p ratio that
    /// the host means to apply, exceeds @p maxVel (rad/s) or @p maxAcc (rad/s²). Then @p joint is the
    /// 0-based joint of the peak, @p ratioOut the largest admissible ratio and @p message the
    /// translated text (also written to the debug log); only the velocity is reported when both are
    /// exceeded. False otherwise, with @p joint -1 and @p ratioOut the largest ratio both limits admit
    /// (at most 1.0). Without joint vectors or with @p maxVel below 2^-52 it returns false and leaves
    /// the outputs untouched. It does not test joint limits.
    bool hasSingularity(double maxVel, double ratio, double maxAcc, int& joint, double& ratioOut,
                        QString& message) const;
    /// The full form with maxVel 2π, ratio 0.01 and maxAcc 4π: true for a jump of the joint solution
    /// between two samples, as a pass near a singularity gives.
    bool hasSingularity() const;

private:
    ORVO_NO_EXPORT void calculateVelMaxAndAccMax(double& maxVel, double& maxAcc, int& velJoint, int& accJoint) const;

    std::vector<double> m_timeStamps;
    std::vector<Jps> m_jpsSequence;
    std::vector<Pose> m_tcpPoses;
};

/// Checks the motion parameters of the trajectory generators. Throws std::invalid_argument
/// "Invalid vel_max:<velMax> or acc_max:<accMax>" (both "%f"-formatted) unless all three are
/// finite and greater than zero.
ORVO_EXPORT void checkVelAcc(double velMax, double accMax, double step);

/// The TCP moving on a straight line from @p from to @p to (TCP poses in the robot base frame),
/// sampled every @p step of path length, timed with a trapezoidal profile of @p velMax and @p accMax,
/// and solved by IK from @p seed (flange pose = TCP pose · @p flangeInTcp). The path length is the
/// translation in metres or, when larger, half the rotation angle in radians; the orientation turns
/// the shorter way, or the longer with @p longWay.
/// Results: a zero-length move gives the single sample (0, @p seed, @p to) without IK; the empty
/// trajectory when any sample has no IK solution (logged at debug level on projectC()) or a joint
/// moves more than π/2 between two samples.
/// Throws std::invalid_argument (the checkVelAcc() text) for invalid parameters and for a path that
/// would need more than a million samples.
ORVO_EXPORT Trajectory calcTrajLine(const RobotKinematics* model, const Pose& flangeInTcp, const Pose& from, const Pose& to,
                                    const Jps& seed, double velMax, double accMax, double step, bool longWay);

/// The joints moving on a straight line in joint space from @p from to @p to, sampled so that no
/// joint frame moves more than @p step (metres) and no joint more than 4·@p step between samples,
/// and timed with a trapezoidal profile of @p velMax and @p accMax over the largest joint change
/// (rad/s, rad/s²); TCP poses by FK (flange pose · @p tcpInFlange). At least one sample; equal ends
/// give the single sample (0, @p to). Throws std::invalid_argument (the checkVelAcc() text) for
/// invalid parameters, for a joint value of @p from or @p to that is not finite, for a motion that would need more than a million samples, and when the joint
/// frames jump however finely the motion is divided.
ORVO_EXPORT Trajectory calcTrajJoint(const RobotKinematics* model, const Pose& tcpInFlange, const Jps& from, const Jps& to,
                                     double velMax, double accMax, double step);
/// The same with the robot's model and its tcpInFlange; the empty trajectory for a robot without a
/// model (after the parameter check).
ORVO_EXPORT Trajectory calcTrajJoint(const RobotObject& robot, const Jps& from, const Jps& to, double velMax, double accMax,
                                     double step);

/// The TCP moving on the circular arc from @p from through the position @p via to @p to (robot base
/// frame), sampled every @p step of arc length, timed with a trapezoidal profile of @p velMax and
/// @p accMax over the arc length (metres), the orientation turning the shorter way from the start to
/// the end orientation at the fraction of the arc, and solved by IK through the robot's model and
/// tool from @p seed. The last sample is @p to at the profile's total time. The empty trajectory when
/// the three points determine no circle (collinear or coincident) or any sample has no IK solution.
/// Throws std::invalid_argument (the checkVelAcc() text) for invalid parameters and for an arc that
/// would need more than a million samples.
ORVO_EXPORT Trajectory calcTrajCircular(const RobotObject& robot, const Pose& from, const OVector3d& via, const Pose& to,
                                        const Jps& seed, double velMax, double accMax, double step);

/// Smooths the corner where @p first ends and @p second begins: the samples within @p radius (metres,
/// TCP distance) of the corner are replaced in both by one blend segment, so that @p first ends and
/// @p second begins with the segment's sample nearest the corner; @p first keeps its time stamps,
/// @p second is re-timed from 0. Two joint motions blend in joint space (cubic Hermite of the joint
/// vectors, poses by FK); otherwise in Cartesian space (cubic Hermite of the TCP position, eased
/// orientation, IK), falling back to the joint blend when a segment sample has no IK solution or the
/// segment's joints jump. Both stay unchanged when either has no poses, the radius is 0, the window
/// holds too few samples, or neither blend succeeds.
ORVO_EXPORT void trajBlend(const RobotObject& robot, Trajectory& first, Trajectory& second, MotionType firstType,
                           MotionType secondType, double radius);

} // namespace orvo
