#include "engine/tasks/CommandHistory.h"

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
        if (!command->IsComplete()) continue;
        command->Undo();
        if (listener) listener->OnCommandUndone(m_commands.back());
        // Found again by value: an undo that pushed or undid further commands
        // may have changed the list.
        for (auto pos = m_commands.begin(); pos != m_commands.end(); ++pos) {
            if (*pos == command) {
                m_commands.erase(pos);
                break;
            }
        }
        delete command;
        return true;
    }
    return false;
}

void KCCommandHistory::Clear() {
    std::list<KICommandBase*> commands;
    commands.swap(m_commands);
    for (KICommandBase* command : commands) delete command;
}
