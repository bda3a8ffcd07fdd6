/*
 * Checks small helpers of the application: error texts, the robot resource folder, JSON and file
 * name keys, and the registry of logging categories. The resource folder and the registry are
 * state of the process, so a change made by one test stays until it is undone.
 */
#include <orvo_app_util/app_environment.h>
#include <orvo_app_util/app_keys.h>
#include <orvo_app_util/error_desc.h>
#include <orvo_app_util/robot_resource_path.h>
#include <orvo_util/logging.h>

#include <QSet>

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(ErrorDesc, IsErrorWhenEitherTextIsSet)
{
    EXPECT_FALSE(ErrorDesc().isError());
    EXPECT_TRUE(ErrorDesc("t", "").isError());
    EXPECT_TRUE(ErrorDesc("", "s").isError());
}

TEST(RobotResourcePath, EndsWithSlashAndCanBeRedirected)
{
    const QString original = robotResourcePath();
    EXPECT_TRUE(original.endsWith('/'));
    setRobotResourcePath("/tmp/robots");
    EXPECT_EQ(robotResourcePath(), "/tmp/robots/");
    // A null path goes back to the default folder, which also undoes the redirection for later
    // tests.
    setRobotResourcePath(QString());
    EXPECT_EQ(robotResourcePath(), original);
}

TEST(AppKeys, KeysAreDistinctAndSuffixStartsWithDot)
{
    const QSet<QString> keys{json_keys::name, json_keys::tcp, json_keys::guid, json_keys::object_type,
                             json_keys::euler_angles_convention};
    // A set drops duplicates, so a size of 5 means no two keys share a text.
    EXPECT_EQ(keys.size(), 5);
    EXPECT_TRUE(kRobotPackageSuffix.startsWith('.'));
    EXPECT_EQ(QSet<QString>({model::dir_names::stl, model::dir_names::dae, model::dir_names::obj}).size(), 3);
}

TEST(Logging, RegistersACategoryOnce)
{
    static const QLoggingCategory category("orvo.test.category");
    EXPECT_TRUE(logging::registerCategory(category, 0, nullptr));
    EXPECT_FALSE(logging::registerCategory(category, 0, nullptr));
    EXPECT_TRUE(logging::isCategoryRegistered("orvo.test.category"));
}

} // namespace
} // namespace orvo
