/*
 * Each overload writes a Qt value to the stream as UTF-8 text, from the global namespace where the
 * Qt types live, so that lookup finds it.
 */
#pragma once

#include <ostream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// GoogleTest printers for the Qt values the tests compare, found by argument-dependent lookup.

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Items are not quoted: {"a, b"} and {"a", "b"} both print as [a, b].
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

inline void PrintTo(const QJsonObject& json, std::ostream* os)
{
    *os << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QJsonArray& json, std::ostream* os)
{
    *os << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}
