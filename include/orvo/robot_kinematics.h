#pragma once

#include <array>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QVarLengthArray>

#include <orvo/coupled_type.h>
#include <orvo/jps.h>
#include <orvo/orvo_export.h>
#include <orvo/range_f.h>
#include <orvo/robot_dynamic_limit.h>
#include <orvo/sols_exceed_limit.h>
#include <orvo/value_operators.h>
#include <orvo_util/o_vector3d.h>
#include <orvo_util/pose.h>

namespace orvo {

struct ErrorDesc;

namespace kinematics {
class Manipulator;
class RigidBodyChain;
namespace internal {
struct JpsToQ;
} // namespace internal
} // namespace kinematics

/// The group of a link, as getLinksType() lists them.
enum class LinkType : uint8_t {
    Base = 0,     ///< the base and the link moved by J1
    UpperArm = 1, ///< the link moved by J2
    Forearm = 2,  ///< the links moved by J3 and, on six-joint arms, J4
    Wrist = 3,    ///< the links moved by the last two joints
};

/// How RobotKinematics::sortSols() measures the distance of a solution to the reference.
enum class DistanceType {
    JpsDistance = 0,                     ///< sum of absolute joint differences
    JpsDistanceWithFlangeRotation = 1,   ///< plus the flange's turning along the joint-space path
    JpsDistanceWithFlangeTrajectory = 2, ///< plus that and the bend of the flange's path
};

/// One joint of a robot model; a plain value.
struct ORVO_EXPORT RobotJoint
{
    /// Identity origin, axis (0, 0, 0), both limits (0, 0), revolute.
    RobotJoint();
    /// Origin at @p position (metres) turned by fromRpy(@p rpy); @p axis is normalised; mechanical and
    /// soft limit both [lower, upper] (radians, or metres for kind 1).
    RobotJoint(const OVector3d& position, const OVector3d& rpy, const OVector3d& axis, double lower, double upper, uint8_t kind);
    /// The same with the origin given as a pose.
    RobotJoint(const Pose& origin, const OVector3d& axis, double lower, double upper, uint8_t kind);

    /// Pose of the joint's child frame in the parent link frame at joint value @p q: the origin turned by
    /// q about the axis (kind 0), or shifted by q along it (any other kind).
    Pose calcTransform(double q) const;

    /// Sets the soft lower limit to @p value, but not below the mechanical lower limit.
    void setSoftLowerLimit(double value);
    /// Sets the soft upper limit to @p value, but not above the mechanical upper limit.
    void setSoftUpperLimit(double value);
    /// Both of the above.
    void setSoftLimit(const RangeF& range);

    Pose origin;                ///< joint frame in the previous link frame at joint value 0
    OVector3d axis;             ///< unit joint axis in the joint frame
    RangeF limit{0.0, 0.0};     ///< mechanical limit
    RangeF softLimit{0.0, 0.0}; ///< user limit, within the mechanical one; every limit test reads it
    uint8_t kind = 0;           ///< 0 revolute, 1 prismatic
    OVector3d auxVector;        ///< carried along; nothing reads it
};

namespace collision {
template <typename T>
struct CollisionGeometry;
} // namespace collision

/// The abstract kinematic model of a robot: joint list, mastering offsets, axis directions, coupling,
/// flange and base frames, passive linkages and coupled limits, with forward kinematics, limit tests
/// and the road that turns a family's raw IK solutions into the best one for a reference.
///
/// Joint vectors passed in hold at least dof() values. Angles are radians, lengths metres. Families
/// derive from it, fill the joint list and the flange frame in their constructor and implement
/// upperArmLength() and calcAllIkSolutionForFlangePoseInBaseFrame().
class ORVO_EXPORT RobotKinematics
{
public:
    /// The solution family of a model.
    enum class AlgoType : int32_t {
        SphericalWrist = 0,
        UrLike = 1,
        Palletizer = 2,
        PalletizerFiveAxis = 3,
        PalletizerKawasaki = 4,
        Scara = 5,
        KawasakiBX250L = 6,
        FiveAxis = 7,
        PaintingSixAxis = 9,
        Cartesian = 10,
        Arx = 11,
        AbbCrb1810 = 12,
        AbbPoWa = 13,
    };

