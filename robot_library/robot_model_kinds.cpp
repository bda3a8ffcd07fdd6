#include "robot_model_kinds.h"

#include <array>

namespace orvo {

const QMap<QString, RobotModelKind> kAlgoTypeModelKinds{
    {QStringLiteral("SphericalWrist_SixAxis"), RobotModelKind::SphericalWristSixAxis},
    {QStringLiteral("SphericalWrist_SixAxis_J3Plink"), RobotModelKind::SphericalWristSixAxisJ3Plink},
    {QStringLiteral("Painting_SixAxis"), RobotModelKind::PaintingSixAxis},
    {QStringLiteral("Palletizer"), RobotModelKind::Palletizer},
    {QStringLiteral("Palletizer_NoPlink"), RobotModelKind::PalletizerNoPlink},
    {QStringLiteral("Palletizer_KAWASAKI_CP180L_Like"), RobotModelKind::PalletizerKawasakiCp180lLike},
    {QStringLiteral("UR_UR5_Like"), RobotModelKind::UrUr5Like},
    {QStringLiteral("UR_UR5_Like_Precise"), RobotModelKind::UrUr5LikePrecise},
    {QStringLiteral("Scara_ThreeAxis"), RobotModelKind::ScaraThreeAxis},
    {QStringLiteral("Scara_FourAxis"), RobotModelKind::ScaraFourAxis},
    {QStringLiteral("Scara_FourAxis_Translation_1st"), RobotModelKind::ScaraFourAxisTranslation1st},
    {QStringLiteral("SphericalWrist_SixAxis_KAWASAKI_BX250L_Like"), RobotModelKind::SphericalWristSixAxisKawasakiBx250l},
    {QStringLiteral("SphericalWrist_FiveAxis"), RobotModelKind::SphericalWristFiveAxis},
    {QStringLiteral("SphericalWrist_FiveAxis_J3Plink"), RobotModelKind::SphericalWristFiveAxisJ3Plink},
    {QStringLiteral("SphericalWrist_SixAxis_STAUBLI_TX2_60_Like"), RobotModelKind::SphericalWristSixAxisStaubliTx260},
    {QStringLiteral("OffsetWrist_Y_SixAxis_FANUC_CRX_10IA_Like"), RobotModelKind::OffsetWristYFanucCrx10ia},
    {QStringLiteral("OffsetWrist_Y_SixAxis_DENSO_COBOTTA_Like"), RobotModelKind::OffsetWristYDensoCobotta},
    {QStringLiteral("OffsetWrist_Z_SixAxis_ABB_CRB15000_Like"), RobotModelKind::OffsetWristZAbbCrb15000},
    {QStringLiteral("OffsetWrist_Z_SixAxis_ABB_CRB15000_5_0_95_Like"), RobotModelKind::OffsetWristZAbbCrb15000},
    {QStringLiteral("OffsetWrist_Y_SixAxis_DENSO_COBOTTA_PRO_1300_Like"), RobotModelKind::OffsetWristYDensoCobottaPro1300},
    {QStringLiteral("OffsetWrist_Y_SixAxis_Rokae_SR3"), RobotModelKind::OffsetWristYRokaeSr3},
    {QStringLiteral("OffsetWrist_Y_SixAxis_Rokae_SR4"), RobotModelKind::OffsetWristYRokaeSr4},
    {QStringLiteral("OffsetWrist_Z_SixAxis_ABB_CRB15000_10_1_52_Like"), RobotModelKind::OffsetWristZAbbCrb15000Long},
    {QStringLiteral("OffsetFlange_Z_SixAxis_Panasonic_TM_1800_Like"), RobotModelKind::OffsetWristZAbbCrb15000Long},
    {QStringLiteral("Cartesian"), RobotModelKind::Cartesian},
    {QStringLiteral("Cartesian_FourColumns_FourAxis"), RobotModelKind::CartesianFourColumnsFourAxis},
    {QStringLiteral("Palletizer_FiveAxis_KUKA_KR_470_2_PA_Like"), RobotModelKind::PalletizerFiveAxisKukaKr4702Pa},
    {QStringLiteral("ARX_X5A"), RobotModelKind::ArxX5a},
    {QStringLiteral("SixAxis_ABB_CRB1810_13_1_34"), RobotModelKind::AbbCrb1810},
    {QStringLiteral("SixAxis_ABB_CRB1820_16_1_96_Like"), RobotModelKind::AbbCrb1820},
};

namespace {

constexpr PassiveLinkUse kUnused = PassiveLinkUse::Unused;
constexpr PassiveLinkUse kLinkage = PassiveLinkUse::Linkage;

// One row per kind, in kind order. "dh" sizes are the highest index each class reads plus one; the
// offset-wrist rows follow the geometry table of their wrist types.
constexpr std::array<ModelKindSizes, kRobotModelKindCount> kSizes{{
    {6, 6, 0, false, kLinkage},                     // 0 spherical wrist
    {6, 6, 0, false, kLinkage},                     // 1 spherical wrist with J3 passive link
    {6, 8, 0, false, kLinkage},                     // 2 painting arm
    {4, 6, 0, false, kLinkage},                     // 3 palletizer
    {4, 6, 0, false, kLinkage},                     // 4 palletizer without passive link
    {4, 7, 0, false, kLinkage},                     // 5 Kawasaki palletizer
    {6, 6, 0, false, kUnused},                      // 6 UR-like
    {6, 6, 6, true, kUnused},                       // 7 precise UR-like: "dh" or six DH rows
    {3, 5, 0, false, kUnused},                      // 8 three-axis SCARA
    {4, 5, 0, false, kUnused},                      // 9 four-axis SCARA
    {4, 5, 0, false, kUnused},                      // 10 SCARA with prismatic J1
    {6, 7, 0, false, PassiveLinkUse::FourLengths},  // 11 Kawasaki BX250L
    {5, 6, 0, false, kLinkage},                     // 12 five-axis
    {5, 6, 0, false, kLinkage},                     // 13 five-axis with J3 passive link
    {6, 7, 0, false, kUnused},                      // 14 general spherical wrist
    {6, 5, 0, false, kUnused},                      // 15 offset wrist, type 0
    {6, 7, 0, false, kUnused},                      // 16 offset wrist, type 1
    {6, 6, 0, false, kUnused},                      // 17 offset wrist, type 2
    {6, 6, 0, false, kUnused},                      // 18 offset wrist, type 4
    {6, 7, 0, false, kUnused},                      // 19 offset wrist, type 5
    {6, 7, 0, false, kUnused},                      // 20 offset wrist, type 6
    {6, 7, 0, false, kUnused},                      // 21 offset wrist, type 3
    {3, 3, 0, false, kUnused},                      // 22 Cartesian
    {4, 3, 0, false, kUnused},                      // 23 four-column Cartesian
    {5, 6, 0, false, kLinkage},                     // 24 five-axis palletizer
    {6, 10, 0, false, kUnused},                     // 25 ARX
    {6, 14, 0, false, kUnused},                     // 26 ABB CRB 1810
    {6, 14, 0, false, kUnused},                     // 27 ABB CRB 1820
}};

} // namespace

const ModelKindSizes& modelKindSizes(RobotModelKind kind)
{
    return kSizes.at(static_cast<size_t>(kind));
}

bool isPrismaticJoint(RobotModelKind kind, size_t index)
{
    switch (kind) {
    case RobotModelKind::ScaraThreeAxis:
    case RobotModelKind::ScaraFourAxis:
        return index == 2;
    case RobotModelKind::ScaraFourAxisTranslation1st:
        return index == 0;
    case RobotModelKind::Cartesian:
    case RobotModelKind::CartesianFourColumnsFourAxis:
        return index <= 2;
    default:
        return false;
    }
}

} // namespace orvo
