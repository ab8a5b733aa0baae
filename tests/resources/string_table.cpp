// The string table read from a "strings.xml" workbook, and the language
// manager that mounts the language folder and caches its workbook.
#include <gtest/gtest.h>

#include "engine/resources/Repository.h"
#include "engine/resources/StringTable.h"
#include "tests/resources/ResourceTestSupport.h"

using restest::WriteResource;

namespace {

// A workbook of rows; each row is a list of cell texts ("" = an empty cell
// element without data, "@N:text" = a cell with ss:Index="N").
std::string Workbook(const std::vector<std::vector<std::string>>& rows, const std::string& second = "") {
    // The default namespace and the ss prefix name the same URI, so the plain Row and Cell
    // elements and the ss:Index attribute all belong to the spreadsheet namespace that the table
    // looks for.
    std::string x =
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Worksheet ss:Name=\"Texts\"><Table>\n";
    for (const auto& row : rows) {
        x += "<Row>";
        for (const std::string& cell : row) {
            if (cell.empty()) {
                // A cell element without Data still takes up its column, unlike a cell that is
                // left out.
                x += "<Cell/>";
            } else if (cell[0] == '@') {
                // The index is a single digit: "@3:third" gives substr(1, 1) = "3" and substr(3) =
                // "third". Cell texts go in unescaped, so a caller that wants "<" has to pass
                // "&lt;".
                x += "<Cell ss:Index=\"" + cell.substr(1, 1) + "\"><Data ss:Type=\"String\">" + cell.substr(3) + "</Data></Cell>";
            } else {
                x += "<Cell><Data ss:Type=\"String\">" + cell + "</Data></Cell>";
            }
        }
        x += "</Row>\n";
    }
    x += "</Table></Worksheet>";
    // The text becomes the key of a complete row on a second worksheet, so a reader that went past
    // the first sheet would find it with the value "second sheet".
    if (!second.empty())
        x += "<Worksheet><Table><Row><Cell><Data>" + second + "</Data></Cell><Cell><Data>second sheet</Data></Cell></Row></Table></Worksheet>";
    return x + "</Workbook>\n";
}

// Parses the text and loads it with the default columns. The document dies on return while the
// table lives on, so the checks made on the result also show that the table keeps its own copies
// of the texts.
KCStringTable TableOf(const std::string& xml) {
    pugi::xml_document doc;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    KCStringTable table;
    table.LoadWorkbook(doc);
    return table;
}

TEST(StringTable, RowsAndCells) {
    KCStringTable table = TableOf(Workbook(
        {
            {"title_txt", "Nonogram"},
            {"only_key"},
            {"title_txt", "Second title"},
            {"indexed_txt", "@3:third", "fourth"},  // the index leaves column 2 empty
            {"", "no key"},
            {"greeting", "Привет, &lt;мир&gt;", "third column"},
            {},
        },
        "second_only"));
    // Each of the seven rows makes an entry, including the repeated key and the row without cells,
    // and the ids count the rows from 1.
    ASSERT_EQ(table.entryCount, 7);
    EXPECT_EQ(table.entries[0].id, 1);
    EXPECT_EQ(table.entries[6].id, 7);
    EXPECT_EQ(table.Find("title_txt"), "Nonogram") << "the first row of a key wins";
    EXPECT_EQ(table.Find("only_key"), "Value not loaded");
    // Index 3 puts "third" in column 3 and "fourth" after it in column 4, so the value column 2
    // was never filled and keeps the placeholder.
    EXPECT_EQ(table.Find("indexed_txt"), "Value not loaded");
    // An empty cell element in the key column gives an empty key, which can be looked up; the row
    // with no cells at all keeps the placeholder as its key instead.
    EXPECT_EQ(table.entries[4].key, "");
    EXPECT_EQ(table.Find(""), "no key");
    EXPECT_EQ(table.entries[6].key, "Value not loaded");
    // A key that is not there is answered with itself, whereas a key whose row has no value gives
    // "Value not loaded".
    EXPECT_EQ(table.Find("missing_txt"), "missing_txt");
    EXPECT_EQ(table.Find("second_only"), "second_only") << "only the first worksheet is read";
    EXPECT_EQ(table.Find("Title_txt"), "Title_txt") << "keys are case-sensitive";
    // GetText answers in UTF-16, and the entities of the XML arrive as plain characters.
    EXPECT_EQ(table.GetText("greeting"), u"Привет, <мир>");
    EXPECT_EQ(table.GetTextByString("missing"), u"missing");
    // A missing key answered for a temporary key outlives that key.
    const std::string& kept = table.Find(std::string("a_key_too_long_for_the_small_string_buffer"));
    EXPECT_EQ(kept, "a_key_too_long_for_the_small_string_buffer");

    table.Clear();
    EXPECT_EQ(table.entryCount, 0);
    EXPECT_EQ(table.Find("title_txt"), "title_txt");
}

TEST(StringTable, OtherColumnsAndOddNodes) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        "<Workbook><Worksheet><Table><Column/>"
        "<Row><!-- note --><Cell><Data>a</Data></Cell> <Cell ss:Index=\"5\">loose text<Data>k</Data></Cell><Cell><Data><B>bold</B>v</Data></Cell></Row>"
        "</Table></Worksheet></Workbook>"));
    KCStringTable table;
    // The columns count from 1. The ss prefix is not declared in this document, so ss:Index="5" is
    // ignored and the second cell stays in column 2: the key is "k", without the loose text beside
    // its Data, and the value is "v", without the text of the nested B.
    table.keyColumn = 2;
    table.valueColumn = 3;
    table.Load(doc.child("Workbook").child("Worksheet").child("Table").child("Row"));
    ASSERT_EQ(table.entryCount, 1);
    EXPECT_EQ(table.Find("k"), "v") << "a workbook in no namespace counts cells by position";

    // A document without a Workbook gives an empty table and no failure.
    KCStringTable empty;
    empty.LoadWorkbook(pugi::xml_document());
    EXPECT_EQ(empty.entryCount, 0);
}

