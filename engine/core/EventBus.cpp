#include "engine/core/EventBus.h"

#include <algorithm>

namespace KEL {

gListener::~gListener() {
    // A listener that never joined a bus, or whose bus went first, has none.
    if (m_bus) m_bus->RemoveListener(this);
}

const std::any* gListener::FindHandler(int32_t id) const {
    auto it = m_handlers.find(id);
    if (it == m_handlers.end() || !it->second.has_value()) return nullptr;
    return &it->second;
}

bool gListener::HasHandler(int32_t id) const { return FindHandler(id) != nullptr; }

}  // namespace KEL

KCEventBus::~KCEventBus() {
    for (KEL::gListener* listener : m_listeners)
        if (listener && listener->m_bus == this) listener->m_bus = nullptr;
    for (KEL::gListener* listener : m_pendingAdds)
        if (listener->m_bus == this) listener->m_bus = nullptr;
}

void KCEventBus::AddListener(KEL::gListener* listener) {
    if (!listener) return;
    if (listener->m_bus && listener->m_bus != this) listener->m_bus->RemoveListener(listener);
    if (HasListener(listener)) return;
    if (std::find(m_pendingAdds.begin(), m_pendingAdds.end(), listener) != m_pendingAdds.end()) return;
    listener->m_bus = this;
    if (IsDispatching()) {
        m_pendingAdds.push_back(listener);
    } else {
        m_listeners.push_back(listener);
    }
}

void KCEventBus::RemoveListener(KEL::gListener* listener) {
    if (!listener) return;
    auto pending = std::find(m_pendingAdds.begin(), m_pendingAdds.end(), listener);
    if (pending != m_pendingAdds.end()) m_pendingAdds.erase(pending);
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end()) {
        if (IsDispatching()) {
            // Blank the entry so this delivery and the rest of the flush skip
            // it; the list is compacted when the outermost delivery returns.
            *it = nullptr;
            m_needsCompaction = true;
        } else {
            m_listeners.erase(it);
        }
    }
    if (listener->m_bus == this) listener->m_bus = nullptr;
}

bool KCEventBus::HasListener(const KEL::gListener* listener) const {
    if (!listener) return false;
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

std::size_t KCEventBus::ListenerCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_listeners.begin(), m_listeners.end(), [](const KEL::gListener* l) { return l != nullptr; }));
}

void KCEventBus::Post(int32_t id, bool deferred) {
    if (deferred) {
        m_queue.push_back(id);
        return;
    }
    Deliver<>(id);
}

void KCEventBus::Flush() {
    if (m_queue.empty() || m_flushing) return;
    m_flushing = true;
    BeginDelivery();
    // The bound is re-read every turn: ids queued by handlers go out in this
    // same flush, after those queued before them.
    for (std::size_t i = 0; i < m_queue.size(); ++i) Deliver<>(m_queue[i]);
    m_queue.clear();
    m_flushing = false;
    EndDelivery();
}

void KCEventBus::PostString(const std::string& text) { Deliver<std::string>(kStringEvent, text); }

void KCEventBus::PostPropertyChanged(const std::string& key, KCProperty* property) {
    Deliver<std::string, KCProperty*>(kPropertyChangedEvent, key, property);
}

void KCEventBus::EndDelivery() {
    if (--m_depth == 0) ApplyPendingListeners();
}

void KCEventBus::ApplyPendingListeners() {
    if (IsDispatching()) return;
    if (m_needsCompaction) {
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
        m_needsCompaction = false;
    }
    // Joins were checked against both lists when requested.
    m_listeners.insert(m_listeners.end(), m_pendingAdds.begin(), m_pendingAdds.end());
    m_pendingAdds.clear();
}
