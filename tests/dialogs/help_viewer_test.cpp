/*
 * Builds a small help folder, opens the help window on it and checks lists, topic text, selection
 * and recorded messages. The Contents and Index tabs share the list lstContents, so switching tabs
 * refills it, and mode() is "1" for contents and "0" for the index. A chosen entry leads to a
 * topic file shown in txtHelp, where finding and copying work on the text cursor. The files must
 * exist before the window is built, because its constructor already loads the contents and shows
 * the first topic. The last two tests use the shipped help files instead.
 */
#include <fstream>
#include <set>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include "dialogs/frmHelp.h"
#include "dialogs_gui_support.h"

namespace kuv::test {
namespace {

using gui::frmHelp;

// The index is laid out for the tests: slope and "Sloping ground" share a prefix for type-ahead,
// aspect has no places, and terrain.htm contains slope twice.
class HelpViewerTest : public DialogTest {
  protected:
    HelpViewerTest() : help_(dir_ / "help") {
        std::filesystem::create_directories(help_);
        write("contents.hlp", "Overview\toverview.htm\r\nFilling\tfill.txt\r\n");
        write("index.hlp",
              "slope\r\n\tslope.htm\tSlope tool\r\n\tterrain.htm\tTerrain attributes\r\n"
              "aspect\r\n"
              "Sloping ground\r\n\tterrain.htm\tTerrain attributes\r\n");
        write("overview.htm",
              "<html><body><h1>Overview</h1><p>The overview text.</p></body></html>");
        write("fill.txt", "Filling removes depressions.\r\nA depression is a pit.");
        write("slope.htm", "<p>The slope tool computes slope.</p>");
        write("terrain.htm", "<p>Terrain attributes: aspect, slope, curvature; slope again.</p>");
    }
    void write(const std::string& name, const std::string& text) {
        writeTextFile(help_ / name, text);
    }
    // Qt returns a paragraph break inside a selection as U+2029 rather than a newline. The
    // selections compared here stay within one line.
    std::string selection(frmHelp& h) {
        return h.txtHelp->textCursor().selectedText().toStdString();
    }
    std::filesystem::path help_;
};

TEST_F(HelpViewerTest, OpensOnTheContentsWithTheFirstTopic) {
    frmHelp h(help_);
    EXPECT_EQ(h.windowTitle(), "KUV Help");
    EXPECT_EQ(h.mode(), "1");
    ASSERT_EQ(h.lstContents->count(), 2);
    EXPECT_EQ(h.lstContents->item(0)->text(), "Overview");
    EXPECT_EQ(h.lstContents->item(1)->text(), "Filling");
    EXPECT_EQ(h.shownTopic(), "overview.htm");
    EXPECT_EQ(h.txtSearch->text(), "Overview");
    // On this tab the box just shows the title of the topic, so it takes no typing.
    EXPECT_FALSE(h.txtSearch->isEnabled());
    EXPECT_TRUE(h.txtHelp->toPlainText().contains("The overview text."));
    // There is nothing to continue until a search has found something.
    EXPECT_FALSE(h.cmdNext->isEnabled());
    EXPECT_TRUE(rec_.messages.empty());
}

TEST_F(HelpViewerTest, DisplayShowsTheSelectedTopic) {
    frmHelp h(help_);
    h.lstContents->setCurrentRow(1);
    EXPECT_EQ(h.shownTopic(), "overview.htm");  // a click alone shows nothing on this tab
    h.cmdDisplay->click();
    EXPECT_EQ(h.shownTopic(), "fill.txt");
    EXPECT_EQ(h.txtSearch->text(), "Filling");
    // The file has CR LF, but the text view holds a single newline. The find positions further
    // down depend on this.
    EXPECT_EQ(h.txtHelp->toPlainText(), "Filling removes depressions.\nA depression is a pit.");
}

TEST_F(HelpViewerTest, MissingFilesAreReported) {
    std::filesystem::remove(help_ / "fill.txt");
    {
        frmHelp h(help_);
        h.lstContents->setCurrentRow(1);
        h.display();
        ASSERT_EQ(rec_.messages.size(), 1u);
        EXPECT_EQ(rec_.messages[0].text, "Help file not found");
        EXPECT_EQ(rec_.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(rec_.messages[0].icon, MessageIcon::None);
        // The overview shown before is cleared, so an old topic does not stand under the new
        // selection.
        EXPECT_TRUE(h.txtHelp->toPlainText().isEmpty());
    }
    // Without index.hlp the Index tab keeps the list it has.
    std::filesystem::remove(help_ / "index.hlp");
    {
        frmHelp h(help_);
        h.clickIndex();
        // Messages pile up over the whole test, so the latest one is looked at.
        EXPECT_EQ(rec_.messages.back().text, "Help file not found");
        // These are still the two contents entries.
        EXPECT_EQ(h.lstContents->count(), 2);
        // Put back so that contents.hlp is the one file missing in the last part.
        write("index.hlp", "slope\r\n\tslope.htm\tSlope tool\r\n");
    }
    // Building the window without contents.hlp must add exactly one message to those already
    // recorded.
    const std::size_t before = rec_.messages.size();
    std::filesystem::remove(help_ / "contents.hlp");
    frmHelp h(help_);
    EXPECT_EQ(h.lstContents->count(), 0);
    EXPECT_EQ(rec_.messages.size(), before + 1);
    // Display with nothing listed does not fail.
    h.display();
    // The index can still be opened and displayed after the contents failed to load.
    h.clickIndex();
    h.display();
}

TEST_F(HelpViewerTest, IndexListsKeywordsAndTheirPlaces) {
    frmHelp h(help_);
    QTest::mouseClick(h.lblIndex, Qt::LeftButton);
    EXPECT_EQ(h.mode(), "0");
    EXPECT_TRUE(h.txtSearch->isEnabled());
    // The window is never shown here, so isVisible() would be false; isVisibleTo() tells whether
    // the list would appear with it.
    EXPECT_TRUE(h.lstWhere->isVisibleTo(&h));
    ASSERT_EQ(h.lstContents->count(), 3);
    EXPECT_EQ(h.lstContents->item(0)->text(), "slope");
    EXPECT_EQ(h.lstContents->item(1)->text(), "aspect");
    // The first keyword's places are listed and the first is selected.
    ASSERT_EQ(h.lstWhere->count(), 2);
    EXPECT_EQ(h.lstWhere->item(0)->text(), "Slope tool");
    EXPECT_EQ(h.lstWhere->item(1)->text(), "Terrain attributes");
    EXPECT_EQ(h.lstWhere->currentRow(), 0);
    // Double-clicking the second place shows its topic with the keyword selected.
    h.lstWhere->setCurrentRow(1);
    // Called directly in place of a real double click.
    h.showPlace();
    EXPECT_EQ(h.shownTopic(), "terrain.htm");
    EXPECT_EQ(selection(h), "slope");
    // The topic has slope twice, and the first occurrence is the one selected.
    EXPECT_EQ(h.txtHelp->textCursor().selectionStart(), h.txtHelp->toPlainText().indexOf("slope"));
    EXPECT_EQ(h.txtSearch->text(), "slope");
    // A keyword without places leaves the list empty.
    h.lstContents->setCurrentRow(1);
    // Changing the current keyword refills the places without a further call.
    EXPECT_EQ(h.lstWhere->count(), 0);
    EXPECT_EQ(h.lstWhere->currentRow(), -1);
    h.display();  // nothing selected: nothing happens
    EXPECT_EQ(h.shownTopic(), "terrain.htm");
}

TEST_F(HelpViewerTest, TypingSelectsTheFirstMatchingKeyword) {
    frmHelp h(help_);
    // Keyboard focus needs a shown window, so this comes before setFocus.
    h.show();
    h.clickIndex();
    // Starts on aspect, so that reaching row 0 can only come from the typing.
    h.lstContents->setCurrentRow(1);
    h.txtSearch->setFocus();
    // SL fits rows 0 and 2, and the first is taken. With OPI added the box reads SLOPI, which
    // slope no longer fits, so row 2 is selected.
    QTest::keyClicks(h.txtSearch, "SL");
    EXPECT_EQ(h.lstContents->currentRow(), 0);
    QTest::keyClicks(h.txtSearch, "OPI");
    EXPECT_EQ(h.lstContents->currentRow(), 2);
    EXPECT_EQ(h.lstWhere->count(), 1);
    // Return shows the topic of the selected place and replaces the typed SLOPI with the keyword
    // as the index spells it.
    QTest::keyClick(h.txtSearch, Qt::Key_Return);
    EXPECT_EQ(h.txtSearch->text(), "Sloping ground");
    EXPECT_EQ(h.shownTopic(), "terrain.htm");
}

TEST_F(HelpViewerTest, BackToTheContents) {
    frmHelp h(help_);
    h.clickIndex();
    h.clickContents();
    EXPECT_EQ(h.mode(), "1");
    EXPECT_FALSE(h.lstWhere->isVisibleTo(&h));
    EXPECT_FALSE(h.txtSearch->isEnabled());
    ASSERT_EQ(h.lstContents->count(), 2);
    // Going back shows the first topic again without pressing Display.
    EXPECT_EQ(h.shownTopic(), "overview.htm");
}

TEST_F(HelpViewerTest, FindNextAndStartAgain) {
    frmHelp h(help_);
    h.lstContents->setCurrentRow(1);
    h.display();  // "Filling removes depressions.\nA depression is a pit."
    h.txtFind->setText("depression");
    h.cmdFind->click();
    EXPECT_TRUE(h.cmdNext->isEnabled());
    // Cursor positions count from 0: "Filling removes " is 16 characters long. The match lies
    // inside "depressions", so whole words are not required.
    EXPECT_EQ(h.txtHelp->textCursor().selectionStart(), 16);
    EXPECT_EQ(selection(h), "depression");
    h.cmdNext->click();
    // The first line has 28 characters, the newline one and "A " two, which gives 31.
    EXPECT_EQ(h.txtHelp->textCursor().selectionStart(), 31);
    // No match follows 31, so the next click asks. The answer has to be queued first, because
    // click() returns only after the question is dealt with.
    rec_.queueAnswer(MessageAnswer::Yes);
    h.cmdNext->click();
    ASSERT_EQ(rec_.messages.size(), 1u);
    EXPECT_EQ(rec_.messages[0].text, "Start from beginning?");
    EXPECT_EQ(rec_.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(h.txtHelp->textCursor().selectionStart(), 16);
    // No stops where it is.
    h.cmdNext->click();
    // The click above went from 16 to 31 without a question, so this answer is used by the click
    // below, which leaves the selection at 31.
    rec_.queueAnswer(MessageAnswer::No);
    h.cmdNext->click();
    EXPECT_EQ(h.txtHelp->textCursor().selectionStart(), 31);
}

TEST_F(HelpViewerTest, FindIsCaseSensitiveAndReportsMisses) {
    frmHelp h(help_);
    h.lstContents->setCurrentRow(1);
    h.display();
    h.txtFind->setText("FILLING");
    QTest::keyClick(h.txtFind, Qt::Key_Return);
    ASSERT_EQ(rec_.messages.size(), 1u);
    EXPECT_EQ(rec_.messages[0].text, "String not found in Text");
    // A miss empties the box and leaves Next disabled, since there is no match to continue from.
    EXPECT_EQ(h.txtFind->text(), "");
    EXPECT_FALSE(h.cmdNext->isEnabled());
    // Showing a topic resets the search.
    h.txtFind->setText("pit");
    h.findInText();
    EXPECT_TRUE(h.cmdNext->isEnabled());
    // Displaying the same topic again is enough to clear the box and disable Next.
    h.display();
    EXPECT_FALSE(h.cmdNext->isEnabled());
    EXPECT_EQ(h.txtFind->text(), "");
}

TEST_F(HelpViewerTest, CopyTopicTakesTheWholeTextWithoutASelection) {
    frmHelp h(help_);
    h.lstContents->setCurrentRow(1);
    h.display();
    // Nothing has been selected since the topic was shown, so the whole text goes to the
    // clipboard.
    h.copyTopic();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Filling removes depressions.\nA depression is a pit.");
    h.txtFind->setText("pit");
    // Finding selects the match, and a selection takes precedence over the whole text.
    h.findInText();
    h.copyTopic();
    EXPECT_EQ(QApplication::clipboard()->text(), "pit");
}

// The help shipped with the program: every listed topic exists and every
// keyword leads somewhere.
TEST_F(HelpViewerTest, ShippedHelpIsComplete) {
    const std::filesystem::path folder = shippedProgramFolder();
    const std::filesystem::path shipped = folder / "help_files";
    ASSERT_TRUE(std::filesystem::is_directory(shipped)) << shipped;
    const std::string contents = readTextFile(shipped / "contents.hlp");
    const std::string index = readTextFile(shipped / "index.hlp");
    const auto entries = parseContents(contents);
    ASSERT_GE(entries.size(), 5u);
    // parseContents drops lines without a TAB while helpLines counts them, so equal sizes mean
    // that no line was lost. An empty line would also fail here.
    EXPECT_EQ(entries.size(), helpLines(contents).size()) << "a contents line without a TAB";
    std::set<std::string> topics;
    for (const ContentsEntry& e : entries) {
        EXPECT_TRUE(std::filesystem::is_regular_file(shipped / e.file)) << e.file;
        // insert() reports false for a file that is already in the set, which exposes a topic
        // listed twice.
        EXPECT_TRUE(topics.insert(e.file).second) << "listed twice: " << e.file;
    }
    const auto keywords = indexKeywords(index);
    ASSERT_GE(keywords.size(), 10u);
    for (const std::string& k : keywords) {
        // An empty line in the index would be read as an empty keyword.
        EXPECT_FALSE(k.empty());
        const auto places = placesOf(index, k);
        EXPECT_FALSE(places.empty()) << k;
        for (const HelpPlace& p : places) {
            EXPECT_TRUE(std::filesystem::is_regular_file(shipped / p.file)) << k << ": " << p.file;
            EXPECT_FALSE(p.title.empty()) << k;
            // The place shows the keyword, so showing it selects an occurrence.
            QTextDocument doc;
            // Compared as rendered text, because a keyword that stands only in a tag or attribute
            // could not be selected in the view. The comparison is case sensitive.
            doc.setHtml(QString::fromStdString(readTextFile(shipped / p.file)));
            EXPECT_TRUE(doc.toPlainText().contains(QString::fromStdString(k)))
                << k << ": " << p.file;
        }
    }
    // Must come before the window is built: without an argument frmHelp takes its files from the
    // program folder.
    rec_.setProgramFolder(folder);
    frmHelp h;
    EXPECT_TRUE(rec_.messages.empty());
    EXPECT_EQ(h.shownTopic(), entries.front().file);
    EXPECT_FALSE(h.txtHelp->toPlainText().isEmpty());
    h.clickIndex();
    // The list has one row per keyword line, so a keyword repeated in the index would be counted
    // twice on both sides.
    EXPECT_EQ(h.lstContents->count(), static_cast<int>(keywords.size()));
    EXPECT_TRUE(rec_.messages.empty());
}

TEST_F(HelpViewerTest, TheSharedViewerOpensOnce) {
    rec_.setProgramFolder(shippedProgramFolder());
    frmHelp* a = frmHelp::showHelp();
    // The second call hands back the window that is already open.
    frmHelp* b = frmHelp::showHelp();
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a->isVisible());
    a->cmdCancel->click();
    // Lets the closing finish before the next request. From here on a and b are not used, and the
    // last call must give a visible viewer again.
    settle();
    frmHelp* c = frmHelp::showHelp();
    EXPECT_NE(c, nullptr);
    EXPECT_TRUE(c->isVisible());
}

}  // namespace
}  // namespace kuv::test
