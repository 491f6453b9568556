// Base of everything a handle can point at: a generational id in one registry, so a
// handle to a destroyed object reads as null instead of dangling.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct ObjectId {
    uint32_t index = 0;  // 0 is the null id
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const ObjectId&) const = default;
};

class Object {
public:
    virtual ~Object();
    Object(const Object&);  // a copy is a new object with an id of its own
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return id; }
    // The live object behind an id, or null once it is gone. Main thread only.
    static Object* Find(ObjectId id);
    static size_t LiveCount();

protected:
    Object();

private:
    ObjectId id;
};

}  // namespace engine
