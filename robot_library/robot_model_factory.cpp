#include <orvo/robot_kinematics.h>

#include <memory>

#include <QCoreApplication>

#include <orvo/robot_palletizer.h>
#include <orvo/robot_parameters.h>
#include <orvo/robot_resource_loading_result.h>

#include "join_sentences.h"
#include "robots/robot_abb_numeric_ik.h"
#include "robots/robot_arx.h"
#include "robots/robot_general_spherical_wrist.h"
#include "robots/robot_spherical_wrist.h"
#include "robots/robot_kawasaki_bx250l.h"
#include "robots/robot_ur_like.h"

namespace orvo {

namespace {

/// The refusal of a layout whose model class this version of the library does not have.
ErrorDesc notAvailable(const std::string& robotType, RobotModelKind kind)
{
    const QString type = QString::fromStdString(robotType);
    const QString title = QCoreApplication::translate("orvo::robot", "Robot %1 not supported").arg(type);
    const QString first =
        QCoreApplication::translate("orvo::robot", "The kinematic model %1 of robot %2 is not available in this version.")
            .arg(static_cast<int>(kind))
            .arg(type);
    const QString second = QCoreApplication::translate("orvo::robot", "Please select another robot.");
    return ErrorDesc(title, joinSentences({first, second}));
}

RobotKinematics* createSphericalWrist(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotSphericalWrist(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5], p.minLimits,
                                   p.maxLimits, p.masteringJoints, p.axisFlip, 0.0, p.link3DynamicLimits,
                                   p.link4DynamicLimits, p.flangeOrientation, p.dhPassive);
}

RobotKinematics* createGeneralSphericalWrist(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotGeneralSphericalWrist(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5],
                                          p.minLimits, p.maxLimits, p.masteringJoints, p.axisFlip, dh[6],
                                          p.link3DynamicLimits, p.link4DynamicLimits, p.flangeOrientation, {});
}

RobotKinematics* createUrLike(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotUrLike(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5], p.shoulderOffset,
                           p.elbowOffset, p.minLimits, p.maxLimits, p.masteringJoints, p.axisFlip, p.flangeOrientation);
}

RobotKinematics* createKawasakiBx250l(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotKawasakiBX250L(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5], dh[6],
                                   p.dhPassive[2], p.dhPassive[3], p.minLimits, p.maxLimits, p.masteringJoints,
                                   p.axisFlip, p.link3DynamicLimits, p.flangeOrientation);
}

/// The refusal of a parameter file whose values do not describe one arm of its kind.
ErrorDesc parseFailed(const std::string& robotType)
{
    return RobotResourceLoadingResult{RobotResourceLoadingResult::Type::AlgoFileParseFailed,
                                      QString::fromStdString(robotType)}
        .toErrorDesc();
}

/// An ARX arm: the closed form knows no coupling, and DH rows, when given, must describe the same arm.
RobotKinematics* createArx(const std::string& robotType, const RobotParameters& p, ErrorDesc& error)
{
    if (p.coupledType != CoupledType::NoCoupling) {
        error = parseFailed(robotType);
        return nullptr;
    }
    auto model = std::make_unique<RobotARX>(robotType, p.coupledType, p.dh, p.dhRows, p.minLimits, p.maxLimits,
                                            p.masteringJoints, p.axisFlip);
    if (!model->agreesWithDhRows()) {
        error = parseFailed(robotType);
        return nullptr;
    }
    return model.release();
}

template <typename AbbModel>
RobotKinematics* createAbbNumericIk(const std::string& robotType, const RobotParameters& p)
{
    return new AbbModel(robotType, p.coupledType, p.dh, p.minLimits, p.maxLimits, p.masteringJoints, p.axisFlip);
}

RobotKinematics* createPalletizer(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotPalletizer(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5], p.minLimits,
                               p.maxLimits, p.masteringJoints, p.axisFlip, p.link3DynamicLimits, p.dhPassive,
                               p.flangeOrientation);
}

} // namespace

RobotKinematics* RobotParameters::createRobotKinematics(const std::string& robotType, ErrorDesc& error) const
{
    // robotParameters() only returns records whose arrays fit their kind, so the cases may read the
    // sizes that their model class needs.
    switch (modelKind) {
    case RobotModelKind::SphericalWristSixAxis:
    case RobotModelKind::SphericalWristSixAxisJ3Plink:
        return createSphericalWrist(robotType, *this);
    case RobotModelKind::SphericalWristSixAxisStaubliTx260:
        return createGeneralSphericalWrist(robotType, *this);
    case RobotModelKind::UrUr5Like:
        return createUrLike(robotType, *this);
    case RobotModelKind::SphericalWristSixAxisKawasakiBx250l:
        return createKawasakiBx250l(robotType, *this);
    case RobotModelKind::ArxX5a:
        return createArx(robotType, *this, error);
    case RobotModelKind::AbbCrb1810:
        return createAbbNumericIk<RobotABBCRB1810_13_1340>(robotType, *this);
    case RobotModelKind::AbbCrb1820:
        return createAbbNumericIk<RobotABBPoWa>(robotType, *this);
    case RobotModelKind::Palletizer:
    case RobotModelKind::PalletizerNoPlink:
        return createPalletizer(robotType, *this);
    case RobotModelKind::PaintingSixAxis:
    case RobotModelKind::PalletizerKawasakiCp180lLike:
    case RobotModelKind::UrUr5LikePrecise:
    case RobotModelKind::ScaraThreeAxis:
    case RobotModelKind::ScaraFourAxis:
    case RobotModelKind::ScaraFourAxisTranslation1st:
    case RobotModelKind::SphericalWristFiveAxis:
    case RobotModelKind::SphericalWristFiveAxisJ3Plink:
    case RobotModelKind::OffsetWristYFanucCrx10ia:
    case RobotModelKind::OffsetWristYDensoCobotta:
    case RobotModelKind::OffsetWristZAbbCrb15000:
    case RobotModelKind::OffsetWristYDensoCobottaPro1300:
    case RobotModelKind::OffsetWristYRokaeSr3:
    case RobotModelKind::OffsetWristYRokaeSr4:
    case RobotModelKind::OffsetWristZAbbCrb15000Long:
    case RobotModelKind::Cartesian:
    case RobotModelKind::CartesianFourColumnsFourAxis:
    case RobotModelKind::PalletizerFiveAxisKukaKr4702Pa:
        error = notAvailable(robotType, modelKind);
        return nullptr;
    }
    // A kind above 27: no model, and no error of its own.
    return nullptr;
}

RobotKinematics* RobotKinematics::create(const std::string& robotType, ErrorDesc& error)
{
    const std::shared_ptr<const RobotParameters> parameters = robotParameters(robotType, error);
    if (!parameters)
        return nullptr;
    RobotKinematics* model = parameters->createRobotKinematics(robotType, error);
    if (model)
        model->setBasePoseInRobotFrame(parameters->basePoseInRobotFrame);
    return model;
}

} // namespace orvo
