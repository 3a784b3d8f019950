// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/film.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/bands.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/progress_line.h"
#include "cli/render_job.h"
#include "engine/bound_text.h"
#include "engine/failure.h"
#include "engine/film_plan.h"
#include "engine/render_sweep.h"
#include "imagefile/grid_picture.h"
#include "imagefile/picture_failures.h"
#include "imagefile/picture_reader.h"
#include "imagefile/picture_stream.h"
#include "imagefile/replace_file.h"
#include "imagefile/request_texts.h"

namespace fractal {

namespace {

using std::chrono::milliseconds;

// One rendered frame on its way to its file.
struct Frame {
    int32_t number = 0;
    ViewBounds view{};
    RgbPicture picture;
};

// Where the frames of a film go, one after another from one thread.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    virtual void Take(const Frame& frame) = 0;
    // After the last frame; a sink destroyed without it leaves nothing half
    // written.
    virtual void Commit() {}
    // How many frames it may take at once, from as many threads.
    virtual int32_t Writers() const { return 1; }
};

// No --out: the frames are rendered and timed only.
class NoFiles final : public FrameSink {
  public:
    void Take(const Frame& /*frame*/) override {}
};

// Frame `number` of the film as a still of its own: its view, its file,
// and the film it records.
RenderJob FrameJob(const RenderJob& job, const FilmEnds& ends, int32_t number,
                   const ViewBounds& view) {
    RenderJob frame = job;
    frame.film.reset();
    frame.bounds = view;
    frame.frame = FilmFrame{number, ends};
    if (job.film->pattern) {
        frame.outPath = FramePath(*job.film->pattern, number);
    } else {
        frame.outPath.reset();
    }
    return frame;
}

// One picture file a frame, each put in place whole when it is written.
class PictureSequence final : public FrameSink {
  public:
    PictureSequence(const RenderJob& job, const FilmEnds& ends) : job_(job), ends_(ends) {}

    // Each file is encoded on its own, so several can be at once: a frame
    // renders on every thread in a fraction of the time one thread takes
    // to compress it.
    int32_t Writers() const override { return std::clamp(job_.threads / 4, 1, 4); }

    void Take(const Frame& frame) override {
        const RenderJob still = FrameJob(job_, ends_, frame.number, frame.view);
        PictureFile file(*still.outPath, still.outFormat, still.request.width,
                         std::max(still.request.height, 0), RecordedTexts(still));
        file.WriteRows(frame.picture);
        file.Commit();
    }

  private:
    const RenderJob& job_;
    const FilmEnds ends_;
};

// The frames of a video, encoded one after another.
class VideoSink final : public FrameSink {
  public:
    explicit VideoSink(const RenderJob& job)
        : video_(*job.outPath, *job.film->video, job.request.width, job.request.height,
                 job.film->fps) {}

    void Take(const Frame& frame) override { video_.WriteFrame(frame.picture); }
    void Commit() override { video_.Commit(); }

  private:
    VideoFile video_;
};

std::unique_ptr<FrameSink> SinkFor(const RenderJob& job, const FilmEnds& ends) {
    if (job.film->pattern) {
        return std::make_unique<PictureSequence>(job, ends);
    }
    if (job.film->video) {
        return std::make_unique<VideoSink>(job);
    }
    return std::make_unique<NoFiles>();
}

// Hands rendered frames to a sink. Put() takes a frame, Finish() waits
// until every frame put is in its file; a failure of the sink is raised by
// the next Put() or by Finish(). Destroyed early (a stop, a failure), it
// still writes the frames it holds: every rendered frame ends in its file.
class FrameWriter {
  public:
    virtual ~FrameWriter() = default;
    virtual void Put(Frame frame) = 0;
    virtual void Finish() = 0;
    // What the next frame's sweep is to run alongside its columns
    // (SweepWatcher::alongside); empty for a writer with threads of its own.
    virtual std::function<void()> Alongside() { return {}; }
};

// Writes on threads of its own, so that frames are written while the next
// ones render on threads that leave processors free: `writers` threads (one
// for a video, whose frames go in order; a picture sequence's files are
// independent), each with at most one frame waiting for it. Put() waits
// while they are all taken.
class ThreadedWriter final : public FrameWriter {
  public:
    ThreadedWriter(FrameSink& sink, int32_t writers) : sink_(sink), capacity_(writers) {
        try {
            for (int32_t i = 0; i < writers; ++i) {
                threads_.emplace_back(&ThreadedWriter::Run, this);
            }
        } catch (const std::system_error&) {
            // Fewer threads, or none: then each frame is written as it is put.
        }
    }

