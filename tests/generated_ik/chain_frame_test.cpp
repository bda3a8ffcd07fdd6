#include "generated_ik/chain_frame.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/yaik_samples.h"

namespace orvo {
namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSameTrig(const JointTrig& actual, const JointTrig& expected)
{
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(sameBits(actual.c[i], expected.c[i])) << "cos of joint " << i;
        EXPECT_TRUE(sameBits(actual.s[i], expected.s[i])) << "sin of joint " << i;
    }
}

// Vectors that share values, values that meet in one slot of the table (they differ by a multiple
// of 64 units in the last place) and the two zeros, whose sines differ in sign: the cache gives
// what std::cos and std::sin give, bit for bit, whatever it held before.
TEST(JointTrigCache, GivesTheLibraryValuesOfEveryJointVector)
{
    test::Random random(86);
    std::vector<YaikSolution> vectors;
    for (int i = 0; i < 200; ++i) {
        YaikSolution q = test::randomJoints(random);
        if (!vectors.empty() && i % 3 != 0) {
            const YaikSolution& earlier = vectors[static_cast<size_t>(random.integer(0, static_cast<int>(vectors.size()) - 1))];
            for (size_t j = 0; j < q.size(); ++j)
                if (random.integer(0, 1) == 0)
                    q[j] = earlier[j];
        }
        if (i % 7 == 0) {
            uint64_t bits;
            std::memcpy(&bits, &q[2], sizeof bits);
            bits += 64 * static_cast<uint64_t>(random.integer(1, 3));
            std::memcpy(&q[2], &bits, sizeof bits);
        }
        if (i % 11 == 0)
            q[4] = i % 22 == 0 ? 0.0 : -0.0;
        vectors.push_back(q);
    }
    JointTrigCache cache;
    for (size_t k = 0; k < vectors.size(); ++k) {
        SCOPED_TRACE(k);
        expectSameTrig(cache.of(vectors[k]), JointTrig(vectors[k]));
    }
}

} // namespace
} // namespace orvo
