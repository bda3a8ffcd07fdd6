#include <orvo/model_readers.h>

#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMessageLogger>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <orvo_app_util/app_environment.h>

#include <orvo/robot_resources.h>

#include "model_archive_reader.h"
#include "robot_resource_files.h"

namespace orvo {

namespace {

using Kind = RobotResourceLoadingResult::Type;

RobotResourceLoadingResult result(Kind kind, const QString& robotType)
{
    return {kind, kind == Kind::Success ? QString() : robotType};
}

// Info lines of model loading: unquoted, without file, line or function.
void logInfo(const QString& text)
{
    QMessageLogger(nullptr, 0, nullptr).info(robotLibraryC()).noquote() << text;
}

RobotResourceLoadingResult readersFromArchive(const QString& robotType, const QString& resourceDir,
                                              const QStringList& modelTypes, QVector<LazyFileReader>& readers,
                                              QString& chosenType)
{
    const QString archivePath = QDir(resourceDir).filePath(modelArchiveFileName(robotType));
    if (!QFileInfo(archivePath).isFile())
        return result(Kind::ModelFileNotFound, robotType);
    // The reader checks every entry name (no absolute or ".." names) and the expanded size before it
    // expands anything, and guards the cache of the last archive with its lock.
    const std::optional<QVector<ModelArchiveEntry>> entries = readModelArchiveEntries(archivePath);
    if (!entries)
        return result(Kind::ModelFileParseFailed, robotType);

    QSet<QString> topFolders;
    for (const ModelArchiveEntry& entry : *entries) {
        const int slash = entry.name.indexOf(QLatin1Char('/'));
        if (slash > 0)
            topFolders.insert(entry.name.left(slash).toLower());
    }
    for (const QString& type : modelTypes) {
        if (!topFolders.contains(type.toLower()))
            continue;
        chosenType = type;
        const QDir archive(archivePath);
        for (const ModelArchiveEntry& entry : *entries) {
            if (entry.name.split(QLatin1Char('.')).last().compare(type, Qt::CaseInsensitive) != 0)
                continue;
            LazyFileReader reader;
            reader.path = archive.filePath(entry.name);
            reader.data = entry.data;
            // An empty entry must never make the reader fall back to a file at the made-up path.
            if (reader.data.isEmpty())
                reader.callable = [] { return QByteArray(); };
            readers.push_back(std::move(reader));
        }
        return result(Kind::Success, robotType);
    }
    return result(Kind::ModelFileNotFound, robotType);
}

struct TaskOutcome
{
    bool loaded = false;
    std::exception_ptr exception; ///< what the loader threw, rethrown on the calling thread
};

// Held by a caller while it queues its tasks; each task passes it before it touches its state. Tasks then
// begin only once their call has queued them all, and the hand-over of their state goes through a lock that
// ThreadSanitizer sees (Qt's pool hands tasks over through its own futex-based locks, which it cannot). One
// lock for the process, so that a task reaches it without reading its own state first; it is held only
// while tasks are queued.
std::mutex& taskHandOff()
{
    static std::mutex mutex;
    return mutex;
}

// The state that the tasks of one call share with the caller; it lives on the caller's stack, which is
// safe because the caller waits for every task it started.
struct TaskBoard
{
    std::mutex mutex;                                  ///< guards the outcomes
    std::vector<std::unique_ptr<TaskOutcome>> outcomes; ///< one per task, in start order
    std::vector<QFuture<void>> futures;                 ///< one per task, in start order

