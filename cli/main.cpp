// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "engine/failure.h"
#include "engine/render_sweep.h"
#include "imagefile/grid_picture.h"
#include "imagefile/jpeg_file.h"
#include "imagefile/ppm_encoder.h"
#include "imagefile/replace_file.h"

namespace {

using fractal::RenderJob;

void WritePicture(const RenderJob& job, const fractal::PixelGrid& grid) {
    if (job.outFormat == fractal::PictureFormat::Jpeg) {
        fractal::WriteJpegFile(*job.outPath, fractal::RgbPictureFromGrid(grid));
    } else {
        fractal::ReplaceFileContents(*job.outPath, fractal::EncodePpm(grid));
    }
}

int Run(const RenderJob& job) {
    const auto start = std::chrono::steady_clock::now();
    fractal::RenderRequest request = job.request;
    request.view = fractal::DeriveSpans(request.view);
    const fractal::PixelGrid grid = fractal::RenderSweep(request, job.threads);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (job.outPath) {
        WritePicture(job, grid);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    std::printf("%dx%d %s %lld ms\n", request.width, request.height, job.kindName.c_str(),
                static_cast<long long>(ms));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fractal::ReportFileSizeLimitAsWriteFailure();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const fractal::CommandLineResult parsed = fractal::ReadCommandLine(args);
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    if (!parsed.job) {
        return parsed.exitCode;
    }
    try {
        return Run(*parsed.job);
    } catch (const fractal::Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return fractal::kExitFailure;
    }
}
