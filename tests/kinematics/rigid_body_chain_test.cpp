/*
 * Pins down the bookkeeping of RigidBodyChain: bodies are appended one after another, and those
 * with a moving joint also take the next place in q and in the limits. Frames hang on bodies by
 * index and are found by name. Removal has to keep bodies, q places, limits and frame numbers
 * consistent, and a refused addition must leave them as they were. The last test fixes the exact
 * random numbers drawn within the limits.
 */
#include <orvo/rigid_body_chain.h>

#include <limits>
#include <random>

#include <gtest/gtest.h>

namespace orvo::kinematics {
namespace {

Joint revolute(int qIndex, int axis = RotationZ)
{
    return Joint(qIndex, JointType::Revolute, axis, Isometry::Identity(), false);
}

// world, a fixed base, then bodies with a revolute joint each (`joints` of them).
RigidBodyChain serialChain(int joints)
{
    // The world is body 0 and the base body 1, so link_k is body k + 1 and is moved by q index k -
    // 1. Its limits are -k and k, different for each link so that a mix-up shows.
    RigidBodyChain chain;
    chain.addRigidBody(Joint(), "base");
    for (int k = 0; k < joints; ++k)
        chain.addRigidBody(revolute(k), "link_" + std::to_string(k + 1), -1.0 - k, 1.0 + k);
    return chain;
}

RigidBodyFrame frameOn(const std::string& name, int body)
{
    return RigidBodyFrame(name, body, Isometry::Identity(), -1);
}

TEST(RigidBodyChain, DefaultChainHoldsTheWorldBody)
{
    const RigidBodyChain chain;
    EXPECT_EQ(chain.name(), "robot");
    ASSERT_EQ(chain.getNumBodies(), 1);
    const RigidBody& world = chain.getRigidBody(0);
    EXPECT_EQ(world.name, "world");
    EXPECT_EQ(world.index, 0);
    // The index -1 stands for none: no parent, no axis, no place in q and no frame.
    EXPECT_EQ(world.parentIndex, -1);
    EXPECT_EQ(world.joint.type, JointType::Fixed);
    EXPECT_EQ(world.joint.axis, -1);
    EXPECT_EQ(world.joint.qIndex, -1);
    EXPECT_TRUE(world.joint.transform.isApprox(Isometry::Identity(), 0.0));
    EXPECT_EQ(chain.nq(), 0u);
    EXPECT_EQ(chain.nv(), 0u);
    EXPECT_TRUE(chain.frames().empty());
    EXPECT_EQ(chain.worldBody().bodyIndex, 0);
    EXPECT_EQ(chain.worldBody().frameIndex, -1);
    EXPECT_EQ(chain.lowerLimits().size(), 0);
}

TEST(RigidBodyChain, AddsBodiesInCallOrder)
{
    RigidBodyChain chain;
    // The return value is the index of the new body. A fixed joint adds a body but no place in q.
    EXPECT_EQ(chain.addRigidBody(Joint(), "base"), 1);
    EXPECT_EQ(chain.nq(), 0u);
    EXPECT_EQ(chain.addRigidBody(revolute(0), "a", -0.5, 0.5), 2);
    EXPECT_EQ(chain.addRigidBody(Joint(1, JointType::Prismatic, TranslationY, Isometry::Identity(), true), "a"), 3);
    // Entry i is the body moved by q[i]; world and base are left out.
    EXPECT_EQ(chain.activeJointIndex(), (std::vector<int>{2, 3}));
    EXPECT_EQ(chain.lowerLimits()[0], -0.5);
    EXPECT_EQ(chain.upperLimits()[0], 0.5);
    // A joint added without limits gets the widest finite range, not infinities.
    EXPECT_EQ(chain.lowerLimits()[1], std::numeric_limits<double>::lowest());
    EXPECT_EQ(chain.upperLimits()[1], std::numeric_limits<double>::max());
    EXPECT_EQ(chain.getRigidBody(3).parentIndex, 2);
    EXPECT_TRUE(chain.existBodyName("a"));
    // Bodies 2 and 3 share this name, which is allowed; the search returns the first.
    EXPECT_EQ(chain.findRigidBody("a"), 2);
    // An unknown body name gives the number of bodies, here 4, and not -1 as the frame search
    // does. Test the name with existBodyName before using the result as an index.
    EXPECT_EQ(chain.findRigidBody("nothing"), 4);
    EXPECT_FALSE(chain.existBodyName("nothing"));
}

TEST(RigidBodyChain, RefusesJointsOutsideItsContract)
{
    RigidBodyChain chain = serialChain(7);
    const RigidBodyChain before = chain;
    const std::vector<Joint> refused = {
        revolute(7),                                                        // an eighth active joint
        Joint(0, JointType::Revolute, TranslationX, Isometry::Identity(), false),
    };
    // The q index 7 is the right next one after 0 to 6, so the refusal is due to the number of
    // active joints, which may not exceed seven.
    EXPECT_EQ(chain.addRigidBody(refused[0], "eighth"), -1);
    EXPECT_EQ(chain.getNumBodies(), before.getNumBodies());
    EXPECT_EQ(chain.nq(), 7u);

    RigidBodyChain small = serialChain(2);
    // This chain has two active joints, so the next q index must be 2. The prismatic entries have
    // that index and are refused for their axis. The fixed one is refused for naming an axis at
    // all.
    const std::vector<Joint> bad = {
        revolute(3),                                                        // qIndex not the active count
        revolute(1, TranslationZ),                                          // revolute along a translation
        Joint(2, JointType::Prismatic, RotationX, Isometry::Identity(), false),
        Joint(2, JointType::Prismatic, 6, Isometry::Identity(), false),
        Joint(-1, JointType::Fixed, RotationZ, Isometry::Identity(), false),
        Joint(2, JointType(7), RotationZ, Isometry::Identity(), false),
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(small.addRigidBody(bad[i], "bad"), -1);
        // A refusal comes before any change: the four bodies, two q places and two limits are
        // still there after each attempt.
        EXPECT_EQ(small.getNumBodies(), 4);
        EXPECT_EQ(small.nq(), 2u);
        EXPECT_EQ(small.lowerLimits().size(), 2);
    }
}

TEST(RigidBodyChain, FramesKeepUniqueNames)
{
    RigidBodyChain chain = serialChain(2);
    EXPECT_EQ(chain.addFrame(frameOn("tool", 3)), 0);
    EXPECT_EQ(chain.addFrame(frameOn("camera", 2)), 1);
    // A name already taken returns the index of the existing frame, and the new one is dropped:
    // "tool" stays on body 3 and does not move to body 1.
    EXPECT_EQ(chain.addFrame(frameOn("tool", 1)), 0);
    ASSERT_EQ(chain.frames().size(), 2u);
    EXPECT_EQ(chain.rigidFrame(0).bodyIndex, 3);
    EXPECT_EQ(chain.findRigidFrame("camera"), 1);
    EXPECT_EQ(chain.findRigidFrame("nothing"), -1);
}

TEST(RigidBodyChain, RemoveBodyCutsTheChainAndRenumbersFrames)
{
    RigidBodyChain chain = serialChain(3); // world, base, link_1 .. link_3 (bodies 0 to 4)
    chain.addFrame(frameOn("f_on_4", 4));
    chain.addFrame(frameOn("f_on_1", 1));
    chain.addFrame(frameOn("f_on_2", 2));
    chain.addFrame(frameOn("f_on_0", 0));
    // Bodies 2, 3 and 4 go together, since each hangs on the one before. The frames on 4 and 2 go
    // with them, and the two others keep their order.
    chain.removeBody(2);
    ASSERT_EQ(chain.getNumBodies(), 2);
    EXPECT_EQ(chain.nq(), 0u);
    EXPECT_EQ(chain.lowerLimits().size(), 0);
    EXPECT_EQ(chain.upperLimits().size(), 0);
    ASSERT_EQ(chain.frames().size(), 2u);
    EXPECT_EQ(chain.rigidFrame(0).name, "f_on_1");
    EXPECT_EQ(chain.rigidFrame(1).name, "f_on_0");
    // The stored number has to follow the position in the list: f_on_1 moves from 1 to 0 and
    // f_on_0 from 3 to 1. The search by name must give the new number too.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(chain.rigidFrame(i).frameIndex, i);
    EXPECT_EQ(chain.findRigidFrame("f_on_0"), 1);

    RigidBodyChain partial = serialChain(3);
    partial.removeBody("link_3");
    EXPECT_EQ(partial.getNumBodies(), 4);
    EXPECT_EQ(partial.activeJointIndex(), (std::vector<int>{2, 3}));
    // The limits of the remaining joints stay in place: the second link was given 1 + 1 = 2.
    EXPECT_EQ(partial.upperLimits()[1], 2.0);

    // The world body cannot be removed, and -1 and 5 lie outside the valid indices 0 to 4. These
    // calls do nothing.
    for (int index : {0, -1, 5}) {
        RigidBodyChain unchanged = serialChain(3);
        unchanged.removeBody(index);
        EXPECT_EQ(unchanged.getNumBodies(), 5) << index;
    }
    RigidBodyChain named = serialChain(1);
    named.removeBody("nothing");
    EXPECT_EQ(named.getNumBodies(), 3);
}

TEST(RigidBodyChain, AdjacencyFollowsParents)
{
    const RigidBodyChain chain = serialChain(1);
    EXPECT_TRUE(chain.isBodyAdjacentTo(2, 1));
    EXPECT_TRUE(chain.isBodyAdjacentTo(1, 2));
    EXPECT_TRUE(chain.isBodyAdjacentTo(0, 1));
    EXPECT_FALSE(chain.isBodyAdjacentTo(1, 1));
    EXPECT_FALSE(chain.isBodyAdjacentTo(0, 2));
    // The world has parent index -1, so comparing parents alone would call -1 and 0 neighbours.
    // The indices have to be checked first; 3 in the next line is past the last body.
    EXPECT_FALSE(chain.isBodyAdjacentTo(-1, 0));
    EXPECT_FALSE(chain.isBodyAdjacentTo(2, 3));
}

TEST(RigidBodyChain, RandomConfigurationIsTheStandardCanonicalDraw)
{
    RigidBodyChain chain;
    chain.addRigidBody(revolute(0), "a", -1.0, 1.0);
    chain.addRigidBody(revolute(1), "b", -2.0, 3.0);
    // The default seed is part of the C++ standard, so the numbers that follow are the same with
    // each standard library.
    std::mt19937 generator;
    const PositionVector q = chain.getRandomConfiguration(generator);
    ASSERT_EQ(q.size(), 2);
    // Each value is lower + (upper - lower) * u, where u is built from two 32-bit outputs. The
    // first u is about 0.1355, giving -1 + 2 * 0.1355 = -0.729; the second is about 0.8350, giving
    // -2 + 5 * 0.8350 = 2.175.
    EXPECT_EQ(q[0], -0.729045991406439);
    EXPECT_EQ(q[1], 2.1750429499728972);
    // Two values use four outputs, so this is the fifth. It would differ if a draw took more or
    // fewer.
    EXPECT_EQ(generator(), 545404204u);

    // A vector of the wrong length is refused and keeps its values.
    PositionVector wrong = PositionVector::Constant(3, 7.0);
    EXPECT_FALSE(chain.getRandomConfiguration(wrong, generator));
    EXPECT_EQ(wrong, PositionVector::Constant(3, 7.0));

    RigidBodyChain unbounded;
    unbounded.addRigidBody(revolute(0), "free");
    // The width max - lowest overflows to infinity, so a joint without limits gives no usable
    // draw. Set limits before drawing.
    EXPECT_FALSE(std::isfinite(unbounded.getRandomConfiguration(generator)[0]));
}

} // namespace
} // namespace orvo::kinematics
