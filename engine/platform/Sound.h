#pragma once
// The engine's audio layer: one OpenAL device and context, and Ogg Vorbis
// sounds decoded from an image in memory, either completely into one buffer
// when they are opened or in 48000-byte chunks through two buffers that the
// sound thread refills while they play.
//
// Every operation that touches the sound list, a source or a buffer takes the
// sound lock (g_SoundLock, engine/platform/Thread.h). It is re-entrant, so
// Play and Stop may be called from inside the thread's update pass.
//
// No OpenAL or Vorbis header is seen through this file: handles are kept as
// plain integers and opaque pointers.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/sound/MemoryStream.h"

struct OggVorbis_File;
struct vorbis_comment;
struct vorbis_info;

// One Ogg Vorbis file held in memory. Made only by KCSoundSystem::CreateSound
// and destroyed only by KCSoundSystem::DestroySound (or with the system).
class KCSound {
public:
    // Bytes of PCM a chunked sound decodes per buffer.
    static constexpr int kChunkBytes = 48000;
    // At most this many sources exist at once, over all sounds.
    static constexpr int kMaxSources = 16;

    KCSound();
    ~KCSound();
    KCSound(const KCSound&) = delete;
    KCSound& operator=(const KCSound&) = delete;

    // Opens the stream over `data` (which stays owned by the caller and must
    // live as long as the sound). 1 ok; -112 when the stream cannot be opened,
    // has more than two channels, or has no known length. The reason goes to
    // standard error with `name` (the resource name), when there is one.
    int Open(void* data, int length, int bufferCount, bool wholeBuffer, const std::string& name = std::string());

    // Starts the sound from where its decoder stands (the beginning after
    // open or stop). Does nothing while it is already playing, and leaves it
    // silent when all kMaxSources sources are taken.
    void Play();
    // Stops it, frees its source (and a chunked sound's buffers) and rewinds.
    void Stop();
    // The sound has a source, is marked playing and the source plays.
    bool IsPlaying();
    // One step of the sound thread; the caller holds the sound lock.
    void Update();
    // Decodes into the PCM buffer and hands it to `buffer`: bytes decoded,
    // 0 at the end of the stream, a negative decoder error.
    int FillBuffer(unsigned int buffer);
    // Reads the OpenAL error; when there is one, stops the sound: true.
    bool CheckError();

    // AL_GAIN of the current source; false (nothing set) without a source.
    bool SetGain(float gain);
    // AL_GAIN of the current source, -1 without one.
    float Gain();
    // The playback position in sample frames within the source's queue,
    // -1 without a source.
    int SampleOffset();

    // Hands the image bytes back to the one who gave them and forgets them.
    // Free them only after KCSoundSystem::DestroySound of this sound: until
    // then the decoder may still read them. The resource manager frees a
    // sound as: under g_SoundLock Stop(), TakeData(), DestroySound, then free.
    void* TakeData();
    const void* Data() const { return m_data; }
    int Length() const { return m_length; }

    // The playing mark: set by Play, cleared by Stop. Safe from any thread.
    bool IsMarkedPlaying() const { return m_playing.load(); }
    bool HasSource() const { return m_source.load() != 0; }
    bool IsWholeBuffer() const { return m_wholeBuffer; }
    int BufferSize() const { return m_bufferSize; }
    int BufferCount() const { return m_bufferCount; }
    int Channels() const { return m_channels; }
    int Rate() const { return m_rate; }
    // The OpenAL format value (AL_FORMAT_MONO16 or AL_FORMAT_STEREO16).
    int Format() const { return m_format; }
    // Seconds of audio the device has played of this sound since it was
    // opened, over all plays: the sample frames of the buffers that played
    // out plus the position in the queue now playing, at the stream's rate.
    float PlayTime() const;
    // Sizes of the latest fills since the last Play (up to kFillLog of them,
    // oldest first), for diagnostics and tests.
    static constexpr int kFillLog = 8;
    std::vector<int> RecentFills() const;

