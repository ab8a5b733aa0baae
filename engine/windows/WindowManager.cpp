/*
 * Builds windows from XML documents, keeps them for the whole run in the owning list windows, and
 * drives the open ones through stack, whose front is the topmost window. Input and updates go
 * through the stack front to back, drawing goes back to front, and a modal window stops input from
 * going further down. These passes are walks counted by m_walkDepth; a window opened while Busy()
 * waits in pending, and the end of the outermost walk pushes it. Separately, queue shows windows
 * one after another, opening the next when its front leaves the stack.
 */
#include "engine/windows/WindowManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/runtime/FatalError.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/Dialogs.h"

// ---- creator map -----------------------------------------------------------------------

WindowCreatorMap::WindowCreatorMap() {
    Register<KCWindow_Confirm>("G_WINDOW_CONFIRM");
    Register<KCWindow_Editbox>("G_WINDOW_EDITBOX");
    Register<KCWindow_Simple>("G_WINDOW_SIMPLE");
}

// A null creator is ignored, and registering a type again replaces its earlier entry.
void WindowCreatorMap::Register(const std::string& type, Creator creator) {
    if (creator) m_creators[type] = Entry{creator, nullptr, nullptr};
}

KCWindow* WindowCreatorMap::Create(const std::string& type) const {
    auto it = m_creators.find(type);
    if (it == m_creators.end()) return nullptr;
    const Entry& e = it->second;
    // An entry holds either a plain creator or a bound one that needs its context; the plain one
    // is used when both are set.
    return e.plain ? e.plain() : e.bound(e.context);
}

// ---- creation --------------------------------------------------------------------------

KCWindowManager::KCWindowManager(KCStringTable* table, const WindowCreatorMap* types)
    : stringTable(table), m_types(types) {}

KCWindowManager::~KCWindowManager() { DestroyAll(); }

int32_t KCWindowManager::LoadScenes(const std::string& name) {
    if (!m_types) return 0;
    KCDocumentRef doc = ResourceDocument(name);
    if (!doc) FatalLoadError(name);
    // The names first: creating windows loads other documents.
    std::vector<std::string> files;
    for (pugi::xml_node child : doc->document_element().children()) {
        // Children without a file attribute are skipped.
        if (pugi::xml_attribute file = child.attribute("file")) files.push_back(file.value());
    }
    doc.Reset();
    for (const std::string& file : files) CreateFromFile(file);
    return 1;
}

KCWindow* KCWindowManager::CreateFromFile(const std::string& name) {
    KCDocumentRef doc = ResourceDocument(name);
    if (!doc) FatalLoadError(name);
    return CreateFromDocument(*doc, name);
}

// Answers null, with an error line, when _name is missing or the type is unknown. Load must come
// before Layout, which places the window by the types Load read; Adopt comes last, so only a fully
// read window enters the list.
KCWindow* KCWindowManager::CreateFromDocument(const pugi::xml_document& document, const std::string& fileName) {
    const pugi::xml_node root = document.document_element();
    if (!root.attribute("_name")) {
        ErrorLine("Window file \"%s\" has no _name; skipped", EscapedForLine(fileName).c_str());
        return nullptr;
    }
    const std::string type = root.attribute("_type").value();
    KCWindow* w = m_types ? m_types->Create(type) : nullptr;
    if (!w) {
        ErrorLine("Window file \"%s\" has the unknown window type \"%s\"; skipped",
                  EscapedForLine(fileName).c_str(), ShownInLine(type).c_str());
        return nullptr;
    }
    w->Load(root);
    w->Layout();
    Adopt(w);
    return w;
}

// Takes ownership of the window. The widget tree must already be loaded, as its texts are
// localized here.
void KCWindowManager::Adopt(KCWindow* w) {
    w->manager = this;
    w->onClickSound = clickSound;
    if (stringTable) KEL::LocalizeWidgetTree(w->gui.root.get(), *stringTable);
    windows.emplace_back(w);
}

// ---- lookup ----------------------------------------------------------------------------

KCWindow* KCWindowManager::Find(const std::string& name) const {
    // With duplicate names the window adopted first wins.
    for (const auto& w : windows) {
        if (w->name == name) return w.get();
    }
    return nullptr;
}

KCWindow* KCWindowManager::FindShown(const std::string& name) const {
    // Searches only the stack, so a window still waiting in pending is not found.
    for (KCWindow* w : stack) {
        if (w->name == name) return w;
    }
    return nullptr;
}

// ---- stack -----------------------------------------------------------------------------

void KCWindowManager::Tell(const std::string& text) const {
    if (observer.function) observer.function(observer.user, text);
}

KCWindow* KCWindowManager::Open(const std::string& name, KCShowMode mode) {
    KCWindow* w = Find(name);
    if (!w) return nullptr;
    // A window that is hiding shows again from where it is; one that is
    // shown (or showing) is left as it is.
    if (w->shown && !w->Hiding()) return w;
    // Resources are loaded at the first open, or at the next one after a release.
    if (!w->prepared) w->Prepare();
    w->Show(mode);
    // Pushing reorders the stack, which would break a loop now running over it, so the push is put
    // off.
    if (Busy())
        pending.push_back(w);
    else
        Push(w);
    return w;
}

KCWindow_Confirm* KCWindowManager::OpenConfirm(const std::string& name, std::intptr_t context, AnswerFn answer) {
    auto* confirm = dynamic_cast<KCWindow_Confirm*>(Find(name));
    if (!confirm) return nullptr;
    Open(name, KCShowMode::Animated);
    // Set even when the dialog was already shown, so a second call replaces the earlier answer
    // callback.
    confirm->onAnswer.Set(context, answer);
    return confirm;
}

