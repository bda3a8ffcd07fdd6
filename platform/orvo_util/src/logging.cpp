/*
 * Keeps one process-wide list of logging categories, identified by name. Both public functions
 * hold the same mutex while they walk the list, so the duplicate check and the insertion form one
 * step.
 */
#include <orvo_util/logging.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace orvo::logging {

namespace {

struct Registration
{
    // Only the address is kept, so a registered category must outlive every later lookup.
    const QLoggingCategory* category;
    int flag;
    QLoggingCategory::CategoryFilter filter;
};

std::mutex& registryMutex()
{
    // Built on first use, which lets static initialisers elsewhere register categories.
    static std::mutex mutex;
    return mutex;
}

std::vector<Registration>& registry()
{
    static std::vector<Registration> registrations;
    return registrations;
}

} // namespace

bool registerCategory(const QLoggingCategory& category, int flag, QLoggingCategory::CategoryFilter filter)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    for (const Registration& r : registry()) {
        if (std::strcmp(r.category->categoryName(), category.categoryName()) == 0)
            return false;
    }
    registry().push_back({&category, flag, filter});
    return true;
}

bool isCategoryRegistered(const char* name)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    for (const Registration& r : registry()) {
        if (std::strcmp(r.category->categoryName(), name) == 0)
            return true;
    }
    return false;
}

} // namespace orvo::logging
