/*
 * Finds the peak joint velocity and acceleration of a sampled trajectory and decides whether the
 * motion, slowed by a given ratio, would still exceed its limits. One pass over the samples
 * collects the peaks; hasSingularity() then compares them, velocity before acceleration, and
 * reports the joint concerned. The overload without arguments uses fixed limits and a very small
 * ratio, which turns the test into a detector of jumps between neighbouring joint solutions.
 */
#include <orvo/trajectory.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <QCoreApplication>
#include <QDebug>

#include <orvo/tolerances.h>

namespace orvo {

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDefaultMaxJointVel = 6.283185307179586;  // 2π rad/s
constexpr double kDefaultMaxJointAcc = 12.566370614359172; // 4π rad/s²
// With this reduction ratio only a peak 100 times above the limits is flagged: a jump of the solution.
constexpr double kDefaultReductionRatio = 0.01;

} // namespace

void Trajectory::calculateVelMaxAndAccMax(double& maxVel, double& maxAcc, int& velJoint, int& accJoint) const
{
    maxVel = 0.0;
    maxAcc = 0.0;
    velJoint = 0;
    accJoint = 0;
    // Time stamps and joint vectors may differ in length while a trajectory is built.
    const size_t sampleCount = std::min(m_timeStamps.size(), m_jpsSequence.size());
    if (sampleCount == 0)
        return;
    const uint8_t jointCount = m_jpsSequence.front().count();
    // The motion is taken to start from rest.
    std::array<double, Jps::kMaxCount> previousVel{};
    for (size_t i = 1; i < sampleCount; ++i) {
        const double dt = m_timeStamps[i] - m_timeStamps[i - 1];
        if (dt == 0.0)
            continue; // two samples at one time carry no rate
        const double inverseDt = 1.0 / dt;
        const Jps& q = m_jpsSequence[i];
        const Jps& previous = m_jpsSequence[i - 1];
        const uint8_t count = std::min({jointCount, q.count(), previous.count()});
        for (uint8_t j = 0; j < count; ++j) {
            const double vel = std::abs(q[j] - previous[j]) * inverseDt;
            const double acc = std::abs(vel - previousVel[j]) * inverseDt;
            previousVel[j] = vel;
            // Strictly greater, so among equal peaks the earliest sample and its lowest joint are
            // kept; without motion the peak stays 0 and the joint 0.
            if (vel > maxVel) {
                maxVel = vel;
                velJoint = j;
            }
            if (acc > maxAcc) {
                maxAcc = acc;
                accJoint = j;
            }
        }
    }
}

bool Trajectory::hasSingularity(double maxVel, double ratio, double maxAcc, int& joint, double& ratioOut,
                                QString& message) const
{
    // This exit leaves joint, ratioOut and message as the caller set them.
    if (m_jpsSequence.empty() || maxVel < kZeroTolerance)
        return false;
    double peakVel = 0.0;
    double peakAcc = 0.0;
    int velJoint = 0;
    int accJoint = 0;
    calculateVelMaxAndAccMax(peakVel, peakAcc, velJoint, accJoint);

    double velRatio = 1.0;
    if (peakVel > maxVel) {
        // Limit over peak is the largest ratio that stays within the limit: a peak of 10 rad/s
        // against a limit of 5 gives 0.5, so a ratio of 0.6 is reported and 0.4 passes.
        velRatio = maxVel / peakVel;
        if (ratio > velRatio) {
            joint = velJoint;
            ratioOut = velRatio;
            message = QCoreApplication::translate(
                          "orvo::Trajectory",
                          "After applying the reduction ratio, the reduced velocity is %1 °/s, which exceeds "
                          "the upper limit of the velocity, %2 °/s.")
                          .arg(ratio * peakVel * kRadToDeg)
                          .arg(maxVel * kRadToDeg);
            qDebug().noquote() << message;
            return true;
        }
    }
    double accRatio = 1.0;
    if (peakAcc > maxAcc) {
        accRatio = maxAcc / peakAcc;
        if (ratio > accRatio) {
            joint = accJoint;
            ratioOut = accRatio;
            message = QCoreApplication::translate(
                          "orvo::Trajectory",
                          "After applying the reduction ratio, the reduced acceleration is %1 °/s^2, which "
                          "exceeds the upper limit of the acceleration, %2 °/s^2.")
                          .arg(ratio * peakAcc * kRadToDeg)
                          .arg(maxAcc * kRadToDeg);
            qDebug().noquote() << message;
            return true;
        }
    }
    // No joint is reported; ratioOut is the tighter of the two ratios, or 1 when both peaks lie
    // within their limits, and message keeps its content.
    joint = -1;
    ratioOut = std::min(velRatio, accRatio);
    return false;
}

bool Trajectory::hasSingularity() const
{
    int joint = -1;
    double ratioOut = 1.0;
    QString message;
    // With samples 0.01 s apart, a first step of 0.2 rad gives 20 rad/s and, from rest, 2000
    // rad/s². The velocity passes, as 6.283 / 20 = 0.31 is above 0.01; the acceleration is
    // reported, as 12.566 / 2000 = 0.0063 is below it.
    return hasSingularity(kDefaultMaxJointVel, kDefaultReductionRatio, kDefaultMaxJointAcc, joint, ratioOut, message);
}

} // namespace orvo
