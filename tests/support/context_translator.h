#pragma once

#include <QCoreApplication>
#include <QTranslator>

namespace orvo::test {

/// Translates every text to "<context>|<source>", so tests see in which context a text was translated.
/// Installed for its lifetime.
class ContextTranslator : public QTranslator
{
public:
    ContextTranslator() { QCoreApplication::installTranslator(this); }
    ~ContextTranslator() override { QCoreApplication::removeTranslator(this); }

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        return QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(sourceText);
    }
};

} // namespace orvo::test
