#pragma once

#include <QMetaType>

#include <orvo_util/pose.h>

#include <orvo/jps.h>

// The library does not register its value types as meta-types; the host (here: the tests) does, so that
// QSignalSpy can record signal arguments of these types.
Q_DECLARE_METATYPE(orvo::Pose)
Q_DECLARE_METATYPE(orvo::Jps)

namespace orvo::test {

/// Registers Pose and Jps under the names the signals use; call before creating a QSignalSpy.
inline void registerMetaTypes()
{
    qRegisterMetaType<orvo::Pose>("Pose");
    qRegisterMetaType<orvo::Jps>("Jps");
}

} // namespace orvo::test
