/*
 * Keeps the state of one robot, namely its current joints, user-defined home and tool offset, on
 * top of the configuration loaded for its type, and answers kinematic questions from it. The
 * kinematics know only the flange, so a TCP pose is multiplied by m_flangeInTcp before inverse
 * kinematics, and a flange pose by m_tcpInFlange after forward kinematics. An attached tool group
 * supplies new offsets through its signals. Without kinematics, the queries return empty or
 * default values.
 */
#include <orvo/robot_object.h>

#include <algorithm>
#include <cmath>

#include <QDebug>

#include <orvo_app_util/app_environment.h>

#include <orvo/ee_group.h>
#include <orvo/joint_units.h>
#include <orvo/robot_kinematics.h>
#include <orvo/tolerances.h>
#include <orvo/value_operators.h>

namespace orvo {

namespace {

/// Index of the first joint whose whole-turn variants calcAllPossibleJps() adds (J4: the wrist).
constexpr size_t kFirstExtendedJoint = 3;

bool isPrismatic(const RobotJoint& joint)
{
    return joint.kind == 1;
}

/// A limit in the units of the user-limit JSON.
double toFileUnits(double value, const RobotJoint& joint)
{
    return isPrismatic(joint) ? mToMm(value) : radToDeg(value);
}

double fromFileUnits(double value, const RobotJoint& joint)
{
    return isPrismatic(joint) ? mmToM(value) : degToRad(value);
}

/// @p pattern with its lowest remaining placeholder filled by @p value as the messages print limits.
QString withLimit(const QString& pattern, double value)
{
    return pattern.arg(value, 0, 'g', -1);
}

} // namespace

// Both joint vectors start from the home position in m_config. Members are initialised in
// declaration order, so m_config has to be declared before them.
RobotObject::RobotObject(const QString& robotType, const QString& robotName, QObject* parent)
    : QObject(parent)
    , m_config(robotType)
    , m_robotName(robotName)
    , m_currentJps(m_config.homeJps)
    , m_userDefinedHomeJps(m_config.homeJps)
{
}

// A QObject's parent and connections are not carried over. The copy keeps the tool offset it was
// made with and refers to the same tool group, but that group's signals do not reach it.
RobotObject::RobotObject(const RobotObject& other)
    : QObject(nullptr)
    , m_config(other.m_config)
    , m_eeGroup(other.m_eeGroup)
    , m_tcpInFlange(other.m_tcpInFlange)
    , m_flangeInTcp(other.m_flangeInTcp)
    , m_robotName(other.m_robotName)
    , m_currentJps(other.m_currentJps)
    , m_userDefinedHomeJps(other.m_currentJps)
{
}

RobotObject::~RobotObject() = default;

// Gives 0 without kinematics, so setJps() then refuses every non-empty vector.
uint8_t RobotObject::dof() const
{
    return kinematics() ? kinematics()->dof() : 0;
}

bool RobotObject::isJpsInLimits(const Jps& jps) const
{
    return kinematics() && kinematics()->isJpsInLimits(jps);
}

std::pair<Jps, Jps> RobotObject::getJointLowerAndUpperLimits(const Jps& jps) const
{
    if (!kinematics())
        return {};
    return kinematics()->getJointLowerAndUpperLimits(jps);
}

// May change jps in place, with the robot's current joints as the reference. False is also the
// answer without kinematics.
bool RobotObject::rectifyToCoupledIfNeeded(Jps& jps) const
{
    return kinematics() && kinematics()->rectifyToCoupledIfNeeded(jps, m_currentJps);
}

// The product is the flange pose that puts the tool tip at tcp: with no rotation and a tool 0.1 m
// long in z, a TCP at z = 0.5 asks for a flange at z = 0.4.
Jps RobotObject::calcJps(const Pose& tcp, const Jps& seed, int constraint) const
{
    if (!kinematics())
        return Jps();
    return kinematics()->calcJpsFlangeIk(tcp * m_flangeInTcp, seed, constraint);
}

Jps RobotObject::calcJps(const Pose& tcp, int constraint) const
{
    return calcJps(tcp, m_currentJps, constraint);
}

std::vector<Jps> RobotObject::calcAllIkSolution(const Pose& tcp, const Jps& ref) const
{
    if (!kinematics())
        return {};
    return kinematics()->calcAllFlangeIkSolution(tcp * m_flangeInTcp, ref);
}

// The order of the steps matters. Duplicates go before whole-turn variants are added, so that
// equal solutions are not extended twice. The feasibility choice follows the extension so that it
// covers the added variants, and sorting by joint distance from ref comes last, on what remains.
std::vector<Jps> RobotObject::calcAllPossibleJps(const Pose& tcp, const Jps& ref, int constraint) const
{
    RobotKinematics* model = kinematics();
    if (!model)
        return {};
    std::vector<Jps> sols = calcAllIkSolution(tcp, ref);
    model->reviseIkSolution(ref, sols, nullptr);
    RobotKinematics::deduplicateIkSolution(sols);
    model->extendIkSolutionBasedOnRefJps(ref, sols, kFirstExtendedJoint);
    model->chooseFeasibleIkSols(ref, constraint, sols, nullptr);
    model->sortSols(sols, ref, DistanceType::JpsDistance);
    return sols;
}

Pose RobotObject::calcTcpFk(const Jps& jps) const
{
    if (!kinematics())
        return Pose();
    return kinematics()->calcFlangeFk(jps) * m_tcpInFlange;
}

Pose RobotObject::tcpPose() const
{
    return calcTcpFk(m_currentJps);
}

Pose RobotObject::flangePose() const
{
    if (!kinematics())
        return Pose();
    return kinematics()->calcFlangeFk(m_currentJps);
}

// Stores the offset and its inverse together; setting one alone would make forward and inverse
// kinematics disagree. No signal is sent here, so callers emit tcp_changed themselves.
void RobotObject::setTcpInFlange(const Pose& tcp)
{
    m_tcpInFlange = tcp;
    m_flangeInTcp = tcp.inverse();
}

// Null detaches the robot from its group. Dropping the old connections first also keeps a second
// call with the same group from connecting its signals twice. The tool offset stays as it is until
// the group next sends a signal.
void RobotObject::setEeGroup(EeGroup* group)
{
    // An earlier group must not keep moving this robot's TCP.
    if (m_eeGroup)
        disconnect(m_eeGroup.data(), nullptr, this, nullptr);
    m_eeGroup = group;
    if (!group)
        return;
    connect(group, &EeGroup::tcpChanged, this, &RobotObject::on_eeTcpChanged);
    // A reorder, a new tool list or a new current index can change the current tool without a TCP signal.
    connect(group, &EeGroup::currentEeChanged, this, [this] { followEeGroupTcp(); });
    connect(group, &EeGroup::eeGroupChanged, this, [this] { followEeGroupTcp(); });
}

void RobotObject::setRobotName(const QString& name)
{
    m_robotName = name;
}

void RobotObject::setUseRoughMoveId(bool use)
{
    m_useRoughMoveId = use;
}

// A refused vector leaves the earlier home position in place; nothing is clamped.
bool RobotObject::setUserDefinedHomeJps(const Jps& jps)
{
    // The limit test passes vectors shorter than the robot; a home position must name every joint.
    if (jps.count() != dof() || !isJpsInLimits(jps))
        return false;
    m_userDefinedHomeJps = jps;
    return true;
}

bool RobotObject::setUserDefinedHomeJps(const QJsonArray& values)
{
    return setUserDefinedHomeJps(Jps(values));
}

// Writes the lower limits and then the upper ones, in joint order and in degrees or millimetres,
// which is the layout setFromJson() reads.
QJsonArray RobotObject::toJson() const
{
    QJsonArray lowers;
    QJsonArray uppers;
    if (kinematics()) {
        for (const RobotJoint& joint : kinematics()->joints()) {
            lowers.append(toFileUnits(joint.softLimit.lower, joint));
            uppers.append(toFileUnits(joint.softLimit.upper, joint));
        }
    }
    return QJsonArray{lowers, uppers};
}

void RobotObject::setFromJson(const QJsonArray& values)
{
    RobotKinematics* model = kinematics();
    if (!model || values.size() < 2)
        return;
    const QJsonArray lowers = values[0].toArray();
    const QJsonArray uppers = values[1].toArray();
    std::vector<RobotJoint>& joints = model->rJoints();
    // Keeps the joint indexing below within bounds. Fewer entries are accepted, and the joints not
    // named keep their limits.
    if (size_t(lowers.size()) > joints.size() || size_t(uppers.size()) > joints.size()) {
        qCWarning(projectC()).noquote()
            << tr("The user defined limits of the project are refused: they name %1 joints, but the robot has %2.")
                   .arg(std::max(lowers.size(), uppers.size()))
                   .arg(joints.size());
        return;
    }

    // Clamp first and store only when every joint keeps a usable range, so a refused document leaves the
    // limits as they were.
    struct Clamped
    {
        double requestedLower;
        double requestedUpper;
        RangeF range;
    };
    std::vector<Clamped> clamped;
    for (int i = 0; i < lowers.size(); ++i) {
        const RobotJoint& joint = joints[size_t(i)];
        const double lo = fromFileUnits(lowers[i].toDouble(0.0), joint);
        const double hi = fromFileUnits(uppers[i].toDouble(0.0), joint);
        // The request is cut to the mechanical range. With mechanical limits of -170 and 170
        // degrees, [-200, 100] becomes [-170, 100], while [180, 200] becomes [180, 170] and is
        // refused below.
        const RangeF range(std::max(lo, joint.limit.lower), std::min(hi, joint.limit.upper));
        // The negated form also refuses a range that contains NaN, which a plain lower > upper
        // would let through.
        if (!(range.lower <= range.upper)) {
            qCWarning(projectC()).noquote()
                << withLimit(withLimit(tr("The user defined limits of the project are refused: the lower limit "
                                          "%2 of J%1 lies above its upper limit %3 within the robot's "
                                          "mechanical motion limits.")
                                           .arg(i + 1),
                                       toFileUnits(range.lower, joint)),
                             toFileUnits(range.upper, joint));
            return;
        }
        clamped.push_back({lo, hi, range});
    }

    QString report;
    for (size_t i = 0; i < clamped.size(); ++i) {
        RobotJoint& joint = joints[i];
        const Clamped& c = clamped[i];
        joint.setSoftLimit(c.range);
        // The tolerance keeps rounding from the unit conversion out of the report; the clamped
        // range has been stored either way.
        if (std::abs(c.requestedLower - c.range.lower) > kLimitTolerance
            || std::abs(c.requestedUpper - c.range.upper) > kLimitTolerance) {
            QString line = QStringLiteral("\nJ%1: [%2, %3] -> [%4, %5]").arg(i + 1);
            // arg() fills the lowest-numbered placeholder left, so the four values land in %2 to
            // %5 in this order, as in "J1: [-200, 100] -> [-170, 100]".
            for (double value : {c.requestedLower, c.requestedUpper, c.range.lower, c.range.upper})
                line = withLimit(line, toFileUnits(value, joint));
            report += line;
        }
    }
    if (!report.isEmpty() && projectC().isWarningEnabled()) {
        qCWarning(projectC()).noquote()
            << tr("Due to exceeding the robot's mechanical motion limits, the user defined limits of the project "
                  "have been automatically adjusted: ")
                   + report;
    }
}

QString RobotObject::toServiceName(bool simulated) const
{
    return simulated ? m_robotName + QStringLiteral("~simu") : m_robotName;
}

// If ability has several bits set, only the lowest one is named.
QString RobotObject::unsupportedDesc(unsigned int ability) const
{
    return m_config.robotType + QCoreApplication::translate("RobotAbility", " unsupported ability ")
           + RobotAbility::desc(ability, false);
}

// An empty vector is ignored silently, and one of the wrong length is logged and dropped. Joint
// limits are not tested here, and jps_changed is sent even if the values are unchanged.
void RobotObject::setJps(const Jps& jps)
{
    if (jps.empty())
        return;
    if (jps.count() != dof()) {
        qWarning().noquote() << QStringLiteral("Should not setJps to (%1), because the number of joints (%2) does "
                                               "not match the DoF (%3) of the robot.")
                                    .arg(QString::fromStdString(jps.toString()))
                                    .arg(jps.count())
                                    .arg(dof());
        return;
    }
    m_currentJps = jps;
    Q_EMIT jps_changed(m_currentJps);
}

// Emits tcp_changed even for an equal pose, unlike followEeGroupTcp().
void RobotObject::setTcp(const Pose& tcp)
{
    setTcpInFlange(tcp);
    Q_EMIT tcp_changed(tcp);
}

void RobotObject::on_eeTcpChanged(uint)
{
    followEeGroupTcp();
}

// All three group signals end here, and the TCP is read from the group afresh. The comparison
// keeps signals that leave it unchanged from emitting tcp_changed.
void RobotObject::followEeGroupTcp()
{
    if (!m_eeGroup)
        return;
    const Pose tcp = m_eeGroup->tcp();
    if (tcp == m_tcpInFlange)
        return;
    setTcpInFlange(tcp);
    Q_EMIT tcp_changed(m_tcpInFlange);
}

} // namespace orvo
