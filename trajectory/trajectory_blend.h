#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <orvo/jps.h>
#include <orvo/trajectory.h>
#include <orvo_util/o_quaternion.h>
#include <orvo_util/o_vector3d.h>

namespace orvo {

class RobotObject;

/// Builds the blend segment of a corner from sample @p i1 of @p t1 to sample @p i2 of @p t2 over the
/// duration @p c in @p f intervals: f + 1 joint vectors and poses, or an empty trajectory on failure.
using BlendSegmentBuilder = std::function<Trajectory(const Trajectory& t1, const Trajectory& t2, size_t i1, size_t i2,
                                                     double c, size_t f)>;

/// The last index of @p t1 whose position lies at least @p radius from t1's last position; 0 when
/// none does. @p t1 has poses.
size_t blendStartIndex(const Trajectory& t1, double radius);
/// The first index j >= 1 of @p t2 whose position lies at least @p radius from t2's first position,
/// one less when j is the last index; N - 2 when none does (0 for fewer than two samples). Never the
/// last index of a trajectory of two or more samples. @p t2 has poses.
size_t blendEndIndex(const Trajectory& t2, double radius);
/// The first local minimum of the distance from the segment's positions to @p corner, scanning from
/// the start (the last index when the distance falls all the way). @p segment has poses.
size_t closestPoseIndex(const Trajectory& segment, const OVector3d& corner);

/// f + 1 cubic Hermite samples over the joints of @p q0 from @p q0 to @p q1 with the end velocities
/// @p u0 and @p u1 over the duration @p c, at the parameters 0, 1/f, ..., 1; for f = 0 just q0.
/// Joints beyond the count of q1 or of a velocity take no change or zero velocity.
std::vector<Jps> jointHermiteSamples(const Jps& q0, const Jps& q1, const Jps& u0, const Jps& u1, double c, size_t f);
/// The same for positions.
std::vector<OVector3d> positionHermiteSamples(const OVector3d& p0, const OVector3d& p1, const OVector3d& u0,
                                              const OVector3d& u1, double c, size_t f);
/// f + 1 orientations from @p q0 to @p q1 along the shorter rotation, eased in and out (zero angular
/// velocity at both ends); f + 1 copies of q1 when the two are equal.
std::vector<OQuaternion> orientationSamples(const OQuaternion& q0, OQuaternion q1, size_t f);

/// Cuts the corner between @p t1 and @p t2 within @p radius of it and splices in the segment that
/// @p builder makes: t1 then ends and t2 begins with the segment's sample nearest the corner, t1 at
/// its own times, t2 re-timed from 0. Returns false, changing nothing, when the segment has not f + 1
/// joint vectors and poses or when a trajectory's three sequences differ in length; true, changing
/// nothing, when either has no poses, the radius is 0 (or not a number) or the window holds fewer
/// than two intervals' worth of samples.
bool blendCorner(Trajectory& t1, Trajectory& t2, double radius, const BlendSegmentBuilder& builder);

/// The joint vectors of the joint-space blend segment: Hermite samples from t1's joint vector i1 to
/// t2's joint vector i2 with the joint velocities there as tangents. No poses, no time stamps.
Trajectory jointBlendSegment(const Trajectory& t1, const Trajectory& t2, size_t i1, size_t i2, double c, size_t f);
/// The poses of the Cartesian blend segment: Hermite positions from t1's position i1 to t2's position
/// i2 with the translational velocities there as tangents, and eased orientations; the samples are
/// stamped c / f apart from 0. No joint vectors.
Trajectory cartesianBlendSegment(const Trajectory& t1, const Trajectory& t2, size_t i1, size_t i2, double c, size_t f);

/// blendCorner() with the joint-space segment, its poses by the robot's FK.
bool jointBlend(const RobotObject& robot, Trajectory& t1, Trajectory& t2, double radius);
/// blendCorner() with the Cartesian segment solved by the robot's IK from t1's joint vector at the window
/// start; false (both unchanged) when a segment sample has no solution or its joints jump
/// (Trajectory::hasSingularity()).
bool cartesianBlend(const RobotObject& robot, Trajectory& t1, Trajectory& t2, double radius);

} // namespace orvo
