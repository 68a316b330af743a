#include "depressions/depression_info.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "depressions/depression_names.h"
#include "depressions/morphometrics_run.h"
#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/box_numbers.h"
#include "raster/line_reader.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"
#include "vector/vector_interchange.h"

namespace kuv {

namespace fs = std::filesystem;

DepressInfo newDepressInfo(std::int32_t id, std::int32_t level) {
    DepressInfo d;
    d.depressionId = id;
    d.nestingLevel = level;
    return d;
}

void depressInfoFile(const MorphometricsRun& run, DepressInfoTable& matrixDepressInfo) {
    const std::int32_t n = run.depressNum - 1;
    matrixDepressInfo.assign(static_cast<std::size_t>(n < 0 ? 1 : n + 1), DepressInfo{});
    for (std::int32_t i = 1; i <= n; ++i) matrixDepressInfo[i] = newDepressInfo(i, run.loopNum);
}

namespace {

std::string number(double v) {
    return formatGeneral(v, 15);
}

std::string linkText(const DrainLink& link) {
    switch (link.kind) {
        case DrainLink::Kind::Depression:
            return std::to_string(link.id);
        case DrainLink::Kind::Exterior:
            return "exterior";
        case DrainLink::Kind::Enclosed:
            return "-999";
        case DrainLink::Kind::Unset:
            break;
    }
    return "0";
}

std::string nestedText(const NestedLink& link) {
    switch (link.kind) {
        case NestedLink::Kind::Depression:
            return std::to_string(link.id);
        case NestedLink::Kind::NotApplicable:
            return "N/A";
        case NestedLink::Kind::Unresolved:
            break;
    }
    return "?";
}

}  // namespace

std::string depressInfoText(const DepressInfoTable& matrixDepressInfo) {
    std::string text = kDepressInfoHeader;
    text += "\r\n";
    for (std::size_t i = 1; i < matrixDepressInfo.size(); ++i) {
        const DepressInfo& d = matrixDepressInfo[i];
        // Seventeen digits of the outlet elevation always read back as the
        // same double, so a depression raised to its outlet meets its pour
        // cell exactly.
        const std::string columns[13] = {std::to_string(d.nestingLevel),
                                         std::to_string(d.depressionId),
                                         d.edgeType == EdgeType::Exterior ? "exterior" : "interior",
                                         std::to_string(d.outletRow),
                                         std::to_string(d.outletColumn),
                                         formatGeneral(d.outletElevation, 17),
                                         number(d.maxDepth),
                                         number(d.depressionArea),
                                         number(d.watershedArea),
                                         number(d.depressionVolume),
                                         linkText(d.drainsToFirstOrder),
                                         linkText(d.drainsTo),
                                         nestedText(d.nestedIn)};
        for (int k = 0; k < 13; ++k) {
            if (k) text += ' ';
            text += columns[k];
        }
        text += "\r\n";
    }
    return text;
}

fs::path depressInfoPath(const fs::path& asciiDEM) {
    return host().workingDirectory() / (depressionBaseName(asciiDEM) + ".dif");
}

bool printDepressInfoFile(const DepressInfoTable& matrixDepressInfo, const fs::path& asciiDEM) {
    const fs::path path = depressInfoPath(asciiDEM);
    if (writeTextFileAtomically(path, depressInfoText(matrixDepressInfo))) return true;
    return refuse(kTitleError, fileNotWrittenText(path));
}

namespace {

// Splits a line at single blanks into exactly 13 tokens, none empty.
bool splitColumns(std::string_view line, std::string_view (&tokens)[13]) {
    std::size_t p = 0;
    for (int k = 0; k < 13; ++k) {
        const std::size_t blank = k < 12 ? line.find(' ', p) : std::string_view::npos;
        if (k < 12 && blank == std::string_view::npos) return false;
        const std::size_t end = k < 12 ? blank : line.size();
        tokens[k] = line.substr(p, end - p);
        if (tokens[k].empty()) return false;
        if (k == 12 && tokens[k].find(' ') != std::string_view::npos) return false;
        p = end + 1;
    }
    return true;
}

std::optional<DifLink> linkOf(std::string_view token, bool exteriorAllowed) {
    if (exteriorAllowed && token == "exterior") return DifLink{DifLink::Kind::Exterior, 0};
    if (token == "N/A") return DifLink{DifLink::Kind::NotApplicable, 0};
    const std::optional<double> v = finiteFromText(token);
    if (!v) return std::nullopt;
    return DifLink{DifLink::Kind::Number, *v};
}

bool parseLine(std::string_view line, int row, DifLine& out) {
    std::string_view t[13];
    if (!splitColumns(line, t)) return false;
    double* numbers[] = {&out.nestingLevel,    &out.depressionId,   nullptr,
                         &out.outletRow,       &out.outletColumn,   &out.outletElevation,
                         &out.maxDepth,        &out.depressionArea, &out.watershedArea,
                         &out.depressionVolume};
    for (int k = 0; k < 10; ++k) {
        if (!numbers[k]) continue;
        // Every measure is a finite number: a NaN volume or an infinite
        // depth would flood or drain every depression it reaches.
        const std::optional<double> v = finiteFromText(t[k]);
        if (!v) return false;
        *numbers[k] = *v;
    }
    if (out.depressionId != static_cast<double>(row)) return false;
    // A depth, depression size, catchment area or volume below 0 would show
    // as negative storage and area connected.
    if (out.maxDepth < 0.0 || out.depressionArea < 0.0 || out.watershedArea < 0.0 ||
        out.depressionVolume < 0.0)
        return false;
    if (t[2] == "interior")
        out.edgeType = EdgeType::Interior;
    else if (t[2] == "exterior")
        out.edgeType = EdgeType::Exterior;
    else
        return false;
    const auto first = linkOf(t[10], true);
    const auto to = linkOf(t[11], true);
    const auto nested = linkOf(t[12], false);
    if (!first || !to || !nested) return false;
    // A depression's overflow leaves it: a drains-to link to its own line
    // would take its spill for water of its own catchment. A depression
    // merged into another is nested in a new one, never in itself (one never
    // merged is "N/A").
    const auto toItself = [&](const DifLink& link) {
        return link.kind == DifLink::Kind::Number && link.value == static_cast<double>(row);
    };
    if (toItself(*first) || toItself(*to) || toItself(*nested)) return false;
    out.drainsToFirstOrder = *first;
    out.drainsTo = *to;
    out.nestedIn = *nested;
    return true;
}

// Whether a number link names a depression of the file (1 .. depressions),
// or, where `codes` allows them, the codes 0 (no link found) and -999 (an
// outlet enclosed by its own watershed).
bool linkExists(const DifLink& link, std::size_t depressions, bool codes) {
    if (link.kind != DifLink::Kind::Number) return true;
    const double v = link.value;
    if (codes && (v == 0.0 || v == -999.0)) return true;
    return v >= 1.0 && v <= static_cast<double>(depressions) && v == std::floor(v);
}

}  // namespace

bool prepareInfoFile(const fs::path& infoFile, std::vector<DifLine>& matrixDepressInfo,
                     int& lineNum) {
    matrixDepressInfo.clear();
    lineNum = 0;
    const auto fail = [&](std::size_t line) {
        matrixDepressInfo.clear();
        lineNum = 0;
        return refuse(kTitleError, lineNotReadText(line, infoFile));
    };
    LineReader reader(infoFile);
    if (!reader.isOpen()) return fail(1);
    std::string line;
    // The header goes by position too, but a file that starts with a
    // depression line has lost it.
    if (!reader.next(line) || line.rfind("Loop#", 0) != 0) return fail(1);
    std::vector<DifLine> rows(1);
    std::vector<std::size_t> lineOf(1, 1);
    while (reader.next(line)) {
        DifLine d;
        if (!parseLine(line, static_cast<int>(rows.size()), d)) return fail(reader.lineNumber());
        rows.push_back(d);
        lineOf.push_back(reader.lineNumber());
    }
    if (reader.failed()) return fail(reader.lineNumber() + 1);
    // A link to a depression the file does not hold (99 of 3, -7) would be
    // taken for no link at all.
    const std::size_t depressions = rows.size() - 1;
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (!linkExists(rows[r].drainsToFirstOrder, depressions, true) ||
            !linkExists(rows[r].drainsTo, depressions, true) ||
            !linkExists(rows[r].nestedIn, depressions, false))
            return fail(lineOf[r]);
    matrixDepressInfo = std::move(rows);
    lineNum = static_cast<int>(matrixDepressInfo.size());
    return true;
}

}  // namespace kuv
