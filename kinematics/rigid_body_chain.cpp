/*
 * Builds a serial chain of rigid bodies in which each added body hangs on the one before it,
 * starting from the world body the constructor adds. Bodies, active joints and the two limit
 * vectors grow and shrink together, so entry k of the limits belongs to the k-th joint that is not
 * fixed. Frames are named offsets attached to bodies, and their list position serves as their
 * handle. Lookups by name feed the index-based methods, which rely on the particular value a
 * failed lookup returns.
 */
#include <orvo/rigid_body_chain.h>

#include <algorithm>
#include <limits>

namespace orvo::kinematics {

namespace {

// The axes a joint type may carry (a fixed joint none).
bool isAxisOfType(JointType type, int32_t axis)
{
    // The range checks need the X, Y and Z codes of each kind to be consecutive;
    // toKinematicsJoint() relies on the same layout when it adds 0, 1 or 2 to the X code.
    switch (type) {
    case JointType::Fixed: return axis == NoAxis;
    case JointType::Revolute: return axis >= RotationX && axis <= RotationZ;
    case JointType::Prismatic: return axis >= TranslationX && axis <= TranslationZ;
    }
    return false;
}

} // namespace

RigidBodyChain::RigidBodyChain() : m_name("robot")
{
    addRigidBody(Joint(), "world", std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
}

// Returns the new body's index, or -1 with the chain unchanged, because both checks run before
// anything is stored. With two active joints present, the next active joint must carry qIndex 2; a
// fixed joint's qIndex is not checked and its limits are dropped.
int RigidBodyChain::addRigidBody(const Joint& joint, const std::string& name, const double& lower, const double& upper)
{
    if (!isAxisOfType(joint.type, joint.axis))
        return -1;
    const bool active = joint.type != JointType::Fixed;
    // The k-th active joint reads q[k]: the cache, the Jacobian columns and the limits rely on that.
    if (active && (m_activeJointIndex.size() >= size_t(kMaxPositions) || joint.qIndex != int32_t(m_activeJointIndex.size())))
        return -1;
    const int index = getNumBodies();
    // The parent is the previous body, so the world body gets index 0 and parent -1.
    m_bodies.push_back(RigidBody{joint, name, index, index - 1});
    if (active) {
        m_activeJointIndex.push_back(index);
        const Eigen::Index n = Eigen::Index(m_activeJointIndex.size());
        // conservativeResize keeps the limits already stored; a plain resize could discard them.
        m_lowerLimits.conservativeResize(n);
        m_upperLimits.conservativeResize(n);
        m_lowerLimits[n - 1] = lower;
        m_upperLimits[n - 1] = upper;
    }
    return index;
}

int RigidBodyChain::addRigidBody(const Joint& joint, const std::string& name)
{
    return addRigidBody(joint, name, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
}

int RigidBodyChain::addFrame(const RigidBodyFrame& frame)
{
    // Frame names stay unique: a repeated name returns the existing handle, and the new frame's
    // body and transform are ignored.
    const int existing = findRigidFrame(frame.name);
    if (existing >= 0)
        return existing;
    m_frames.push_back(frame);
    // Overwrites whatever index the caller put in the frame with its list position.
    m_frames.back().frameIndex = int32_t(m_frames.size() - 1);
    return m_frames.back().frameIndex;
}

bool RigidBodyChain::existBodyName(const std::string& name) const
{
    return findRigidBody(name) < getNumBodies();
}

// A miss returns the number of bodies, not -1 as findRigidFrame() does; existBodyName() and
// removeBody() by name depend on this.
int RigidBodyChain::findRigidBody(const std::string& name) const
{
    const auto it = std::find_if(m_bodies.begin(), m_bodies.end(), [&name](const RigidBody& b) { return b.name == name; });
    return int(it - m_bodies.begin());
}

int RigidBodyChain::findRigidFrame(const std::string& name) const
{
    const auto it = std::find_if(m_frames.begin(), m_frames.end(), [&name](const RigidBodyFrame& f) { return f.name == name; });
    return it == m_frames.end() ? -1 : it->frameIndex;
}

// Removes the body and all bodies after it, since they hang on it: removing 3 from bodies 0 to 5
// drops 5, 4 and 3. Frames on dropped bodies go too, and later frames move up, so look up frame
// handles again afterwards.
void RigidBodyChain::removeBody(int index)
{
    // Index 0 is refused, so the world body stays and ends the loop below before the list runs
    // empty.
    if (index <= 0 || index >= getNumBodies())
        return;
    while (m_bodies.back().index >= index) {
        if (m_bodies.back().joint.type != JointType::Fixed)
            m_activeJointIndex.pop_back();
        m_bodies.pop_back();
    }
    const Eigen::Index n = Eigen::Index(m_activeJointIndex.size());
    m_lowerLimits.conservativeResize(n);
    m_upperLimits.conservativeResize(n);
    m_frames.erase(std::remove_if(m_frames.begin(), m_frames.end(), [index](const RigidBodyFrame& f) { return f.bodyIndex >= index; }),
                   m_frames.end());
    // Frame handles and findRigidFrame() read frameIndex as the position in the list: keep them equal.
    for (size_t i = 0; i < m_frames.size(); ++i)
        m_frames[i].frameIndex = int32_t(i);
}

void RigidBodyChain::removeBody(const std::string& name)
{
    // An unknown name yields the body count, which the index overload ignores.
    removeBody(findRigidBody(name));
}

// A frameIndex of -1 means the handle names a body directly, with an identity offset. The status
// is written only on failure, so the caller must set it to success beforehand.
int RigidBodyChain::parseBodyOrFrameIDAndTransform(BodyOrFrameInChain handle, Isometry* offset, KinematicCalculationStatus* status) const
{
    if (handle.frameIndex == -1) {
        if (offset)
            offset->setIdentity();
        if (!isBody(handle.bodyIndex) && status)
            *status = KinematicCalculationStatus::IndexOutOfRange;
        // An out-of-range body index is returned as it came; the status tells the caller it is
        // unusable.
        return handle.bodyIndex;
    }
    if (handle.frameIndex < 0 || handle.frameIndex >= int32_t(m_frames.size())) {
        if (status)
            *status = KinematicCalculationStatus::InvalidArgument;
        return -1;
    }
    const RigidBodyFrame& frame = m_frames[size_t(handle.frameIndex)];
    if (!isBody(frame.bodyIndex) && status)
        *status = KinematicCalculationStatus::IndexOutOfRange;
    if (offset)
        *offset = frame.transform;
    return frame.bodyIndex;
}

int RigidBodyChain::parseBodyOrFrameID(BodyOrFrameInChain handle, KinematicCalculationStatus* status) const
{
    return parseBodyOrFrameIDAndTransform(handle, nullptr, status);
}

bool RigidBodyChain::isBodyAdjacentTo(int i, int j) const
{
    if (!isBody(i) || !isBody(j))
        return false;
    // Either body may be the parent, so the order of the arguments does not matter.
    return m_bodies[size_t(i)].parentIndex == j || m_bodies[size_t(j)].parentIndex == i;
}

BodyOrFrameInChain RigidBodyChain::worldBody() const
{
    return {m_bodies.front().index, -1};
}

bool RigidBodyChain::getRandomConfiguration(Eigen::Ref<PositionVector> q, std::mt19937& generator) const
{
    // On a size mismatch q is left untouched.
    if (uint64_t(q.size()) != nq())
        return false;
    q.setZero();
    for (Eigen::Index i = 0; i < q.size(); ++i) {
        const double u = std::generate_canonical<double, 53>(generator);
        q[i] = m_lowerLimits[i] + u * (m_upperLimits[i] - m_lowerLimits[i]);
    }
    return true;
}

PositionVector RigidBodyChain::getRandomConfiguration(std::mt19937& generator) const
{
    PositionVector q(static_cast<Eigen::Index>(nq()));
    // q was sized from nq(), so the size check passes and the result needs no look.
    getRandomConfiguration(q, generator);
    return q;
}

} // namespace orvo::kinematics
