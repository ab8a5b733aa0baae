#include "engine/platform/Sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>
#include <mutex>

#include "engine/core/Globals.h"
#include "engine/core/Results.h"
#include "engine/core/TextUtils.h"
#include "engine/platform/Thread.h"
#include "engine/platform/sound/OggProbe.h"

namespace {

// Sources in use over all sounds; changed only under the sound lock.
std::atomic<int> s_sourcesInUse{0};

using SoundGuard = std::lock_guard<KCSoundLock>;

KCSoundLock& SoundLock() { return g_SoundLock; }

std::size_t ReadCallback(void* buffer, std::size_t size, std::size_t count, void* stream) {
    return MemoryStreamRead(buffer, size, count, stream);
}
int SeekCallback(void* stream, ogg_int64_t offset, int whence) {
    return MemoryStreamSeek(stream, offset, whence);
}
long TellCallback(void* stream) { return MemoryStreamTell(stream); }

// Drops a pending OpenAL error; true when there was one.
bool ClearAlError() { return alGetError() != AL_NO_ERROR; }

}  // namespace

// ---------------------------------------------------------------------------
// KCSound

KCSound::KCSound() = default;

KCSound::~KCSound() {
    SoundGuard guard(SoundLock());
    // A playing sound hands its source back before it goes.
    Stop();
    CloseDecoder();
    if (m_context && m_buffer1 != 0) {
        alDeleteBuffers(1, &m_buffer1);
        ClearAlError();
    }
    m_buffer1 = 0;
}

int KCSound::Open(void* data, int length, int bufferCount, bool wholeBuffer, const std::string& name) {
    // Which sound a failure is about: its resource name when known.
    const std::string who = name.empty() ? std::string("sound") : "sound \"" + EscapedForLine(name) + "\"";
    const char* const w = who.c_str();
    m_bufferCount = bufferCount;
    m_data = data;
    m_length = length;
    m_stream.data = static_cast<const unsigned char*>(data);
    m_stream.length = (data && length > 0) ? length : 0;
    m_stream.position = 0;
    m_wholeBuffer = wholeBuffer;

    m_decoder = new OggVorbis_File();
    const ov_callbacks callbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};
    if (!m_stream.data || ov_open_callbacks(&m_stream, m_decoder, nullptr, 0, callbacks) < 0) {
        const auto headers = ProbeOggHeaders(m_stream.data, static_cast<std::size_t>(m_stream.length));
        if (headers == KCOggHeaders::Cut)
            ErrorLine("%s: Ogg Vorbis stream cut inside its headers (%d bytes)", w, m_length);
        else if (headers == KCOggHeaders::Complete)
            ErrorLine("%s: Ogg Vorbis headers that do not decode (%d bytes)", w, m_length);
        else
            ErrorLine("%s: not an Ogg Vorbis stream (%d bytes)", w, m_length);
        return KEL::kResultLoadFailed;
    }
    m_decoderOpen = true;
    m_comment = ov_comment(m_decoder, -1);
    m_info = ov_info(m_decoder, -1);
    m_channels = m_info ? m_info->channels : 0;
    m_rate = m_info ? static_cast<int>(m_info->rate) : 0;
    if (m_channels < 1 || m_channels > 2 || m_rate <= 0) {
        ErrorLine("%s: %d channels at %d Hz; only mono and stereo play", w, m_channels, m_rate);
        return KEL::kResultLoadFailed;
    }
    m_format = m_channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    m_playing = false;
    m_playedFrames = 0;
    m_queuedCount = 0;

    // The whole-buffer size comes from the stream's length, so a stream that
    // does not know it (or is too long for one buffer) is refused.
    const ogg_int64_t frames = ov_pcm_total(m_decoder, -1);
    if (frames < 0 || frames > INT_MAX / 4) {
        ErrorLine("%s: stream length unknown or too long", w);
        return KEL::kResultLoadFailed;
    }
    m_bufferSize = m_wholeBuffer ? static_cast<int>(frames) * 4 : kChunkBytes;

    SoundGuard guard(SoundLock());
    m_context = alcGetCurrentContext();
    // No device: the sound never plays, so it never decodes either.
    if (!m_context) return 1;
    ClearAlError();
    if (m_wholeBuffer) {
        alGenBuffers(1, &m_buffer1);
        if (ClearAlError()) {
            m_buffer1 = 0;
            ErrorLine("%s: no OpenAL buffer", w);
            return KEL::kResultLoadFailed;
        }
        m_wholeBytes = FillBuffer(m_buffer1);
        if (m_wholeBytes < 0 || ClearAlError()) {
            ErrorLine("%s: the stream does not decode", w);
            return KEL::kResultLoadFailed;
        }
        // The samples live in the OpenAL buffer from now on, and the decoder
        // (tens of kilobytes of Vorbis state) has nothing left to decode.
        std::vector<char>().swap(m_pcm);
        CloseDecoder();
    }
    return 1;
}

