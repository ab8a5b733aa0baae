/*
 * Checks how KCCommandHistory runs, undoes and deletes the commands pushed to it. A fake command
 * writes each execution, undo and destruction into a journal, and the tests compare that journal,
 * joined into one string, with the expected order. The history takes ownership on Push, so tests
 * hand over raw pointers and never delete them. Destructors write to the journal too, so it must
 * be declared before the history and outlive it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/tasks/CommandHistory.h"

namespace {

struct Journal {
    std::vector<std::string> events;
};

class FakeCommand : public KICommandBase {
public:
    bool executes = true;
    bool complete = true;
    std::function<void()> onUndo;  // runs inside Undo (e.g. a level restart)

    // `ok` becomes the answer of Execute and `done` that of IsComplete; the defaults give a
    // command that is accepted and can be undone at once.
    FakeCommand(Journal* j, const std::string& label, bool ok = true, bool done = true)
        : KICommandBase(label), executes(ok), complete(done), m_journal(j) {}
    // The base class still exists while this body runs, so `name` can be read here.
    ~FakeCommand() override { m_journal->events.push_back("~" + name); }
    bool Execute() override {
        m_journal->events.push_back("exec " + name);
        return executes;
    }
    void Undo() override {
        m_journal->events.push_back("undo " + name);
        // Runs after the undo is logged, so whatever the hook causes appears behind this command's
        // own "undo" entry.
        if (onUndo) onUndo();
    }
    bool IsComplete() override { return complete; }

private:
    Journal* m_journal;
};

class Listener : public KICommandListener {
public:
    std::vector<std::string> seen;
    void OnCommandPushed(KICommandBase* c) override { seen.push_back("pushed " + c->name); }
    void OnCommandUndone(KICommandBase* c) override { seen.push_back("undone, last " + c->name); }
};

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    // The separator goes in front of every entry but the first: "exec A" and "~A" give "exec A,
    // ~A".
    for (const auto& e : v) s += (s.empty() ? "" : ", ") + e;
    return s;
}

}  // namespace

TEST(CommandHistory, ExecuteUndoInOrderAndEmptyHistory) {
    Journal j;
    KCCommandHistory history;
    EXPECT_FALSE(history.Undo());  // empty
    EXPECT_FALSE(history.Push(nullptr));
    EXPECT_TRUE(history.Push(new FakeCommand(&j, "A")));
    EXPECT_TRUE(history.Push(new FakeCommand(&j, "B")));
    EXPECT_TRUE(history.Undo());
    EXPECT_TRUE(history.Undo());
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(Join(j.events), "exec A, exec B, undo B, ~B, undo A, ~A");
}

TEST(CommandHistory, RefusedCommandIsDeletedAndChangesNothing) {
    Journal j;
    KCCommandHistory history;
    history.Push(new FakeCommand(&j, "A"));
    EXPECT_FALSE(history.Push(new FakeCommand(&j, "bad", false)));
    EXPECT_EQ(history.Size(), 1u);
    EXPECT_EQ(Join(j.events), "exec A, exec bad, ~bad");
}

TEST(CommandHistory, IncompleteCommandsAreSkippedAndKept) {
    Journal j;
    Listener listener;
    KCCommandHistory history;
    history.listener = &listener;
    auto* a = new FakeCommand(&j, "A");
    // The raw pointer stays usable while the history holds the command, here until the last Undo
    // deletes it.
    auto* b = new FakeCommand(&j, "B", true, false);  // still working over frames
    history.Push(a);
    history.Push(b);
    EXPECT_TRUE(history.Undo());  // undoes A, B stays
    ASSERT_EQ(history.Size(), 1u);
    EXPECT_EQ(history.Commands().front(), b);
    EXPECT_FALSE(history.Undo());  // only an incomplete command left
    b->complete = true;
    EXPECT_TRUE(history.Undo());
    EXPECT_EQ(Join(j.events), "exec A, exec B, undo A, ~A, undo B, ~B");
    // The listener hears of the command last in the history at that moment.
    EXPECT_EQ(Join(listener.seen), "pushed A, pushed B, undone, last B, undone, last B");
}

TEST(CommandHistory, DestructionDeletesEveryCommandOnce) {
    Journal j;
    {
        KCCommandHistory history;
        history.Push(new FakeCommand(&j, "A"));
        history.Push(new FakeCommand(&j, "B", true, false));
    }
    // Compared only after the inner scope has destroyed the history. No "undo" entry appears:
    // destruction deletes commands, even the incomplete B, without undoing them.
    EXPECT_EQ(Join(j.events), "exec A, exec B, ~A, ~B");
}

TEST(CommandHistory, UndoThatChangesTheHistoryFromInside) {
    struct Case {
        const char* what;
        std::function<void(KCCommandHistory&)> fromUndo;
        const char* events;
        std::size_t left;
    } cases[] = {
        // The history is cleared from the undo: every command deleted once.
        {"clear", [](KCCommandHistory& h) { h.Clear(); }, "undo B, ~A, ~B", 0},
        // A further undo from the undo reaches the older command, not B again.
        {"undo", [](KCCommandHistory& h) { EXPECT_TRUE(h.Undo()); }, "undo B, undo A, ~A, ~B", 0},
    };
    for (const Case& c : cases) {
        Journal j;
        {
            KCCommandHistory history;
            history.Push(new FakeCommand(&j, "A"));
            auto* b = new FakeCommand(&j, "B");
            b->onUndo = [&] { c.fromUndo(history); };
            history.Push(b);
            // Drops the two "exec" entries, so the expected strings begin with the undo.
            j.events.clear();
            EXPECT_TRUE(history.Undo()) << c.what;
            EXPECT_EQ(history.Size(), c.left) << c.what;
            EXPECT_EQ(Join(j.events), c.events) << c.what;
        }
    }
}
