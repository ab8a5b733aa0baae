#include "engine/tasks/CommandHistory.h"

#include <algorithm>
#include <utility>

bool KCCommandHistory::Push(KICommandBase* command) {
    if (!command) return false;
    if (!command->Execute()) {
        delete command;
        return false;
    }
    m_commands.push_back(command);
    if (listener) listener->OnCommandPushed(command);
    return true;
}

bool KCCommandHistory::Undo() {
    for (auto it = m_commands.end(); it != m_commands.begin();) {
        --it;
        KICommandBase* command = *it;
        // A command whose undo is running (an undo that asks for another
        // undo) is not undone a second time.
        if (std::find(m_undoing.begin(), m_undoing.end(), command) != m_undoing.end()) continue;
        if (!command->IsComplete()) continue;
        m_undoing.push_back(command);
        command->Undo();
        m_undoing.pop_back();
        if (listener && !m_commands.empty()) listener->OnCommandUndone(m_commands.back());
        // Taken out by value: the undo may have pushed, undone or cleared
        // commands. It is deleted here in every case (a clear meanwhile left
        // it to this call).
        m_commands.remove(command);
        delete command;
        return true;
    }
    return false;
}

void KCCommandHistory::Clear() {
    std::list<KICommandBase*> commands;
    commands.swap(m_commands);
    for (KICommandBase* command : commands) {
        // A command whose undo is running is deleted by that undo.
        if (std::find(m_undoing.begin(), m_undoing.end(), command) != m_undoing.end()) continue;
        delete command;
    }
}
