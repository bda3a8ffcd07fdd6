#pragma once

#include <QMetaType>
#include <QObject>

#include <orvo/orvo_export.h>

namespace orvo {

/// Motion enumerations the host converts to and from their key strings through the meta-object system.
class ORVO_EXPORT MotionEnums
{
    Q_GADGET
public:
    /// Whether a motion picks or places a work object.
    enum class PickOrPlace {
        Unspecified = 0, ///< neither
        Pick = 1,        ///< picks
        Place = 2,       ///< places
    };
    Q_ENUM(PickOrPlace)
};

} // namespace orvo

Q_DECLARE_METATYPE(orvo::MotionEnums)
