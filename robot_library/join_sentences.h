#pragma once

#include <QString>
#include <QStringList>

namespace orvo {

/// False when the interface language (languageConfig()) is Chinese or Japanese, whose sentences follow
/// each other without a blank; true otherwise.
bool separateSentencesWithSpace();

/// The sentences joined by one blank, or by nothing for Chinese and Japanese.
QString joinSentences(const QStringList& sentences);

} // namespace orvo