    // Whatever way the call ends (a result, a rethrown loader exception, an exception while queuing), no task
    // outlives the caller's state. The caller's hand-off lock is a later local, so it is released first.
    ~TaskBoard()
    {
        for (QFuture<void>& future : futures)
            future.waitForFinished();
        // Orders the tasks' last writes of their outcomes before the outcomes are destroyed.
        const std::lock_guard<std::mutex> lock(mutex);
    }
    // Waits for task @p i (Qt runs it on this thread when no pool thread has taken it yet) and takes its outcome.
    TaskOutcome outcome(size_t i)
    {
        futures[i].waitForFinished();
        const std::lock_guard<std::mutex> lock(mutex);
        return *outcomes[i];
    }
};

} // namespace

RobotResourceLoadingResult getRobotModelReaders(const QString& robotType, const QStringList& modelTypes,
                                                QVector<LazyFileReader>& readers, QString& chosenType)
{
    chosenType.clear();
    readers.clear();
    if (modelTypes.isEmpty())
        throw std::logic_error("Model type is not set for loading robot models.");
    const QString resourceDir = robotResourceDir(robotType);
    if (resourceDir.isEmpty() || !QFileInfo(resourceDir).isDir())
        return result(Kind::RobotNotFound, robotType);

    const QDir dir(resourceDir);
    const QStringList subfolders = dir.entryList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& type : modelTypes) {
        for (const QString& folder : subfolders) {
            if (folder.compare(type, Qt::CaseInsensitive) != 0)
                continue;
            chosenType = type;
            // The folder as spelled on disk: "STL" and "stl" differ on a case-sensitive file system.
            const QDir models(dir.filePath(folder));
            const QStringList files = models.entryList({QStringLiteral("*.") + type}, QDir::Files, QDir::NoSort);
            for (const QString& file : files)
                readers.push_back(LazyFileReader{models.filePath(file), QByteArray(), {}});
            return result(Kind::Success, robotType);
        }
    }
    return readersFromArchive(robotType, resourceDir, modelTypes, readers, chosenType);
}

bool checkModelsCount(const QString& robotType, int readCount, int expectedCount)
{
    if (readCount != expectedCount && robotLibraryC().isInfoEnabled()) {
        logInfo(QCoreApplication::translate(
                    "orvo::robot", "The robot of type %1 should have %2 models, but only %3 model file(s) is read.")
                    .arg(robotType)
                    .arg(expectedCount)
                    .arg(readCount));
    }
    return readCount == expectedCount;
}

RobotResourceLoadingResult loadModelsUsingReaders(const QString& robotType, const QVector<LazyFileReader>& readers,
                                                  const QString& modelType, int mainCount, int j2Count, int j3Count,
                                                  const ModelLoader& loader)
{
    if (!loader)
        throw std::invalid_argument("loadModelsUsingReaders needs a loader.");
    const QString suffix = modelType.toLower();
    const std::pair<const char*, int> groups[] = {{"%1.%2", mainCount}, {"A%1.%2", j2Count}, {"B%1.%2", j3Count}};

    TaskBoard board;
    std::unique_lock<std::mutex> gate(taskHandOff());
    QStringList fileNames;
    unsigned int sequenceIndex = 0;
    for (const auto& [pattern, count] : groups) {
        for (int n = 0; n < count; ++n) {
            const QString fileName = QString::fromLatin1(pattern).arg(n).arg(suffix);
            const LazyFileReader* found = nullptr;
            for (const LazyFileReader& reader : readers) {
                if (QFileInfo(reader.path).fileName().compare(fileName, Qt::CaseInsensitive) == 0) {
                    found = &reader;
                    break;
                }
            }
            if (!found) {
                logInfo(QCoreApplication::translate("orvo::robot", "Failed to find robot model file: %1.").arg(fileName));
                return result(Kind::ModelFileNotFound, robotType);
            }
            board.outcomes.push_back(std::make_unique<TaskOutcome>());
            TaskOutcome* outcome = board.outcomes.back().get();
            // Each task catches what the loader throws, so that no exception is lost in the pool and every
            // task can be waited for before it is rethrown here.
            const auto task = [&board, loader, found, sequenceIndex, outcome] {
                { const std::lock_guard<std::mutex> pass(taskHandOff()); }
                TaskOutcome done;
                try {
                    done.loaded = loader(*found, sequenceIndex);
                } catch (...) {
                    done.exception = std::current_exception();
                }
                const std::lock_guard<std::mutex> lock(board.mutex);
                *outcome = std::move(done);
            };
            board.futures.push_back(QtConcurrent::run(QThreadPool::globalInstance(), task));
            fileNames.push_back(fileName);
            ++sequenceIndex;
        }
    }
    gate.unlock();

    for (size_t i = 0; i < board.futures.size(); ++i) {
        const TaskOutcome outcome = board.outcome(i);
        if (outcome.exception)
            std::rethrow_exception(outcome.exception);
        if (!outcome.loaded) {
            logInfo(QCoreApplication::translate("orvo::robot", "Failed to load robot model file: %1.")
                        .arg(quoted(fileNames[static_cast<int>(i)])));
            return result(Kind::ModelFileParseFailed, robotType);
        }
    }
    return result(Kind::Success, robotType);
}

} // namespace orvo
