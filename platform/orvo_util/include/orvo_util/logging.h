#pragma once

#include <QLoggingCategory>

namespace orvo::logging {

/// Registers a logging category with the application; @p flag and @p filter are kept for the host's
/// log configuration (0 and null mean the defaults). False when the category is already registered.
bool registerCategory(const QLoggingCategory& category, int flag = 0,
                      QLoggingCategory::CategoryFilter filter = nullptr);

/// True when a category of that name was registered.
bool isCategoryRegistered(const char* name);

} // namespace orvo::logging
