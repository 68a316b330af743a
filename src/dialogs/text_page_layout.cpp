/*
 * Turns print settings into numbers and breaks plain text into pages of positioned words.
 * layoutTextPages drives the text side: it splits the text into paragraphs and those into words,
 * then places the words from left to right within the frame that pageFrameOf computes. The frame,
 * the line height and the measured widths must share one length unit. The functions keep no state
 * between calls.
 */
#include "dialogs/text_page_layout.h"

namespace kuv {

namespace {

// Only spaces are trimmed, so tabs stay; a string of nothing but spaces gives an empty view. The
// result points into the caller's text and must not outlive it.
std::string_view trimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

}  // namespace

double unitsPerInch(std::string_view paperUnits) {
    if (paperUnits == "Inches") return 1.0;
    if (paperUnits == "cm") return 2.54;
    if (paperUnits == "mm") return 25.4;
    return 1440.0;
}

PaperChoice paperChoiceOf(std::string_view paperSize) {
    if (paperSize == "Letter") return PaperChoice::Letter;
    if (paperSize == "Legal") return PaperChoice::Legal;
    return PaperChoice::Unchanged;
}

std::optional<int> printQualityDpi(std::string_view q) {
    if (q == "High") return 1200;
    if (q == "Medium") return 600;
    if (q == "Low") return 300;
    if (q == "Draft") return 200;
    return std::nullopt;
}

PageFrame pageFrameOf(double printableWidth, double printableHeight, const TextPrintSettings& s,
                      double layoutUnitsPerInch) {
    // Layout units per margin unit: at 1200 units to the inch, a margin of 12.7 mm gives 12.7 *
    // 1200 / 25.4 = 600.
    const double k = layoutUnitsPerInch / unitsPerInch(s.paperUnits);
    PageFrame f;
    f.left = s.leftMargin * k;
    f.top = s.topMargin * k;
    f.right = printableWidth - s.rightMargin * k;
    f.bottom = printableHeight - s.bottomMargin * k;
    return f;
}

std::vector<std::string> textParagraphs(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // An empty line gives an empty paragraph: "a", CR LF, CR LF, "b" yields "a", "" and "b". A
    // lone CR or LF does not split.
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            out.emplace_back(trimBlanks(text.substr(start)));
            break;
        }
        out.emplace_back(trimBlanks(text.substr(start, end - start)));
        start = end + 2;
    }
    return out;
}

std::vector<std::string> paragraphWords(std::string_view paragraph) {
    std::vector<std::string> words;
    std::string_view rest = trimBlanks(paragraph);
    while (!rest.empty()) {
        std::size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) {
            words.emplace_back(rest);
            break;
        }
        words.emplace_back(rest.substr(0, blank));
        rest = trimBlanks(rest.substr(blank + 1));
    }
    return words;
}

std::vector<TextPage> layoutTextPages(std::string_view text, const PageFrame& frame,
                                      double lineHeight, const MeasureText& width) {
    std::vector<TextPage> pages(1);
    double y = frame.top;
    // Starts a new page when the coming line would reach below the bottom
    // edge; never on an empty page, so a page shorter than a line still
    // makes progress.
    auto ensureRoom = [&] {
        if (y + lineHeight > frame.bottom && y > frame.top) {
            pages.emplace_back();
            y = frame.top;
        }
    };
    for (const std::string& paragraph : textParagraphs(text)) {
        double x = frame.left;
        bool lineHasRoom = false;  // room checked for the current line
        for (const std::string& word : paragraphWords(paragraph)) {
            // The test uses the word's own width without the blank that follows it, so a word
            // ending exactly at the right edge still fits.
            if (x + width(word) > frame.right) {
                y += lineHeight;
                x = frame.left;
                lineHasRoom = false;
            }
            if (!lineHasRoom) {
                // Room is checked when a line gets its first word, not when y advances, so empty
                // paragraphs at the end of the text add no page.
                ensureRoom();
                lineHasRoom = true;
            }
            pages.back().words.push_back({x, y, word});
            x += width(word + " ");
        }
        // This also runs for a paragraph without words, which is how an empty line takes up its
        // height.
        y += lineHeight;
    }
    return pages;
}

}  // namespace kuv
