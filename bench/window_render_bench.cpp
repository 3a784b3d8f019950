// SPDX-License-Identifier: GPL-3.0-or-later
// What a render in the window costs beyond the sweep itself: converting the
// fields, writing the grid into the bitmap and handing it to the picture.
// Both sides run back to back in one process, and the overhead is the ratio
// of their fastest times.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

#include "engine/default_request.h"
#include "engine/render_sweep.h"
#include "ui/form1.h"

namespace {

using fractal::ui::TForm1;

double SecondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SetList(QComboBox* list, const QString& text) {
    list->lineEdit()->selectAll();
    list->lineEdit()->insert(text);
}

void WindowRenderOverSweep(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int cap = static_cast<int>(state.range(1));
    TForm1 form;
    SetList(form.ComboBox2, QString::number(size));
    SetList(form.ComboBox1, QString::number(cap));
    const fractal::RenderRequest request =
        fractal::DefaultRequest(fractal::FractalKind::Mandelbrot, size, size, cap);
    double fastestSweep = std::numeric_limits<double>::infinity();
    double fastestWindow = fastestSweep;
    for (auto _ : state) {
        const double sweep = SecondsOf(
            [&] { benchmark::DoNotOptimize(fractal::RenderSweep(request).cells.data()); });
        const double window = SecondsOf([&] { form.Button2->click(); });
        fastestSweep = std::min(fastestSweep, sweep);
        fastestWindow = std::min(fastestWindow, window);
        state.SetIterationTime(sweep + window);
    }
    state.counters["sweep_ms"] = fastestSweep * 1e3;
    state.counters["window_ms"] = fastestWindow * 1e3;
    state.counters["overhead_percent"] = (fastestWindow / fastestSweep - 1.0) * 100.0;
}

}  // namespace

BENCHMARK(WindowRenderOverSweep)
    ->Args({800, 1000})
    ->Args({300, 300})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
