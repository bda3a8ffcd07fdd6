#pragma once

#include <QLocale>
#include <QLoggingCategory>
#include <QString>

namespace orvo {

/// The interface language of the application (follows QLocale()).
QLocale languageConfig();

/// The application's logging category.
const QLoggingCategory& projectC();

/// The display form of a name inside messages.
QString quoted(const QString& text);

} // namespace orvo