    ~ThreadedWriter() override {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    ThreadedWriter(const ThreadedWriter&) = delete;
    ThreadedWriter& operator=(const ThreadedWriter&) = delete;

    void Put(Frame frame) override {
        if (threads_.empty()) {
            sink_.Take(frame);
            return;
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_.size() < capacity_ || failure_; });
        RaiseFailure();
        waiting_.push_back(std::move(frame));
        changed_.notify_all();
    }

    void Finish() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return (waiting_.empty() && writing_ == 0) || failure_; });
        RaiseFailure();
    }

  private:
    void RaiseFailure() {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return !waiting_.empty() || ending_ || failure_; });
            if (waiting_.empty() || failure_) {
                return;
            }
            const Frame frame = std::move(waiting_.front());
            waiting_.pop_front();
            ++writing_;
            lock.unlock();
            std::exception_ptr failure;
            try {
                sink_.Take(frame);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            --writing_;
            if (failure && !failure_) {
                failure_ = failure;
            }
            changed_.notify_all();
        }
    }

    FrameSink& sink_;
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> waiting_;
    int32_t writing_ = 0;
    bool ending_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

// Writes each frame on the calling thread of the next frame's sweep, before
// it joins the sweep's other threads, which start on the columns at once.
// When the sweeps take every processor, a writer thread of its own would
// take one from a sweep's thread whenever it ran, and the other threads
// would wait idle at the sweep's end for the column that thread holds: so
// the film's threads are never more than the processors.
class WriterAlongside final : public FrameWriter {
  public:
    explicit WriterAlongside(FrameSink& sink) : sink_(sink) {}
    ~WriterAlongside() override { WriteWaiting(); }

    WriterAlongside(const WriterAlongside&) = delete;
    WriterAlongside& operator=(const WriterAlongside&) = delete;

    void Put(Frame frame) override {
        // Written here if no sweep has taken it since it was put.
        WriteWaiting();
        RaiseFailure();
        waiting_ = std::move(frame);
    }

    void Finish() override {
        WriteWaiting();
        RaiseFailure();
    }

    std::function<void()> Alongside() override {
        return [this] { WriteWaiting(); };
    }

