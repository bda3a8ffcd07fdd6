#include <orvo/robot_parameters.h>

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <orvo/robot_resource_loading_result.h>
#include <orvo/robot_resources.h>
#include <orvo/tolerances.h>
#include <orvo_util/file_utils.h>

#include "robot_model_kinds.h"

namespace orvo {

namespace json_keys {
const QString min_limits = QStringLiteral("min_limits");
const QString max_limits = QStringLiteral("max_limits");

namespace {
const QString mastering_joints = QStringLiteral("mastering_joints");
const QString link3_dynamic_limits = QStringLiteral("link3_dynamic_limits");
const QString link4_dynamic_limits = QStringLiteral("link4_dynamic_limits");
const QString display_j = QStringLiteral("display_j");
const QString joint5_definition = QStringLiteral("joint5_definition");
const QString joint3_definition = QStringLiteral("joint3_definition");
const QString robot_frame_in_robot_base_frame = QStringLiteral("robot_frame_in_robot_base_frame");
const QString shoulder_offset = QStringLiteral("shoulder_offset");
const QString elbow_offset = QStringLiteral("elbow_offset");
const QString flange_frame_orientation = QStringLiteral("flange_frame_orientation");
const QString a = QStringLiteral("a");
const QString link = QStringLiteral("link");
const QString theta = QStringLiteral("theta");
const QString alpha = QStringLiteral("alpha");
const QString axis_flip = QStringLiteral("axis_flip");
const QString dhPassive = QStringLiteral("dhPassive");
const QString dh = QStringLiteral("dh");
} // namespace
} // namespace json_keys

namespace {

constexpr double kDegToRad = M_PI / 180.0;
constexpr double kMmPerM = 1000.0;
/// The joint count is stored in 8 bits; longer limit arrays would wrap it.
constexpr int kMaxLimitValues = 255;
constexpr int kMinJointCount = 3;
/// Largest magnitude of a joint limit or mastering value [rad or m]. About 1600 turns: doubles there lie
/// 2e-12 apart, so that whole turns taken off a joint value keep the 1e-9 that every IK solution
/// reproduces its target to; far beyond it a whole turn is lost in rounding and stepping by it stalls.
constexpr double kMaxJointValue = 1e4;
/// A first DH twist above this many degrees means the file's "a" and "alpha" start one joint early.
constexpr double kShiftedDhTwistDeg = 45.0;

std::vector<double> doubles(const QJsonObject& root, const QString& key)
{
    return jsonTo_vectorDouble(root.value(key).toArray());
}

/// File values of joints (degrees, millimetres for prismatic joints) in radians and metres.
std::vector<double> toJointUnits(std::vector<double> values, RobotModelKind kind)
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = isPrismaticJoint(kind, i) ? values[i] / kMmPerM : values[i] * kDegToRad;
    return values;
}

RangeF toDynamicRange(const std::vector<double>& degrees)
{
    if (degrees.size() < 2)
        return {0.0, 0.0};
    return {degrees[0] * kDegToRad, degrees[1] * kDegToRad};
}

CoupledType deriveCoupledType(const RangeF& link3, const RangeF& link4, bool joint5Flag, bool joint3Flag, size_t dof)
{
    const bool l3 = link3.upper > link3.lower;
    const bool l4 = link4.upper > link4.lower;
    if (l3 && joint3Flag)
        return CoupledType::J3Relative;
    if (l3)
        return l4 ? CoupledType::J3J4Absolute : CoupledType::J3Absolute;
    if (l4) {
        const int base = joint5Flag ? static_cast<int>(CoupledType::J4Relative) : static_cast<int>(CoupledType::J4Absolute);
        return static_cast<CoupledType>(base + (dof == 6 ? 1 : 0));
    }
    return CoupledType::NoCoupling;
}

OQuaternion toFlangeOrientation(const QString& axis)
{
    if (axis == QLatin1String("x"))
        return OQuaternion::fromRpy(0.0, -M_PI_2, 0.0);
    if (axis == QLatin1String("y"))
        return OQuaternion::fromRpy(M_PI_2, 0.0, 0.0);
    return {};
}

bool isUsableJointValue(double v)
{
    return std::isfinite(v) && std::abs(v) <= kMaxJointValue;
}

bool isZero(double v)
{
    return std::abs(v) <= kZeroTolerance;
}

bool fitsPassiveLinks(PassiveLinkUse use, const std::vector<double>& p)
{
    switch (use) {
    case PassiveLinkUse::Unused:
        return true;
    case PassiveLinkUse::FourLengths:
        return p.size() >= 4;
    case PassiveLinkUse::Linkage:
        // The base model reads entries 0 to 3, and 4 and 5 as well when entry 2 or 3 sets up a J2 linkage.
        if (p.empty() || p.size() == 6)
            return true;
        return p.size() == 4 && isZero(p[2]) && isZero(p[3]);
    }
    return false;
}

/// True when the record holds every value the model class of its kind reads, and no more joints.
bool fitsModelKind(const RobotParameters& r)
{
    const ModelKindSizes& sizes = modelKindSizes(r.modelKind);
    const size_t dof = r.minLimits.size();
    if (dof != sizes.dof || r.maxLimits.size() != dof || r.axisFlip.size() > dof)
        return false;
    if (!(r.dh.empty() && sizes.dhFromRowsWhenEmpty) && r.dh.size() < sizes.minDh)
        return false;
    return r.dhRows.size() >= sizes.minDhRows && fitsPassiveLinks(sizes.passiveLinks, r.dhPassive);
}

} // namespace

