// Stub bodies; the OpenAL and Vorbis work follows.
#include "engine/platform/Sound.h"

#include "engine/core/Globals.h"

KCSound::KCSound() = default;
KCSound::~KCSound() = default;
int KCSound::Open(void* data, int length, int bufferCount, bool wholeBuffer) {
    m_data = data;
    m_length = length;
    m_bufferCount = bufferCount;
    m_wholeBuffer = wholeBuffer;
    return -112;
}
void KCSound::Play() {}
void KCSound::Stop() {}
bool KCSound::IsPlaying() { return false; }
void KCSound::Update() {}
int KCSound::FillBuffer(unsigned int) { return 0; }
bool KCSound::CheckError() { return false; }
bool KCSound::SetGain(float) { return false; }
float KCSound::Gain() { return -1.0f; }
int KCSound::SampleOffset() { return -1; }
void* KCSound::TakeData() {
    void* data = m_data;
    m_data = nullptr;
    return data;
}
std::vector<int> KCSound::RecentFills() const { return {}; }
int KCSound::SourcesInUse() { return 0; }

KCSoundSystem::KCSoundSystem() { g_pSoundSystem = this; }
KCSoundSystem::~KCSoundSystem() {
    if (g_pSoundSystem == this) g_pSoundSystem = nullptr;
}
int KCSoundSystem::Init() { return -1; }
KCSound* KCSoundSystem::CreateSound(void*, int, int, bool) { return nullptr; }
int KCSoundSystem::DestroySound(KCSound*) { return -1; }
void KCSoundSystem::UpdateAll() {}

int SoundThreadProc(void*) { return -113; }
