#include "engine/runtime/Loader.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/platform/Thread.h"

namespace KEL {

KC_LOADER* g_pCurrentLoader = nullptr;

namespace {
int RunLoaderWork(void* argument) {
    KC_LOADER* loader = static_cast<KC_LOADER*>(argument);
    return loader->threadFunction ? loader->threadFunction(loader) : 0;
}
}  // namespace

KC_LOADER::~KC_LOADER() { Finish(); }

void KC_LOADER::Finish() {
    if (threadRecord) {
        threadRecord->Join();
        KCThread::Remove(threadRecord);
        threadRecord = nullptr;
#ifdef __GLIBC__
        // What the work thread freed stays in its own heap arena, which glibc
        // does not hand back by itself (several megabytes after loading).
        malloc_trim(0);
#endif
    }
    if (g_pCurrentLoader == this) g_pCurrentLoader = nullptr;
}

void KC_LOADER::Deleter::operator()(KC_LOADER* loader) const {
    if (!loader) return;
    loader->Finish();
    delete loader;
}

void KC_LOADER::Start() {
    if (threadRecord) return;  // one work thread per loader
    threadRecord = KCThread::Start(&RunLoaderWork, this);
}

bool KC_LOADER::WorkEnded() const { return threadRecord && threadRecord->HasFinished(); }

void KC_LOADER::WaitForWork() {
    if (threadRecord) threadRecord->Join();
}

int32_t KC_LOADER::ExitCode() const { return threadRecord ? threadRecord->ExitCode() : 0; }

}  // namespace KEL

int32_t GetLoaderExitCode() { return KEL::g_pCurrentLoader ? KEL::g_pCurrentLoader->ExitCode() : 0; }
