/*
 * Turns the parameter record of a robot type into the kinematics model that fits its kind. The
 * record is looked up first, a switch on its kind then picks one creation function, and that
 * function hands the lengths in "dh" to a constructor by position, so the order of the values
 * carries their meaning. Creation functions whose values need a further check take the error and
 * return null on refusal. The base pose is set last, in one place for all kinds. The model is
 * returned as a raw pointer that nothing here keeps, so deleting it falls to the caller.
 */
#include <orvo/robot_kinematics.h>

#include <algorithm>
#include <cmath>
#include <memory>


#include <orvo/robot_palletizer.h>
#include <orvo/robot_parameters.h>
#include <orvo/robot_resource_loading_result.h>
#include <orvo/tolerances.h>

#include "robots/robot_abb_numeric_ik.h"
#include "robots/robot_arx.h"
#include "robots/robot_cartesian.h"
#include "robots/robot_five_axis.h"
#include "robots/robot_general_spherical_wrist.h"
#include "robots/robot_kawasaki_bx250l.h"
#include "robots/robot_painting_six_axis.h"
#include "robots/robot_palletizer_kawasaki.h"
#include "robots/robot_scara.h"
#include "robots/robot_six_axis_wrist_offset.h"
#include "robots/robot_spherical_wrist.h"
#include "robots/robot_ur_like.h"
#include "robots/robot_ur_like_precise.h"
#include "robots/scara_translation_first.h"

namespace orvo {

namespace {

// Serves the kinds with and without J3Plink. The kind itself is not passed on, so the two can
// differ only through the values of their records.
RobotKinematics* createSphericalWrist(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotSphericalWrist(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5], p.minLimits,
                                   p.maxLimits, p.masteringJoints, p.axisFlip, 0.0, p.link3DynamicLimits,
                                   p.link4DynamicLimits, p.flangeOrientation, p.dhPassive);
}

// Needs seven lengths: dh[6] goes where createSphericalWrist passes a fixed 0.0. The last argument
// is an empty list, so passive lengths in the record have no effect for this kind.
RobotKinematics* createGeneralSphericalWrist(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotGeneralSphericalWrist(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5],
                                          p.minLimits, p.maxLimits, p.masteringJoints, p.axisFlip, dh[6],
                                          p.link3DynamicLimits, p.link4DynamicLimits, p.flangeOrientation, {});
}

// Takes six lengths from "dh"; the shoulder and elbow offsets come from fields of their own.
RobotKinematics* createUrLike(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotUrLike(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5], p.shoulderOffset,
                           p.elbowOffset, p.minLimits, p.maxLimits, p.masteringJoints, p.axisFlip, p.flangeOrientation);
}

// Needs seven values in "dh" and at least four in dhPassive, of which only the third and fourth
// are used.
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
    // Held by a unique_ptr so that a refused model is deleted on the early return; release() gives
    // up ownership only once the check has passed.
    auto model = std::make_unique<RobotARX>(robotType, p.coupledType, p.dh, p.dhRows, p.minLimits, p.maxLimits,
                                            p.masteringJoints, p.axisFlip);
    if (!model->agreesWithDhRows()) {
        error = parseFailed(robotType);
        return nullptr;
    }
    return model.release();
}

/// The nominal lengths (d1, a2, a3, d4, d5, d6) of a precise UR-like arm: its "dh" as given, or, for a
/// file without one, read off its DH rows, where the upper arm and the forearm are the negated a of rows 3
/// and 4 (the parameter check has made sure there are six rows).
std::vector<double> urLinkLengthsFromParameters(const RobotParameters& p)
{
    // A given "dh" wins over the rows, even when both are present.
    if (!p.dh.empty())
        return p.dh;
    const std::vector<DhRow>& rows = p.dhRows;
    // Rows count from 0 here, so rows[2] is row 3. An a of -0.4 there gives an upper arm length of
    // 0.4; the d values are taken with their sign.
    return {rows[0].d, -rows[2].a, -rows[3].a, rows[3].d, rows[4].d, rows[5].d};
}

