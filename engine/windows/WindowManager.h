#pragma once
// KCWindowManager owns every window of the game, creates them from the
// window files the scenes file lists, and keeps the stack of shown windows
// (index 0 is the top): it opens windows by name, orders them by layer,
// offers input from the top down with modal windows blocking the rest,
// updates them every frame, takes finished ones off the stack, draws them
// from the bottom up and runs a queue of windows shown one after another.
//
// WindowCreatorMap is the one table of window type names: every window the
// manager makes comes from it. A new map knows the engine's own types; the
// game adds its own to the map of its run from its composition root, and a
// test adds what it needs to a map of its own. The manager is handed the map
// it makes windows from; it does not own it.
//
// Walks over the stack (update, the three pointer walks, the modality walk)
// never see the stack change: windows opened meanwhile wait in the pending
// list and are pushed when the outermost walk ends. Windows are deleted only
// by DestroyAll, which must not run from inside a walk.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/windows/Window.h"

class KCStringTable;
class KCWindow_Confirm;

// Window type name (exact, case-sensitive) to the maker of a new, unloaded
// window of that type.
class WindowCreatorMap {
public:
    using Creator = KCWindow* (*)();

    // Holds the engine's "G_WINDOW_CONFIRM", "G_WINDOW_EDITBOX" and
    // "G_WINDOW_SIMPLE".
    WindowCreatorMap();

    // A later registration under the same name replaces the earlier one; a
    // null creator is ignored.
    void Register(const std::string& type, Creator creator);
    // T made by its default constructor.
    template <class T>
    void Register(const std::string& type) {
        Register(type, &MakeDefault<T>);
    }
    // T made as T(context), for windows built around an object the
    // registering side hands them; the context must outlive the map's use.
    template <class T, class Context>
    void Register(const std::string& type, Context& context) {
        m_creators[type] = Entry{nullptr, &MakeWith<T, Context>, &context};
    }

    // A new, unloaded window of the type (the caller owns it), or null.
    KCWindow* Create(const std::string& type) const;
    bool Has(const std::string& type) const { return m_creators.count(type) != 0; }

private:
    struct Entry {
        Creator plain = nullptr;
        KCWindow* (*bound)(void* context) = nullptr;
        void* context = nullptr;
    };
    template <class T>
    static KCWindow* MakeDefault() {
        return new T;
    }
    template <class T, class Context>
    static KCWindow* MakeWith(void* context) {
        return new T(*static_cast<Context*>(context));
    }
    std::map<std::string, Entry> m_creators;
};

using KCWindowObserverFn = void (*)(std::intptr_t user, const std::string& text);

class KCWindowManager {
public:
    using AnswerFn = void (*)(std::intptr_t context, int32_t answer);

    KCStringTable* stringTable = nullptr;  // localises the labels of created windows; may be null
    std::vector<KCWindow*> stack;          // shown windows, top first
    std::vector<std::unique_ptr<KCWindow>> windows;  // every created window, in creation order
    std::deque<KCWindow*> queue;
    // Told "open.<name>", "close.<name>" and "click.<name>.<id>".
    KCWindowHandler<KCWindowObserverFn> observer;
    std::vector<KCWindow*> pending;  // opened during a walk
    // Copied into every window created afterwards.
    KCWindowHandler<KCWindowSoundFn> clickSound;

    explicit KCWindowManager(KCStringTable* table = nullptr, const WindowCreatorMap* types = nullptr);
    ~KCWindowManager();
    KCWindowManager(const KCWindowManager&) = delete;
    KCWindowManager& operator=(const KCWindowManager&) = delete;

    // The map windows are made from (not owned; it must outlive every
    // creation); null makes nothing.
    void SetCreatorMap(const WindowCreatorMap* types) { m_types = types; }
    const WindowCreatorMap* CreatorMap() const { return m_types; }
    bool Busy() const { return m_walkDepth > 0; }

    // Creates every window the scenes file lists (children with "file").
    // 0 without a creator map, else 1. A missing or broken scenes or
    // window file is the fatal loading error.
    int32_t LoadScenes(const std::string& name);
    KCWindow* CreateFromFile(const std::string& name);
    // The window of a parsed window file, kept by the manager; null (with a
    // line on standard error naming the file) when the file has no "_name"
    // or a type the creator map does not know.
    KCWindow* CreateFromDocument(const pugi::xml_document& document, const std::string& fileName);

    // Prepares and shows a created window and puts it on the stack; a window
    // that is hiding shows again. Null when no window has the name.
    KCWindow* Open(const std::string& name, KCShowMode mode = KCShowMode::Animated);
    // Opens a confirm window and sets its answer callback; a window of that
    // name that is no confirm window is left alone (null).
    KCWindow_Confirm* OpenConfirm(const std::string& name, std::intptr_t context, AnswerFn answer);
    // The same with object->Method(answer) as the answer.
    template <auto Method, class T>
    KCWindow_Confirm* OpenConfirm(const std::string& name, T* object) {
        const auto bound = KCBindMember<AnswerFn, Method>(object);
        return OpenConfirm(name, bound.first, bound.second);
    }
    KCWindow* Enqueue(const std::string& name);
    // Releases a window's resources (after its hide when it is animating);
    // neither hides it nor takes it off the stack.
    KCWindow* Close(const std::string& name);
    KCWindow* Find(const std::string& name) const;
    KCWindow* FindShown(const std::string& name) const;

    void Update();
    void Render();
    // True when a window took the input or a modal window blocked it.
    bool OnPointerDown(int32_t button);
    bool OnPointerUp(int32_t button);
    bool OnPointerMove();

    void DestroyAll();

private:
    void BeginWalk() { ++m_walkDepth; }
    void EndWalk();
    void FlushPending();
    void Push(KCWindow* w);
    void RefreshModality();
    void AdvanceQueue();
    void Tell(const std::string& text) const;
    void Adopt(KCWindow* w);

    const WindowCreatorMap* m_types = nullptr;
    int m_walkDepth = 0;
    bool m_flushing = false;
};
