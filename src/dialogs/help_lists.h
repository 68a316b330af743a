#pragma once
// The help viewer's list files and its searches, without widgets.
//
// contents.hlp: one topic a line, the title, a TAB and the topic file's name
// relative to the help folder (everything after the first TAB).
// index.hlp: keyword lines (no TAB) each followed by its place lines, which
// read TAB, topic file, TAB, place title. Lines end at CR LF, CR or LF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// The lines of a help list file; a line end at the very end adds no line.
std::vector<std::string> helpLines(std::string_view text);

struct ContentsEntry {
    std::string title;
    std::string file;
};

// The topics of contents.hlp, in order; a line without a TAB is no topic
// and is passed over.
std::vector<ContentsEntry> parseContents(std::string_view text);

// The keywords of index.hlp: every line that contains no TAB (an empty line
// included), in order.
std::vector<std::string> indexKeywords(std::string_view text);

struct HelpPlace {
    std::string file;
    std::string title;
};

// The places of `keyword`: the file is read from the top; a line equal to
// the keyword opens its block, the place lines that follow are collected,
// and any other line that is no place line closes the block, so a keyword
// without places has none (it never takes those of the next keyword). A
// keyword on several lines collects the places of all its blocks.
std::vector<HelpPlace> placesOf(std::string_view text, std::string_view keyword);

// Index of the first entry that begins with `typed`, both in lower case.
std::optional<std::size_t> typeAheadMatch(const std::vector<std::string>& entries,
                                          std::string_view typed);

// Position (from 1) of the first occurrence of `needle` in `text` at or
// after position `start` (from 1), compared case-sensitively; 0 when there
// is none. An empty needle is found nowhere.
std::size_t findFrom(std::u16string_view text, std::u16string_view needle, std::size_t start);

// Find and Next over a topic's plain text. Positions count from 1.
class TopicSearch {
  public:
    enum class Outcome { Found, NotFound, AskRestart };
    struct Result {
        Outcome outcome = Outcome::NotFound;
        std::size_t position = 0;
    };

    // A topic was shown: Next searches from the first character.
    void reset() { nextStart_ = 1; }
    std::size_t nextStart() const { return nextStart_; }

    // Find: from the first character; the next search starts after the
    // occurrence (at 1 when there is none).
    Result find(std::u16string_view text, std::u16string_view needle);
    // Next: from the next start. Nothing found from the first character is
    // NotFound; nothing found further on asks whether to start again.
    Result next(std::u16string_view text, std::u16string_view needle);
    // The answer Yes to that question: search again from the first character.
    Result restart(std::u16string_view text, std::u16string_view needle);

  private:
    std::size_t nextStart_ = 1;
};

}  // namespace kuv