void KCWindowManager::Push(KCWindow* w) {
    // A window opened again while still on the stack moves to the top of
    // its layer instead of standing there twice.
    stack.erase(std::remove(stack.begin(), stack.end(), w), stack.end());
    // Inserting at the front before a stable sort puts the window above its equals: with layers 2,
    // 1, 1 on the stack, a new window of layer 1 gives 1, 2, 1, 1 and then 2, new, 1, 1.
    stack.insert(stack.begin(), w);
    std::stable_sort(stack.begin(), stack.end(),
                     [](const KCWindow* a, const KCWindow* b) { return a->layer > b->layer; });
    // After the sort, so the modal window blocks what really lies below it.
    bool belowModal = false;
    for (KCWindow* s : stack) {
        if (s == w) break;
        if (s->modal) belowModal = true;
    }
    // In other cases nobody's active state changes, and the new window gets no activation notice.
    if (w->modal || belowModal) RefreshModality();
    Tell("open." + w->name);
}

void KCWindowManager::RefreshModality() {
    BeginWalk();
    bool active = true;
    // Walks a copy, so callbacks cannot disturb the loop. For a plain window, a modal one and
    // another plain one, the first two are activated and the third deactivated: the flag drops
    // only after the modal window's own turn.
    for (KCWindow* w : std::vector<KCWindow*>(stack)) {
        if (active) {
            w->OnPointerMove();
            w->OnActivated();
            KCWindow::Notify(w->onActivated);
        } else {
            w->OnDeactivated();
            KCWindow::Notify(w->onDeactivated);
        }
        if (w->modal) active = false;
    }
    EndWalk();
}

void KCWindowManager::EndWalk() {
    // A nested walk, such as RefreshModality inside Update, only lowers the count; the flush waits
    // for the outer one.
    if (--m_walkDepth == 0) FlushPending();
}

void KCWindowManager::FlushPending() {
    // Push can run RefreshModality, whose EndWalk comes back here. The inner call returns and the
    // outer loop picks up whatever was added meanwhile.
    if (m_flushing) return;
    m_flushing = true;
    while (!pending.empty()) {
        KCWindow* w = pending.front();
        pending.erase(pending.begin());
        // Opened and hidden again before the walk ended: nothing to push.
        if (w->shown) Push(w);
    }
    m_flushing = false;
}

// The front is the window that has just left the stack; it is dropped before the next one opens.
void KCWindowManager::AdvanceQueue() {
    if (queue.empty()) return;
    queue.pop_front();
    if (!queue.empty()) Open(queue.front()->name, KCShowMode::Animated);
}

KCWindow* KCWindowManager::Enqueue(const std::string& name) {
    KCWindow* w = Find(name);
    if (!w) return nullptr;
    // Only the first window opens at once. After adding A, B and C, A is open and B follows when A
    // leaves the stack.
    if (queue.empty()) Open(name, KCShowMode::Animated);
    queue.push_back(w);
    return w;
}

// Releases the window's resources without hiding it or taking it off the stack. During an
// animation it only records the request in closeRequested.
KCWindow* KCWindowManager::Close(const std::string& name) {
    KCWindow* w = Find(name);
    if (!w || !w->prepared) return w;
    if (w->animating) {
        w->closeRequested = true;
        return w;
    }
    w->Release();
    return w;
}

// ---- frame -----------------------------------------------------------------------------

void KCWindowManager::Update() {
    BeginWalk();
    for (std::size_t i = 0; i < stack.size(); ++i) {
        KCWindow* w = stack[i];
        if (w->Update() != KCWindow::kFinished) continue;
        // At most one window leaves per frame; those below wait a frame.
        stack.erase(std::remove(stack.begin(), stack.end(), w), stack.end());
        Tell("close." + w->name);
        // Runs after the erase, so the departed modal window no longer blocks those below it.
        if (w->modal) RefreshModality();
        if (!queue.empty() && queue.front() == w) AdvanceQueue();
        break;
    }
    EndWalk();
}

void KCWindowManager::Render() {
    // Counts down without the unsigned index wrapping: three windows are drawn as 2, 1, 0, and an
    // empty stack draws nothing.
    for (std::size_t i = stack.size(); i-- > 0;) stack[i]->Render();
}

bool KCWindowManager::OnPointerUp(int32_t button) {
    BeginWalk();
    bool taken = false;
    for (KCWindow* w : stack) {
        if (KEL::KCGuiEvent* e = w->OnPointerUp(button)) {
            Tell("click." + w->name + "." + IntToString(e->id));
            taken = true;
            break;
        }
        // A modal window swallows a release none of its widgets answered, and no click is reported
        // for it.
        if (w->modal) {
            taken = true;
            break;
        }
    }
    EndWalk();
    return taken;
}

bool KCWindowManager::OnPointerDown(int32_t button) {
    BeginWalk();
    bool taken = false;
    for (KCWindow* w : stack) {
        // The window gets the press before its modal flag is tested, so a modal window still
        // handles its own input.
        if (w->OnPointerDown(button) != 0 || w->modal) {
            taken = true;
            break;
        }
    }
    EndWalk();
    return taken;
}

bool KCWindowManager::OnPointerMove() {
    BeginWalk();
    bool taken = false;
    for (KCWindow* w : stack) {
        if (w->OnPointerMove() || w->modal) {
            taken = true;
            break;
        }
    }
    EndWalk();
    return taken;
}

void KCWindowManager::DestroyAll() {
    // These lists hold bare pointers, so they are emptied before windows destroys the objects.
    stack.clear();
    pending.clear();
    queue.clear();
    windows.clear();
}
