// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace fractal::bench {

// Each adds its benchmarks for every view of BenchViews().
void RegisterIteratePointBenchmarks();
void RegisterRenderSweepBenchmarks();
void RegisterRatioBenchmarks();

}  // namespace fractal::bench
