#pragma once

#include <QString>

namespace orvo {

/// A failure as the host shows it: a title and a text that tells how to solve it. Both are empty
/// for a success.
struct ErrorDesc
{
    ErrorDesc() = default;
    ErrorDesc(QString title, QString solution) : title(std::move(title)), solution(std::move(solution)) {}

    /// True when either text is set.
    bool isError() const;

    QString title;    ///< what failed
    QString solution; ///< how to solve it
};

} // namespace orvo