  private:
    void RaiseFailure() {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

    // Once the sink has failed, nothing more is written.
    void WriteWaiting() noexcept {
        if (!waiting_) {
            return;
        }
        const Frame frame = std::move(*waiting_);
        waiting_.reset();
        if (failure_) {
            return;
        }
        try {
            sink_.Take(frame);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    FrameSink& sink_;
    std::optional<Frame> waiting_;
    std::exception_ptr failure_;
};

// A writer alongside the sweeps when they take every processor this
// process may run on; with processors to spare, threads of the sink's own.
std::unique_ptr<FrameWriter> WriterFor(FrameSink& sink, int32_t sweepThreads) {
    if (sweepThreads >= HardwareThreads()) {
        return std::make_unique<WriterAlongside>(sink);
    }
    return std::make_unique<ThreadedWriter>(sink, sink.Writers());
}

// The frame at `view`, rendered a band at a time as every picture is, so
// that its columns count in the watcher as they do for a still.
RgbPicture RenderFrame(const RenderJob& job, const ViewBounds& view, SweepWatcher* watcher) {
    RenderRequest request = job.request;
    request.view = MappingOf(view);
    const int32_t height = std::max(request.height, 0);
    const int32_t bandRows = BandRowsFor(request.width);
    RgbPicture picture;
    picture.width = std::max(request.width, 0);
    for (int32_t first = 0; first < height; first += bandRows) {
        const RowRange band{first, std::min(bandRows, height - first)};
        const RgbPicture rows = RgbPictureFromGrid(RenderRows(request, band, job.threads, watcher));
        picture.samples.insert(picture.samples.end(), rows.samples.begin(), rows.samples.end());
        picture.height += rows.height;
    }
    StopIfAsked(watcher);
    return picture;
}

// Columns one frame's sweeps run through.
int64_t ColumnsOfFrame(const RenderRequest& request) {
    if (request.width <= 0 || request.height <= 0) {
        return 0;
    }
    const int32_t bandRows = BandRowsFor(request.width);
    return int64_t{request.width} * ((int64_t{request.height} + bandRows - 1) / bandRows);
}

// How far a film has come, for its progress line.
struct FilmCount {
    std::atomic<int32_t> finished{0};  // rendered or kept
    std::atomic<int32_t> kept{0};
    std::atomic<int32_t> rendered{0};
};

ProgressTextOf FilmProgress(const SweepWatcher& watcher, const FilmCount& count, int32_t frames,
                            int64_t columnsOfFrame) {
    return [&watcher, &count, frames, columnsOfFrame](milliseconds elapsed, int width) {
        // The frame being rendered counts its share of columns.
        const double columns = watcher.columnsDone.load(std::memory_order_relaxed);
        const double part =
            columnsOfFrame > 0 ? columns / static_cast<double>(columnsOfFrame) : 0.0;
        const double rendered = count.rendered.load(std::memory_order_relaxed) + part;
        const double kept = count.kept.load(std::memory_order_relaxed);
        const double share = (kept + rendered) / frames;
        std::optional<milliseconds> left;
        if (rendered > 0) {
            left = milliseconds(static_cast<int64_t>(static_cast<double>(elapsed.count()) *
                                                     (frames - kept - rendered) / rendered));
        }
        return FilmProgressText(count.finished.load(std::memory_order_relaxed), frames, share, left,
                                elapsed, width);
    };
}

std::string ViewLines(const FilmEnds& ends) {
    std::string lines;
    for (int32_t k = 0; k < ends.frames; ++k) {
        const ViewBounds view = FilmFrameView(ends, k);
        lines += std::to_string(k) + " " + ExactViewText(view) + "\n";
    }
    return lines;
}

// Renders the frames the job asks for into `writer`, keeping those whose
// files are already done.
class FilmRender {
  public:
    FilmRender(const RenderJob& job, const FilmEnds& ends, FrameWriter& writer,
               SweepWatcher& watcher, FilmCount& count)
        : job_(job), ends_(ends), writer_(writer), watcher_(watcher), count_(count) {}

    void Make(int32_t number, const ViewBounds& view) {
        // A frame an earlier run finished is kept, by the rule of --keep.
        if (job_.film->pattern && OutRecordsTheJob(FrameJob(job_, ends_, number, view))) {
            count_.kept.fetch_add(1, std::memory_order_relaxed);
        } else {
            // Each frame counts its own columns, so that no count of a
            // long film's columns can overflow.
            watcher_.columnsDone.store(0, std::memory_order_relaxed);
            watcher_.alongside = writer_.Alongside();
            RgbPicture picture = RenderFrame(job_, view, &watcher_);
            count_.rendered.fetch_add(1, std::memory_order_relaxed);
            writer_.Put({number, view, std::move(picture)});
        }
        count_.finished.fetch_add(1, std::memory_order_relaxed);
    }

  private:
    const RenderJob& job_;
    const FilmEnds& ends_;
    FrameWriter& writer_;
    SweepWatcher& watcher_;
    FilmCount& count_;
};

std::string Milliseconds(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::to_string(std::chrono::duration_cast<milliseconds>(elapsed).count()) + " ms";
}

// The frames, and the result line.
std::string RenderFilm(const RenderJob& job) {
    const FilmJob& film = *job.film;
    const FilmEnds ends{job.bounds, film.target, film.frames};
    const auto start = std::chrono::steady_clock::now();
    SweepWatcher watcher;
    FilmCount count;
    const InterruptStopsSweep interrupt(watcher);
    const std::unique_ptr<FrameSink> sink = SinkFor(job, ends);
    {
        const bool shown = !job.quiet && ProgressLine::StandardErrorIsTerminal();
        const int64_t columns = ColumnsOfFrame(job.request);
        const ProgressLine progress =
            film.onlyFrame ? ProgressLine(watcher, columns, shown)
                           : ProgressLine(FilmProgress(watcher, count, film.frames, columns),
                                          shown && columns > 0);
        const std::unique_ptr<FrameWriter> writer = WriterFor(*sink, job.threads);
        FilmRender render(job, ends, *writer, watcher, count);
        if (film.onlyFrame) {
            render.Make(*film.onlyFrame, film.onlyView);
        } else {
            for (int32_t k = 0; k < film.frames; ++k) {
                render.Make(k, FilmFrameView(ends, k));
            }
        }
        writer->Finish();
    }
    StopIfAsked(&watcher);
    sink->Commit();
    const std::string picture = std::to_string(job.request.width) + "x" +
                                std::to_string(job.request.height) + " " +
                                std::string(KindName(job.request.kind)) + " ";
    const int32_t kept = count.kept.load();
    if (film.onlyFrame) {
        return picture + "frame " + std::to_string(*film.onlyFrame) + " " +
               (kept > 0 ? std::string("kept") : Milliseconds(start)) + "\n";
    }
    return picture + std::to_string(film.frames) + " frames " + Milliseconds(start) +
           (kept > 0 ? ", " + std::to_string(kept) + " kept" : std::string()) + "\n";
}

// Meets the failure that creating the film's first file (the video, or the
// pattern's frame 0) would meet, writing nothing: a farm plans the film
// with --print-views and --out and learns of a bad name before any frame.
void CheckFilmOutCanBeCreated(const RenderJob& job) {
    if (job.outPath) {
        const std::optional<FramePattern>& pattern = job.film->pattern;
        FileReplacement(pattern ? FramePath(*pattern, 0) : *job.outPath).Abandon();
    }
}

// --frames-from: one frame of the sequence, as its file records it.
struct SequenceFrame {
    std::string path;
    RecordedRequest recorded;
};

PictureFailure SequenceRefused(const std::string& message) {
    return {PictureFailureKind::FileRead, "--frames-from: " + message};
}

SequenceFrame SequenceFrameAt(const FramePattern& pattern, int32_t number) {
    SequenceFrame frame{FramePath(pattern, number), {}};
    int32_t width = 0;
    int32_t height = 0;
    try {
        const std::unique_ptr<PictureReader> reader = OpenPicture(frame.path);
        frame.recorded = RequestFromTexts(reader->texts());
        width = reader->width();
        height = reader->height();
    } catch (const Failure& failure) {
        throw SequenceRefused(frame.path + ": " + failure.what());
    }
    if (!frame.recorded.frame) {
        throw SequenceRefused(frame.path + " is not a frame of a film");
    }
    if (width != frame.recorded.request.width || height != frame.recorded.request.height) {
        throw SequenceRefused(frame.path + ": its pixels are not the size its texts give");
    }
    return frame;
}

// What every frame of one film shares: the texts of its request with the
// frame's own view and number left out.
std::vector<PictureText> SharedTexts(RecordedRequest recorded) {
    recorded.bounds = {};
    recorded.frame->frame = 0;
    return RequestTexts(recorded);
}

// Every frame 0 to N - 1 present, of frame 0's film, in its place, and the
// two ends at the film's two views; the film's first frame comes back.
RecordedRequest CheckSequence(const FramePattern& pattern) {
    const SequenceFrame first = SequenceFrameAt(pattern, 0);
    const FilmEnds& film = first.recorded.frame->film;
    const std::vector<PictureText> shared = SharedTexts(first.recorded);
    for (int32_t k = 0; k < film.frames; ++k) {
        const SequenceFrame frame = k == 0 ? first : SequenceFrameAt(pattern, k);
        if (SharedTexts(frame.recorded) != shared) {
            throw SequenceRefused(frame.path + " is a frame of another film than " + first.path);
        }
        if (frame.recorded.frame->frame != k) {
            throw SequenceRefused(frame.path + " is frame " +
                                  std::to_string(frame.recorded.frame->frame) +
                                  " of its film, not frame " + std::to_string(k));
        }
        const bool end = k == 0 || k == film.frames - 1;
        const ViewBounds& endView = k == 0 ? film.start : film.target;
        if (end && ExactViewText(frame.recorded.bounds) != ExactViewText(endView)) {
            throw SequenceRefused(frame.path + " does not show its film's end view");
        }
    }
    return first.recorded;
}

RgbPicture SequencePixels(const std::string& path, int32_t height) {
    try {
        const std::unique_ptr<PictureReader> reader = OpenPicture(path);
        RgbPicture picture = reader->ReadRows(height);
        reader->Finish();
        return picture;
    } catch (const PictureFailure& failure) {
        if (failure.pictureKind() != PictureFailureKind::FileRead) {
            throw;
        }
        throw SequenceRefused(path + ": " + failure.what());
    }
}

ProgressTextOf FramesProgress(const FilmCount& count, int32_t frames) {
    return [&count, frames](milliseconds elapsed, int width) {
        const int32_t done = count.finished.load(std::memory_order_relaxed);
        std::optional<milliseconds> left;
        if (done > 0) {
            left = elapsed * (frames - done) / done;
        }
        return FilmProgressText(done, frames, static_cast<double>(done) / frames, left, elapsed,
                                width);
    };
}

// Encodes a finished sequence into the job's video: the same frames, so the
// same file, as a run that renders the film straight into it.
std::string EncodeSequence(const RenderJob& job) {
    const auto start = std::chrono::steady_clock::now();
    const FramePattern& pattern = *job.film->framesFrom;
    const RecordedRequest first = CheckSequence(pattern);
    const RenderRequest& request = first.request;
    const int32_t frames = first.frame->film.frames;
    const std::string why = WhyVideoCannotHold(*job.film->video, request.width, request.height);
    if (!why.empty()) {
        throw PictureFailure(PictureFailureKind::FileRead,
                             "--out: cannot write '" + *job.outPath + "': " + why);
    }
    RenderJob encoding = job;
    encoding.request = request;
    SweepWatcher watcher;
    FilmCount count;
    const InterruptStopsSweep interrupt(watcher);
    VideoSink sink(encoding);
    {
        const ProgressLine progress(FramesProgress(count, frames),
                                    !job.quiet && ProgressLine::StandardErrorIsTerminal());
        ThreadedWriter writer(sink, sink.Writers());
        for (int32_t k = 0; k < frames; ++k) {
            StopIfAsked(&watcher);
            writer.Put({k, {}, SequencePixels(FramePath(pattern, k), request.height)});
            count.finished.fetch_add(1, std::memory_order_relaxed);
        }
        writer.Finish();
    }
    StopIfAsked(&watcher);
    sink.Commit();
    return std::to_string(request.width) + "x" + std::to_string(request.height) + " " +
           std::string(KindName(request.kind)) + " " + std::to_string(frames) + " frames " +
           Milliseconds(start) + "\n";
}

}  // namespace

int RunFilm(const RenderJob& job) {
    const FilmJob& film = *job.film;
    std::string answer;
    if (film.framesFrom) {
        answer = EncodeSequence(job);
    } else if (film.printViews) {
        CheckFilmOutCanBeCreated(job);
        answer = ViewLines({job.bounds, film.target, film.frames});
    } else {
        answer = RenderFilm(job);
    }
    return PrintAnswer(answer) ? 0 : StandardOutputFailed();
}

}  // namespace fractal
