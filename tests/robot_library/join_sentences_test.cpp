/*
 * Makes one language after another the default locale and checks that sentences are joined with a
 * blank, or without one for Chinese and Japanese.
 */
#include "robot_library/join_sentences.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(JoinSentences, UsesNoBlankOnlyForChineseAndJapanese)
{
    const struct
    {
        QLocale::Language language;
        bool blank;
    } table[] = {{QLocale::English, true}, {QLocale::German, true}, {QLocale::Korean, true},
                 {QLocale::Chinese, false}, {QLocale::Japanese, false}};
    for (const auto& row : table) {
        SCOPED_TRACE(QLocale::languageToString(row.language).toStdString());
        QLocale::setDefault(QLocale(row.language));
        EXPECT_EQ(separateSentencesWithSpace(), row.blank);
        EXPECT_EQ(joinSentences({QStringLiteral("A."), QStringLiteral("B.")}), row.blank ? "A. B." : "A.B.");
    }
    // The default locale belongs to the whole process, so it is set to C for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(joinSentences({}), QString());
}

} // namespace
} // namespace orvo
