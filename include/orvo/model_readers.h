#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QVector>

#include <orvo_collision_model_manager/lazy_file_reader.h>

#include <orvo/orvo_export.h>
#include <orvo/robot_resource_loading_result.h>

namespace orvo {

/// Loads one model file given its reader and its sequence index; true when it was loaded. Called on
/// pool threads, several at once.
using ModelLoader = std::function<bool(const LazyFileReader& reader, unsigned int sequenceIndex)>;

/// One reader per model file of the robot for the first of @p modelTypes (e.g. "obj", "stl") that it
/// has: from the plain model folder of that name (matched case-insensitively, listed as spelled on
/// disk), otherwise from the robot's model archive (readers then hold the entries' bytes and a path of
/// archive path + "/" + entry name that never reaches the disk). @p chosenType is the type as written in
/// @p modelTypes. Success also when the chosen folder holds no file of that type. Failures:
/// RobotNotFound (no resource folder or an unusable type name), ModelFileNotFound (no such folder and no
/// archive, or an archive without a folder of any of the types), ModelFileParseFailed (an archive that
/// is empty, unreadable, over the archive size cap, not decryptable with the set key or holding an
/// unsafe entry name). Throws std::logic_error "Model type is not set for loading robot models." for an
/// empty @p modelTypes. Thread-safe.
ORVO_EXPORT RobotResourceLoadingResult getRobotModelReaders(const QString& robotType, const QStringList& modelTypes,
                                                            QVector<LazyFileReader>& readers, QString& chosenType);

/// True when @p readCount equals @p expectedCount; otherwise logs "The robot of type %1 should have %2
/// models, but only %3 model file(s) is read." at info level in the "Robot library" category.
ORVO_EXPORT bool checkModelsCount(const QString& robotType, int readCount, int expectedCount);

/// Loads the robot's model files concurrently on Qt's global thread pool, one task per file, calling
/// @p loader with each file's reader and sequence index: main links "<n>.<type>" (n from 0 to
/// @p mainCount - 1) first, then the J2 passive links "A<n>.<type>", then the J3 passive links
/// "B<n>.<type>", the index counting over all three. ModelFileNotFound when a file is missing among the
/// readers (no task is started for it or after it), ModelFileParseFailed when the loader returns false
/// for a file, each with an info line in the "Robot library" category. Every started task has finished
/// when this returns; an exception thrown by the loader leaves this function, with its type, after that.
/// Throws std::invalid_argument for an empty @p loader.
ORVO_EXPORT RobotResourceLoadingResult loadModelsUsingReaders(const QString& robotType,
                                                              const QVector<LazyFileReader>& readers,
                                                              const QString& modelType, int mainCount, int j2Count,
                                                              int j3Count, const ModelLoader& loader);

} // namespace orvo