    /// Number of entries of jointPoseIndexes().
    static constexpr uint32_t kJointLocationTypeCount = 5;

    /// Builds the shared part of a model from the values of its parameter file: @p axisFlipText has one
    /// character per joint ('1' flips the joint; characters beyond @p dof are ignored); the two ranges
    /// bound the coupled rows; @p dhPassive describes the passive linkages (missing values count as 0).
    /// The joint list stays empty and the flange frame the identity for the family to fill.
    RobotKinematics(const std::string& robotType, CoupledType coupledType, const Jps& masteringJoints, AlgoType algoType,
                    unsigned char dof, const std::string& axisFlipText, const RangeF& link3DynamicLimit,
                    const RangeF& link4DynamicLimit, const std::vector<double>& dhPassive);
    RobotKinematics(const RobotKinematics& other);
    /// A new model of @p robotType built from its parameter file, owned by the caller. Null on failure,
    /// with @p error (passed empty) holding the texts of the parameter failure or of a layout this
    /// version does not build. Exceptions of the parameter reader pass through.
    static RobotKinematics* create(const std::string& robotType, ErrorDesc& error);
    RobotKinematics& operator=(const RobotKinematics&) = delete;
    virtual ~RobotKinematics();

    /// Upper-arm length in metres.
    virtual double upperArmLength() const = 0;
    /// Flange pose in the robot frame for the controller joint values @p jps.
    virtual Pose calcFlangeFk(const Jps& jps) const;
    /// Moves revolute joints of every solution by whole turns towards @p reference into their soft
    /// limits, and removes the solutions that cannot be brought there or break the coupled ranges,
    /// appending one record per removed solution to @p exceeded when it is given.
    virtual void reviseIkSolution(const Jps& reference, std::vector<Jps>& solutions, std::vector<SolsExceedLimit>* exceeded) const;
    /// The solution for the flange pose @p flange (robot frame) nearest to @p reference among those that
    /// meet the posture constraint code @p constraint; count 0 when there is none.
    virtual Jps calcJpsFlangeIk(const Pose& flange, const Jps& reference, int constraint) const;
    /// Pose in the robot frame of every joint frame after its motion (J1 first), then the frames of a J3
    /// passive linkage.
    virtual std::vector<Pose> calcTransformOfJoints(const Jps& jps) const;
    /// The group of every link, base first.
    virtual std::vector<LinkType> getLinksType() const;
    /// Number of links: the base, one per joint and the passive links.
    virtual size_t linkCount() const;
    /// The indices into calcTransformOfJoints() that the posture status reads.
    virtual std::array<uint8_t, kJointLocationTypeCount> jointPoseIndexes() const;
    /// The model as a rigid-body chain with its joint map and limits (include <orvo/manipulator.h>): a
    /// copy of the model as it is now, which later changes of the model do not reach.
    kinematics::Manipulator createManipulator() const;

    /// Loads the collision model of every link of @p robotType (OBJ preferred to STL, from the plain model
    /// folder or the model archive) concurrently into the process-wide collision-model cache, and fills
    /// @p entries (cleared first) with one entry per loaded piece, named "robotLink-<k>-<piece>" with parent
    /// "robotLink-<k>" and index k (the sequence index of the link's file), grouped by file in the order
    /// the files finished loading; link 0 carries basePoseInRobotFrame(), every other link the identity.
    /// After a success the cached robot-link models of other files are purged (other kinds stay). Returns
    /// an empty text on success, otherwise the solution text of ModelFileNotFound (a link file missing) or
    /// ModelFileParseFailed (a file that does not load); @p entries then holds the pieces loaded so far
    /// and nothing is purged. Throws std::runtime_error with the solution text when the files cannot be
    /// gathered (RobotNotFound, ModelFileNotFound, ModelFileParseFailed) or their number differs from
    /// linkCount(); @p entries is then untouched. Include <orvo/robot_collision_models.h> to call it.
    QString readRobotCollisionModels(const QString& robotType,
                                     std::vector<collision::CollisionGeometry<float>>& entries) const;

protected:
    /// Every IK solution of the family for @p flangeInBase (the flange pose in the base frame), unsorted.
    virtual std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase, const Jps& reference) const = 0;
    /// The model's rigid-body chain: "world", the base "link_0" at the base pose, "link_1"... one per joint
    /// (bounded by its soft limit) and the frame "flange_frame" on the last body. Families with passive
    /// joints in their chain override it together with calcJpsToQ().
    virtual kinematics::RigidBodyChain createRigidBodyChain() const;
    /// The map from joint values to the coordinates of the model's rigid-body chain.
    virtual kinematics::internal::JpsToQ calcJpsToQ() const;

public:
    double maxTcpVel = 4.0;                    ///< TCP velocity limit
    double maxTcpAcc = 4.0;                    ///< TCP acceleration limit
    double maxJointVel = 12.566370614359172;   ///< joint velocity limit, rad/s (720°/s)
    double maxJointAcc = 12.566370614359172;   ///< joint acceleration limit, rad/s²

