#pragma once
// Integer events between game objects that do not know each other.
//
// A listener (KEL::gListener) keeps one handler per event id; a handler is a
// Closure {object, function} of one signature, held type-erased. A post
// reaches every joined listener, in joining order, whose handler for the id
// has exactly the post's signature (after dropping const and references of
// the handler's parameters). Plain posts are delivered at once or queued
// until Flush; posts with a payload are always delivered at once.
//
// Re-entrancy: a handler may post again, join or leave listeners, or delete
// itself. Joins and leaves requested during a delivery (at any nesting
// depth) take effect when the outermost delivery returns, except that a
// listener that leaves receives nothing more at once, not even later ids of
// the same flush.
//
// The bus is used on the main thread only; it has no lock.
#include <any>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

class KCEventBus;
class KCProperty;

// {object, function}; calling it calls function(object, args...).
template <typename... Args>
struct Closure {
    using Function = void (*)(void* object, Args... args);
    void* object = nullptr;
    Function function = nullptr;

    void operator()(Args... args) const {
        if (function) function(object, args...);
    }
    explicit operator bool() const { return function != nullptr; }
};

namespace KEL {

namespace detail {

template <typename Method>
struct HandlerTraits;

template <typename T, typename... P>
struct HandlerTraits<void (T::*)(P...)> {
    using Object = T;
    using ClosureType = Closure<std::decay_t<P>...>;
};

template <typename T, typename... P>
struct HandlerTraits<void (T::*)(P...) const> : HandlerTraits<void (T::*)(P...)> {};

// Calls the member on the object with the payload as lvalues, so a handler
// may take its parameters by value or by (const) reference.
template <auto Method, typename T, typename... A>
void ForwardToMember(void* object, A... args) {
    (static_cast<T*>(object)->*Method)(args...);
}

template <auto Method, typename T, typename ClosureType>
struct ForwardFor;

template <auto Method, typename T, typename... A>
struct ForwardFor<Method, T, Closure<A...>> {
    static constexpr typename Closure<A...>::Function value = &ForwardToMember<Method, T, A...>;
};

}  // namespace detail

// object->Method as a closure of the member's own signature; the same form a
// listener's handlers take.
//   Closure<> work = BindClosure<&gcGame::ShowTitle>(this);
template <auto Method, typename T>
auto BindClosure(T* object) {
    using Traits = detail::HandlerTraits<decltype(Method)>;
    static_assert(std::is_base_of_v<typename Traits::Object, T>, "the handler must be a member of the object");
    using C = typename Traits::ClosureType;
    C closure;
    closure.object = static_cast<typename Traits::Object*>(object);
    closure.function = detail::ForwardFor<Method, typename Traits::Object, C>::value;
    return closure;
}

// The listener part a game object inherits. A listener receives posts while
// it is joined to a bus (KCEventBus::AddListener); its destructor leaves.
class gListener {
public:
    gListener() = default;
    gListener(const gListener&) = delete;
    gListener& operator=(const gListener&) = delete;
    virtual ~gListener();

    // Stores a handler that calls object->Method(payload...) for the id.
    // An id that already has a handler keeps the first one. The object is
    // the derived game object (usually `this`).
    //   RegisterHandler<&gcGame::OnMusicVolume>(gcEventId::MusicVolumeChanged, this);
    template <auto Method, typename T, typename Id>
    void RegisterHandler(Id id, T* object) {
        RegisterClosure(static_cast<int32_t>(id), BindClosure<Method>(object));
    }

    // Same for a ready-made closure.
    template <typename... Args>
    void RegisterClosure(int32_t id, const Closure<Args...>& closure) {
        std::any& slot = GetHandler(id);
        if (!slot.has_value()) slot = closure;
    }

    // The handler slot of the id, created empty when missing.
    std::any& GetHandler(int32_t id) { return m_handlers[id]; }
    // The handler of the id, or null when there is none.
    const std::any* FindHandler(int32_t id) const;
    bool HasHandler(int32_t id) const;

    // The bus this listener is joined to (or waits to join), or null.
    KCEventBus* GetEventBus() const { return m_bus; }

private:
    friend class ::KCEventBus;
    std::map<int32_t, std::any> m_handlers;
    KCEventBus* m_bus = nullptr;
};

}  // namespace KEL