// Elements are the spreadsheet namespace's whatever their prefix; elements
// of other namespaces and attributes without that namespace do not count.
TEST(StringTable, NamespacesIndexAndMerge) {
    const std::string ns = "\"urn:schemas-microsoft-com:office:spreadsheet\"";
    // The key and text expected of the first row; an empty key means that the workbook must give
    // no entries. In the merge case MergeAcross="1" makes the first cell cover columns 1 and 2, so
    // "c3" falls into column 3 and the value stays unset.
    struct Case {
        std::string xml;
        std::string key, text;
    } cases[] = {
        {"<s:Workbook xmlns:s=" + ns + "><s:Worksheet><s:Table><s:Row><s:Cell><s:Data>k</s:Data></s:Cell>"
         "<s:Cell s:Index=\"3\"><s:Data>third</s:Data></s:Cell></s:Row></s:Table></s:Worksheet></s:Workbook>",
         "k", "Value not loaded"},
        {"<Workbook xmlns=" + ns + " xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
         "<x:Worksheet><Table><Row><Cell><Data>wrong</Data></Cell><Cell><Data>sheet</Data></Cell></Row></Table></x:Worksheet>"
         "<Worksheet xmlns:q=" + ns + "><Table><Row><Cell q:Index=\"2\"><Data>v</Data></Cell></Row></Table></Worksheet></Workbook>",
         "Value not loaded", "v"},
        // An unprefixed attribute has no namespace; an index cannot move back.
        {"<Workbook xmlns=" + ns + " xmlns:ss=" + ns + "><Worksheet><Table><Row><Cell Index=\"3\"><Data>k</Data></Cell>"
         "<Cell ss:Index=\"1\"><Data>v</Data></Cell><Cell ss:Index=\"x2\"><Data>c3</Data></Cell></Row></Table></Worksheet></Workbook>",
         "k", "v"},
        {"<Workbook xmlns=" + ns + " xmlns:ss=" + ns + "><Worksheet><Table><Row><Cell ss:MergeAcross=\"1\"><Data>k</Data></Cell>"
         "<Cell><Data>c3</Data></Cell></Row><Row><Cell ss:Index=\"99999999999\"><Data>k2</Data></Cell></Row></Table></Worksheet></Workbook>",
         "k", "Value not loaded"},
        {"<Workbook xmlns=\"urn:other\"><Worksheet><Table><Row><Cell><Data>k</Data></Cell></Row></Table></Worksheet></Workbook>",
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        KCStringTable table = TableOf(c.xml);
        if (c.key.empty()) {
            EXPECT_EQ(table.entryCount, 0);
            continue;
        }
        // At least one, since the merge case has a second row, whose huge index only has to be
        // survived.
        ASSERT_GE(table.entryCount, 1);
        EXPECT_EQ(table.entries[0].key, c.key);
        EXPECT_EQ(table.entries[0].text, c.text);
    }
}

// "office_strings.xml" was saved by LibreOffice from "office_strings.csv"
// (see fixtures/README): it writes "ss:Worksheet" under a default-namespace
// "Workbook" and leaves empty cells out, giving the next cell its ss:Index.
TEST(StringTable, OfficeSuiteWorkbook) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(VANTOR_SOURCE_DIR "/tests/resources/fixtures/office_strings.xml"));
    KCStringTable table;
    table.LoadWorkbook(doc);
    ASSERT_EQ(table.entryCount, 6);
    EXPECT_EQ(table.GetText("title_txt"), u"Японский кроссворд");
    EXPECT_EQ(table.Find("empty_first"), "Value not loaded");
    EXPECT_EQ(table.entries[2].key, "Value not loaded") << "the empty first cell is not the key";
    EXPECT_EQ(table.entries[2].text, "orphan text");
    EXPECT_EQ(table.Find("skip_txt"), "Value not loaded") << "the third column's text stays in the third column";
    EXPECT_EQ(table.Find("quote_txt"), "Скажи \"привет\", друг");
    EXPECT_EQ(table.GetText("last_txt"), u"Конец");

    // The same document read again with another value column finds the text that the first table
    // passed over, which shows that "skip_txt" has its text in column 3. The column is set before
    // loading.
    KCStringTable third;
    third.valueColumn = 3;
    third.LoadWorkbook(doc);
    EXPECT_EQ(third.GetText("skip_txt"), u"Третья колонка");
}

