/*
 * Checks how plain text is laid out on pages, using a measuring function that keeps widths and
 * positions to small whole numbers. Text is split into paragraphs, these into words, and the words
 * are placed page by page in a frame given as left, top, right and bottom. linesOf folds the
 * placed words back into lines, so that a whole layout can be compared with one list. The last
 * tests cover the lookups for printer settings and the frame that the margins leave.
 */
#include <gtest/gtest.h>

#include "dialogs/text_page_layout.h"

namespace kuv {
namespace {

// Every character is one unit wide; lines are one unit high.
double charWidth(std::string_view s) {
    return static_cast<double>(s.size());
}

struct Line {
    int page;
    double y;
    std::string text;  // the words of the line joined by blanks
    double x;          // x of the first word
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Line& l) {
    return o << "{page " << l.page << ", y " << l.y << ", x " << l.x << ", '" << l.text << "'}";
}

// Words form one line when they share page and y, and x is kept from the first of them. An empty
// line holds no word and leaves no entry, so it shows only as a gap in y.
std::vector<Line> linesOf(const std::vector<TextPage>& pages) {
    std::vector<Line> out;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const PlacedWord& w : pages[p].words) {
            // The page is compared as well, because the first line of a page can have the same y
            // as the last line of the page before when a page holds one line.
            if (!out.empty() && out.back().page == static_cast<int>(p) && out.back().y == w.y) {
                out.back().text += " " + w.text;
            } else {
                out.push_back({static_cast<int>(p), w.y, w.text, w.x});
            }
        }
    }
    return out;
}

TEST(TextLayout, ParagraphsAndWords) {
    EXPECT_EQ(textParagraphs("a\r\nb"), (std::vector<std::string>{"a", "b"}));
    // A final line end closes the last paragraph and starts no new one, while an empty line in the
    // middle counts as a paragraph.
    EXPECT_EQ(textParagraphs("a\r\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(textParagraphs("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(textParagraphs("  lead  \r\n"), (std::vector<std::string>{"lead"}));
    EXPECT_TRUE(textParagraphs("").empty());
    EXPECT_EQ(paragraphWords("a  b"), (std::vector<std::string>{"a", "b"}));
    // Only blanks separate words; a tab stays inside its word.
    EXPECT_EQ(paragraphWords("x\ty  z"), (std::vector<std::string>{"x\ty", "z"}));
    EXPECT_TRUE(paragraphWords("   ").empty());
}

TEST(TextLayout, SeveralBlanksPrintAsOneAndEachWordIsFollowedByABlank) {
    PageFrame f{0, 0, 100, 100};
    auto pages = layoutTextPages("a  b", f, 1, charWidth);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].words.size(), 2u);
    EXPECT_EQ(pages[0].words[0].x, 0);
    EXPECT_EQ(pages[0].words[1].x, 2);  // "a " is two units wide
}

TEST(TextLayout, AnEmptyParagraphIsAnEmptyLine) {
    PageFrame f{1, 2, 100, 100};
    auto lines = linesOf(layoutTextPages("one\r\n\r\ntwo", f, 1, charWidth));
    // The frame starts at x 1 and y 2. The empty paragraph uses up y = 3, so "two" stands at 4.
    EXPECT_EQ(lines, (std::vector<Line>{{0, 2, "one", 1}, {0, 4, "two", 1}}));
}

TEST(TextLayout, WrapsAtBlanksWhenAWordPassesTheRightEdge) {
    PageFrame f{0, 0, 10, 100};
    // "aaaa bbbb" ends at 9 of 10 units. After its blank, "cccc" would run from 10 to 14, so it
    // wraps.
    auto lines = linesOf(layoutTextPages("aaaa bbbb cccc dd", f, 1, charWidth));
    EXPECT_EQ(lines, (std::vector<Line>{{0, 0, "aaaa bbbb", 0}, {0, 1, "cccc dd", 0}}));
}

TEST(TextLayout, AWrapReachingTheBottomStartsANewPage) {
    PageFrame f{0, 5, 4, 8};  // three lines fit: y = 5, 6, 7
    // With four units a second word would end at 5, so each line takes one word. The wrap after
    // "cc" reaches y = 8, the bottom, and "dd" goes to the top of page 1.
    auto lines = linesOf(layoutTextPages("aa bb cc dd ee", f, 1, charWidth));
    EXPECT_EQ(
        lines,
        (std::vector<Line>{
            {0, 5, "aa", 0}, {0, 6, "bb", 0}, {0, 7, "cc", 0}, {1, 5, "dd", 0}, {1, 6, "ee", 0}}));
}

