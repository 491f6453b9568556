// A list of listeners that a widget calls when something happens (a value changed, a click).
// Listeners are plain callables added by scene set-up code.
#pragma once
#include <functional>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    void AddListener(Listener l) { listeners.push_back(std::move(l)); }
    void RemoveAllListeners() { listeners.clear(); }
    void Invoke(Args... args) const {
        for (size_t i = 0; i < listeners.size(); ++i) listeners[i](args...);
    }
    size_t Count() const { return listeners.size(); }

private:
    std::vector<Listener> listeners;
};

}  // namespace engine
