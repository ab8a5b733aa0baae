#pragma once
// Undo support: commands that may take several frames to take effect, and a
// history that keeps the executed ones, oldest first, and undoes the most
// recent complete one on request. The history owns every command it holds.
// There is no redo.
#include <list>
#include <utility>
#include <string>
#include <vector>

class KICommandBase {
public:
    std::string name;

    explicit KICommandBase(std::string commandName = std::string()) : name(std::move(commandName)) {}
    KICommandBase(const KICommandBase&) = delete;
    KICommandBase& operator=(const KICommandBase&) = delete;
    virtual ~KICommandBase() = default;

    // Carries out (or starts) the action; false when the command fails.
    virtual bool Execute() = 0;
    // Reverses the action.
    virtual void Undo() = 0;
    // True once the action has fully taken effect.
    virtual bool IsComplete() = 0;
};

// Told of what the history does; nothing in the engine attaches one.
class KICommandListener {
public:
    virtual ~KICommandListener() = default;
    virtual void OnCommandPushed(KICommandBase* command) = 0;
    // Receives the command that is last in the history at that moment,
    // before the undone one is removed.
    virtual void OnCommandUndone(KICommandBase* command) = 0;
};

class KCCommandHistory {
public:
    KICommandListener* listener = nullptr;

    KCCommandHistory() = default;
    KCCommandHistory(const KCCommandHistory&) = delete;
    KCCommandHistory& operator=(const KCCommandHistory&) = delete;
    ~KCCommandHistory() { Clear(); }

    // Executes the command and keeps it; a command that fails is deleted and
    // the history is unchanged. The history owns the command in every case.
    bool Push(KICommandBase* command);
    // Undoes and deletes the newest complete command (newer incomplete ones
    // stay); false when there is none.
    bool Undo();
    // Deletes every command (one whose undo is running is deleted when that
    // undo returns).
    void Clear();

    std::size_t Size() const { return m_commands.size(); }
    bool Empty() const { return m_commands.empty(); }
    const std::list<KICommandBase*>& Commands() const { return m_commands; }

private:
    std::list<KICommandBase*> m_commands;
    std::vector<KICommandBase*> m_undoing;  // commands whose Undo is running, innermost last
};
