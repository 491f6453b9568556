/*
 * Copy construction, unlike assignment, records the address of a handle with a set id in the
 * calling thread's list.
 */
#include "engine/core/Handle.h"

namespace engine {
namespace {
thread_local std::vector<HandleBase*>* capture = nullptr;
}

HandleBase::HandleBase(const HandleBase& other) : id(other.id) {
    if (capture && id) capture->push_back(this);
}

void HandleBase::SetCapture(std::vector<HandleBase*>* list) { capture = list; }

}  // namespace engine
