/*
 * Gives each object a slot and generation as it is constructed and takes the slot back in its
 * destructor, so Find needs only an index and a comparison. The slot table, free list and count
 * are unlocked and shared by all objects.
 */
#include "engine/core/Object.h"

namespace engine {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);  // slot 0 stays empty: the null id
    return slots;
}
std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> free;
    return free;
}
size_t liveCount = 0;

ObjectId Register(Object* o) {
    auto& slots = Slots();
    auto& free = FreeSlots();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].object = o;
    ++liveCount;
    return {index, slots[index].generation};
}
}  // namespace

Object::Object() : id(Register(this)) {}
Object::Object(const Object&) : id(Register(this)) {}

Object::~Object() {
    auto& slot = Slots()[id.index];
    slot.object = nullptr;
    // Outdates every id handed out for this slot before it is reused: after {3, 1} dies, the next
    // object there is {3, 2}, and Find({3, 1}) gives null.
    ++slot.generation;
    FreeSlots().push_back(id.index);
    --liveCount;
}

Object* Object::Find(ObjectId id) {
    if (!id) return nullptr;
    const auto& slots = Slots();
    if (id.index >= slots.size()) return nullptr;
    const Slot& slot = slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

size_t Object::LiveCount() { return liveCount; }

}  // namespace engine