    // Accessors.
    AlgoType algoType() const { return m_algoType; }
    bool isSphericalWrist() const { return m_algoType == AlgoType::SphericalWrist; }
    bool isUrLike() const { return m_algoType == AlgoType::UrLike; }
    /// 3 for the five-axis palletizer, whose J4 follows J2 and J3; -1 otherwise.
    int nonConfigurableJointIndex() const { return m_algoType == AlgoType::PalletizerFiveAxis ? 3 : -1; }
    uint8_t dof() const { return m_dof; }
    CoupledType coupledType() const { return m_coupledType; }
    const std::vector<RobotJoint>& joints() const { return m_joints; }
    /// Writable joint list, for the soft limits.
    std::vector<RobotJoint>& rJoints() { return m_joints; }
    const Jps& masteringJoints() const { return m_masteringJoints; }
    /// One flag per joint, 1 when its positive direction is reversed against the model.
    const std::vector<uint8_t>& axisFlip() const { return m_axisFlip; }
    const std::string& robotType() const { return m_robotType; }
    /// The robot base in the robot frame.
    const Pose& basePoseInRobotFrame() const { return m_basePoseInRobotFrame; }
    /// -1 when axis flag @p i is set, +1 otherwise (also for joints beyond the flags).
    double axisSign(size_t i) const { return i < m_axisFlip.size() && m_axisFlip[i] ? -1.0 : 1.0; }
    /// Mastering value @p i, 0 beyond the mastering count.
    double mastering(size_t i) const { return i < m_masteringJoints.count() ? m_masteringJoints[i] : 0.0; }
    int j2PassiveLinkageLinksCount() const { return m_j2PassiveLinkageLinksCount; }
    int j3PassiveLinkageLinksCount() const { return m_j3PassiveLinkageLinksCount; }
    int passiveLinkCount() const { return m_j2PassiveLinkageLinksCount + m_j3PassiveLinkageLinksCount; }
    bool isJ2Coupled() const;
    bool isJ3Coupled() const;
    bool isJ5Coupled() const;
    /// The joints whose ranges depend on other joints under the model's coupling (0-based).
    const std::vector<uint32_t>& getDynamicRangeJointIndices() const;

    // Forward kinematics and joint coupling.
    /// Index of the flange frame: linkCount().
    size_t flangeFrameIndex() const;
    /// Controller joint values to the model's convention (coupling terms removed); count kept.
    Jps decoupleJps(const Jps& jps) const;
    /// J3 of kind 1 from model angles (the inverse of the kind-1 decoupling).
    double coupledJ3(const Jps& jps) const;
    /// J4 of kind 2 from model angles (the inverse of the kind-2 decoupling).
    double coupledJ4(const Jps& jps) const;
    /// The model's J3 of kind 1.
    double decoupledJ3(const Jps& jps) const;
    /// The model's J4 of kind 2.
    double decoupledJ4(const Jps& jps) const;
    /// The model's J5 of kind 3.
    double decoupledJ5(const Jps& jps) const;
    /// The J4 that keeps the five-axis palletizer's flange pointing down.
    double dependentJ4(const Jps& jps) const;
    /// -x when @p flag is set, else x.
    static double signedByFlip(uint8_t flag, double x) { return flag ? -x : x; }
    /// Switches J3 (@p flipJ3) and J4 (@p flipJ4) between the coupled and the model convention.
    Jps flipBetweenNonAndCoupled(const Jps& jps, bool flipJ3, bool flipJ4) const;
    /// Adjusts the joint that depends on others after its drivers moved from @p previous; true when it
    /// wrote a value into @p jps.
    bool rectifyToCoupledIfNeeded(Jps& jps, const Jps& previous) const;

