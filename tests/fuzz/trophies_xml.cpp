// Reads the bytes as a trophies file and tests every trophy against values
// at the edges of each type (zero, the lowest int, NaN, the condition's own
// value) through the manager's Update, with a listener on the bus: nothing
// may divide by zero or overflow (the sanitizers watch), each trophy is
// announced at most once, and Update earns exactly what EvaluateCondition
// says it should. The input is accepted when it reads as a trophies file.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "game/app/Trophies.h"
#include "game/gameplay/EventIds.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

struct Listener : KEL::gListener {
    std::vector<KEL::G_TROPHY*> earned;
    void OnTrophy(KEL::G_TROPHY* trophy) { earned.push_back(trophy); }
};

std::vector<TrophyValue> EdgeValues(const TrophyValue& condition) {
    std::vector<TrophyValue> values;
    const float floats[] = {0.0f, -0.0f, 1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), condition.floatValue};
    const int32_t ints[] = {0, 1, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                            condition.intValue};
    const uint32_t uints[] = {0u, 1u, std::numeric_limits<uint32_t>::max(), condition.uintValue};
    for (int i = 0; i < 7; ++i) {
        TrophyValue v;
        v.name = condition.name;
        v.boolValue = i % 2 == 0;
        v.floatValue = floats[i];
        v.intValue = ints[i % 6];
        v.uintValue = uints[i % 4];
        values.push_back(v);
    }
    return values;
}

}  // namespace

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return false;

    KCEventBus bus;
    Listener listener;
    listener.RegisterHandler<&Listener::OnTrophy>(gcEventId::TrophyEarned, &listener);
    bus.AddListener(&listener);

    KCTrophyManager manager(bus);
    if (!manager.Read(doc)) return false;
    std::size_t expected = 0;
    for (const auto& trophy : manager.Trophies()) {
        for (const TrophyValue& condition : trophy->conditions)
            for (const TrophyValue& value : EdgeValues(condition)) {
                const double progress = EvaluateCondition(condition, value);
                const bool ratio = condition.op == TrophyOperator::Equal || condition.op == TrophyOperator::GreaterEqual;
                if ((!ratio || condition.type == TrophyValueType::Bool) && progress != 0.0 && progress != 1.0)
                    std::abort();  // a comparison answers 0 or 1
                // The first trophy of a name is the one Update tests.
                const bool first = manager.Find(trophy->name) == trophy.get();
                const bool wasAchieved = trophy->achieved;
                const bool earned = manager.Update(trophy->name, value);
                const bool should = first && !wasAchieved && trophy->conditions.size() == 1 && progress >= 1.0;
                if (earned != should) std::abort();
                if (earned) ++expected;
            }
    }
    if (listener.earned.size() != expected) std::abort();
    for (std::size_t i = 0; i < listener.earned.size(); ++i)
        for (std::size_t j = i + 1; j < listener.earned.size(); ++j)
            if (listener.earned[i] == listener.earned[j]) std::abort();
    manager.SelectPlayer(u"a");
    for (const auto& trophy : manager.Trophies())
        if (trophy->achieved) std::abort();
    return true;
}