    // Sources in use over all sounds.
    static int SourcesInUse();

private:
    // Runs use(source) under the sound lock when there is a source: true
    // when it ran without an OpenAL error.
    template <typename Use>
    bool WithSource(Use use);
    void ReleaseSource();
    void Rewind();
    // Frees the decoder and its stream state; nothing decodes afterwards.
    void CloseDecoder();
    void NoteFill(int bytes);
    bool QueueInitialChunks();
    void RefillProcessed(int count);
    // Queue bookkeeping for PlayTime: a buffer of `bytes` joined the queue /
    // the oldest queued buffer left it after it played.
    void NoteQueued(int bytes);
    void NotePlayedOut();
    // Sample frames the source played of what it has queued now.
    int64_t FramesPlayedInQueue() const;
    // Adds what the source played to m_playedFrames before it goes.
    void CountPlayedOnRelease();

    int m_bufferSize = 0;
    OggVorbis_File* m_decoder = nullptr;
    bool m_decoderOpen = false;
    int m_bufferCount = 1;
    std::vector<char> m_pcm;
    // Sample frames played out (see PlayTime) and those queued now, oldest
    // buffer first.
    int64_t m_playedFrames = 0;
    std::array<int, 2> m_queuedFrames{};
    int m_queuedCount = 0;
    int m_wholeBytes = 0;  // PCM bytes in a whole-buffer sound's one buffer
    vorbis_comment* m_comment = nullptr;
    vorbis_info* m_info = nullptr;

    void* m_data = nullptr;
    int m_length = 0;
    KCMemoryStream m_stream;
    int m_format = 0;
    std::atomic<unsigned int> m_source{0};
    unsigned int m_buffer1 = 0;
    unsigned int m_buffer2 = 0;
    int m_rate = 0;
    int m_channels = 0;
    bool m_wholeBuffer = false;
    std::atomic<bool> m_playing{false};
    // A chunked sound whose decoder has run out: the queued buffers play
    // out before the sound stops.
    bool m_draining = false;
    void* m_context = nullptr;
    std::array<int, kFillLog> m_fills{};
    int m_fillCount = 0;
};

// The one sound system: the OpenAL device, its context, the listener and the
// list of every sound. The constructor registers g_pSoundSystem.
class KCSoundSystem {
public:
    KCSoundSystem();
    // Stops and destroys the remaining sounds, then detaches and destroys the
    // context and closes the device.
    ~KCSoundSystem();
    KCSoundSystem(const KCSoundSystem&) = delete;
    KCSoundSystem& operator=(const KCSoundSystem&) = delete;

    // Opens the default device: 1 ok, -1 when there is none.
    int Init();
    // A sound over `data` (kept by the caller until the sound is destroyed),
    // or null when it cannot be opened (standard error says why, with the
    // resource name when one is given).
    KCSound* CreateSound(void* data, int length, int bufferCount, bool wholeBuffer,
                         const std::string& name = std::string());
    // Stops and destroys a sound of the list: 1; -1 when it is not in it.
    // The sound's source goes back to the pool. Its image bytes are not freed.
    int DestroySound(KCSound* sound);

    bool HasDevice() const { return m_hasDevice.load(); }
    // Number of sounds in the list; safe from any thread.
    int SoundCount() const { return m_soundCount.load(); }
    // One pass of the sound thread: updates every sound under the sound lock.
    void UpdateAll();

private:
    void* m_device = nullptr;
    void* m_context = nullptr;
    float m_listenerPosition[3] = {0, 0, 0};
    float m_listenerVelocity[3] = {0, 0, 0};
    float m_listenerOrientation[6] = {0, 0, 0, 0, 0, 0};
    int m_lastDeviceError = 0;
    std::vector<KCSound*> m_sounds;
    std::atomic<bool> m_hasDevice{false};
    std::atomic<int> m_soundCount{0};
};

// The sound streaming thread's body. Its argument is the KCSoundSystem it
// serves (given to KCThread::Start, kept in the thread record), which must
// outlive the thread; with a null argument the thread idles until stopped.
// While no stop is asked: one update pass over every sound when the system
// has a device and sounds, then a 10 ms sleep. Never stopped while it holds
// the sound lock. Answers -113.
int SoundThreadProc(void* arg);