    // Limits.
    /// Every value within its joint's soft limit: lower - 2^-23 <= v < upper + 2^-23 (NaN fails).
    bool isJpsInSoftLimits(const Jps& jps) const;
    /// True without coupling, else the coupled rows' test.
    bool isJpsInDynamicLimits(const Jps& jps) const;
    /// isJpsInSoftLimits() and isJpsInDynamicLimits().
    bool isJpsInLimits(const Jps& jps) const;
    /// The soft lower and upper limit of every joint.
    std::pair<Jps, Jps> getJointLowerAndUpperSoftLimits() const;
    /// The range each joint may take at @p jps: its soft limit narrowed by the coupled ranges.
    std::pair<Jps, Jps> getJointLowerAndUpperLimits(const Jps& jps) const;
    /// The range joint @p jointIndex may take at @p jps, within its soft limit.
    RangeF getSingleDynamicRange(const Jps& jps, unsigned int jointIndex) const;

    // IK solution selection.
    /// Every solution of the family for @p flange (robot frame), neither revised nor filtered.
    std::vector<Jps> calcAllFlangeIkSolution(const Pose& flange, const Jps& reference) const;
    /// The three posture bits of @p jps; 0 for models with at most four joints.
    std::bitset<3> calcJpsStatus(const Jps& jps) const;
    /// Among the solutions whose cost is below 10000, the one nearest to @p reference (a later one wins a
    /// tie); count 0 and all values 0 when there is none.
    Jps bestIKsolution(const std::vector<Jps>& solutions, const Jps& reference, int constraint) const;
    /// Removes the solutions that break @p constraint, appending them (last first) to @p infeasible when
    /// it is given.
    void chooseFeasibleIkSols(const Jps& reference, int constraint, std::vector<Jps>& solutions, std::vector<Jps>* infeasible) const;
    /// chooseFeasibleIkSols(), then sortSols().
    void chooseFeasibleIkSolsAndSort(const Jps& reference, int constraint, std::vector<Jps>& solutions, DistanceType type,
                                     std::vector<Jps>* infeasible) const;

    // Ordering, de-duplication and whole-turn variants.
    /// Orders @p solutions by ascending distance to @p reference (any other type leaves them as they are);
    /// NaN distances come last.
    void sortSols(std::vector<Jps>& solutions, const Jps& reference, DistanceType type) const;
    /// Joint distance plus the flange's rotation angles from @p a to the joint-space midpoint and on to @p b.
    double distanceOfJpsWithFlangeRotation(const Jps& a, const Jps& b) const;
    /// distanceOfJpsWithFlangeRotation() plus the bend of the flange path at the midpoint.
    double distanceOfJpsWithFlangeTrajectory(const Jps& a, const Jps& b) const;
    /// Sorts by the first joint value and removes solutions within 0.1° of the last kept one.
    static void deduplicateIkSolution(std::vector<Jps>& solutions);
    /// Appends, for every solution and revolute joint, the variants turned by ±2π that pass isJpsInLimits().
    void extendIkSolution(std::vector<Jps>& solutions) const;
    /// Appends, for every solution and revolute joint from @p firstIndex on, the variant turned by 2π
    /// towards @p reference when it passes isJpsInLimits().
    void extendIkSolutionBasedOnRefJps(const Jps& reference, std::vector<Jps>& solutions, size_t firstIndex) const;

protected:
    const Pose& flangeInLastJoint() const { return m_flangeInLastJoint; }
    void setFlangeInLastJoint(const Pose& flangeInLastJoint) { m_flangeInLastJoint = flangeInLastJoint; }
    void setBasePoseInRobotFrame(const Pose& basePoseInRobotFrame) { m_basePoseInRobotFrame = basePoseInRobotFrame; }
    bool hasJ2PassiveLinkage() const { return m_j2PassiveLinkageLinksCount > 0; }
    bool hasJ3PassiveLinkage() const { return m_j3PassiveLinkageLinksCount > 0; }
    const RobotJoint& j3PassiveLink() const { return m_j3PassiveLink; }
    const RobotJoint& j2PassiveLinkA() const { return m_j2PassiveLinkA; }
    const RobotJoint& j2PassiveLinkB() const { return m_j2PassiveLinkB; }
    /// For a family that describes its own J2 linkage links: their number (linkCount() counts them).
    void setJ2PassiveLinkageLinksCount(int32_t count) { m_j2PassiveLinkageLinksCount = count; }

