#pragma once
// gcApplication: the application object. It reads the start-up
// configuration into three settings maps (the game settings of "game.xml",
// the chosen edition record and the gameplay settings the edition names),
// mounts the share folders, selects the language, reads back the user's
// own "game.xml" and decides the display mode.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Property.h"
#include "engine/resources/FolderLock.h"
#include "engine/resources/SafeFile.h"

class KCGameContext;

class gcApplication {
public:
    // The two bar orientations of the letterbox (side bars or top and
    // bottom bars); BarFlags answers exactly one.
    enum BarFlag : uint32_t { BarsSide = 1, BarsTopBottom = 2 };

    // The file "editions.xml" of the share folder "data/share/main/other".
    static constexpr const char* kEditionsFile = "data/share/main/other editions.xml";
    static constexpr const char* kProductId = "LattixByTorvane";
    // The game's name, before any of its data is read: the window's title
    // from its creation until the localised one replaces it, and the
    // window's class (WM_CLASS on X11, the app id on Wayland), which a
    // desktop file's StartupWMClass names. The shipped product name and
    // English title are the same (a test holds them to it).
    static constexpr const char* kGameName = "Lattix";

    // Built on first use.
    static gcApplication& Instance();

    gcApplication();
    ~gcApplication();
    gcApplication(const gcApplication&) = delete;
    gcApplication& operator=(const gcApplication&) = delete;

    KCPropertyMap gameSettings;
    KCPropertyMap gameplaySettings;
    KCPropertyMap editionSettings;

    KCGameContext* Context() const { return m_context.get(); }

    // The start-up sequence; false = the start failed (no edition matched,
    // a folder name that is not plain, another game holds the user folder:
    // that one is told to the player). The game is made after it, by the
    // application entry.
    // Missing or broken configuration files end the program through the
    // fatal loading error.
    bool Start();
    bool LoadEdition();
    void MountShareFolders();
    void UnmountShareFolders();
    void CollectShareFolders(const std::string& folder);
    const std::vector<std::string>& ShareFolders() const { return m_shareFolders; }

    // $XDG_DATA_HOME/<company>/<product>/ (an absolute XDG_DATA_HOME only,
    // else $HOME/.local/share/...), with a trailing "/". Empty when
    // "company" or "product" is not one plain folder name or no home is
    // known.
    std::string UserFolder() const;
    // One folder name: not empty, not "." or "..", no separator, no control
    // character.
    static bool IsPlainFolderName(const std::string& name);

    // Writes every game setting to the user's "game.xml" through the safe
    // writer. Nothing is written while an existing user file has not been
    // read (it would be lost unread). False when nothing was written.
    bool SaveUserSettings();
    // Reads "fullscreen" back from the user's "game.xml"; false when there
    // is no usable file. A file that does not parse is set aside (its
    // backup is read in its place) and the settings of "game.xml" stay.
    // A "fullscreen" that is no switch (1, 0, true, false, yes or no) keeps
    // the shipped value, with a line on standard error; the shipped file's
    // own is held the same way (off when wrong).
    bool LoadUserSettings();
    // What LoadUserSettings does with the bytes of the user's file: the
    // switches they give go into settings (file names them in what is
    // reported). False when the bytes do not parse.
    static bool ReadUserSettings(const std::string& bytes, KCPropertyMap& settings, const std::string& file);
    // The bytes SaveUserSettings writes for settings.
    static std::string SerialiseUserSettings(const KCPropertyMap& settings);
    void ApplyDisplayMode();
    void SetFullscreen(bool fullscreen) { gameSettings.SetBool("fullscreen", fullscreen); }
    // The class of the edition's "platform": 0 other, 1 "O", 2 "I", 3 "A".
    int PlatformClass() const;
    bool IsMobilePlatform() const { return PlatformClass() >= 2; }

    // The bars' orientation for a picture of width x height around a canvas
    // of canvasWidth x canvasHeight, as the renderer's letterbox places the
    // canvas in it: top and bottom bars when the picture is relatively
    // taller than the canvas, side bars otherwise (0 wide for the canvas's
    // own shape).
    static uint32_t BarFlagsFor(int32_t width, int32_t height, int32_t canvasWidth, int32_t canvasHeight);
    // The picture the window shows: the renderer's back buffer, which is the
    // drawable the system gave (its shape need not be the desktop's); the
    // desktop before there is one.
    static void PictureSize(int32_t& width, int32_t& height);
    // The orientation for that picture around the canvas, now.
    uint32_t BarFlags() const;
    int32_t CanvasWidth() const { return m_canvasWidth; }
    int32_t CanvasHeight() const { return m_canvasHeight; }

    // Plays the named entry of the sound group "sounds" (the window
    // manager's click sound); empty or unknown names play nothing.
    void PlayClickSound(const std::string& name);

    // Deletes the game context, unmounts what the start mounted and lets go
    // of the user folder (the game is torn down before).
    void Shutdown();
    // Lets go, before Shutdown, of the user folder that Start held against
    // a second game, which may then start on it at once.
    void ReleaseUserFolder() { m_userFolderHold.Release(); }

private:
    std::unique_ptr<KCGameContext> m_context;
    std::vector<std::string> m_shareFolders;
    int32_t m_canvasWidth = 1024;
    int32_t m_canvasHeight = 768;
    // The user file was not read yet: one that exists is not saved over.
    bool m_userFileUnread = true;
    // What its read left in place (KCSafeFile::MaySaveAfter).
    KCSafeFile::ReadResult m_userFileRead;
    // Held from Start to Shutdown: no second game uses the folder meanwhile.
    KCFolderLock m_userFolderHold;
};
