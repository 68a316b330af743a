/*
 * Checks the text functions behind the help viewer on plain strings, with no window or file
 * involved. Help text is split into lines, and TABs then decide what a line means: contents lines
 * are title and file, index lines without a TAB are keywords, and those with one are places of the
 * keyword above. Text positions count from 1 with 0 for no match, while type-ahead gives an index
 * from 0 or nullopt. TopicSearch keeps its next start between calls, so the order of find, next
 * and restart matters.
 */
#include <gtest/gtest.h>

#include "dialogs/help_lists.h"

namespace kuv {
namespace {

// One keyword with two places and a last one with none, so a block is ended once by a keyword and
// once by the end of the text.
const char* kIndex =
    "slope\r\n"
    "\tslope.htm\tSlope tool\r\n"
    "\tterrain.htm\tTerrain attributes\r\n"
    "aspect\r\n";

TEST(HelpLists, LinesEndAtCrLfCrOrLf) {
    // CR LF is one line end; taken as two it would put an empty line between a and b.
    EXPECT_EQ(helpLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A final line end adds no empty line, but an empty line in the middle is kept.
    EXPECT_EQ(helpLines("a\r\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(helpLines("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(helpLines("").empty());
}

TEST(HelpLists, ContentsAreTitleTabFile) {
    auto entries = parseContents("Overview\toverview.htm\r\nFilling\tfill.htm\r\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, "Overview");
    EXPECT_EQ(entries[0].file, "overview.htm");
    EXPECT_EQ(entries[1].title, "Filling");
    EXPECT_EQ(entries[1].file, "fill.htm");
    // The file is everything after the first TAB; lines without a TAB are no topics.
    entries = parseContents("A\tsub\tx.htm\r\nno tab here\r\n\r\nB\tb.htm");
    // Of four lines, the one without a TAB and the empty one drop out.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].file, "sub\tx.htm");
    EXPECT_EQ(entries[1].title, "B");
}

TEST(HelpLists, KeywordsAreTheLinesWithoutATab) {
    EXPECT_EQ(indexKeywords(kIndex), (std::vector<std::string>{"slope", "aspect"}));
    // The empty line has no TAB and so counts as a keyword. The TAB in the b line rules it out
    // although it is not at the start.
    EXPECT_EQ(indexKeywords("a\r\n\r\nb\tc\r\nd"), (std::vector<std::string>{"a", "", "d"}));
}

TEST(HelpLists, PlacesOfAKeyword) {
    auto places = placesOf(kIndex, "slope");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].file, "slope.htm");
    EXPECT_EQ(places[0].title, "Slope tool");
    EXPECT_EQ(places[1].file, "terrain.htm");
    EXPECT_EQ(places[1].title, "Terrain attributes");
    EXPECT_TRUE(placesOf(kIndex, "aspect").empty());
    EXPECT_TRUE(placesOf(kIndex, "slop").empty());  // exact lines only
}

TEST(HelpLists, AKeywordOnSeveralLinesCollectsAllItsBlocks) {
    const char* index =
        "fill\r\n\tfill.htm\tFilling\r\n"
        "slope\r\n\tslope.htm\tSlope\r\n"
        "fill\r\n\tbreach.htm\tBreaching or filling\r\n";
    auto places = placesOf(index, "fill");
    // The slope block between them neither ends the collecting for good nor adds its own place.
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[1].file, "breach.htm");
    EXPECT_EQ(placesOf(index, "slope").size(), 1u);
}

TEST(HelpLists, AKeywordWithoutPlacesTakesNoneOfTheNext) {
    // The keyword alpha is followed directly by beta, so the place belongs to beta alone.
    const char* index = "alpha\r\nbeta\r\n\tb.htm\tSecond\r\n";
    EXPECT_TRUE(placesOf(index, "alpha").empty());
    ASSERT_EQ(placesOf(index, "beta").size(), 1u);
    // A place line without a title names its file only.
    auto places = placesOf("k\r\n\tonly.htm\r\n", "k");
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].file, "only.htm");
    EXPECT_EQ(places[0].title, "");
}

TEST(HelpLists, TypeAheadIsACaseBlindPrefixMatch) {
    const std::vector<std::string> entries{"aspect", "Slope", "slope length", "working directory"};
    // Both slope entries match, and the first one wins.
    EXPECT_EQ(typeAheadMatch(entries, "SL"), 1u);
    // "Slope" is shorter than the typed text, so the match moves on to "slope length".
    EXPECT_EQ(typeAheadMatch(entries, "slope l"), 2u);
    EXPECT_EQ(typeAheadMatch(entries, "WORK"), 3u);
    // An empty text is a prefix of anything and gives the first entry.
    EXPECT_EQ(typeAheadMatch(entries, ""), 0u);
    EXPECT_EQ(typeAheadMatch(entries, "x"), std::nullopt);
    EXPECT_EQ(typeAheadMatch(entries, "aspects"), std::nullopt);
}

TEST(HelpLists, FindFromIsCaseSensitive) {
    const std::u16string text = u"The slope. Slope again.";
    EXPECT_EQ(findFrom(text, u"slope", 1), 5u);
    EXPECT_EQ(findFrom(text, u"Slope", 1), 12u);
    // Starting at 6 skips the s at 5, and the Slope at 12 differs in case.
    EXPECT_EQ(findFrom(text, u"slope", 6), 0u);
    EXPECT_EQ(findFrom(text, u"", 1), 0u);
    // A start past the 23 characters is no error, just no match.
    EXPECT_EQ(findFrom(text, u"again", 100), 0u);
}

TEST(HelpLists, FindThenNextThenStartAgain) {
    const std::u16string text = u"one two one three";
    TopicSearch s;
    auto r = s.find(text, u"one");
    EXPECT_EQ(r.outcome, TopicSearch::Outcome::Found);
    EXPECT_EQ(r.position, 1u);
    // The next search starts one character after the start of the match, not after its end.
    EXPECT_EQ(s.nextStart(), 2u);
    r = s.next(text, u"one");
    EXPECT_EQ(r.outcome, TopicSearch::Outcome::Found);
    EXPECT_EQ(r.position, 9u);
    r = s.next(text, u"one");
    // From 10 on there is no further match, and since the search did not begin at 1 the caller is
    // told to ask.
    EXPECT_EQ(r.outcome, TopicSearch::Outcome::AskRestart);
    r = s.restart(text, u"one");
    EXPECT_EQ(r.outcome, TopicSearch::Outcome::Found);
    EXPECT_EQ(r.position, 1u);
}

TEST(HelpLists, NothingToFind) {
    const std::u16string text = u"one two";
    TopicSearch s;
    EXPECT_EQ(s.find(text, u"three").outcome, TopicSearch::Outcome::NotFound);
    EXPECT_EQ(s.nextStart(), 1u);
    // Next from the first character says so without asking.
    EXPECT_EQ(s.next(text, u"three").outcome, TopicSearch::Outcome::NotFound);
    s.find(text, u"two");
    // Finding "two" at 5 moved the start off 1, so the same miss now asks first. The restart
    // covers the whole text, so its miss is final.
    EXPECT_EQ(s.next(text, u"three").outcome, TopicSearch::Outcome::AskRestart);
    EXPECT_EQ(s.restart(text, u"three").outcome, TopicSearch::Outcome::NotFound);
    s.reset();
    EXPECT_EQ(s.nextStart(), 1u);
}

}  // namespace
}  // namespace kuv
