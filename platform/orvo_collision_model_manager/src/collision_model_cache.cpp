#include <orvo_collision_model_manager/collision_model_cache.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>

#include "mesh_pieces.h"

namespace orvo {

namespace {

using collision::GeometryType;

struct Key
{
    GeometryType kind;
    QString path;
    double scale;

    bool operator<(const Key& other) const
    {
        return std::tie(kind, path, scale) < std::tie(other.kind, other.path, other.scale);
    }
};

// One model: loading until done is set, then its pieces (or the load's error, for the threads that
// waited for it; a failed slot leaves the map when its load ends).
struct Slot
{
    bool done = false;
    CollisionModelPieces pieces;
    QString error;
};

struct Cache
{
    std::mutex mutex;
    std::condition_variable loaded;
    std::map<Key, std::shared_ptr<Slot>> slots;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

} // namespace

CollisionModelPieces loadCollisionModelToCache(const LazyFileReader& reader, GeometryType kind, double scale,
                                               QString& error)
{
    Cache& c = cache();
    const Key key{kind, reader.path, scale};
    std::shared_ptr<Slot> slot;
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        auto it = c.slots.find(key);
        if (it != c.slots.end()) {
            // Another thread loads or has loaded this model: take its outcome.
            std::shared_ptr<Slot> other = it->second;
            c.loaded.wait(lock, [&other] { return other->done; });
            if (other->error.isEmpty())
                return other->pieces;
            error = other->error;
            return {};
        }
        slot = std::make_shared<Slot>();
        c.slots.emplace(key, slot);
    }

    // Reading and building the bounding-volume trees is the slow part: it runs outside the lock so that
    // different models load in parallel.
    QString loadError;
    CollisionModelPieces pieces;
    const QByteArray bytes = reader.read(&loadError);
    if (!bytes.isEmpty())
        pieces = readMeshPieces(bytes, reader.path, scale, loadError);
    else if (loadError.isEmpty())
        loadError = QStringLiteral("No bytes for model %1.").arg(reader.path);

    {
        const std::lock_guard<std::mutex> lock(c.mutex);
        slot->done = true;
        slot->pieces = pieces;
        slot->error = loadError;
        if (!loadError.isEmpty()) {
            // A purge may have dropped or replaced the slot meanwhile: remove only this one.
            const auto it = c.slots.find(key);
            if (it != c.slots.end() && it->second == slot)
                c.slots.erase(it);
        }
    }
    c.loaded.notify_all();
    if (!loadError.isEmpty()) {
        error = loadError;
        return {};
    }
    return pieces;
}

void purgeCollisionModelCaches(const std::function<bool(GeometryType, const QString&)>& isPurged)
{
    Cache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    for (auto it = c.slots.begin(); it != c.slots.end();) {
        if (isPurged(it->first.kind, it->first.path))
            it = c.slots.erase(it);
        else
            ++it;
    }
}

CollisionModelPieces findCachedCollisionModel(GeometryType kind, const QString& path, double scale)
{
    Cache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    const auto it = c.slots.find(Key{kind, path, scale});
    if (it == c.slots.end() || !it->second->done)
        return {};
    return it->second->pieces;
}

QStringList cachedCollisionModelPaths(GeometryType kind)
{
    Cache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    QStringList paths;
    for (const auto& [key, slot] : c.slots) {
        if (key.kind == kind && slot->done && slot->error.isEmpty())
            paths.push_back(key.path);
    }
    paths.sort();
    paths.removeDuplicates();
    return paths;
}

} // namespace orvo