// Gives each test two good languages (en, de), one whose workbook does not parse (ru) and one
// folder without a workbook (empty), with en as both default and fallback.
class LanguageManager : public restest::ManagerTest {
protected:
    void SetUp() override {
        restest::ManagerTest::SetUp();
        WriteResource("data/en/strings.xml", Workbook({{"hello", "Hello"}}));
        // A second file of the language, which a test keeps in use across a switch.
        WriteResource("data/en/flag.xml", "<en/>");
        WriteResource("data/de/strings.xml", Workbook({{"hello", "Hallo"}}));
        WriteResource("data/ru/strings.xml", "<Workbook><Worksheet>");  // does not parse
        WriteResource("data/empty/readme.txt", "no workbook here");
        languages.folderPrefix = "data/";
        languages.defaultLanguage = "en";
        languages.fallbackLanguage = "en";
    }
    void TearDown() override {
        // The member is destroyed only after TearDown, and its destructor unmounts as well, so the
        // language has to let go here, before the base class takes its set-up down.
        languages.UnmountLanguage();
        restest::ManagerTest::TearDown();
    }
    // "(none)" stands for no document; a document without the key would give "hello", so the two
    // cases can be told apart.
    std::string Hello(pugi::xml_document* doc) {
        if (!doc) return "(none)";
        KCStringTable table;
        table.LoadWorkbook(*doc);
        return table.Find("hello");
    }
    KCLanguageManager languages;
};

// The manager goes first, as the engine's objects go before the game's at
// an exit() in mid-run: its view goes with it, and the language lets go
// of its folder and its workbook without reaching the freed manager.
TEST_F(LanguageManager, ALanguageThatOutlivesTheManagerLetsGoWithoutIt) {
    ASSERT_NE(languages.SelectLanguage("en"), nullptr);
    delete g_pResourceManager;
    // delete does not clear a pointer by itself, so this shows that the manager's destructor
    // resets the global one.
    EXPECT_EQ(g_pResourceManager, nullptr);
    // TearDown calls this once more, so it must also bear being repeated with nothing mounted.
    languages.UnmountLanguage();
    EXPECT_TRUE(languages.currentLanguage.empty());
    EXPECT_FALSE(languages.document);
}

