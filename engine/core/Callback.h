#pragma once
// KCCallback: one callback record (user value, name, function), allocated on
// the heap and referred to by pointer. The engine's hook slots and the
// widgets' scripts hold these records; a record belongs to whoever made it.
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

class KCCallback {
public:
    using Function = int32_t (*)(std::intptr_t argument);

    // Handed to the function when the record is fired without an argument.
    std::intptr_t userValue = 0;
    // Empty for engine hooks; widgets keep their handler names here.
    std::string name;
    // What firing the record calls; may be null.
    Function function = nullptr;

    KCCallback() = default;
    explicit KCCallback(Function fn) : function(fn) {}

    // A new record with this function, user value 0 and an empty name.
    static KCCallback* Create(Function fn);

    // -108 for a null record, 0 for a record without a function, else the
    // function's result: called with the argument when it is not 0, with
    // the record's user value otherwise.
    static int32_t Invoke(const KCCallback* record, std::intptr_t argument = 0);

    // The record can be fired (it has a function).
    bool HasFunction() const { return function != nullptr; }

    // Fires object->Method (taking nothing) with the object as user value.
    template <auto Method, class T>
    void Bind(T* object);
};

// The engine's callbacks are (user value, plain function) pairs. These make
// the plain function for one member of one class, so the game binds typed
// members instead of writing static functions that cast the user value back.
template <class Fn>
struct KCMemberThunk;

template <class R, class... A>
struct KCMemberThunk<R (*)(std::intptr_t, A...)> {
    // A member answering nothing bound where a result is expected answers 0.
    template <auto Method, class T>
    static R Call(std::intptr_t self, A... args) {
        if constexpr (std::is_void_v<R> || std::is_void_v<decltype((std::declval<T*>()->*Method)(args...))>) {
            (reinterpret_cast<T*>(self)->*Method)(args...);
            if constexpr (!std::is_void_v<R>) return R{};
        } else {
            return (reinterpret_cast<T*>(self)->*Method)(args...);
        }
    }
};

template <class M>
struct KCMemberClass;
template <class T, class R, class... A>
struct KCMemberClass<R (T::*)(A...)> {
    using type = T;
};
template <class T, class R, class... A>
struct KCMemberClass<R (T::*)(A...) const> {
    using type = T;
};

// object->Method as the (user value, function) pair of a callback of type Fn.
//   auto [user, fn] = KCBindMember<KCWindowNotifyFn, &gcGame::OnFadeShown>(this);
template <class Fn, auto Method, class T>
std::pair<std::intptr_t, Fn> KCBindMember(T* object) {
    using C = typename KCMemberClass<decltype(Method)>::type;
    C* typed = object;
    return {reinterpret_cast<std::intptr_t>(typed), &KCMemberThunk<Fn>::template Call<Method, C>};
}

template <auto Method, class T>
void KCCallback::Bind(T* object) {
    const auto bound = KCBindMember<Function, Method>(object);
    userValue = bound.first;
    function = bound.second;
}

// A plain function as a record's function, taking only what it uses:
// nothing (the argument is dropped), or the argument as the integer or
// pointer type it stands for. A function answering nothing answers 0.
//   g_EngineHooks.Register(KCHookId::Step, KCBindFunction<&EngineStep>());
template <class Fn>
struct KCFunctionThunk;

template <class R>
struct KCFunctionThunk<R (*)()> {
    template <auto Function>
    static int32_t Call(std::intptr_t) {
        if constexpr (std::is_void_v<R>) {
            Function();
            return 0;
        } else {
            return Function();
        }
    }
};

template <class R, class P>
struct KCFunctionThunk<R (*)(P)> {
    template <auto Function>
    static int32_t Call(std::intptr_t argument) {
        P value;
        if constexpr (std::is_pointer_v<P>)
            value = reinterpret_cast<P>(argument);
        else
            value = static_cast<P>(argument);
        if constexpr (std::is_void_v<R>) {
            Function(value);
            return 0;
        } else {
            return Function(value);
        }
    }
};

template <auto Function>
constexpr KCCallback::Function KCBindFunction() {
    return &KCFunctionThunk<decltype(Function)>::template Call<Function>;
}
