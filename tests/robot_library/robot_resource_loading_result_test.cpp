/*
 * Pins down the texts that a loading result shows to the user: a title, and a solution made of a
 * first sentence and an advice. The kind selects the texts, the robot type is filled in, and
 * toErrorDesc() bundles both. The default locale decides whether a blank joins the two sentences,
 * and an installed translator can replace each of them. Both are settings of the whole process, so
 * the tests undo them when they finish.
 */
#include <orvo/robot_resource_loading_result.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

namespace orvo {
namespace {

using Type = RobotResourceLoadingResult::Type;

// The wanted texts are spelled out here instead of being taken from the library, so a change of
// wording there fails these tests.
const QString kContact = QStringLiteral("Please contact the technical support team to obtain the corresponding robot "
                                        "installation package file, or select another robot.");
const QString kReinstall =
    QStringLiteral("Please try to reinstall the corresponding robot's package, or select another robot.");

/// Sets the interface language for one test and restores the default afterwards.
class LanguageScope
{
public:
    explicit LanguageScope(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    // Restores the C locale and not the one found before, so scopes must not be nested: the end of
    // the inner one would also end the language of the outer one.
    ~LanguageScope() { QLocale::setDefault(QLocale::c()); }
};

struct KindTexts
{
    Type type;
    const char* title;
    const char* firstSentence;
    // Selects the second sentence: true for the three kinds where something was not found, false
    // for the three where parsing failed.
    bool contact;
};

// An empty title and solution make an ErrorDesc that is no error, so the result can be converted
// without asking isFailure() first.
TEST(RobotResourceLoadingResult, SuccessHasNoTexts)
{
    const RobotResourceLoadingResult result{Type::Success, QString()};
    EXPECT_FALSE(result.isFailure());
    EXPECT_TRUE(result.toTitle().isEmpty());
    EXPECT_TRUE(result.toSolution().isEmpty());
    EXPECT_FALSE(result.toErrorDesc().isError());
}

TEST(RobotResourceLoadingResult, EachFailureKindHasItsExactEnglishTexts)
{
    const LanguageScope english(QLocale::English);
    // The type is written with capitals: file names use it in lower case, the other texts as stored.
    const KindTexts table[] = {
        {Type::RobotNotFound, "Robot KUKA_KR6 not found",
         "The software was unable to find robot KUKA_KR6 in the robot library.", true},
        {Type::AlgoFileNotFound, "File kuka_kr6_algo.json not found", "Failed to find file kuka_kr6_algo.json.", true},
        {Type::ModelFileNotFound, "Model file of robot KUKA_KR6 not found",
         "Failed to find model file of robot KUKA_KR6.", true},
        {Type::AlgoFileParseFailed, "File kuka_kr6_algo.json parsing failed", "Failed to parse file kuka_kr6_algo.json.",
         false},
        {Type::ModelFileParseFailed, "Model file of robot KUKA_KR6 parsing failed",
         "Failed to parse model file of robot KUKA_KR6.", false},
        {Type::ProfileParseFailed, "File kuka_kr6_profile.json parsing failed",
         "Failed to parse file kuka_kr6_profile.json.", false},
    };
    for (const KindTexts& row : table) {
        SCOPED_TRACE(static_cast<int>(row.type));
        const RobotResourceLoadingResult result{row.type, QStringLiteral("KUKA_KR6")};
        EXPECT_TRUE(result.isFailure());
        EXPECT_EQ(result.toTitle(), QString::fromUtf8(row.title));
        // English puts one blank between the sentences. It belongs to neither text, which is why
        // it is added here.
        const QString solution = QString::fromUtf8(row.firstSentence) + QLatin1Char(' ') + (row.contact ? kContact : kReinstall);
        EXPECT_EQ(result.toSolution(), solution);
        const ErrorDesc desc = result.toErrorDesc();
        EXPECT_EQ(desc.title, result.toTitle());
        EXPECT_EQ(desc.solution, solution);
    }
}

// The texts stay English because no translator is installed; only the joint changes. German stands
// for the languages that keep the blank, so the locale and not the translation controls it.
TEST(RobotResourceLoadingResult, ChineseAndJapaneseJoinSentencesWithoutBlank)
{
    const RobotResourceLoadingResult result{Type::RobotNotFound, QStringLiteral("abb_irb120")};
    const QString first = QStringLiteral("The software was unable to find robot abb_irb120 in the robot library.");
    for (QLocale::Language language : {QLocale::Chinese, QLocale::Japanese}) {
        const LanguageScope scope(language);
        EXPECT_EQ(result.toSolution(), first + kContact);
    }
    const LanguageScope german(QLocale::German);
    EXPECT_EQ(result.toSolution(), first + QLatin1Char(' ') + kContact);
}

/// Answers the context of the robot-library texts with marked translations.
class MarkingTranslator : public QTranslator
{
public:
    // The base class has no catalogue loaded and would report itself as empty, and
    // installTranslator() returns false for an empty translator.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null string means "no translation", so Qt goes on to its fallback. A text looked up in
        // a wrong context would therefore arrive without marks and fail the test.
        if (QByteArray(context) != "orvo::robot")
            return {};
        return QStringLiteral("\u3010") + QString::fromUtf8(source) + QStringLiteral("\u3011");
    }
};

TEST(RobotResourceLoadingResult, TranslatesBothSentencesInTheRobotContext)
{
    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const LanguageScope chinese(QLocale::Chinese);
    const RobotResourceLoadingResult result{Type::AlgoFileParseFailed, QStringLiteral("Abb_X")};
    // The marks enclose the finished sentence with the file name already in place. The name is in
    // lower case although the type is Abb_X.
    EXPECT_EQ(result.toTitle(), QStringLiteral("\u3010File abb_x_algo.json parsing failed\u3011"));
    // Two separate pairs of marks show that the sentences are translated one at a time and joined
    // afterwards, here without a blank.
    EXPECT_EQ(result.toSolution(), QStringLiteral("\u3010Failed to parse file abb_x_algo.json.\u3011\u3010") + kReinstall
                                       + QStringLiteral("\u3011"));
    // The translator is a local object and acts on the whole process, so it is taken out before
    // later tests compare plain English texts.
    QCoreApplication::removeTranslator(&translator);
}

// A cast can put any number into the kind. Such a result still counts as a failure, and its texts
// name the number instead of the robot type, so the cause can be found.
TEST(RobotResourceLoadingResult, KindsOutsideTheEnumerationGetFixedTexts)
{
    for (int value : {7, -1, 1000}) {
        SCOPED_TRACE(value);
        const RobotResourceLoadingResult result{static_cast<Type>(value), QStringLiteral("abb_irb120")};
        EXPECT_TRUE(result.isFailure());
        const QString n = QString::number(value);
        EXPECT_EQ(result.toTitle(), "Value " + n + " of Enum RobotResourceLoadingResult::Type Is Not Implemented");
        EXPECT_EQ(result.toSolution(), "Value " + n
                                           + " of enum RobotResourceLoadingResult::Type is not implemented. Please "
                                             "contact the technical support team for assistance.");
    }
}

} // namespace
} // namespace orvo
