#pragma once
// VANTOR_ASSERT(condition, what): wiring or a rule the code relies on, not a
// case it handles. A broken one is reported through the assert hook with the
// condition, the text "what", file and line; a debug build then stops, a
// release build (NDEBUG) goes on. The expression is true when the condition
// holds, so a release build can still step around what is missing:
//     if (VANTOR_ASSERT(m_bus, "the level posts its events")) m_bus->Post(...);
// The default hook writes one line to standard error.

using KCAssertHook = void (*)(const char* condition, const char* what, const char* file, int line);

// Sets the hook (null: the default) and answers the previous one.
KCAssertHook KCSetAssertHook(KCAssertHook hook);
// Reports through the hook; stops the program in a debug build.
void KCAssertFailed(const char* condition, const char* what, const char* file, int line);

#define VANTOR_ASSERT(condition, what) \
    (static_cast<bool>(condition) || (KCAssertFailed(#condition, what, __FILE__, __LINE__), false))
