#pragma once

#include <cstdint>

#include <QString>

#include <orvo/orvo_export.h>
#include <orvo_app_util/error_desc.h>

namespace orvo {

/// The outcome of finding and reading a robot's resources (resource folder, parameter file, profile,
/// model files) and its translated texts for the host. Producers fill `robotType` on every failure
/// and leave it empty on success.
struct ORVO_EXPORT RobotResourceLoadingResult
{
    /// The outcome kind; the numbers are passed to the host.
    enum class Type : int32_t {
        Success = 0,              ///< everything was found and read
        RobotNotFound = 1,        ///< the robot's resource folder does not exist (or its name is unusable)
        AlgoFileNotFound = 2,     ///< the parameter file is missing
        ModelFileNotFound = 3,    ///< model folders, archive entries or model files are missing or miscounted
        AlgoFileParseFailed = 4,  ///< the parameter file cannot be parsed or holds invalid values
        ModelFileParseFailed = 5, ///< the model archive or a model file cannot be read or loaded
        ProfileParseFailed = 6,   ///< the profile cannot be parsed or holds an invalid home position
    };

    /// True for every kind but Success, also for values outside the enumeration.
    bool isFailure() const;
    /// The translated title (context "orvo::robot"); empty for Success.
    QString toTitle() const;
    /// The translated solution: two sentences joined as the interface language wants (no blank for
    /// Chinese and Japanese, one blank otherwise); empty for Success.
    QString toSolution() const;
    /// An error description of toTitle() and toSolution(); no error for Success.
    ErrorDesc toErrorDesc() const;

    Type type = Type::Success; ///< the outcome kind
    QString robotType;         ///< the robot type the outcome is about, as the producer was given it
};

} // namespace orvo