void KCSound::CloseDecoder() {
    if (!m_decoder) return;
    if (m_decoderOpen) ov_clear(m_decoder);
    delete m_decoder;
    m_decoder = nullptr;
    m_decoderOpen = false;
    m_comment = nullptr;
    m_info = nullptr;
}

int KCSound::FillBuffer(unsigned int buffer) {
    // A whole-buffer sound's decoder is gone once its one buffer is full.
    if (!m_decoderOpen) return 0;
    // Made at the first fill: a streamed sound that never plays holds no chunk.
    if (m_pcm.empty()) m_pcm.assign(static_cast<std::size_t>(m_bufferSize), 0);
    int total = 0;
    while (total < static_cast<int>(m_pcm.size())) {
        int link = 0;
        const long got = ov_read(m_decoder, m_pcm.data() + total,
                                 static_cast<int>(m_pcm.size()) - total, 0, 2, 1, &link);
        if (got == OV_HOLE) continue;  // a gap in the data; decoding goes on after it
        if (got < 0) return static_cast<int>(got);
        if (got == 0) break;
        // A chained link in another format cannot go into this sound's buffers.
        const vorbis_info* info = ov_info(m_decoder, link);
        if (!info || info->channels != m_channels || info->rate != m_rate) break;
        total += static_cast<int>(got);
    }
    alBufferData(buffer, m_format, m_pcm.data(), total, m_rate);
    NoteFill(total);
    return total;
}

void KCSound::NoteFill(int bytes) {
    if (m_fillCount < kFillLog) {
        m_fills[m_fillCount++] = bytes;
    } else {
        for (int i = 1; i < kFillLog; ++i) m_fills[i - 1] = m_fills[i];
        m_fills[kFillLog - 1] = bytes;
    }
}

std::vector<int> KCSound::RecentFills() const {
    SoundGuard guard(SoundLock());
    return std::vector<int>(m_fills.begin(), m_fills.begin() + m_fillCount);
}

void KCSound::Rewind() {
    if (m_decoderOpen) ov_pcm_seek(m_decoder, 0);
    m_draining = false;
}

void KCSound::Play() {
    if (!m_context) return;
    SoundGuard guard(SoundLock());
    if (m_playing.load() || m_source.load() != 0) return;
    if (s_sourcesInUse.load() >= kMaxSources) return;
    ClearAlError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (ClearAlError() || source == 0) return;
    ++s_sourcesInUse;
    m_source = source;
    m_playing = true;
    m_fillCount = 0;
    m_draining = false;

    m_queuedCount = 0;
    if (m_wholeBuffer) {
        alSourcei(source, AL_BUFFER, static_cast<ALint>(m_buffer1));
        NoteQueued(m_wholeBytes);
    } else if (!QueueInitialChunks()) {
        return;
    }
    if (CheckError()) return;
    alSourcePlay(source);
    CheckError();
}

// Both chunk buffers get data before the first play: a buffer that was never
// filled cannot be queued behind a filled one.
bool KCSound::QueueInitialChunks() {
    ALuint buffers[2] = {0, 0};
    alGenBuffers(2, buffers);
    if (CheckError()) return false;
    m_buffer1 = buffers[0];
    m_buffer2 = buffers[1];
    const ALuint source = m_source.load();
    int queued = 0;
    for (ALuint buffer : buffers) {
        const int got = FillBuffer(buffer);
        if (got <= 0) {
            m_draining = true;
            break;
        }
        alSourceQueueBuffers(source, 1, &buffer);
        if (CheckError()) return false;
        NoteQueued(got);
        ++queued;
    }
    if (queued == 0) {
        // Nothing to play at all.
        Stop();
        return false;
    }
    return true;
}

void KCSound::NoteQueued(int bytes) {
    if (m_queuedCount >= static_cast<int>(m_queuedFrames.size()) || m_channels <= 0) return;
    m_queuedFrames[m_queuedCount++] = bytes / (2 * m_channels);
}

