/*
 * Runs isSafeZipEntryName() over one table of names it must accept and one it must refuse, and
 * prints the name in question when a case fails.
 */
#include "robot_library/zip_entry_checks.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(IsSafeZipEntryName, AcceptsOnlyRelativeNamesThatStayInside)
{
    for (const char* name : {"abb_irb120_algo.json", "stl/0.stl", "stl/parts/A1.stl", "stl/", "a b/c.d.obj"})
        EXPECT_TRUE(isSafeZipEntryName(name)) << name;
    for (const char* name : {"", "/", "/tmp/evil", "../evil", "stl/../../evil", "..", "stl/..", "a\\b", "..\\evil",
                             "c:/evil", "C:evil", "a//b", "stl//", "./a", "a/./b", "a\x01.stl", "a\n"})
        EXPECT_FALSE(isSafeZipEntryName(name)) << name;
}

} // namespace
} // namespace orvo
