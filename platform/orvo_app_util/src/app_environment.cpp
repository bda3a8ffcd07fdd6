/*
 * Supplies the default locale, one logging category built on first use, and names wrapped in
 * double quotes.
 */
#include <orvo_app_util/app_environment.h>

namespace orvo {

QLocale languageConfig()
{
    return QLocale();
}

const QLoggingCategory& projectC()
{
    static const QLoggingCategory category("orvo.app");
    return category;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace orvo