class KCEventBus {
public:
    // The ids of the two named payload posts.
    static constexpr int32_t kStringEvent = 11;
    static constexpr int32_t kPropertyChangedEvent = 28;

    KCEventBus() = default;
    KCEventBus(const KCEventBus&) = delete;
    KCEventBus& operator=(const KCEventBus&) = delete;
    // Detaches every listener, so listeners that outlive the bus leave
    // nothing behind; queued ids are dropped.
    ~KCEventBus();

    // Joins the listener; nothing when it is already joined or waiting to
    // join. During a delivery it joins when the outermost delivery returns.
    // A listener joined to another bus leaves that one first.
    void AddListener(KEL::gListener* listener);
    // Leaves: at once outside a delivery; during one the listener is skipped
    // from now on and erased when the outermost delivery returns; a pending
    // join is dropped. A listener that is not joined is ignored.
    void RemoveListener(KEL::gListener* listener);
    bool HasListener(const KEL::gListener* listener) const;
    // Joined listeners, in delivery order (pending joins not counted).
    std::size_t ListenerCount() const;

    // A plain post: deferred appends the id to the queue, otherwise the
    // no-argument handlers of the id run now.
    void Post(int32_t id, bool deferred = false);
    template <typename Id, std::enable_if_t<std::is_enum_v<Id>, int> = 0>
    void Post(Id id, bool deferred = false) {
        Post(static_cast<int32_t>(id), deferred);
    }

    // Delivers every queued id, in order; ids queued during the flush go out
    // in the same flush. A flush requested from inside a flush does nothing
    // (the running one delivers what was queued).
    void Flush();
    std::size_t QueuedCount() const { return m_queue.size(); }

    // Payload posts, delivered at once to handlers of exactly this signature.
    void PostString(const std::string& text);                               // event 11
    void PostPropertyChanged(const std::string& key, KCProperty* property);  // event 28
    template <typename Trophy>
    void PostTrophy(int32_t id, Trophy* trophy) {
        Deliver<Trophy*>(id, trophy);
    }
    template <typename Cell>
    void PostCell(int32_t id, Cell* cell) {
        Deliver<Cell*>(id, cell);
    }
    template <typename Cell, typename Type>
    void PostCellTool(int32_t id, Cell* cell, Type type) {
        Deliver<Cell*, Type>(id, cell, type);
    }
    template <typename Cell>
    void PostCells(int32_t id, const std::vector<Cell*>* cells) {
        Deliver<const std::vector<Cell*>*>(id, cells);
    }
    // Any other payload: handlers whose closure is Closure<Args...>.
    template <typename... Args>
    void PostPayload(int32_t id, Args... args) {
        Deliver<std::decay_t<Args>...>(id, args...);
    }

    // Applies the joins and leaves requested during deliveries. Does nothing
    // while a delivery runs; the outermost delivery calls it when it returns.
    void ApplyPendingListeners();

    bool IsDispatching() const { return m_depth > 0; }

private:
    template <typename... Args>
    void Deliver(int32_t id, Args... args) {
        BeginDelivery();
        // Joins wait until the outermost delivery ends and leaves only blank
        // an entry, so the list does not grow or shrink under this loop.
        for (std::size_t i = 0; i < m_listeners.size(); ++i) {
            KEL::gListener* listener = m_listeners[i];
            if (!listener) continue;
            const std::any* slot = listener->FindHandler(id);
            if (!slot) continue;
            // A copy: the handler may delete its own listener.
            if (const auto* closure = std::any_cast<Closure<Args...>>(slot)) {
                const Closure<Args...> call = *closure;
                call(args...);
            }
        }
        EndDelivery();
    }

    void BeginDelivery() { ++m_depth; }
    void EndDelivery();

    std::vector<int32_t> m_queue;
    std::vector<KEL::gListener*> m_listeners;  // null entries: left during a delivery
    int m_depth = 0;
    bool m_flushing = false;
    bool m_needsCompaction = false;
    std::vector<KEL::gListener*> m_pendingAdds;
};