/// A UR-like arm on its calibrated chain: the rows must stay near the nominal arm, whose closed form
/// gives the numerical solver its seeds.
RobotKinematics* createUrLikePrecise(const std::string& robotType, const RobotParameters& p, ErrorDesc& error)
{
    auto model = std::make_unique<RobotURLikePrecise>(robotType, p.coupledType, urLinkLengthsFromParameters(p),
                                                      p.dhRows, p.shoulderOffset, p.elbowOffset, p.minLimits,
                                                      p.maxLimits, p.masteringJoints, p.axisFlip, p.flangeOrientation);
    // The comparison needs both the nominal lengths and the rows, which the model has been given,
    // so it is built first and dropped again if they disagree.
    if (!model->agreesWithNominalArm()) {
        error = parseFailed(robotType);
        return nullptr;
    }
    return model.release();
}

// Shared by the model classes that take the whole "dh" vector instead of single lengths. The class
// is named at the call, since nothing in the arguments tells the two apart.
template <typename AbbModel>
RobotKinematics* createAbbNumericIk(const std::string& robotType, const RobotParameters& p)
{
    return new AbbModel(robotType, p.coupledType, p.dh, p.minLimits, p.maxLimits, p.masteringJoints, p.axisFlip);
}

// Both palletizer kinds, with and without the linkage, come here. The kind is not passed on, so
// any difference between them has to come from the record's values, such as the coupling or
// dhPassive.
RobotKinematics* createPalletizer(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotPalletizer(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5], p.minLimits,
                               p.maxLimits, p.masteringJoints, p.axisFlip, p.link3DynamicLimits, p.dhPassive,
                               p.flangeOrientation);
}

/// The refusal of a parameter file whose values the model class of its kind cannot use.
ErrorDesc unusableParameters(const std::string& robotType)
{
    return RobotResourceLoadingResult{RobotResourceLoadingResult::Type::AlgoFileParseFailed,
                                      QString::fromStdString(robotType)}
        .toErrorDesc();
}

/// Kinds 15 to 21: the wrist type and where each length of the offset-wrist geometry stands in "dh"
/// (-1 for a length the layout does not have).
struct OffsetWristLayout
{
    // Passed to the model and also used to look up the upper-arm tilt its solver expects.
    int wristType;
    // The layouts are written as plain brace lists, so changing the order of these fields would
    // silently reassign the lengths of each layout.
    int c1, a1, c2, a2, c3, c4, b, yW, zF, xE;
};

// Maps the "dh" of one offset-wrist kind onto the common set of ten lengths. Each index other than
// -1 must lie inside "dh", since it is used without a range check.
RobotKinematics* createOffsetWrist(const std::string& robotType, const RobotParameters& p,
                                   const OffsetWristLayout& layout, ErrorDesc& error)
{
    // An index of -1 gives 0.0 without touching "dh", so a length the layout lacks drops out of
    // the geometry.
    const auto length = [&p](int index) { return index < 0 ? 0.0 : p.dh[static_cast<size_t>(index)]; };
    const double c2 = length(layout.c2);
    const double xE = length(layout.xE);
    // The Rokae solvers are generated for one upper-arm tilt; another tilt has no closed form here.
    const double tilt = offsetWristSolverTilt(layout.wristType);
    // A solver tilt of 0 skips the test. Otherwise the angle from c2 and xE must match to 1e-9
    // rad: c2 = 0.3 and xE = 0.03 give about 0.0997, which passes only for a solver of that tilt.
    // The condition is written as a negated <= so that a NaN, for which every comparison is false,
    // is refused too.
    if (tilt != 0.0 && !(std::abs(std::atan2(xE, c2) - tilt) <= 1e-9)) {
        error = unusableParameters(robotType);
        return nullptr;
    }
    return new RobotSixAxisWristOffset(robotType, p.coupledType, layout.wristType, length(layout.c1), length(layout.a1),
                                       c2, length(layout.a2), length(layout.c3), length(layout.c4), length(layout.b),
                                       length(layout.yW), length(layout.zF), xE, p.minLimits, p.maxLimits,
                                       p.masteringJoints, p.axisFlip, p.link3DynamicLimits, p.flangeOrientation);
}

// Needs a seventh length, dh[6], on top of the six that createPalletizer reads.
RobotKinematics* createKawasakiPalletizer(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotPalletizer_KAWASAKI(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5], dh[6],
                                        p.minLimits, p.maxLimits, p.masteringJoints, p.axisFlip,
                                        p.link3DynamicLimits, p.dhPassive, p.flangeOrientation);
}

