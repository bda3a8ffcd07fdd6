#pragma once

namespace orvo {

// Joint values are radians and metres inside the library; robot files, the user-limit JSON and messages
// use degrees and millimetres.

/// Degrees to radians.
constexpr double degToRad(double degrees)
{
    return degrees * 0.017453292519943295;
}

/// Radians to degrees.
constexpr double radToDeg(double radians)
{
    return radians * 57.29577951308232;
}

/// Metres to millimetres.
constexpr double mToMm(double metres)
{
    return metres * 1000.0;
}

/// Millimetres to metres.
constexpr double mmToM(double millimetres)
{
    return millimetres / 1000.0;
}

} // namespace orvo
