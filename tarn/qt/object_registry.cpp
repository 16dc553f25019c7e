#include "tarn/qt/object_registry.h"

#include <map>
#include <mutex>

namespace tarn::qt {
namespace {

struct object_registry {
    std::mutex mutex;
    std::map<std::string, QWidget*> objects;
};

// Made during static initialisation and never destroyed, so that a lookup
// from any static destructor still finds a live registry.
object_registry& registry = *new object_registry;

} // namespace

void register_object(const std::string& name, QWidget* widget)
{
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.objects[name] = widget;
}

QWidget* find_object(const std::string& name)
{
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.objects.find(name);
    return it == registry.objects.end() ? nullptr : it->second;
}

} // namespace tarn::qt
