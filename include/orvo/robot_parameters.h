#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QDebug>
#include <QString>

#include <orvo/coupled_type.h>
#include <orvo/jps.h>
#include <orvo/orvo_export.h>
#include <orvo/range_f.h>
#include <orvo_app_util/error_desc.h>
#include <orvo_util/o_quaternion.h>
#include <orvo_util/pose.h>

namespace orvo {

class RobotKinematics;

namespace json_keys {
/// "min_limits": lower mechanical joint limits in a parameter file (degrees, millimetres for prismatic joints).
ORVO_EXPORT extern const QString min_limits;
/// "max_limits": upper mechanical joint limits, units as "min_limits".
ORVO_EXPORT extern const QString max_limits;
} // namespace json_keys

/// The kinematic model class of a robot, selected by the "algo_type" of its parameter file. The
/// numbers are stable; several names may select one kind.
enum class RobotModelKind : uint8_t {
    SphericalWristSixAxis = 0,                ///< "SphericalWrist_SixAxis"
    SphericalWristSixAxisJ3Plink = 1,         ///< "SphericalWrist_SixAxis_J3Plink"
    PaintingSixAxis = 2,                      ///< "Painting_SixAxis"
    Palletizer = 3,                           ///< "Palletizer"
    PalletizerNoPlink = 4,                    ///< "Palletizer_NoPlink"
    PalletizerKawasakiCp180lLike = 5,         ///< "Palletizer_KAWASAKI_CP180L_Like"
    UrUr5Like = 6,                            ///< "UR_UR5_Like"
    UrUr5LikePrecise = 7,                     ///< "UR_UR5_Like_Precise"
    ScaraThreeAxis = 8,                       ///< "Scara_ThreeAxis"
    ScaraFourAxis = 9,                        ///< "Scara_FourAxis"
    ScaraFourAxisTranslation1st = 10,         ///< "Scara_FourAxis_Translation_1st"
    SphericalWristSixAxisKawasakiBx250l = 11, ///< "SphericalWrist_SixAxis_KAWASAKI_BX250L_Like"
    SphericalWristFiveAxis = 12,              ///< "SphericalWrist_FiveAxis"
    SphericalWristFiveAxisJ3Plink = 13,       ///< "SphericalWrist_FiveAxis_J3Plink"
    SphericalWristSixAxisStaubliTx260 = 14,   ///< "SphericalWrist_SixAxis_STAUBLI_TX2_60_Like"
    OffsetWristYFanucCrx10ia = 15,            ///< "OffsetWrist_Y_SixAxis_FANUC_CRX_10IA_Like"
    OffsetWristYDensoCobotta = 16,            ///< "OffsetWrist_Y_SixAxis_DENSO_COBOTTA_Like"
    OffsetWristZAbbCrb15000 = 17,             ///< "OffsetWrist_Z_SixAxis_ABB_CRB15000_Like" and its "_5_0_95" variant
    OffsetWristYDensoCobottaPro1300 = 18,     ///< "OffsetWrist_Y_SixAxis_DENSO_COBOTTA_PRO_1300_Like"
    OffsetWristYRokaeSr3 = 19,                ///< "OffsetWrist_Y_SixAxis_Rokae_SR3"
    OffsetWristYRokaeSr4 = 20,                ///< "OffsetWrist_Y_SixAxis_Rokae_SR4"
    OffsetWristZAbbCrb15000Long = 21,         ///< "OffsetWrist_Z_SixAxis_ABB_CRB15000_10_1_52_Like", "OffsetFlange_Z_SixAxis_Panasonic_TM_1800_Like"
    Cartesian = 22,                           ///< "Cartesian"
    CartesianFourColumnsFourAxis = 23,        ///< "Cartesian_FourColumns_FourAxis"
    PalletizerFiveAxisKukaKr4702Pa = 24,      ///< "Palletizer_FiveAxis_KUKA_KR_470_2_PA_Like"
    ArxX5a = 25,                              ///< "ARX_X5A"
    AbbCrb1810 = 26,                          ///< "SixAxis_ABB_CRB1810_13_1_34"
    AbbCrb1820 = 27,                          ///< "SixAxis_ABB_CRB1820_16_1_96_Like"
};

/// Number of model kinds (0 to 27).
constexpr int kRobotModelKindCount = 28;

/// One row of a DH table.
struct DhRow
{
    double a;     ///< link length [m]
    double d;     ///< link offset [m] (the file's "link")
    double theta; ///< joint angle offset [rad]
    double alpha; ///< link twist [rad]
};

/// The algorithm parameters of one robot type, in radians and metres, as read from its parameter file.
/// A returned record always holds what the model class of its kind reads: dof = minLimits.size() =
/// maxLimits.size() = masteringJoints.count(), an "axis_flip" text of at most dof characters, and the
/// "dh", "dhPassive" and DH-row sizes of its kind.
struct RobotParameters
{
    RobotModelKind modelKind = RobotModelKind::SphericalWristSixAxis; ///< class selected by "algo_type"
    CoupledType coupledType = CoupledType::NoCoupling; ///< derived from the coupled ranges and definitions
    std::vector<double> dh;                  ///< "dh", the model's length list [m]
    std::vector<double> dhPassive;           ///< "dhPassive", passive-link lengths [m]
    std::vector<DhRow> dhRows;               ///< rows of "a", "link", "theta", "alpha"
    std::vector<double> minLimits;           ///< lower mechanical limit per joint [rad, m for prismatic joints]
    std::vector<double> maxLimits;           ///< upper mechanical limit per joint [rad, m]
    Jps masteringJoints;                     ///< mastering value per joint [rad, m]
    std::string axisFlip;                    ///< "axis_flip" in Latin-1, '1' for a reversed joint
    RangeF link3DynamicLimits{0.0, 0.0};     ///< "link3_dynamic_limits" [rad]
    RangeF link4DynamicLimits{0.0, 0.0};     ///< "link4_dynamic_limits" after the joint-5 definition swap [rad]
    double shoulderOffset = 0.0;             ///< UR-like shoulder offset [m], 0 for other layouts
    double elbowOffset = 0.0;                ///< UR-like elbow offset [m], 0 for other layouts
    Pose basePoseInRobotFrame;               ///< the robot base in the robot frame
    OQuaternion flangeOrientation;           ///< extra rotation of the flange frame

    /// A new model of this record's kind for @p robotType, owned by the caller. Null for a kind above 27;
    /// null with @p error filled for a kind whose model class this version does not build.
    ORVO_NO_EXPORT RobotKinematics* createRobotKinematics(const std::string& robotType, ErrorDesc& error) const;
};

/// The parameter record of @p robotType, read from its parameter file anew on every call. On failure
/// null, and @p error (passed empty) holds the texts of a RobotResourceLoadingResult: RobotNotFound,
/// AlgoFileNotFound, or AlgoFileParseFailed for invalid JSON, an unknown "algo_type", fewer than 3 or
/// more than 255 "min_limits", a "robot_frame_in_robot_base_frame" of other than 0 or 6 values, DH
/// arrays of different lengths, or arrays whose sizes do not fit the kind. Throws std::length_error
/// "Jps<n>" for more than 7 mastering values and "resize<n>" for 8 to 255 joints.
ORVO_EXPORT std::shared_ptr<const RobotParameters> robotParameters(const std::string& robotType, ErrorDesc& error);

/// Streams the joint values as "{v1, v2, ...}" (each as QString::number(v, 'g', 6), locale-independent),
/// followed by a blank when the stream inserts spaces; the stream's quoting is left off.
ORVO_EXPORT QDebug operator<<(QDebug debug, const Jps& jps);

} // namespace orvo
