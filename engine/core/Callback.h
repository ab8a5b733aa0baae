#pragma once
// KCCallback: one callback record (user value, name, function), allocated on
// the heap and referred to by pointer. The engine's hook slots and the
// widgets' scripts hold these records; a record belongs to whoever made it.
#include <cstdint>
#include <string>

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
};
