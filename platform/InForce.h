// What answers a facility of Qt (message boxes, file dialogs) in place of Qt's own while it
// lives: the window's services and the tests' stand-ins.
#pragma once

namespace platform {

// While one lives, the facility goes to the service given, or to Qt's own for null. The latest
// made is the one in force; the one before comes back when it ends.
template <typename Service>
class InForce {
public:
    explicit InForce(Service* service) : m_service(service), m_previous(s_latest) {
        s_latest = this;
    }
    ~InForce() {
        if (s_latest == this) s_latest = m_previous;
    }
    InForce(const InForce&) = delete;
    InForce& operator=(const InForce&) = delete;

    // Null: Qt's own.
    static Service* Current() { return s_latest != nullptr ? s_latest->m_service : nullptr; }

private:
    Service* m_service;
    InForce* m_previous;
    static inline InForce* s_latest = nullptr;
};

}  // namespace platform
