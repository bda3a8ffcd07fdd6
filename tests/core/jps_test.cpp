/*
 * Checks Jps through construction, resizing, JSON, text, arithmetic and comparison. Slots past the
 * count stay readable up to kMaxCount, and several tests read them because the count and the slots
 * can change separately. A refused change must leave the old values in place, so some failing
 * calls are followed by a look at the earlier state.
 */
#include <orvo/jps.h>

#include <clocale>
#include <stdexcept>

#include <gtest/gtest.h>

namespace orvo {
namespace {

// Returns the text of the expected exception type; a different type is not caught here and fails
// the test through GoogleTest.
template <typename Exception, typename Call>
std::string messageOf(Call call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    }
    return "no exception";
}

TEST(Jps, ConstructorsZeroFillUnusedSlots)
{
    for (const Jps& jps : {Jps(), Jps(uint8_t(3)), Jps(2, 1.5), Jps{1.0, 2.0}, Jps(QJsonArray{1.0})}) {
        for (size_t i = jps.count(); i < Jps::kMaxCount; ++i)
            EXPECT_EQ(jps[i], 0.0) << "slot " << i << " of count " << int(jps.count());
    }
    EXPECT_EQ(Jps(2, 1.5), (Jps{1.5, 1.5}));
}

TEST(Jps, RejectsMoreThanSevenValuesWithExactTexts)
{
    EXPECT_EQ(messageOf<std::length_error>([] { Jps(8, 0.0); }), "resize8");
    EXPECT_EQ(messageOf<std::length_error>([] { Jps(uint8_t(200)); }), "resize200");
    EXPECT_EQ(messageOf<std::length_error>([] { Jps{1, 2, 3, 4, 5, 6, 7, 8}; }), "Jps8");
    const double values[9] = {};
    EXPECT_EQ(messageOf<std::length_error>([&] { Jps(values, values + 9); }), "Jps9");
    Jps full(7, 1.0);
    EXPECT_EQ(messageOf<std::out_of_range>([&] { full.push_back(2.0); }), "push_back");
    EXPECT_EQ(full.count(), 7);

    Jps jps{1.0, 2.0};
    EXPECT_EQ(messageOf<std::length_error>([&] { jps.resize(8, 0.0); }), "resize8");
    EXPECT_EQ(jps, (Jps{1.0, 2.0}));
}

TEST(Jps, ResizeGrowsWithValueAndShrinksKeepingSlots)
{
    Jps jps{1, 2, 3, 4, 5};
    jps.resize(3, 1.5);
    EXPECT_EQ(jps.count(), 3);
    // Reads past the count on purpose: shrinking to 3 leaves 4 and 5 in slots 3 and 4.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(jps[i], double(i + 1));

    Jps small{1, 2};
    small.resize(6, 1.5);
    EXPECT_EQ(small, (Jps{1, 2, 1.5, 1.5, 1.5, 1.5}));
}

TEST(Jps, JsonForms)
{
    const Jps seven(QJsonArray{1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(seven.count(), 7);
    EXPECT_EQ(Jps(QJsonArray{1, 2, 3, 4, 5, 6, 7, 8}).count(), 0);
    // A string entry does not refuse the array; it reads as 0.0.
    EXPECT_EQ((Jps(QJsonArray{"a", 2})), (Jps{0.0, 2.0}));

    Jps kept{0.25, -1.0};
    EXPECT_FALSE(kept.setFromJson(QJsonArray{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(kept, (Jps{0.25, -1.0}));
    EXPECT_TRUE(kept.setFromJson(QJsonArray{}));
    EXPECT_TRUE(kept.empty());

    const Jps values{0.1, -1.2, 0.5, 3.141592653589793, -1e-300, 1e300};
    EXPECT_EQ(Jps(values.toJson()), values);
    EXPECT_EQ(values.toJson().size(), 6);
}

TEST(Jps, ToStringIgnoresTheProcessLocale)
{
    EXPECT_EQ((Jps{1, -0.5}).toString(), "1.000000, -0.500000");
    EXPECT_EQ(Jps().toString(), "");
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the returned string.
    const std::string saved = previous ? previous : "C";
    // When neither locale is installed both calls return null and the check is skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ((Jps{1, -0.5}).toString(), "1.000000, -0.500000");
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Jps, ArithmeticTakesTheLeftCount)
{
    const Jps sum = Jps{1, 2, 3} + Jps{10, 20, 30, 40, 50, 60};
    EXPECT_EQ(sum, (Jps{11, 22, 33}));
    EXPECT_EQ(sum[3], 0.0);
    EXPECT_EQ((Jps{2, 4} / 2.0), (Jps{1, 2}));
    // sqrt(3² + 4²) = 5; the 99 lies past the left count.
    EXPECT_DOUBLE_EQ((Jps{3, 0}).distance(Jps{0, 4, 99}), 5.0);
}

TEST(Jps, IsApproxComparesCountsAndValues)
{
    EXPECT_TRUE(Jps().isApprox(Jps(), 0.0));
    // 1.1 - 1.0 rounds to slightly more than 0.1, hence the extra 1e-12.
    EXPECT_TRUE((Jps{1.0}).isApprox(Jps{1.1}, 0.1 + 1e-12));
    EXPECT_FALSE((Jps{1.0}).isApprox(Jps{1.2}, 0.1));
    EXPECT_FALSE((Jps{1.0}).isApprox(Jps{1.0, 0.0}, 1.0));
    EXPECT_FALSE((Jps{std::nan("")}).isApprox(Jps{std::nan("")}, 1.0));
}

} // namespace
} // namespace orvo