std::shared_ptr<const RobotParameters> robotParameters(const std::string& robotType, ErrorDesc& error)
{
    const QString type = QString::fromStdString(robotType);
    const QJsonObject root = readRobotAlgoParams(type, error);
    if (error.isError())
        return nullptr;
    const auto refuse = [&error, &type]() -> std::shared_ptr<const RobotParameters> {
        error = RobotResourceLoadingResult{RobotResourceLoadingResult::Type::AlgoFileParseFailed, type}.toErrorDesc();
        return nullptr;
    };

    auto record = std::make_shared<RobotParameters>();
    RobotParameters& r = *record;

    const auto kind = kAlgoTypeModelKinds.constFind(root.value(json_keys::algo_type).toString());
    if (kind == kAlgoTypeModelKinds.constEnd())
        return refuse();
    r.modelKind = kind.value();

    const QJsonArray minArray = root.value(json_keys::min_limits).toArray();
    if (minArray.size() > kMaxLimitValues)
        return refuse();
    r.minLimits = toJointUnits(jsonTo_vectorDouble(minArray), r.modelKind);
    // No model has more joints than a Jps holds; refused here, before any joint vector is built.
    if (r.minLimits.size() < kMinJointCount || r.minLimits.size() > Jps::kMaxCount)
        return refuse();
    const auto dof = static_cast<uint8_t>(r.minLimits.size());

    // Fewer than three mastering values read as no mastering at all; otherwise one per joint.
    const QJsonArray masteringArray = root.value(json_keys::mastering_joints).toArray();
    if (masteringArray.size() >= kMinJointCount && masteringArray.size() != dof)
        return refuse();
    if (masteringArray.size() >= kMinJointCount) {
        std::vector<double> values;
        values.reserve(static_cast<size_t>(masteringArray.size()));
        for (const QJsonValue& v : masteringArray)
            values.push_back(v.toDouble(0.0));
        r.masteringJoints = Jps(toJointUnits(std::move(values), r.modelKind));
    } else {
        r.masteringJoints = Jps(dof);
    }

    r.link3DynamicLimits = toDynamicRange(doubles(root, json_keys::link3_dynamic_limits));
    const RangeF link4InFile = toDynamicRange(doubles(root, json_keys::link4_dynamic_limits));

    const bool joint5Flag = !root.value(json_keys::display_j).toString().isEmpty()
                            || root.value(json_keys::joint5_definition).toInt(1) == 0;
    const bool joint3Flag = root.value(json_keys::joint3_definition).toInt(1) == 0;

    const std::vector<double> robotFrame = doubles(root, json_keys::robot_frame_in_robot_base_frame);
    if (robotFrame.size() == 6) {
        const OVector3d angles(robotFrame[3] * kDegToRad, robotFrame[4] * kDegToRad, robotFrame[5] * kDegToRad);
        const Pose robotInBase(OVector3d(robotFrame[0], robotFrame[1], robotFrame[2]),
                               OQuaternion::fromEulerAngles(angles, 0, 1, 2, true));
        r.basePoseInRobotFrame = robotInBase.inverse();
    } else if (!robotFrame.empty()) {
        return refuse();
    }

    if (r.modelKind == RobotModelKind::UrUr5Like || r.modelKind == RobotModelKind::UrUr5LikePrecise) {
        r.shoulderOffset = root.value(json_keys::shoulder_offset).toDouble(0.0);
        r.elbowOffset = root.value(json_keys::elbow_offset).toDouble(0.0);
    }

    r.maxLimits = toJointUnits(doubles(root, json_keys::max_limits), r.modelKind);
    // The joint-5 swap below reads both arrays at index dof - 2.
    if (r.maxLimits.size() < kMinJointCount || r.maxLimits.size() != r.minLimits.size())
        return refuse();

    r.flangeOrientation = toFlangeOrientation(root.value(json_keys::flange_frame_orientation).toString());

    r.link4DynamicLimits = link4InFile;
    if (joint5Flag) {
        // With the other joint-5 definition the file's J5 limits and link-4 range trade places.
        const size_t k = dof - 2u;
        r.link4DynamicLimits = RangeF(r.minLimits[k], r.maxLimits[k]);
        r.minLimits[k] = -link4InFile.upper;
        r.maxLimits[k] = -link4InFile.lower;
    }
    r.coupledType = deriveCoupledType(r.link3DynamicLimits, r.link4DynamicLimits, joint5Flag, joint3Flag, dof);
    for (const std::vector<double>* values : {&r.minLimits, &r.maxLimits}) {
        if (!std::all_of(values->begin(), values->end(), isUsableJointValue))
            return refuse();
    }
    for (uint8_t i = 0; i < r.masteringJoints.count(); ++i) {
        if (!isUsableJointValue(r.masteringJoints[i]))
            return refuse();
    }

    std::vector<double> a = doubles(root, json_keys::a);
    const std::vector<double> link = doubles(root, json_keys::link);
    const std::vector<double> theta = doubles(root, json_keys::theta);
    std::vector<double> alpha = doubles(root, json_keys::alpha);
    if (a.size() != link.size() || a.size() != theta.size() || a.size() != alpha.size())
        return refuse();
    if (!alpha.empty() && std::abs(alpha[0]) > kShiftedDhTwistDeg) {
        for (size_t i = alpha.size() - 1; i >= 1; --i) {
            a[i] = a[i - 1];
            alpha[i] = alpha[i - 1];
        }
        a[0] = 0.0;
        alpha[0] = 0.0;
    }
    r.dhRows.reserve(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        r.dhRows.push_back({a[i], link[i], theta[i] * kDegToRad, alpha[i] * kDegToRad});

    r.axisFlip = root.value(json_keys::axis_flip).toString().toLatin1().toStdString();
    r.dhPassive = doubles(root, json_keys::dhPassive);
    r.dh = doubles(root, json_keys::dh);

    if (!fitsModelKind(r))
        return refuse();
    return record;
}

QDebug operator<<(QDebug debug, const Jps& jps)
{
    const bool autoSpace = debug.autoInsertSpaces();
    debug.noquote().nospace() << '{';
    for (uint8_t i = 0; i < jps.count(); ++i) {
        if (i > 0)
            debug << ", ";
        debug << QString::number(jps[i], 'g', 6);
    }
    debug << '}';
    // Written before the setting is restored, so that it is exactly one blank.
    if (autoSpace)
        debug << ' ';
    debug.setAutoInsertSpaces(autoSpace);
    return debug;
}

} // namespace orvo
