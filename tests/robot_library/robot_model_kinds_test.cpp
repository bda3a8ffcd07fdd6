/*
 * Pins the tables that translate layout names into robot kinds and kinds into joint counts, array
 * sizes and sliding joints. The expected values are spelled out as plain numbers, so that
 * reordering the kinds or shifting a table row is noticed.
 */
#include "robot_library/robot_model_kinds.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(AlgoTypeModelKinds, MapsTheThirtyNamesToTheirKinds)
{
    const std::pair<const char*, int> table[] = {
        {"SphericalWrist_SixAxis", 0},
        {"SphericalWrist_SixAxis_J3Plink", 1},
        {"Painting_SixAxis", 2},
        {"Palletizer", 3},
        {"Palletizer_NoPlink", 4},
        {"Palletizer_KAWASAKI_CP180L_Like", 5},
        {"UR_UR5_Like", 6},
        {"UR_UR5_Like_Precise", 7},
        {"Scara_ThreeAxis", 8},
        {"Scara_FourAxis", 9},
        {"Scara_FourAxis_Translation_1st", 10},
        {"SphericalWrist_SixAxis_KAWASAKI_BX250L_Like", 11},
        {"SphericalWrist_FiveAxis", 12},
        {"SphericalWrist_FiveAxis_J3Plink", 13},
        {"SphericalWrist_SixAxis_STAUBLI_TX2_60_Like", 14},
        {"OffsetWrist_Y_SixAxis_FANUC_CRX_10IA_Like", 15},
        {"OffsetWrist_Y_SixAxis_DENSO_COBOTTA_Like", 16},
        {"OffsetWrist_Z_SixAxis_ABB_CRB15000_Like", 17},
        {"OffsetWrist_Z_SixAxis_ABB_CRB15000_5_0_95_Like", 17},
        {"OffsetWrist_Y_SixAxis_DENSO_COBOTTA_PRO_1300_Like", 18},
        {"OffsetWrist_Y_SixAxis_Rokae_SR3", 19},
        {"OffsetWrist_Y_SixAxis_Rokae_SR4", 20},
        {"OffsetWrist_Z_SixAxis_ABB_CRB15000_10_1_52_Like", 21},
        {"OffsetFlange_Z_SixAxis_Panasonic_TM_1800_Like", 21},
        {"Cartesian", 22},
        {"Cartesian_FourColumns_FourAxis", 23},
        {"Palletizer_FiveAxis_KUKA_KR_470_2_PA_Like", 24},
        {"ARX_X5A", 25},
        {"SixAxis_ABB_CRB1810_13_1_34", 26},
        {"SixAxis_ABB_CRB1820_16_1_96_Like", 27},
    };
    // Thirty distinct names are looked up below, so a size of thirty also proves that the map
    // holds no other name. The names outnumber the kinds because 17 and 21 are each reached by two
    // of them.
    EXPECT_EQ(kAlgoTypeModelKinds.size(), 30);
    for (const auto& [name, kind] : table) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(kAlgoTypeModelKinds.contains(name));
        EXPECT_EQ(static_cast<int>(kAlgoTypeModelKinds.value(name)), kind);
    }
    // Lookup is exact: neither another letter case nor a trailing space is forgiven.
    EXPECT_FALSE(kAlgoTypeModelKinds.contains("sphericalwrist_sixaxis"));
    EXPECT_FALSE(kAlgoTypeModelKinds.contains("SphericalWrist_SixAxis "));
}

TEST(ModelKindSizes, SpellsTheJointCountAndLengthsOfEachKind)
{
    // Joint counts of the model classes: six-axis arms, four-axis palletizers and SCARAs, five-axis
    // arms, three-axis SCARA and gantry.
    const int dofs[kRobotModelKindCount] = {6, 6, 6, 4, 4, 4, 6, 6, 3, 4, 4, 6, 5, 5,
                                            6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 5, 6, 6, 6};
    for (int kind = 0; kind < kRobotModelKindCount; ++kind) {
        SCOPED_TRACE(kind);
        const ModelKindSizes& sizes = modelKindSizes(static_cast<RobotModelKind>(kind));
        EXPECT_EQ(sizes.dof, dofs[kind]);
        EXPECT_GE(sizes.minDh, 3);
        // Only kind 7, the precise UR-like layout, may take its lengths from the DH rows when the
        // list is empty.
        EXPECT_EQ(sizes.dhFromRowsWhenEmpty, kind == 7);
    }
    EXPECT_EQ(modelKindSizes(RobotModelKind::SphericalWristSixAxis).minDh, 6);
    EXPECT_EQ(modelKindSizes(RobotModelKind::SphericalWristSixAxisStaubliTx260).minDh, 7);
    EXPECT_EQ(modelKindSizes(RobotModelKind::AbbCrb1820).minDh, 14);
    EXPECT_EQ(modelKindSizes(RobotModelKind::UrUr5LikePrecise).minDhRows, 6);
}

TEST(IsPrismaticJoint, MarksTheLinearAxesOfScarasAndGantries)
{
    for (int kind = 0; kind < kRobotModelKindCount; ++kind) {
        const auto k = static_cast<RobotModelKind>(kind);
        // Runs to index 6, one past the last joint of a six-axis arm, where the answer must be
        // false and not a read beyond a table.
        for (size_t joint = 0; joint < 7; ++joint) {
            // Joint indices start at zero: the third joint slides for kinds 8 and 9, the first for
            // kind 10, and the first three for the gantries 22 and 23.
            const bool prismatic = ((kind == 8 || kind == 9) && joint == 2) || (kind == 10 && joint == 0)
                                   || ((kind == 22 || kind == 23) && joint <= 2);
            EXPECT_EQ(isPrismaticJoint(k, joint), prismatic) << kind << " " << joint;
        }
    }
}

} // namespace
} // namespace orvo
