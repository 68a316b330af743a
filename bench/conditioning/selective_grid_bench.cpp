// Speed of one refresh of the depression table's grid (136 cells and 17 row
// captions written from the table) while scrolling a 100,000-row table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include "conditioning/depression_grid.h"

namespace {

void GridRefresh(benchmark::State& state) {
    kuv::DepressionTable table = kuv::DepressionTable::empty(100000);
    for (std::size_t i = 0; i < table.rowCount(); ++i) {
        auto& r = table.rows[i];
        r[0] = static_cast<long long>(i + 1);
        r[1] = static_cast<long long>(i % 50);
        r[2] = 0.0001f * static_cast<float>(i % 50);
        r[3] = 1.25f + static_cast<float>(i % 7);
        r[4] = 0.123456f * static_cast<float>(i % 11);
        r[5] = 3.5f * static_cast<float>(i % 13);
        r[6] = 100.0f + 0.1f * static_cast<float>(i % 17);
        r[7] = std::string(i % 2 ? "Yes" : "No");
    }
    QWidget dialog;
    dialog.resize(900, 500);
    kuv::gui::DepressionGrid grid(&table, &dialog);
    grid.resetView();
    dialog.show();
    int row = 0;
    for (auto _ : state) {
        // A jump of the marker past the window: one refresh of every cell.
        row = row == 0 ? 50000 : 0;
        grid.VScroll1->setValue(row);
    }
}
BENCHMARK(GridRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