TEST_F(LanguageManager, DefaultSwitchAndFallback) {
    pugi::xml_document* en = languages.SelectLanguage("");
    EXPECT_EQ(languages.currentLanguage, "en");
    EXPECT_EQ(Hello(en), "Hello");
    EXPECT_EQ(languages.LanguagePath("en"), "data/en");
    EXPECT_EQ(languages.SelectLanguage("en"), en) << "the current language changes nothing";
    // Selecting the current language again must not take a second use of the workbook, or a later
    // switch could not release it.
    EXPECT_EQ(rm().Get("strings.xml")->useCount, 1);

    // Something of the old language is still in use while switching.
    KCResourceFile* flag = rm().Get("flag.xml");
    ASSERT_NE(flag->LoadXml(), nullptr);
    // The use is counted by hand and given back by ReleaseByData below. Until then the folder
    // data/en stays mounted beside data/de, and the garbage collection after the release removes
    // it.
    ++flag->useCount;
    EXPECT_EQ(Hello(languages.SelectLanguage("de")), "Hallo") << "the switch really switches";
    EXPECT_EQ(languages.currentLanguage, "de");
    ASSERT_NE(rm().FindRepository("data/en"), nullptr);
    rm().ReleaseByData(flag->Data());
    rm().CollectGarbage();
    EXPECT_EQ(rm().FindRepository("data/en"), nullptr);

    // The cases run in order, each starting from the language the one before left. A missing
    // folder leads to the default, but a folder with a bad or missing workbook is still selected,
    // with no document.
    struct Case {
        const char* language;
        const char* current;
        const char* hello;
    } cases[] = {
        {"fr", "en", "Hello"},             // no folder: the default
        {"../../outside", "en", "Hello"},  // not a name below Resources
        {"/etc", "en", "Hello"},
        {"de", "de", "Hallo"},
        {"ru", "ru", "(none)"},            // a workbook that does not parse
        {"empty", "empty", "(none)"},      // no workbook at all
        {"", "en", "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(Hello(languages.SelectLanguage(c.language)), c.hello);
        EXPECT_EQ(languages.currentLanguage, c.current);
        // No garbage collection is called here: with nothing of the old language in use, the
        // switch itself removes its repository.
        EXPECT_EQ(rm().repositories.size(), 1u) << "the old language went";
    }

    // Neither the language asked for nor the default has a folder, so the fallback is taken.
    languages.defaultLanguage = "xx";
    languages.fallbackLanguage = "de";
    EXPECT_EQ(Hello(languages.SelectLanguage("yy")), "Hallo");
    EXPECT_EQ(languages.currentLanguage, "de");
}

TEST_F(LanguageManager, ALanguageCanBeAnArchive) {
    restest::WriteFile("pl_strings.xml", Workbook({{"hello", "Cześć"}}));
    // The archive is named "pl" without an extension, just like a folder, and the workbook is
    // stored in its root as "strings.xml", where a language folder would have it.
    const std::string script =
        "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z: z.write('pl_strings.xml', 'strings.xml')\n";
    ASSERT_EQ(restest::RunProgram({"python3", "-c", script, restest::ResourcesDir() + "data/pl"}), 0);
    EXPECT_EQ(Hello(languages.SelectLanguage("pl")), "Cześć");
    EXPECT_EQ(languages.currentLanguage, "pl");
    ASSERT_NE(rm().FindRepository("data/pl"), nullptr);
    EXPECT_EQ(Hello(languages.SelectLanguage("de")), "Hallo");
    EXPECT_EQ(rm().FindRepository("data/pl"), nullptr);
}

TEST_F(LanguageManager, NothingMountedWithoutAnyFolder) {
    languages.defaultLanguage = "xx";
    languages.fallbackLanguage = "yy";
    EXPECT_EQ(languages.SelectLanguage(""), nullptr);
    EXPECT_EQ(languages.currentLanguage, "");
    EXPECT_TRUE(rm().repositories.empty());
    // Without a language folder the workbook is whatever else is mounted.
    WriteResource("strings.xml", Workbook({{"hello", "Main"}}));
    // The empty name mounts the resources folder itself, where the workbook was just written.
    ASSERT_EQ(KCResourceManager::Mount(""), 1);
    EXPECT_EQ(Hello(languages.SelectLanguage("")), "Main");
}

TEST_F(LanguageManager, DestructorUnmounts) {
    {
        // A manager of its own in an inner scope, never unmounted by hand, so the check after the
        // brace sees the work of the destructor alone.
        KCLanguageManager scoped;
        scoped.folderPrefix = "data/";
        scoped.defaultLanguage = "de";
        ASSERT_NE(scoped.SelectLanguage(""), nullptr);
        EXPECT_NE(rm().FindRepository("data/de"), nullptr);
    }
    EXPECT_EQ(rm().FindRepository("data/de"), nullptr);
}

}  // namespace
