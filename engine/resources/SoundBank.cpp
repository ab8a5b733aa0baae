/*
 * Turns an XML tree into groups of named sound entries, then plays them either as one-shot effects
 * or as a looping playlist. Load only builds the entries; LoadSounds must run on a group before
 * anything in it can be heard, because Start ignores an entry without a sound. After PlayFirst,
 * the bank's Update calls Advance on playing groups at intervals.
 */
#include "engine/resources/SoundBank.h"

#include <pugixml.hpp>

#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/core/TextUtils.h"
#include "engine/platform/Sound.h"
#include "engine/resources/ResourceManager.h"

// ---------------------------------------------------------------------------
// KCSoundGroup

int KCSoundGroup::LoadSounds() {
    if (!g_pResourceManager) return 1;
    for (auto& item : entries) {
        KCSoundEntry& entry = *item.second;
        // An entry that already has its sound is skipped, so a second call takes no second
        // reference and retries only those that failed.
        if (entry.sound) continue;
        entry.sound = g_pResourceManager->AcquireSound(entry.path, entry.bufferCount, entry.streamed);
    }
    return 1;
}

int KCSoundGroup::ReleaseSounds() {
    for (auto& item : entries) {
        KCSoundEntry& entry = *item.second;
        if (!entry.sound) continue;
        if (g_pResourceManager) g_pResourceManager->ReleaseByData(entry.sound);
        // The record may free the sound at the next collection.
        entry.sound = nullptr;
    }
    return 1;
}

void KCSoundGroup::Clear() {
    entries.clear();
    // Erasing the entries invalidates the iterator, so it has to be set back to the end.
    current = entries.end();
    playing = false;
}

KCSoundEntry* KCSoundGroup::Find(const std::string& name) {
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second.get();
}

void KCSoundGroup::SetGain(float value) {
    gain = value;
    for (auto& item : entries) {
        if (item.second->sound) item.second->sound->SetGain(gain);
    }
}

void KCSoundGroup::Start(KCSoundEntry& entry) {
    // With the gain at 0 or less this returns before Stop, so a sound already running is not cut
    // off.
    if (!entry.sound || gain <= 0.0f) return;
    entry.sound->Stop();
    entry.sound->Play();
    if (entry.sound->HasSource()) entry.sound->SetGain(gain);
}

int KCSoundGroup::PlayFirst() {
    if (entries.empty()) return -1;
    current = entries.begin();
    Start(*current->second);
    playing = true;
    return 1;
}

void KCSoundGroup::Advance() {
    if (!playing || entries.empty()) return;
    if (current != entries.end()) {
        KCSound* sound = current->second->sound;
        if (sound && sound->IsMarkedPlaying()) return;
        ++current;
    }
    // With entries a, b and c, the end of c wraps to a; a lone entry restarts itself. An entry
    // without a sound is passed over at the next call.
    if (current == entries.end()) current = entries.begin();
    Start(*current->second);
}

// ---------------------------------------------------------------------------
// KCSoundBank

KCSoundBank::~KCSoundBank() { Clear(); }

void KCSoundBank::Load(const pugi::xml_node& sound) {
    for (pugi::xml_node groupNode : sound.children()) {
        if (groupNode.type() != pugi::node_element) continue;
        auto group = std::make_unique<KCSoundGroup>();
        for (pugi::xml_node entryNode : groupNode.children()) {
            if (entryNode.type() != pugi::node_element) continue;
            auto entry = std::make_unique<KCSoundEntry>();
            entry->path = entryNode.attribute("path").value();
            entry->streamed = IsTrueText(entryNode.attribute("streamed").value());
            entry->bufferCount = StringToInt(entryNode.attribute("cnt_buffers").value());
            entry->name = entryNode.attribute("name").value();
            entry->looped = IsTrueText(entryNode.attribute("looped").value());
            std::unique_ptr<KCSoundEntry>& slot = group->entries[entry->name];
            slot = std::move(entry);
        }
        group->current = group->entries.end();
        // A repeated group name replaces the whole earlier group; their entries are not merged.
        groups[groupNode.attribute("name").value()] = std::move(group);
    }
}

KCSoundGroup* KCSoundBank::FindGroup(const std::string& name) {
    auto it = groups.find(name);
    return it == groups.end() ? nullptr : it->second.get();
}

int KCSoundBank::PlaySound(const std::string& name) {
    KCSoundGroup* group = FindGroup("sounds");
    if (!group) return -1;
    KCSoundEntry* entry = group->Find(name);
    if (!entry || !entry->sound) return -1;
    group->Start(*entry);
    return 1;
}

void KCSoundBank::Update() {
    if (!musicTickEnabled) return;
    accumulatedTime += g_EngineHooks.frameStep.load();
    if (accumulatedTime < checkPeriod) return;
    // The excess is dropped: with a period of 1.0 and steps of 0.4, the look comes at 1.2 and
    // counting restarts from 0.
    accumulatedTime = 0.0f;
    for (auto& item : groups) {
        if (item.second->playing) item.second->Advance();
    }
}

int KCSoundBank::Clear() {
    // Deleting an entry does not drop its sound reference, so ReleaseSounds has to come first.
    groups.clear();
    return 1;
}
