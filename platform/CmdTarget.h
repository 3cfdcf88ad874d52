// What receives commands by number: a window or the application, each with its message map.
#pragma once

#include <functional>
#include <utility>
#include <vector>

class CCmdTarget {
public:
    using Handler = std::function<void()>;

    virtual ~CCmdTarget() = default;

    // The handler that the message map holds for `id`; null when it holds none.
    const Handler* FindHandler(int id) const {
        for (const auto& [entry, handler] : m_messageMap) {
            if (entry == id) return &handler;
        }
        return nullptr;
    }

protected:
    // An entry of the message map: `id` runs `handler` on this object.
    template <typename Target>
    void OnCommand(int id, void (Target::*handler)()) {
        m_messageMap.emplace_back(id,
                                  [this, handler] { (static_cast<Target*>(this)->*handler)(); });
    }

private:
    std::vector<std::pair<int, Handler>> m_messageMap;
};
