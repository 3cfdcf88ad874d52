// What receives commands by number: a window or the application, each with its message map.
#pragma once

#include <functional>
#include <utility>
#include <vector>

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler that the message map holds for `id`; returns whether there was one.
    bool OnCmdMsg(int id) const {
        for (const auto& [entry, handler] : m_messageMap) {
            if (entry == id) {
                handler();
                return true;
            }
        }
        return false;
    }

protected:
    // An entry of the message map: `id` runs `handler` on this object.
    template <typename Target>
    void OnCommand(int id, void (Target::*handler)()) {
        m_messageMap.emplace_back(id,
                                  [this, handler] { (static_cast<Target*>(this)->*handler)(); });
    }

private:
    std::vector<std::pair<int, std::function<void()>>> m_messageMap;
};
