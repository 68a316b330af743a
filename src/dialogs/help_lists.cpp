/*
 * Reads the help viewer's two list files and searches topic text, working on strings alone. The
 * parsers share helpLines, so they agree on what a line is, and take a TAB as the mark that tells
 * line kinds apart. TopicSearch builds on findFrom and keeps one piece of state, the position
 * where the next search starts.
 */
#include "dialogs/help_lists.h"

#include <cctype>

namespace kuv {

std::vector<std::string> helpLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line. Two separate
        // line ends do give one: "a\n\nb" yields "a", "" and "b".
        if (text[end] == '\r' && start < n && text[start] == '\n') ++start;
    }
    return lines;
}

std::vector<ContentsEntry> parseContents(std::string_view text) {
    std::vector<ContentsEntry> out;
    for (const std::string& line : helpLines(text)) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        out.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return out;
}

std::vector<std::string> indexKeywords(std::string_view text) {
    std::vector<std::string> out;
    for (const std::string& line : helpLines(text))
        if (line.find('\t') == std::string::npos) out.push_back(line);
    return out;
}

std::vector<HelpPlace> placesOf(std::string_view text, std::string_view keyword) {
    std::vector<HelpPlace> places;
    bool inBlock = false;
    for (const std::string& line : helpLines(text)) {
        if (line == keyword) {
            inBlock = true;
            continue;
        }
        if (!inBlock) continue;
        if (!line.empty() && line[0] == '\t') {
            // The search starts behind the leading TAB. For "\tfoo.htm\tIntro" second is 8, giving
            // file "foo.htm" and title "Intro"; without a second TAB the title stays empty.
            std::size_t second = line.find('\t', 1);
            if (second == std::string::npos)
                places.push_back({line.substr(1), std::string()});
            else
                places.push_back({line.substr(1, second - 1), line.substr(second + 1)});
        } else {
            inBlock = false;
        }
    }
    return places;
}

std::optional<std::size_t> typeAheadMatch(const std::vector<std::string>& entries,
                                          std::string_view typed) {
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        // Also keeps e[k] within the entry. An empty typed text matches the first entry.
        if (e.size() < typed.size()) continue;
        bool match = true;
        for (std::size_t k = 0; k < typed.size() && match; ++k)
            match = lower(static_cast<unsigned char>(e[k])) ==
                    lower(static_cast<unsigned char>(typed[k]));
        if (match) return i;
    }
    return std::nullopt;
}

std::size_t findFrom(std::u16string_view text, std::u16string_view needle, std::size_t start) {
    if (needle.empty() || start < 1 || start > text.size()) return 0;
    // Converts between positions from 1 and indexes from 0: "ab" in "xabab" from start 3 is
    // searched from index 2, found at index 3 and returned as 4.
    std::size_t at = text.find(needle, start - 1);
    return at == std::u16string_view::npos ? 0 : at + 1;
}

TopicSearch::Result TopicSearch::find(std::u16string_view text, std::u16string_view needle) {
    std::size_t pos = findFrom(text, needle, 1);
    // One past the start of the match, not its end, so overlapping matches count: "aa" in "aaa" is
    // found at 1, then at 2.
    nextStart_ = pos + 1;
    if (pos == 0) return {Outcome::NotFound, 0};
    return {Outcome::Found, pos};
}

TopicSearch::Result TopicSearch::next(std::u16string_view text, std::u16string_view needle) {
    const std::size_t start = nextStart_;
    std::size_t pos = findFrom(text, needle, start);
    // A start of 1 means the whole text was searched, so starting again would be pointless.
    // nextStart_ stays unchanged on a miss.
    if (pos == 0) return {start == 1 ? Outcome::NotFound : Outcome::AskRestart, 0};
    nextStart_ = pos + 1;
    return {Outcome::Found, pos};
}

TopicSearch::Result TopicSearch::restart(std::u16string_view text, std::u16string_view needle) {
    std::size_t pos = findFrom(text, needle, 1);
    if (pos == 0) return {Outcome::NotFound, 0};
    nextStart_ = pos + 1;
    return {Outcome::Found, pos};
}

}  // namespace kuv