// Reads the same fields of the record as createPalletizer; only the model class differs.
RobotKinematics* createFiveAxisPalletizer(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new PalletizerFiveAxisKukaKr4702PaLike(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5],
                                                  p.minLimits, p.maxLimits, p.masteringJoints, p.axisFlip,
                                                  p.link3DynamicLimits, p.dhPassive, p.flangeOrientation);
}

// Five lengths for either class. The coupling type is not passed on, so a coupling in the record
// has no effect here.
RobotKinematics* createScara(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    // Only the two SCARA kinds of the switch lead here, so whatever is not the three-axis kind is
    // the four-axis one.
    if (p.modelKind == RobotModelKind::ScaraThreeAxis)
        return new RobotScara3(robotType, dh[0], dh[1], dh[2], dh[3], dh[4], p.minLimits, p.maxLimits,
                               p.masteringJoints, p.axisFlip, p.flangeOrientation, 3);
    return new RobotScara4(robotType, dh[0], dh[1], dh[2], dh[3], dh[4], p.minLimits, p.maxLimits, p.masteringJoints,
                           p.axisFlip, p.flangeOrientation);
}

// Takes the same five lengths as createScara, again without a coupling type.
RobotKinematics* createScaraTranslationFirst(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new ScaraFourAxisTranslation1st(robotType, dh[0], dh[1], dh[2], dh[3], dh[4], p.minLimits, p.maxLimits,
                                           p.masteringJoints, p.axisFlip, p.flangeOrientation);
}

// Needs at least eight values in "dh", since the checks read that far before anything is built.
RobotKinematics* createPainting(const std::string& robotType, const RobotParameters& p, ErrorDesc& error)
{
    // The offsets count from 1 and the vector from 0: E2, E4 and E8 are e[1], e[3] and e[7].
    const std::vector<double>& e = p.dh;
    // The generated solver has no place for the offsets E2 and E4, and E8 = 0 leaves its wrist tilt
    // without a finite cosine: no solution would reproduce its pose.
    const bool finite = std::all_of(e.begin(), e.begin() + 8, [](double v) { return std::isfinite(v); });
    // The finite test has to be there: a NaN makes each of the three comparisons false and would
    // slip through them. E2 and E4 must be zero within the tolerance, while E8 must lie outside
    // it; E2 = 0, E4 = 0 and E8 = 0.1 pass, but E8 = 0 is refused.
    if (!finite || std::abs(e[1]) > kZeroTolerance || std::abs(e[3]) > kZeroTolerance || std::abs(e[7]) <= kZeroTolerance) {
        error = unusableParameters(robotType);
        return nullptr;
    }
    return new RobotPaintingSixAxis(robotType, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], p.minLimits, p.maxLimits,
                                    p.masteringJoints, p.axisFlip, p.link3DynamicLimits, p.dhPassive,
                                    p.flangeOrientation);
}

// Takes both five-axis wrist kinds, which differ only through their records. Unlike
// createSphericalWrist, it has no fixed 0.0 among its arguments.
RobotKinematics* createFiveAxis(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    return new RobotFiveAxis(robotType, p.coupledType, dh[0], dh[1], dh[2], dh[3], dh[4], dh[5], p.minLimits,
                             p.maxLimits, p.masteringJoints, p.axisFlip, p.link3DynamicLimits, p.link4DynamicLimits,
                             p.dhPassive, p.flangeOrientation);
}

// Three lengths serve both Cartesian kinds; the kind is read again here to choose the class.
RobotKinematics* createCartesian(const std::string& robotType, const RobotParameters& p)
{
    const std::vector<double>& dh = p.dh;
    if (p.modelKind == RobotModelKind::Cartesian)
        return new RobotCartesian(robotType, dh[0], dh[1], dh[2], p.minLimits, p.maxLimits, p.masteringJoints,
                                  p.axisFlip, 3);
    return new RobotCartesianFourColumnsFourAxis(robotType, dh[0], dh[1], dh[2], p.minLimits, p.maxLimits,
                                                 p.masteringJoints, p.axisFlip);
}

} // namespace

