#pragma once
// Named sounds over the sound system: a bank of groups read from the sound
// bank XML, each a map of entries naming a sound resource. The group
// "sounds" holds the effects played by name; the group "music" runs as a
// playlist that moves on when its track has ended.
//
// The bank is read and its sounds loaded on the loader thread during set-up
// and used on the main thread afterwards. The KCSound calls take the sound
// lock themselves; the playing mark read by Advance is safe from any thread.
#include <map>
#include <memory>
#include <string>

namespace pugi {
class xml_node;
}
class KCSound;

class KCSoundEntry {
public:
    std::string name;
    std::string path;  // resource name of the Ogg Vorbis file
    bool looped = false;    // kept; no effect on playback
    bool streamed = false;  // true: decoded whole at load; false: chunked playback
    int bufferCount = 0;    // handed to the sound; no effect on playback
    // The loaded resource's sound; the entry holds one reference on it.
    KCSound* sound = nullptr;
};

class KCSoundGroup {
public:
    using EntryMap = std::map<std::string, std::unique_ptr<KCSoundEntry>>;

    // Sorted by name: this is the playlist order.
    EntryMap entries;
    // AL_GAIN of every sound the group starts; 0 or less starts nothing.
    float gain = 1.0f;
    bool playing = false;  // runs as a playlist
    EntryMap::iterator current = entries.end();

    KCSoundGroup() = default;
    KCSoundGroup(const KCSoundGroup&) = delete;
    KCSoundGroup& operator=(const KCSoundGroup&) = delete;

    // Loads every entry's sound through the resource manager and takes one
    // reference on each; an entry whose file is missing or broken stays
    // without a sound. 1.
    int LoadSounds();
    // Drops the reference of every entry's sound and forgets it. 1.
    int ReleaseSounds();
    // Deletes every entry.
    void Clear();
    KCSoundEntry* Find(const std::string& name);
    // Stores the gain and applies it to every sound that has a source now.
    void SetGain(float value);
    // Starts the playlist at its first entry: -1 for an empty group, else 1.
    int PlayFirst();
    // Moves to the next entry (wrapping) once the current one has ended.
    void Advance();
    // The current entry, or null.
    KCSoundEntry* Current() { return current == entries.end() ? nullptr : current->second.get(); }

    // Restarts an entry's sound from its beginning at the group's gain.
    void Start(KCSoundEntry& entry);
};

class KCSoundBank {
public:
    using GroupMap = std::map<std::string, std::unique_ptr<KCSoundGroup>>;

    GroupMap groups;
    float reservedGain = 1.0f;  // kept; not read here
    bool musicTickEnabled = false;
    float checkPeriod = 1.0f;  // seconds between looks at the playlists
    float accumulatedTime = 0.0f;

    KCSoundBank() = default;
    ~KCSoundBank();
    KCSoundBank(const KCSoundBank&) = delete;
    KCSoundBank& operator=(const KCSoundBank&) = delete;

    // Builds the groups and entries from the children of the element "sound";
    // no sound is loaded yet. A repeated name replaces the earlier one.
    void Load(const pugi::xml_node& sound);
    KCSoundGroup* FindGroup(const std::string& name);
    // Restarts the effect `name` of the group "sounds": -1 when it is not
    // there or has no sound, else 1 (also when the gain starts nothing).
    int PlaySound(const std::string& name);
    // Once per frame: every check period, advances the playing groups.
    void Update();
    // Deletes every group. 1.
    int Clear();
};