void KCSound::NotePlayedOut() {
    if (m_queuedCount <= 0) return;
    m_playedFrames += m_queuedFrames[0];
    for (int i = 1; i < m_queuedCount; ++i) m_queuedFrames[i - 1] = m_queuedFrames[i];
    --m_queuedCount;
}

int64_t KCSound::FramesPlayedInQueue() const {
    const ALuint source = m_source.load();
    if (!m_context || source == 0) return 0;
    // The offset counts from the start of what is still queued. It is read
    // before the state: the mixer may run the source dry between the two,
    // and a stopped source's offset reads 0, which after a "playing" would
    // step the time back. Read this way round, the state then says stopped
    // and the whole queue counts.
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    int64_t frames = 0;
    if (state == AL_PLAYING || state == AL_PAUSED) {
        if (offset > 0) frames = offset;
    } else if (state == AL_STOPPED) {
        // A source that ran dry played all it still had queued.
        for (int i = 0; i < m_queuedCount; ++i) frames += m_queuedFrames[i];
    }
    ClearAlError();
    return frames;
}

void KCSound::CountPlayedOnRelease() {
    m_playedFrames += FramesPlayedInQueue();
    m_queuedCount = 0;
}

void KCSound::ReleaseSource() {
    CountPlayedOnRelease();
    ALuint source = m_source.load();
    alSourceStop(source);
    alDeleteSources(1, &source);
    --s_sourcesInUse;
    m_source = 0;
    if (!m_wholeBuffer) {
        ALuint buffers[2] = {m_buffer1, m_buffer2};
        alDeleteBuffers(2, buffers);
        m_buffer1 = m_buffer2 = 0;
    }
}

void KCSound::Stop() {
    if (!m_context || m_source.load() == 0) return;
    SoundGuard guard(SoundLock());
    if (m_source.load() == 0) return;
    Rewind();
    ReleaseSource();
    // An error here is dropped: stopping again could only fail again.
    ClearAlError();
    m_playing = false;
}

bool KCSound::CheckError() {
    if (alGetError() == AL_NO_ERROR) return false;
    Stop();
    return true;
}

bool KCSound::IsPlaying() {
    if (!m_context) return false;
    SoundGuard guard(SoundLock());
    const ALuint source = m_source.load();
    if (source == 0 || !m_playing.load()) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (ClearAlError()) return false;
    return state == AL_PLAYING;
}

void KCSound::RefillProcessed(int count) {
    const ALuint source = m_source.load();
    for (int i = 0; i < count; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        if (CheckError()) return;
        NotePlayedOut();
        // After the end of the data a processed buffer just leaves the queue.
        if (m_draining) continue;
        const int got = FillBuffer(buffer);
        if (got > 0) {
            alSourceQueueBuffers(source, 1, &buffer);
            if (CheckError()) return;
            NoteQueued(got);
        } else {
            // End of the data (or a decoder error): what is queued plays out.
            m_draining = true;
        }
    }
}