// Builds a new model on each call and leaves the record unchanged. The error is written only by
// the creation functions that receive it, so a null result does not always come with a text.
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
    case RobotModelKind::OffsetWristYFanucCrx10ia:
        // After the wrist type 0, the indices read c1, c2, c3, c4 and yW from dh[0] to dh[4]; a1,
        // a2, b, zF and xE are 0.
        return createOffsetWrist(robotType, *this, {0, 0, -1, 1, -1, 2, 3, -1, 4, -1, -1}, error);
    case RobotModelKind::OffsetWristYDensoCobotta:
        // Seven values: unlike the layout above, a2 stands at dh[2] and b at dh[5], which moves yW
        // to dh[6].
        return createOffsetWrist(robotType, *this, {1, 0, -1, 1, 2, 3, 4, 5, 6, -1, -1}, error);
    case RobotModelKind::OffsetWristZAbbCrb15000:
        // Has zF at dh[5] in place of a yW, and no b.
        return createOffsetWrist(robotType, *this, {2, 0, -1, 1, 2, 3, 4, -1, -1, 5, -1}, error);
    case RobotModelKind::OffsetWristYDensoCobottaPro1300:
        // Has b at dh[4] and yW at dh[5] but no a2, so c3 follows c2 directly at dh[2].
        return createOffsetWrist(robotType, *this, {4, 0, -1, 1, -1, 2, 3, 4, 5, -1, -1}, error);
    case RobotModelKind::OffsetWristYRokaeSr3:
        // Here xE stands in the middle, at dh[3], which moves c3 and c4 to dh[4] and dh[5]. With
        // c2 from dh[1] it forms the angle that createOffsetWrist compares with the solver's tilt.
        return createOffsetWrist(robotType, *this, {5, 0, -1, 1, 2, 4, 5, -1, 6, -1, 3}, error);
    case RobotModelKind::OffsetWristYRokaeSr4:
        // The same positions as for the Sr3; only the wrist type differs, and with it the tilt
        // that is looked up.
        return createOffsetWrist(robotType, *this, {6, 0, -1, 1, 2, 4, 5, -1, 6, -1, 3}, error);
    case RobotModelKind::OffsetWristZAbbCrb15000Long:
        // The one layout with an a1, at dh[1], so each later length stands one place further on
        // than in the shorter Crb15000 layout and zF ends up at dh[6].
        return createOffsetWrist(robotType, *this, {3, 0, 1, 2, 3, 4, 5, -1, -1, 6, -1}, error);
    case RobotModelKind::PaintingSixAxis:
        return createPainting(robotType, *this, error);
    case RobotModelKind::SphericalWristFiveAxis:
    case RobotModelKind::SphericalWristFiveAxisJ3Plink:
        return createFiveAxis(robotType, *this);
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
    case RobotModelKind::PalletizerKawasakiCp180lLike:
        return createKawasakiPalletizer(robotType, *this);
    case RobotModelKind::PalletizerFiveAxisKukaKr4702Pa:
        return createFiveAxisPalletizer(robotType, *this);
    case RobotModelKind::ScaraThreeAxis:
    case RobotModelKind::ScaraFourAxis:
        return createScara(robotType, *this);
    case RobotModelKind::ScaraFourAxisTranslation1st:
        return createScaraTranslationFirst(robotType, *this);
    case RobotModelKind::Cartesian:
    case RobotModelKind::CartesianFourColumnsFourAxis:
        return createCartesian(robotType, *this);
    case RobotModelKind::UrUr5LikePrecise:
        return createUrLikePrecise(robotType, *this, error);
    }
    // A kind above 27: no model, and no error of its own.
    return nullptr;
}

// The entry point from a robot type to a ready model. Null means there is no usable record or the
// record was refused.
RobotKinematics* RobotKinematics::create(const std::string& robotType, ErrorDesc& error)
{
    const std::shared_ptr<const RobotParameters> parameters = robotParameters(robotType, error);
    // The lookup was given the error, so its reason reaches the caller as it is.
    if (!parameters)
        return nullptr;
    RobotKinematics* model = parameters->createRobotKinematics(robotType, error);
    // The creation functions do not set the base pose, so a model taken straight from
    // createRobotKinematics lacks the one in the record. The test is needed because a refused
    // record gives null.
    if (model)
        model->setBasePoseInRobotFrame(parameters->basePoseInRobotFrame);
    return model;
}

} // namespace orvo
