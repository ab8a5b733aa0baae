// One immediate post delivered to 1, 10 and 100 listeners, each with a
// no-argument handler for the id; a payload post for comparison.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/EventBus.h"

namespace {

class Listener : public KEL::gListener {
public:
    Listener() {
        // Id 4 is the one BM_ImmediatePost sends. PostString is given no id by its caller; OnText,
        // under id 11, is the handler here that takes a string.
        RegisterHandler<&Listener::On>(4, this);
        RegisterHandler<&Listener::OnText>(11, this);
        // A few other ids, as game objects hold several handlers.
        RegisterHandler<&Listener::On>(18, this);
        RegisterHandler<&Listener::On>(19, this);
        RegisterHandler<&Listener::On>(22, this);
    }
    void On() { ++calls; }
    void OnText(const std::string& text) { calls += static_cast<int>(text.size()); }
    int calls = 0;
};

// The bus is given raw pointers, so each listener is held by unique_ptr and keeps its address
// while the vector grows.
struct Setup {
    KCEventBus bus;
    std::vector<std::unique_ptr<Listener>> listeners;
    explicit Setup(int count) {
        for (int i = 0; i < count; ++i) {
            listeners.push_back(std::make_unique<Listener>());
            bus.AddListener(listeners.back().get());
        }
    }
};

void BM_ImmediatePost(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.bus.Post(4);
        // Makes the compiler treat memory as read and changed here, so the handlers' additions to
        // calls can't be merged or dropped between passes.
        benchmark::ClobberMemory();
    }
    // Counts deliveries, not posts: with 100 listeners one pass is 100 items, so the rates of the
    // three sizes compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImmediatePost)->Arg(1)->Arg(10)->Arg(100);

void BM_StringPost(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)));
    const std::string text = "item_name";
    for (auto _ : state) {
        s.bus.PostString(text);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringPost)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
