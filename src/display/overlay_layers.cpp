/*
 * Edits the parallel text lists that describe a window's overlay layers and turns them into lines
 * for a list panel. The length of listVecOverlay decides how many layers exist; the legend lists
 * may be shorter, so they are indexed only after a length check. Appending extends six lists,
 * completeLegendName fills in the names later, and removal and exchange reach all nine through
 * allLists.
 */
#include "display/overlay_layers.h"

#include <utility>

namespace kuv {

namespace {

// The nine lists, in the order they are written back and saved.
std::vector<std::vector<std::string>*> allLists(ImageWindowState& st) {
    // The pointers lead to the members of st itself, so edits through them change the window's
    // state. A list left out here would stop following removals and exchanges.
    return {&st.listVecOverlay, &st.listPalette,   &st.listLineWidth,
            &st.listVisible,    &st.listPointSize, &st.listFill,
            &st.listLegName,    &st.listLegClr,    &st.listVecType};
}

std::string folderPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::size_t layerCount(const ImageWindowState& st) {
    return st.listVecOverlay.size();
}

void appendLayer(ImageWindowState& st, const NewLayer& layer) {
    st.listVecOverlay.push_back(layer.vectorPath);
    st.listPalette.push_back(layer.palettePath);
    st.listLineWidth.push_back(layer.lineWidth);
    st.listVisible.push_back("true");
    st.listPointSize.push_back(layer.pointSize);
    st.listFill.push_back(layer.fill ? "true" : "false");
}

std::string layerShortName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Four characters go whatever they are: "roads.vtr" gives "roads", and a name shorter than
    // four gives an empty text.
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    return name;
}

void completeLegendName(ImageWindowState& st, std::size_t i) {
    if (i >= st.listVecOverlay.size()) return;
    const std::string name = layerShortName(st.listVecOverlay[i]);
    // Only the missing items at the end are appended; a list that lags by
    // more gets the names of the layers before i first.
    while (st.listLegName.size() < i)
        st.listLegName.push_back(layerShortName(st.listVecOverlay[st.listLegName.size()]));
    // The list now has at least i items, so it either lacks just item i or already holds it. With
    // three names and i = 5, the loop adds names 3 and 4 and this adds name 5.
    if (st.listLegName.size() == i)
        st.listLegName.push_back(name);
    else if (st.listLegName[i].empty())
        st.listLegName[i] = name;
}

bool removeLayer(ImageWindowState& st, std::size_t i) {
    if (i >= st.listVecOverlay.size()) return false;
    // Later layers move down by one, so an index above i that a caller still holds must be lowered
    // too.
    for (std::vector<std::string>* list : allLists(st))
        if (i < list->size()) list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

bool exchangeLayers(ImageWindowState& st, std::size_t i, std::size_t j) {
    const std::size_t n = st.listVecOverlay.size();
    // Adding on either side avoids an unsigned subtraction wrapping below zero; i equal to j is
    // refused as well.
    if (i >= n || j >= n || (i + 1 != j && j + 1 != i)) return false;
    for (std::vector<std::string>* list : allLists(st))
        if (i < list->size() && j < list->size()) std::swap((*list)[i], (*list)[j]);
    return true;
}

std::string overlayListItem(const std::string& vectorPath, const std::string& visible,
                            const std::filesystem::path& workingDirectory) {
    std::string item = visible == "true" ? "yes | " : "no  | ";
    const std::string wd = workingDirectory.string();
    // folderPart keeps its closing slash, hence the added one. With "/data", "/data/roads.vtr"
    // shows as "roads" but "/data/sub/roads.vtr" in full. The empty check keeps files in "/" from
    // matching an empty directory.
    const bool inWorkingDirectory = !wd.empty() && folderPart(vectorPath) == wd + "/";
    item += inWorkingDirectory ? layerShortName(vectorPath) : vectorPath;
    return item;
}

std::vector<std::string> overlayListItems(const ImageWindowState& st,
                                          const std::filesystem::path& workingDirectory) {
    std::vector<std::string> items;
    const std::size_t n = st.listVecOverlay.size();
    if (n == 0) return {kNoLayersItem};
    items.reserve(n);
    // A layer with no listVisible item passes an empty text and is listed as not visible.
    for (std::size_t i = 0; i < n; ++i)
        items.push_back(overlayListItem(st.listVecOverlay[i],
                                        i < st.listVisible.size() ? st.listVisible[i] : "",
                                        workingDirectory));
    return items;
}

}  // namespace kuv