void KCSound::Update() {
    const ALuint source = m_source.load();
    if (!m_context || source == 0 || !m_playing.load()) return;
    if (m_wholeBuffer) {
        if (!IsPlaying()) Stop();
        return;
    }
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    if (CheckError()) return;
    if (processed == 0 && !m_draining) {
        // Nothing played out yet: the source is still busy with its queue
        // (a stopped source counts every queued buffer as processed).
        return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (CheckError()) return;
    if (m_draining) {
        if (state != AL_PLAYING) Stop();
        return;
    }
    // One buffer per pass while the source plays. A source that ran dry
    // would replay whatever stays queued, so it gets all of them fresh.
    RefillProcessed(state == AL_PLAYING ? 1 : processed);
    if (m_source.load() == 0) return;
    if (state != AL_PLAYING) {
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        if (CheckError()) return;
        // Every buffer still queued is fresh: the processed ones left above.
        if (queued == 0 && m_draining) {
            Stop();
            return;
        }
        if (queued > 0) {
            alSourcePlay(source);
            if (CheckError()) return;
        }
    }
}

template <typename Use>
bool KCSound::WithSource(Use use) {
    if (!m_context) return false;
    SoundGuard guard(SoundLock());
    const ALuint source = m_source.load();
    if (source == 0) return false;
    use(source);
    return !ClearAlError();
}

bool KCSound::SetGain(float gain) {
    return WithSource([gain](ALuint source) { alSourcef(source, AL_GAIN, gain); });
}

float KCSound::Gain() {
    ALfloat gain = -1.0f;
    return WithSource([&gain](ALuint source) { alGetSourcef(source, AL_GAIN, &gain); }) ? gain : -1.0f;
}

int KCSound::SampleOffset() {
    ALint offset = -1;
    const bool ok = WithSource([&offset](ALuint source) { alGetSourcei(source, AL_SAMPLE_OFFSET, &offset); });
    return ok ? offset : -1;
}

float KCSound::PlayTime() const {
    SoundGuard guard(SoundLock());
    if (m_rate <= 0) return 0.0f;
    const int64_t frames = m_playedFrames + FramesPlayedInQueue();
    return static_cast<float>(static_cast<double>(frames) / m_rate);
}

void* KCSound::TakeData() {
    void* data = m_data;
    m_data = nullptr;
    return data;
}

int KCSound::SourcesInUse() { return s_sourcesInUse.load(); }

// ---------------------------------------------------------------------------
// KCSoundSystem

KCSoundSystem::KCSoundSystem() { g_pSoundSystem = this; }

KCSoundSystem::~KCSoundSystem() {
    {
        SoundGuard guard(SoundLock());
        for (KCSound* sound : m_sounds) delete sound;
        m_sounds.clear();
        m_soundCount = 0;
        m_hasDevice = false;
    }
    if (m_device) {
        alcMakeContextCurrent(nullptr);
        if (m_context) alcDestroyContext(static_cast<ALCcontext*>(m_context));
        alcCloseDevice(static_cast<ALCdevice*>(m_device));
    }
    m_context = nullptr;
    m_device = nullptr;
    if (g_pSoundSystem == this) g_pSoundSystem = nullptr;
}

int KCSoundSystem::Init() {
    if (m_device) return 1;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return -1;
    // No effect sends: the engine uses no effects, and every one of the
    // context's voices would carry their state (about 0.8 MB).
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    m_lastDeviceError = alcGetError(device);
    if (!context) {
        // Without a context nothing could ever play: report it like no device.
        alcCloseDevice(device);
        return -1;
    }
    alcMakeContextCurrent(context);
    m_device = device;
    m_context = context;

    const float position[3] = {1.0f, 1.0f, 1.0f};
    const float velocity[3] = {0.0f, 0.0f, 0.0f};
    const float orientation[6] = {1.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) m_listenerPosition[i] = position[i];
    for (int i = 0; i < 3; ++i) m_listenerVelocity[i] = velocity[i];
    for (int i = 0; i < 6; ++i) m_listenerOrientation[i] = orientation[i];
    alListenerfv(AL_POSITION, m_listenerPosition);
    alListenerfv(AL_VELOCITY, m_listenerVelocity);
    alListenerfv(AL_ORIENTATION, m_listenerOrientation);
    m_lastDeviceError = alcGetError(device);
    ClearAlError();
    m_hasDevice = true;
    return 1;
}

KCSound* KCSoundSystem::CreateSound(void* data, int length, int bufferCount, bool wholeBuffer,
                                    const std::string& name) {
    auto* sound = new KCSound();
    if (sound->Open(data, length, bufferCount, wholeBuffer, name) != 1) {
        sound->TakeData();  // the bytes stay the caller's
        delete sound;
        return nullptr;
    }
    SoundGuard guard(SoundLock());
    m_sounds.push_back(sound);
    m_soundCount = static_cast<int>(m_sounds.size());
    return sound;
}

int KCSoundSystem::DestroySound(KCSound* sound) {
    SoundGuard guard(SoundLock());
    for (auto it = m_sounds.begin(); it != m_sounds.end(); ++it) {
        if (*it != sound) continue;
        m_sounds.erase(it);
        m_soundCount = static_cast<int>(m_sounds.size());
        delete sound;  // stops it first, so its source goes back to the pool
        return 1;
    }
    return -1;
}

void KCSoundSystem::UpdateAll() {
    SoundGuard guard(SoundLock());
    // The size is read again at every step: an update may stop a sound, and
    // the list can only change under this lock.
    for (std::size_t i = 0; i < m_sounds.size(); ++i) m_sounds[i]->Update();
}

int SoundThreadProc(void* arg) {
    // The system comes with the thread record (set before the thread
    // started), never from the global, which the main thread writes.
    KCSoundSystem* system = static_cast<KCSoundSystem*>(arg);
    // A stop is only looked at between passes, so the thread never ends
    // while it holds the sound lock.
    while (!KCThread::StopRequestedForCurrent()) {
        if (system && system->HasDevice() && system->SoundCount() > 0) system->UpdateAll();
        if (KCThread::WaitForStopCurrent(10)) break;
    }
    return KEL::kResultFinished;
}