    /// Where a revolute joint frame sits in its parent's frame: position [m], roll-pitch-yaw angles [rad]
    /// and the unit axis of its motion.
    struct JointFrame
    {
        OVector3d position;
        OVector3d rpy;
        OVector3d axis;
    };
    /// Replaces the joint list by revolute joints at @p frames (J1 first), joint i with the mechanical
    /// limits minLimits[i], maxLimits[i] (radians); both lists hold at least @p count values.
    void setRevoluteJoints(const JointFrame* frames, size_t count, const std::vector<double>& minLimits,
                           const std::vector<double>& maxLimits);

    /// Appends the two frames of a J3 passive linkage (crank, link) to @p frames, which holds the J1 frame
    /// first; @p decoupled tells whether @p jps is in the model's convention.
    void appendTransformOfJ3Plinks(const Jps& jps, std::vector<Pose>& frames, bool decoupled) const;
    /// Appends the three frames of a J2 passive linkage to @p frames, which holds the frames of J1 to J3.
    void appendTransformOfJ2Plinks(const Jps& jps, std::vector<Pose>& frames, bool decoupled) const;

private:
    Pose calcTransformOfLastJoint(const Jps& jps) const;
    bool isJointsCoupled() const { return m_coupledType != CoupledType::NoCoupling; }
    const RobotDynamicLimit& robotDynamicLimit() const { return m_robotDynamicLimit; }
    std::vector<RangeF> getDynamicRanges(const Jps& jps) const;
    RangeF linkedJointRange(const Jps& jps, size_t joint, size_t linkedJoint) const;
    int ikSolutionCost(const Jps& solution, const Jps& reference, std::bitset<3> refStatus, int constraint) const;
    QVarLengthArray<int, 8> ikSolutionCosts(const std::vector<Jps>& solutions, const Jps& reference, int constraint) const;
    bool extendJoint(const Jps& solution, size_t joint, double value, std::vector<Jps>& solutions) const;

    std::vector<RobotJoint> m_joints;     ///< the active joints, J1 first; dof() of them
    Jps m_masteringJoints;                ///< mastering (zero) offset of each joint
    uint8_t m_dof;                        ///< number of joints, at most 7
    std::vector<uint8_t> m_axisFlip;      ///< dof() flags
    CoupledType m_coupledType;            ///< joint coupling
    Pose m_flangeInLastJoint;             ///< flange frame in the last joint's frame
    int32_t m_j2PassiveLinkageLinksCount; ///< 0, 2 or 3
    int32_t m_j3PassiveLinkageLinksCount; ///< 0 or 2
    std::string m_robotType;              ///< the robot type the model was created for
    Pose m_basePoseInRobotFrame;          ///< robot base in the robot frame
    RobotDynamicLimit m_robotDynamicLimit;
    RobotJoint m_j3PassiveLink;           ///< the passive link of a J3 linkage
    RobotJoint m_j2PassiveLinkA;          ///< first passive link of a J2 linkage
    RobotJoint m_j2PassiveLinkB;          ///< second passive link of a J2 linkage
    AlgoType m_algoType;
};

inline Pose RobotJoint::calcTransform(double q) const
{
    if (kind == 0) {
        // origin.orientation · fromAngleAxis(q, axis), written out so forward kinematics inlines it.
        const double s = std::sin(0.5 * q);
        const OQuaternion turn(std::cos(0.5 * q), axis.x() * s, axis.y() * s, axis.z() * s);
        return Pose(origin.position(), origin.orientation() * turn);
    }
    return Pose(origin.position() + origin.orientation().rotatedVector(axis * q), origin.orientation());
}

} // namespace orvo