TEST(TextLayout, ShortParagraphsAlsoBreakPagesInsteadOfRunningOffTheBottom) {
    PageFrame f{0, 0, 50, 3};
    auto pages = layoutTextPages("p1\r\np2\r\np3\r\np4\r\np5\r\n", f, 1, charWidth);
    auto lines = linesOf(pages);
    EXPECT_EQ(
        lines,
        (std::vector<Line>{
            {0, 0, "p1", 0}, {0, 1, "p2", 0}, {0, 2, "p3", 0}, {1, 0, "p4", 0}, {1, 1, "p5", 0}}));
}

TEST(TextLayout, NoEmptyPageAfterAFullOne) {
    PageFrame f{0, 0, 50, 3};
    // The third line uses up the page, but a new page is begun only when a further word needs it.
    EXPECT_EQ(layoutTextPages("p1\r\np2\r\np3\r\n", f, 1, charWidth).size(), 1u);
    EXPECT_EQ(layoutTextPages("", f, 1, charWidth).size(), 1u);
    // Empty lines at the bottom of a page do not carry a page of their own.
    EXPECT_EQ(layoutTextPages("p1\r\np2\r\np3\r\n\r\n\r\n", f, 1, charWidth).size(), 1u);
}

TEST(TextLayout, AWordWiderThanTheLineStandsOnALineOfItsOwn) {
    PageFrame f{0, 0, 10, 100};
    // The long word has 20 characters for 10 units. It is not split, and the word after it wraps
    // to a new line.
    auto lines = linesOf(layoutTextPages("ab supercalifragilistic cd", f, 1, charWidth));
    EXPECT_EQ(lines, (std::vector<Line>{
                         {0, 0, "ab", 0}, {0, 1, "supercalifragilistic", 0}, {0, 2, "cd", 0}}));
}

TEST(TextLayout, APageShorterThanALineStillProgresses) {
    PageFrame f{0, 0, 10, 0.5};
    // A line of height 1 does not fit into 0.5, yet each page must take one line, or the layout
    // would go on starting pages without end.
    auto pages = layoutTextPages("a\r\nb", f, 1, charWidth);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].words.at(0).text, "b");
}

TEST(TextLayout, PrinterSetupValues) {
    EXPECT_EQ(unitsPerInch("Inches"), 1.0);
    EXPECT_EQ(unitsPerInch("cm"), 2.54);
    EXPECT_EQ(unitsPerInch("mm"), 25.4);
    // An unknown unit falls back to a number, whereas an unknown print quality below gives no
    // value at all.
    EXPECT_EQ(unitsPerInch("furlongs"), 1440.0);
    EXPECT_EQ(paperChoiceOf("Letter"), PaperChoice::Letter);
    EXPECT_EQ(paperChoiceOf("Legal"), PaperChoice::Legal);
    EXPECT_EQ(paperChoiceOf("A4"), PaperChoice::Unchanged);
    EXPECT_EQ(printQualityDpi("High"), 1200);
    EXPECT_EQ(printQualityDpi("Medium"), 600);
    EXPECT_EQ(printQualityDpi("Low"), 300);
    EXPECT_EQ(printQualityDpi("Draft"), 200);
    EXPECT_EQ(printQualityDpi("Best"), std::nullopt);
}

TEST(TextLayout, MarginsInMillimetresReduceThePrintableArea) {
    TextPrintSettings s;
    s.paperUnits = "mm";
    s.leftMargin = s.rightMargin = s.topMargin = s.bottomMargin = 10;
    // A printable area of 8 × 10 inches at 1200 dots per inch.
    PageFrame f = pageFrameOf(9600, 12000, s, 1200);
    // 10 / 25.4 is about 0.394 inch, and times 1200 about 472.4 dots, so the right edge comes to
    // about 9127.6.
    const double tenMm = 10 / 25.4 * 1200;
    EXPECT_DOUBLE_EQ(f.left, tenMm);
    EXPECT_DOUBLE_EQ(f.top, tenMm);
    EXPECT_DOUBLE_EQ(f.right, 9600 - tenMm);
    EXPECT_DOUBLE_EQ(f.bottom, 12000 - tenMm);
}

}  // namespace
}  // namespace kuv
