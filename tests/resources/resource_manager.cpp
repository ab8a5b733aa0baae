// Mounting, resource names, shadowing, reference counts and deferred
// freeing, unmounting, and the typed loaders of the resource manager.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "engine/core/Hooks.h"
#include "engine/platform/Render.h"
#include "engine/resources/Repository.h"
#include "tests/resources/ResourceTestSupport.h"

using restest::WriteResource;

namespace {

// Works on the manager that rm() of the base class gives, with two helpers that differ in one
// point: Acquire takes a reference and RootName does not.
class ResourceManager : public restest::ManagerTest {
protected:
    // Get, load as XML and take one reference, as every user does.
    pugi::xml_document* Acquire(const std::string& name) {
        // Answers null for an unknown name or a file that does not parse, and the count stays as
        // it was. Each success must be matched by a release, or the record stays in use and no
        // collection frees it.
        KCResourceFile* file = rm().Get(name);
        if (!file) return nullptr;
        pugi::xml_document* doc = file->LoadXml();
        if (doc) ++file->useCount;
        return doc;
    }
    // Takes no reference, but the document stays loaded until the next collection. This matters to
    // unmounting, since a loaded record keeps its repository waiting. An unknown or unreadable
    // name gives an empty string.
    std::string RootName(const std::string& name) {
        KCResourceFile* file = rm().Get(name);
        pugi::xml_document* doc = file ? file->LoadXml() : nullptr;
        return doc ? doc->document_element().name() : "";
    }
};

TEST_F(ResourceManager, MountAnswers) {
    WriteResource("folder/a.xml", "<a/>");
    std::filesystem::create_directories(restest::ResourcesDir() + "empty");
    WriteResource("plain.bin", "not an archive");
    // Starts with the four bytes that SniffArchive takes for a zip archive, but nothing that
    // follows makes one, so opening it has to fail.
    WriteResource("fake.zip", std::string("PK\x03\x04 garbage", 12));
    WriteResource("../outside/b.xml", "<b/>");
    std::filesystem::create_symlink(restest::ResourcesDir() + "../outside", restest::ResourcesDir() + "linked");
    // The order counts: folder is mounted by the first entry that names it, and the second finds
    // nothing new and answers -110. The last three reach a real folder with a file in it, but
    // outside Resources.
    struct Case {
        const char* name;
        int32_t answer;
    } cases[] = {
        {"missing", -1},   {"empty", -1},  {"plain.bin", -1},  {"fake.zip", -1},     {"folder", 1},
        {"folder", -110},  {"../outside", -1}, {"folder/../../outside", -1}, {"linked", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(KCResourceManager::Mount(c.name), c.answer) << c.name;
    EXPECT_EQ(KCResourceManager::Mount(static_cast<const char*>(nullptr)), -1);
    // Failed mounts leave no repository behind.
    ASSERT_EQ(rm().repositories.size(), 1u);
    EXPECT_EQ(rm().FindRepository("folder")->entries.size(), 1u);
    EXPECT_EQ(rm().Get("b.xml"), nullptr);

    // A new file: mounting again adds it and keeps the loaded record.
    KCResourceFile* a = rm().Get("a.xml");
    ASSERT_NE(Acquire("a.xml"), nullptr);
    // Kept to check below that mounting again neither reloads the document nor changes its
    // address.
    pugi::xml_document* doc = static_cast<pugi::xml_document*>(a->Data());
    WriteResource("folder/c.xml", "<c/>");
    // The answer is 1 because c.xml is new. The same call at the end of the test finds nothing to
    // add and answers -110.
    EXPECT_EQ(KCResourceManager::Mount("folder"), 1);
    EXPECT_EQ(rm().Get("a.xml"), a);
    EXPECT_EQ(a->Data(), doc);
    EXPECT_EQ(a->useCount, 1);
    EXPECT_NE(rm().Get("c.xml"), nullptr);
    EXPECT_EQ(rm().Get("c.xml")->repositoryName, "folder");
    EXPECT_EQ(KCResourceManager::Mount("folder"), -110);
}

// Raised by CountReady while the main repository is mounted with the hook in place.
int g_ready = 0;
int32_t CountReady(std::intptr_t) {
    ++g_ready;
    return 0;
}

TEST_F(ResourceManager, MainRepositoryAndShadowing) {
    WriteResource("one/same.xml", "<one/>");
    WriteResource("two/same.xml", "<two/>");
    WriteResource("two/only_two.xml", "<two/>");
    WriteResource("one/under_main.xml", "<one/>");
    WriteResource("under_main.xml", "<main/>");
    WriteResource("same.xml", "<main/>");

    // Mounted before the main repository: a main file of a mounted name is not added.
    ASSERT_EQ(KCResourceManager::Mount("one"), 1);
    // The callback in place is set aside so that only the counter runs, and is put back before the
    // counter is deleted.
    KCCallback* old = g_EngineHooks.Set(KCHookId::ResourcesReady, nullptr);
    KCCallback* mine = g_EngineHooks.Register(KCHookId::ResourcesReady, CountReady);
    EXPECT_EQ(KCResourceManager::Mount(""), 1);
    g_EngineHooks.Set(KCHookId::ResourcesReady, old);
    delete mine;
    EXPECT_EQ(g_ready, 1);
    // The file does exist in the main folder, but "one" already offers that name, so the main
    // repository gets no record for it.
    EXPECT_EQ(rm().mainRepository.count("under_main.xml"), 0u);
    EXPECT_EQ(RootName("under_main.xml"), "one");
    EXPECT_EQ(RootName("same.xml"), "one");

    // Mounted after it: the main repository wins, then mount order.
    ASSERT_TRUE(KCResourceManager::Unmount(""));
    // "one" still has two cached documents from RootName, so it is only marked here; the
    // collection below removes it.
    ASSERT_EQ(KCResourceManager::Unmount("one"), true);
    rm().CollectGarbage();  // the documents loaded above were still cached
    ASSERT_TRUE(rm().mainRepository.empty() && rm().repositories.empty());
    EXPECT_EQ(KCResourceManager::Mount(""), 1);
    ASSERT_EQ(KCResourceManager::Mount("two"), 1);
    ASSERT_EQ(KCResourceManager::Mount("one"), 1);
    EXPECT_EQ(RootName("same.xml"), "main");
    // A repository name and one blank before the file name reach a copy that the plain name hides.
    EXPECT_EQ(RootName("two same.xml"), "two");
    EXPECT_EQ(RootName("one same.xml"), "one");
    KCResourceFile* mainSame = rm().mainRepository["same.xml"];
    // The record is taken out by hand: its data first, then the record, then its entry in the map,
    // so that no lookup finds a deleted record.
    mainSame->Free();
    delete mainSame;
    rm().mainRepository.erase("same.xml");
    EXPECT_EQ(RootName("same.xml"), "two") << "the repository mounted first wins";
    EXPECT_EQ(RootName("one/same.xml"), "") << "folder repositories hold bare file names";
}

// A single blank splits the name into repository and file if the first piece is a mounted
// repository; otherwise the name is looked up whole. So "rep file.xml" finds file.xml in rep,
// while "with blank.xml" is a file of the main repository. More than one blank finds nothing,
// except for one that ends the name.
TEST_F(ResourceManager, ResourceNameGrammar) {
    WriteResource("game.xml", "<game/>");
    WriteResource("with blank.xml", "<blank/>");
    WriteResource("a b c", "<three/>");
    WriteResource("rep/file.xml", "<rep/>");
    WriteResource("rep/with blank.xml", "<nested/>");
    ASSERT_EQ(KCResourceManager::Mount(""), 1);
    ASSERT_EQ(KCResourceManager::Mount("rep"), 1);
    struct Case {
        const char* name;
        const char* root;  // "" = not found
    } cases[] = {
        {"game.xml", "game"},
        {"file.xml", "rep"},
        {"rep file.xml", "rep"},
        {"rep game.xml", ""},            // the repository has no such entry
        {"rep file.xml ", "rep"},        // a trailing blank ends the last piece
        {"rep  file.xml", ""},           // two blanks
        {" file.xml", ""},               // the repository "" is never mounted
        {"with blank.xml", "blank"},     // "with" is not mounted: looked up whole
        {"rep with blank.xml", ""},      // two blanks
        {"a b c", ""},                   // two blanks, though the file exists
        {"", ""},
        {" ", ""},
        {"missing.xml", ""},
    };
    for (const Case& c : cases) {
        KCResourceFile* file = rm().Get(c.name);
        EXPECT_EQ(file ? RootName(c.name) : "", c.root) << '"' << c.name << '"';
        // lastFound follows each lookup, and a failed one sets it to null.
        EXPECT_EQ(rm().lastFound, file);
    }
    // An unmounted repository's name is just part of a plain name.
    ASSERT_TRUE(KCResourceManager::Unmount("rep"));
    // RootName left file.xml loaded, so rep may still be waiting to go, yet neither form of the
    // name answers any more.
    EXPECT_EQ(rm().Get("rep file.xml"), nullptr);
    EXPECT_EQ(rm().Get("file.xml"), nullptr);
}

TEST_F(ResourceManager, FolderBytesGetATerminator) {
    WriteResource("ten.txt", "0123456789");
    ASSERT_EQ(KCResourceManager::Mount(""), 1);
    KCResourceFile* file = rm().Get("ten.txt");
    // Answers 1 on success and a negative number otherwise: below, -108 for a file that is gone
    // from the disk, -1 for an unknown repository and -109 for packed data that does not unpack.
    ASSERT_EQ(KCPaths::ReadResource(*file), 1);
    EXPECT_EQ(file->size, 10) << "the content, not the terminator";
    EXPECT_EQ(file->Kind(), KCResourceKind::Bytes);
    EXPECT_FALSE(file->loaded) << "reading the bytes is not loading";
    // Eleven bytes are compared although size is 10: the zero behind the content belongs to the
    // buffer, so text can be read up to it.
    EXPECT_EQ(restest::Bytes(file->Data(), 11), std::string("0123456789\0", 11));
    ASSERT_EQ(KCPaths::ReadResource(*file), 1) << "reading again replaces the bytes";
    file->FreeBytes();
    EXPECT_EQ(file->Data(), nullptr);

    std::filesystem::remove(restest::ResourcesDir() + "ten.txt");
    EXPECT_EQ(KCPaths::ReadResource(*file), -108);
    file->repositoryName = "gone";
    EXPECT_EQ(KCPaths::ReadResource(*file), -1);
    // This record belongs to no repository, so the test deletes it itself.
    KCResourceFile* packed = NewResourceFile("bad.kellzo");
    // The tag, an announced size of 5, and three bytes that are no valid stream. The length 13 is
    // given because the string would otherwise end at the first zero.
    WriteResource("bad.kellzo", std::string("kellzo\x05\0\0\0\x01\x02\x03", 13));
    EXPECT_EQ(KCPaths::ReadResource(*packed), -109);
    EXPECT_EQ(packed->Data(), nullptr);
    delete packed;
}

TEST_F(ResourceManager, ReferenceCountsAndDeferredFreeing) {
    WriteResource("doc.xml", "<doc/>");
    WriteResource("broken.xml", "<doc>");
    ASSERT_EQ(KCResourceManager::Mount(""), 1);
    KCResourceFile* file = rm().Get("doc.xml");
    pugi::xml_document* first = Acquire("doc.xml");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Acquire("doc.xml"), first);
    EXPECT_EQ(file->useCount, 2);
    // The answer is true once the count is at or below zero after the release: 2 to 1 is false, 1
    // to 0 is true, and 0 to -1 below is true as well.
    EXPECT_FALSE(rm().ReleaseDocument(first));
    EXPECT_TRUE(rm().ReleaseDocument(first));
    EXPECT_EQ(file->useCount, 0);
    EXPECT_TRUE(file->loaded) << "a release frees nothing";
    EXPECT_EQ(Acquire("doc.xml"), first) << "still cached until the collection";
    EXPECT_TRUE(rm().ReleaseDocument(first));
    EXPECT_TRUE(rm().ReleaseDocument(first)) << "count -1";
    EXPECT_EQ(file->useCount, -1);
    // The two are doc.xml with its count of -1 and broken.xml, which was not even loaded. The
    // answer counts unused records, not freed documents.
    EXPECT_EQ(rm().CollectGarbage(), 2) << "every record nobody uses is counted";
    EXPECT_FALSE(file->loaded);
    EXPECT_EQ(file->Data(), nullptr);
    // The collection sets the count back to zero, so one release too many does not swallow the
    // next reference.
    EXPECT_EQ(file->useCount, 0);
    EXPECT_EQ(rm().FindByData(first), nullptr);
    // The document is gone and its address is used only as a key, which no record matches any
    // more.
    EXPECT_FALSE(rm().ReleaseDocument(first));
    ASSERT_NE(Acquire("doc.xml"), nullptr) << "loaded again after the collection";

    // A record in use is not freed.
    EXPECT_EQ(rm().CollectGarbage(), 1);
    EXPECT_TRUE(file->loaded);
    // Free refuses while the count is above zero, so calling it directly does not get round the
    // references.
    EXPECT_FALSE(file->Free());

    KCResourceFile* broken = rm().Get("broken.xml");
    EXPECT_EQ(broken->LoadXml(), nullptr);
    // A failed parse leaves the record empty, as if it had not been loaded, and not with half a
    // document.
    EXPECT_EQ(broken->Data(), nullptr);
    EXPECT_EQ(broken->Kind(), KCResourceKind::None);
    EXPECT_FALSE(rm().ReleaseByData(nullptr));
}

TEST_F(ResourceManager, HoldersDropTheirReferenceWhenTheyGo) {
    WriteResource("doc.xml", "<doc/>");
    WriteResource("broken.xml", "<doc>");
    ASSERT_EQ(KCResourceManager::Mount(""), 1);
    KCResourceFile* file = rm().Get("doc.xml");
    {
        KCDocumentRef first = rm().HoldDocument("doc.xml");
        ASSERT_TRUE(first);
        EXPECT_STREQ(first->document_element().name(), "doc");
        EXPECT_EQ(file->useCount, 1);
        // The reference changes hands without touching the count, and the holder it came from is
        // empty.
        KCDocumentRef moved = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_EQ(file->useCount, 1) << "a move passes the reference on";
        KCDocumentRef second = rm().HoldDocument("doc.xml");
        EXPECT_EQ(second.get(), moved.get());
        EXPECT_EQ(file->useCount, 2);
        // Two references become one: second drops its own and takes over the one from moved.
        second = std::move(moved);
        EXPECT_EQ(file->useCount, 1) << "the reference moved onto is dropped";
        // An unknown name and a file that does not parse both give an empty holder, so callers
        // have one test to make.
        for (const char* name : {"", "missing.xml", "broken.xml"}) EXPECT_FALSE(rm().HoldDocument(name)) << name;
    }
    // Only second still held a reference at the end of the block; the two emptied holders dropped
    // nothing.
    EXPECT_EQ(file->useCount, 0);
    rm().CollectGarbage();
    EXPECT_FALSE(file->loaded) << "nobody holds it any more";

    // Everything freed while a holder lives: its record may go before it;
    // it drops nothing later.
    KCDocumentRef late = rm().HoldDocument("doc.xml");
    ASSERT_TRUE(late);
    // Frees the document although late still holds it, and sets the count to zero. A holder
    // therefore does not protect its document from this call.
    rm().ReleaseAll();
    EXPECT_EQ(file->useCount, 0);
    EXPECT_TRUE(rm().UnmountMain()) << "the record is deleted";
    // The record has been deleted, so Reset must find out that its reference is void without
    // reading the record.
    late.Reset();
    EXPECT_FALSE(late);
    KCDocumentRef outlives = rm().HoldDocument("doc.xml");
    EXPECT_FALSE(outlives);
    ASSERT_EQ(KCResourceManager::Mount(""), 1);
    outlives = rm().HoldDocument("doc.xml");
    ASSERT_TRUE(outlives);
    // Reset runs below with another manager in the global pointer, and must neither reach into the
    // old one nor count down a record of the new one.
    delete g_pResourceManager;  // the holder outlives its manager
    g_pResourceManager = new KCResourceManager;
    outlives.Reset();
    EXPECT_FALSE(outlives);
}

TEST_F(ResourceManager, UnmountWaitsForLoadedResources) {
    WriteResource("lang/strings.xml", "<lang/>");
    WriteResource("lang/other.xml", "<other/>");
    WriteResource("later/strings.xml", "<later/>");
    WriteResource("idle/x.xml", "<x/>");
    ASSERT_EQ(KCResourceManager::Mount("lang"), 1);
    ASSERT_EQ(KCResourceManager::Mount("idle"), 1);
    pugi::xml_document* held = Acquire("other.xml");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(Acquire("strings.xml"), nullptr);

    // Mounted but with nothing loaded, so there is nothing to wait for.
    EXPECT_TRUE(KCResourceManager::Unmount("idle"));
    EXPECT_EQ(rm().FindRepository("idle"), nullptr) << "nothing loaded: gone at once";

    EXPECT_TRUE(KCResourceManager::Unmount("lang"));
    // Unmount answered true, but the repository is only marked: held still points into a document
    // that it owns.
    KCRepository* lang = rm().FindRepository("lang");
    ASSERT_NE(lang, nullptr) << "a loaded resource keeps it mounted";
    EXPECT_TRUE(lang->unmountRequested);
    EXPECT_EQ(held->document_element().name(), std::string("other"));
    // Its names no longer answer, so what is mounted next is found.
    ASSERT_EQ(KCResourceManager::Mount("later"), 1);
    // The held strings.xml of lang would otherwise come first, as lang was mounted earlier.
    EXPECT_EQ(RootName("strings.xml"), "later");
    EXPECT_EQ(rm().Get("lang other.xml"), nullptr);

    EXPECT_TRUE(rm().ReleaseByData(held));
    // Releasing alone removes nothing, and strings.xml still has its reference.
    EXPECT_NE(rm().FindRepository("lang"), nullptr);
    // Looked up through the repository itself, because the manager no longer answers for names in
    // lang. The pointer is good until the collection in the next line.
    rm().ReleaseDocument(static_cast<pugi::xml_document*>(lang->Find("strings.xml")->Data()));
    rm().CollectGarbage();
    EXPECT_EQ(rm().FindRepository("lang"), nullptr) << "gone once the last resource was collected";
    ASSERT_EQ(KCResourceManager::Mount("lang"), 1);
    EXPECT_EQ(RootName("lang other.xml"), "other");
}

TEST_F(ResourceManager, RemountCallsOffAPendingUnmount) {
    WriteResource("pend/a.xml", "<a/>");
    ASSERT_EQ(KCResourceManager::Mount("pend"), 1);
    pugi::xml_document* doc = Acquire("a.xml");
    // The loaded document turns this into a waiting unmount, so the record and its document
    // survive until the mount below.
    KCResourceManager::Unmount("pend");
    EXPECT_EQ(rm().Get("a.xml"), nullptr);
    EXPECT_EQ(KCResourceManager::Mount("pend"), 1);
    // The same document as before, now with two references, hence the two releases.
    EXPECT_EQ(Acquire("a.xml"), doc);
    rm().ReleaseDocument(doc);
    rm().ReleaseDocument(doc);
    rm().CollectGarbage();
    // The collection frees the unused document but keeps the repository, so the earlier request to
    // unmount is really off.
    EXPECT_NE(rm().FindRepository("pend"), nullptr);
    EXPECT_FALSE(rm().Get("a.xml")->releaseRequested);
}

TEST_F(ResourceManager, UnmountMainDefersLoadedRecords) {
    WriteResource("m1.xml", "<m1/>");
    WriteResource("m2.xml", "<m2/>");
    ASSERT_EQ(KCResourceManager::Mount(""), 1);
    pugi::xml_document* doc = Acquire("m1.xml");
    // For the main repository the answer is false while a loaded record remains; a named
    // repository answers true even when it has to wait.
    EXPECT_FALSE(KCResourceManager::Unmount(""));
    // m2.xml was not loaded and is deleted at once. m1.xml stays and, unlike a file in a waiting
    // named repository, can still be found by name.
    EXPECT_EQ(rm().mainRepository.size(), 1u);
    EXPECT_TRUE(rm().Get("m1.xml")->releaseRequested);
    rm().ReleaseDocument(doc);
    EXPECT_EQ(rm().CollectGarbage(), 1);
    EXPECT_TRUE(rm().mainRepository.empty());
    // The last lookup found m1.xml, which the collection has deleted, so the pointer must not be
    // left on it.
    EXPECT_EQ(rm().lastFound, nullptr);
}

TEST_F(ResourceManager, ReleaseHookDropsOneReference) {
    WriteResource("h.xml", "<h/>");
    WriteResource("lent.bin", "lent");
    ASSERT_EQ(KCResourceManager::Mount(""), 1);
    pugi::xml_document* doc = Acquire("h.xml");
    // Only the address of the data is passed. The record is found from it, so the same call serves
    // documents and lent bytes.
    EXPECT_EQ(ReleaseResourceData(doc), 0);
    EXPECT_EQ(rm().Get("h.xml")->useCount, 0);
    KCResourceFile* lent = rm().Get("lent.bin");
    ASSERT_EQ(KCPaths::ReadResource(*lent), 1);
    void* bytes = lent->LendBytes();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(lent->Kind(), KCResourceKind::LentBytes);
    // Set by hand, so that the release below has a reference to drop.
    lent->useCount = 1;
    ReleaseResourceData(bytes);
    EXPECT_EQ(lent->useCount, 0);
    EXPECT_EQ(rm().pendingFree, 1);
    // Null belongs to no record and is passed over.
    ReleaseResourceData(nullptr);
    rm().CollectGarbage();
    EXPECT_EQ(lent->Data(), nullptr);
}

TEST_F(ResourceManager, TexturesThroughTheRecordingRenderer) {
    // Local to the test, so it is destroyed when the test returns, while the manager lives behind
    // a global pointer. The textures need the renderer when they are freed, hence the manager is
    // deleted by hand at the end.
    KCRender render;
    ASSERT_EQ(render.Init(nullptr, 0.1f, 0.0f), 1);
    WriteResource("tex/a.bmp", restest::TinyBmp(200));
    WriteResource("tex/junk.png", "not an image");
    WriteResource("tex/doc.xml", "<doc/>");
    ASSERT_EQ(KCResourceManager::Mount("tex"), 1);
    KCTexture* fallback = render.GetDefaultTexture();
    // Taken with the default texture in place, so the comparison at the end covers just the
    // textures this test loaded.
    const size_t before = render.TextureCount();

    KCResourceFile* a = rm().Get("a.bmp");
    KCTexture* texture = a->LoadTexture();
    ASSERT_NE(texture, fallback);
    EXPECT_EQ(texture->width, 2);
    EXPECT_EQ(a->LoadTexture(), texture);
    EXPECT_EQ(a->Kind(), KCResourceKind::Texture);
    EXPECT_EQ(rm().Get("junk.png")->LoadTexture(), fallback) << "undecodable: the default texture";
    // No record owns the default texture, so there is no count to lower.
    EXPECT_FALSE(rm().ReleaseTexture(fallback));
    // A record loaded as one kind is not loaded over as another.
    KCResourceFile* doc = rm().Get("doc.xml");
    ASSERT_NE(doc->LoadXml(), nullptr);
    // The document stays loaded and the caller gets the default texture; the other way round,
    // LoadXml answers null. Neither changes the kind of a loaded record.
    EXPECT_EQ(doc->LoadTexture(), fallback);
    EXPECT_EQ(a->LoadXml(), nullptr);
    KCResourceFile* missing = NewResourceFile("nowhere.bmp");
    missing->repositoryName = "no such folder";
    EXPECT_EQ(missing->LoadTexture(), fallback);
    // A failed load leaves the record unloaded even though LoadTexture did return a texture.
    EXPECT_FALSE(missing->loaded);
    delete missing;

    {
        KCTextureRef held = rm().HoldTexture("a.bmp");
        EXPECT_EQ(held.get(), texture);
        EXPECT_EQ(a->useCount, 1);
        // The holder is empty here, where LoadTexture would give the default texture, so callers
        // have to test it before use.
        EXPECT_FALSE(rm().HoldTexture("junk.png")) << "no reference on the default texture";
    }
    EXPECT_EQ(a->useCount, 0);

    ++a->useCount;
    // The count goes from 1 to 0 and then to -1. Both releases answer true, and a count below zero
    // does not keep the texture from being collected.
    EXPECT_TRUE(rm().ReleaseTexture(texture));
    EXPECT_TRUE(rm().ReleaseTexture(texture)) << "count -1";
    rm().CollectGarbage();
    EXPECT_FALSE(a->loaded);
    // The texture has been freed, and the pointer is only compared with those the renderer knows.
    EXPECT_FALSE(render.IsKnownTexture(texture));
    EXPECT_EQ(render.TextureCount(), before);
    EXPECT_TRUE(render.IsKnownTexture(fallback));
    delete g_pResourceManager;  // before the renderer goes
    g_pResourceManager = nullptr;
}

// A picture that cannot be shown is named on standard error with the reason,
// once however often it is loaded and decoded again (a screen drops its
// pictures when it hides and loads them anew when it comes back). The
// pictures are one of the game's own, damaged as a file can be.
TEST_F(ResourceManager, PicturesThatCannotBeShownAreReportedOnceByName) {
    KCRender render;
    ASSERT_EQ(render.Init(nullptr, 0.1f, 0.0f), 1);
    const std::string png = restest::ReadFile(VANTOR_SOURCE_DIR "/Resources/data/share/screens/menu/menu_button.png");
    const std::size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string damaged = png;
    // Skips the four letters of the chunk name and changes the eight bytes behind them, where the
    // zlib stream begins. A first byte of 0x78, for example, becomes 0x22, which no longer names
    // the deflate method.
    for (std::size_t i = idat + 4; i < idat + 12; ++i) damaged[i] = char(damaged[i] ^ 0x5A);  // the zlib header
    WriteResource("pics/damaged.png", damaged);
    // Ends 36 bytes into the image data, so everything before it is whole and only the data runs
    // out.
    WriteResource("pics/cut.png", png.substr(0, idat + 40));
    WriteResource("pics/junk.png", "not an image");
    WriteResource("pics/good.png", png);
    ASSERT_EQ(KCResourceManager::Mount("pics"), 1);

    testing::internal::CaptureStderr();
    for (int round = 0; round < 3; ++round) {
        for (const char* name : {"pics damaged.png", "pics cut.png", "pics junk.png", "pics gone.png", "pics good.png"}) {
            KCTextureRef held = rm().HoldTexture(name);
            // Asking for a pixel forces the decoding. Without it, damage inside the image data
            // would not be noticed or reported.
            if (held) held->GetPixel(0, 0);  // decoded when first needed
        }
        // Each holder has gone by the end of its pass through the inner loop, so the pictures are
        // unused here and are freed.
        rm().CollectGarbage();  // the next round loads and decodes them anew
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string lines[] = {
        "picture \"pics damaged.png\": image data is damaged (bad zlib header); it is drawn transparent\n",
        "picture \"pics cut.png\": image data is truncated; it is drawn transparent\n",
        "picture \"pics junk.png\": not a readable image; it is drawn transparent\n",
        "picture \"pics gone.png\": not found; it is drawn transparent\n",
    };
    std::size_t length = 0;
    for (const std::string& line : lines) {
        const std::size_t at = err.find(line);
        EXPECT_NE(at, std::string::npos) << line << err;
        // The search goes on one character behind the first match, so a second report of the same
        // picture would be found.
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "twice: " << line;
        length += line.size();
    }
    // Each line was found once, so equal lengths mean that nothing else was written.
    EXPECT_EQ(err.size(), length) << err;  // nothing about the good one
    delete g_pResourceManager;  // before the renderer goes
    // Cleared so that nothing reaches the deleted manager through the global pointer.
    g_pResourceManager = nullptr;
}

}  // namespace
