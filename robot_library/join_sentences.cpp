/*
 * Joins interface sentences as the current language writes them, asking the language configuration
 * anew on each call instead of storing the answer.
 */
#include "join_sentences.h"

#include <QLocale>

#include <orvo_app_util/app_environment.h>

namespace orvo {

bool separateSentencesWithSpace()
{
    const QLocale::Language language = languageConfig().language();
    return language != QLocale::Chinese && language != QLocale::Japanese;
}

QString joinSentences(const QStringList& sentences)
{
    return sentences.join(separateSentencesWithSpace() ? QStringLiteral(" ") : QString());
}

} // namespace orvo
