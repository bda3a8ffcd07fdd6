/*
 * Judges failure from the texts alone; a title without a solution already counts.
 */
#include <orvo_app_util/error_desc.h>

namespace orvo {

bool ErrorDesc::isError() const
{
    return !title.isEmpty() || !solution.isEmpty();
}

} // namespace orvo
