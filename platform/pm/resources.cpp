// The resource registry: tables by id, under one lock.
#include "platform/pm/resources.h"

#include <map>
#include <mutex>

namespace {

// Keeps one map per kind of resource, from id to whatever was last registered, and runs every
// registration and lookup under the registry's single mutex. Menus and accelerator tables are held
// as bare pointers, images as small records that point at their pixels. Both image lookups share
// one helper that treats an unusable picture as missing.
struct AccelTable {
    const ACCEL* entries{nullptr};
    ULONG count{0};
};

struct Registry {
    std::mutex lock;
    std::map<ULONG, const MenuTemplate*> menus;
    std::map<ULONG, AccelTable> accels;
    std::map<ULONG, ImageResource> bitmaps;
    std::map<ULONG, ImageResource> pointers;
};

// Allocated on first use and never deleted, so code running in static constructors or destructors
// elsewhere still finds a live registry.
Registry& Resources() {
    static Registry* registry = new Registry;
    return *registry;
}

} // namespace

void PmRegisterMenu(ULONG id, const MenuTemplate* menu) {
    std::lock_guard guard(Resources().lock);
    Resources().menus[id] = menu;
}

const MenuTemplate* PmFindMenu(ULONG id) {
    std::lock_guard guard(Resources().lock);
    auto it = Resources().menus.find(id);
    return it == Resources().menus.end() ? nullptr : it->second;
}

void PmRegisterAccelTable(ULONG id, const ACCEL* entries, ULONG count) {
    std::lock_guard guard(Resources().lock);
    // A null table is stored with length 0, so a lookup cannot report entries that are not there.
    Resources().accels[id] = AccelTable{entries, entries ? count : 0};
}

const ACCEL* PmFindAccelTable(ULONG id, ULONG* count) {
    std::lock_guard guard(Resources().lock);
    auto it = Resources().accels.find(id);
    if (it == Resources().accels.end())
        return nullptr;
    if (count)
        *count = it->second.count;
    return it->second.entries;
}

void PmRegisterBitmap(ULONG id, LONG cx, LONG cy, const std::uint32_t* pixels) {
    std::lock_guard guard(Resources().lock);
    Resources().bitmaps[id] = ImageResource{cx, cy, 0, 0, pixels};
}

void PmRegisterPointer(ULONG id, LONG cx, LONG cy, LONG xHotspot, LONG yHotspot,
                       const std::uint32_t* pixels) {
    std::lock_guard guard(Resources().lock);
    Resources().pointers[id] = ImageResource{cx, cy, xHotspot, yHotspot, pixels};
}

namespace {

bool Find(std::map<ULONG, ImageResource>& table, ULONG id, ImageResource* image) {
    std::lock_guard guard(Resources().lock);
    auto it = table.find(id);
    // An entry without pixels or with a size of 0 or less counts as not found, and the caller's
    // image stays as it was.
    if (it == table.end() || !it->second.pixels || it->second.cx <= 0 || it->second.cy <= 0)
        return false;
    if (image)
        *image = it->second;
    return true;
}

} // namespace

bool PmFindBitmap(ULONG id, ImageResource* image) {
    return Find(Resources().bitmaps, id, image);
}

bool PmFindPointer(ULONG id, ImageResource* image) {
    return Find(Resources().pointers, id, image);
}
