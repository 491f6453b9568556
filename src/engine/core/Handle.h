// Handles: references to objects and components that read as null once the target is
// destroyed. Copies made while a template is instantiated are remapped to the copy.
#pragma once
#include <cstddef>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class HandleBase {
public:
    HandleBase() = default;
    HandleBase(const HandleBase& other);
    HandleBase& operator=(const HandleBase& other) = default;
    ObjectId id;

    // While a capture list is set, every copied handle records its address there so
    // that Instantiate can point references inside a template at the new copy.
    static void SetCapture(std::vector<HandleBase*>* list);

protected:
    explicit HandleBase(ObjectId i) : id(i) {}
};

template <class T>
class Handle : public HandleBase {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const T* target) : HandleBase(target ? target->Id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& other) : HandleBase(other) {}

    T* Get() const { return static_cast<T*>(Object::Find(id)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& other) const { return id == other.id; }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset() { id = {}; }
};

}  // namespace engine
