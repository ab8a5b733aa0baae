#pragma once
// KCWindowManager owns every window of the game, creates them from the
// window files the scenes file lists, and keeps the stack of shown windows
// (index 0 is the top): it opens windows by name, orders them by layer,
// offers input from the top down with modal windows blocking the rest,
// updates them every frame, takes finished ones off the stack, draws them
// from the bottom up and runs a queue of windows shown one after another.
//
// WindowCreatorMap is the table of window type names, filled by registrars
// that may run during static initialisation; the manager asks it first and
// then the window factory set on it (the game's own window types).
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

// Makes the windows of the types the creator map does not know, from their
// whole document: the factory reads the type, makes, loads and lays out the
// window, or answers null.
class KIWindowFactory {
public:
    virtual ~KIWindowFactory() = default;
    virtual KCWindow* CreateWindow(const pugi::xml_document& document) = 0;
};

class WindowCreatorMap {
public:
    using Creator = KCWindow* (*)();

    // The map, built on first use with the engine's "G_WINDOW_CONFIRM".
    static WindowCreatorMap& Instance();
    // A later registration under the same name replaces the earlier one.
    static void Register(const std::string& type, Creator creator);
    // A new, unloaded window of the type (the caller owns it), or null.
    static KCWindow* Create(const std::string& type);
    static bool Has(const std::string& type);

private:
    WindowCreatorMap();
    std::map<std::string, Creator> m_creators;
};

// Registers a type when constructed (a static object in the type's file).
struct KCWindowRegistrar {
    KCWindowRegistrar(const char* type, WindowCreatorMap::Creator creator) { WindowCreatorMap::Register(type, creator); }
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

    explicit KCWindowManager(KCStringTable* table = nullptr);
    ~KCWindowManager();
    KCWindowManager(const KCWindowManager&) = delete;
    KCWindowManager& operator=(const KCWindowManager&) = delete;

    // The factory for the types the creator map does not know (not owned).
    void SetWindowFactory(KIWindowFactory* factory) { m_factory = factory; }
    KIWindowFactory* WindowFactory() const { return m_factory; }
    // The factory managers start with (the game sets its own before the
    // program entry runs; not owned).
    static void SetDefaultWindowFactory(KIWindowFactory* factory) { DefaultFactory() = factory; }
    bool Busy() const { return m_walkDepth > 0; }

    // Creates every window the scenes file lists (children with "file").
    // 0 without a window factory, else 1. A missing or broken scenes or
    // window file is the fatal loading error.
    int32_t LoadScenes(const std::string& name);
    KCWindow* CreateFromFile(const std::string& name);
    // The window of a parsed window file, kept by the manager; null (with a
    // line on standard error naming the file) when the file has no "_name"
    // or a type that neither the map nor the factory makes.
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

    static KIWindowFactory*& DefaultFactory() {
        static KIWindowFactory* factory = nullptr;
        return factory;
    }

    KIWindowFactory* m_factory = DefaultFactory();
    int m_walkDepth = 0;
    bool m_flushing = false;
};
