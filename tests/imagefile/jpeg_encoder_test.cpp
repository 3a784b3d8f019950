// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/jpeg_encoder.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// JERR_IMAGE_TOO_BIG, the code the library gives a side beyond 65500.
#include <jerror.h>
#include <jpeglib.h>

#include "engine/failure.h"
#include "imagefile/grid_picture.h"
#include "imagefile/picture_failures.h"
#include "imagefile/ppm_encoder.h"
#include "tests/imagefile/jpeg_decode.h"
#include "tests/imagefile/jpeg_segments.h"
#include "tests/imagefile/standard_tables.h"
#include "tests/imagefile/test_pictures.h"

namespace fractal::jpeg_readback {
namespace {

const std::vector<uint8_t> kFileOrder = {kSOI, kAPP0, kDQT, kDQT, kSOF0, kDHT,
                                         kDHT, kDHT,  kDHT, kSOS, kEOI};

JpegWalk WalkOf(const RgbPicture& picture) {
    return WalkJpegSegments(EncodeJpeg(picture));
}

const JpegSegment& Nth(const JpegWalk& walk, size_t index) {
    return walk.segments.at(index);
}

// Quality 90 scales the example tables by 20 % with rounding, within 1..255.
uint8_t AtQuality90(int entry) {
    return static_cast<uint8_t>(std::clamp((entry * 20 + 50) / 100, 1, 255));
}

std::vector<uint8_t> DqtPayload(uint8_t table, const std::array<int, 64>& natural) {
    std::vector<uint8_t> payload(1, table);  // 8-bit entries: high nibble 0
    for (const int position : kZigZagToNatural) {
        payload.push_back(AtQuality90(natural[static_cast<size_t>(position)]));
    }
    return payload;
}

std::vector<uint8_t> DhtPayload(uint8_t classAndId, const HuffmanTable& table) {
    std::vector<uint8_t> payload(table.counts.begin(), table.counts.end());
    payload.insert(payload.begin(), classAndId);
    payload.insert(payload.end(), table.symbols.begin(), table.symbols.end());
    return payload;
}

TEST(JpegEncoder, WritesTheFileOrderOfMarkersAndNothingElse) {
    const JpegWalk walk = WalkOf(RgbPictureFromGrid(StartGrid(300, 300)));
    ASSERT_EQ(walk.error, "");
    EXPECT_EQ(MarkersOf(walk), kFileOrder);
    EXPECT_GT(walk.entropyBytes, 0u);
    EXPECT_EQ(walk.restartMarkers, 0u) << "no restart interval";
}

TEST(JpegEncoder, HeadersCarryTheJfifFrameAndScanSettings) {
    // Width and height differ and need both bytes, so a swap or a lost
    // high byte shows.
    const JpegWalk walk = WalkOf(SolidPicture(301, 260, 10, 20, 30));
    ASSERT_EQ(MarkersOf(walk), kFileOrder) << walk.error;
    const std::vector<uint8_t> jfif = {'J', 'F', 'I', 'F', 0,  // identifier
                                       1,   1,                 // version 1.01
                                       0,                      // density unit: aspect ratio only
                                       0,   1,   0,   1,       // X and Y density 1
                                       0,   0};                // no thumbnail
    EXPECT_EQ(Nth(walk, 1).payload, jfif);
    const std::vector<uint8_t> frame = {8,               // sample precision
                                        0x01, 0x04,      // height 260
                                        0x01, 0x2D,      // width 301
                                        3,               // components
                                        1,    0x22, 0,   // Y: 2x2, quantization table 0
                                        2,    0x11, 1,   // Cb: 1x1, table 1
                                        3,    0x11, 1};  // Cr: 1x1, table 1
    EXPECT_EQ(Nth(walk, 4).payload, frame);
    const std::vector<uint8_t> scan = {3,            // all components interleaved
                                       1, 0x00,      // Y: DC table 0, AC table 0
                                       2, 0x11,      // Cb: DC 1, AC 1
                                       3, 0x11,      // Cr: DC 1, AC 1
                                       0, 63,   0};  // full spectrum, no approximation
    EXPECT_EQ(Nth(walk, 9).payload, scan);
}

TEST(JpegEncoder, QuantizationTablesAreTheExampleTablesAtQuality90) {
    const JpegWalk walk = WalkOf(SolidPicture(8, 8, 0, 0, 0));
    ASSERT_EQ(MarkersOf(walk), kFileOrder) << walk.error;
    EXPECT_EQ(Nth(walk, 2).payload, DqtPayload(0, kLuminanceQuantization));
    EXPECT_EQ(Nth(walk, 3).payload, DqtPayload(1, kChrominanceQuantization));
}

TEST(JpegEncoder, HuffmanTablesAreTheStandardExamplesOnePerSegment) {
    // The tables do not depend on the picture: they are not optimised.
    for (const RgbPicture& picture :
         {SolidPicture(8, 8, 0, 0, 0), RgbPictureFromGrid(StartGrid(64, 48))}) {
        const JpegWalk walk = WalkOf(picture);
        ASSERT_EQ(MarkersOf(walk), kFileOrder) << walk.error;
        EXPECT_EQ(Nth(walk, 5).payload, DhtPayload(0x00, kLuminanceDc));
        EXPECT_EQ(Nth(walk, 6).payload, DhtPayload(0x10, kLuminanceAc));
        EXPECT_EQ(Nth(walk, 7).payload, DhtPayload(0x01, kChrominanceDc));
        EXPECT_EQ(Nth(walk, 8).payload, DhtPayload(0x11, kChrominanceAc));
    }
}

TEST(JpegEncoder, SizeRoundTrips) {
    struct Case {
        int32_t width;
        int32_t height;
        const char* why;
    };
    const Case cases[] = {
        {1, 1, "a single pixel inside one 16x16 unit"},
        {1, 17, "one column, rows into a second unit"},
        {17, 1, "one row, columns into a second unit"},
        {15, 16, "just below and at the unit size"},
        {300, 300, "the start picture size"},
        {65500, 2, "the widest side the format allows"},
    };
    for (const Case& c : cases) {
        const DecodedJpeg decoded =
            DecodeJpeg(EncodeJpeg(SolidPicture(c.width, c.height, 1, 2, 3)));
        ASSERT_EQ(decoded.error, "") << c.why;
        EXPECT_EQ(decoded.width, c.width) << c.why;
        EXPECT_EQ(decoded.height, c.height) << c.why;
        EXPECT_EQ(decoded.components, 3) << c.why;
    }
}

TEST(JpegEncoder, SolidColoursDecodeChannelForChannel) {
    struct Case {
        uint8_t rgb[3];
        const char* why;
    };
    const Case cases[] = {
        {{255, 0, 0}, "pure red must not come back blue"},
        {{0, 255, 0}, "pure green"},
        {{0, 0, 255}, "pure blue must not come back red"},
        {{200, 100, 30}, "three different channels keep their order"},
        {{255, 255, 255}, "white"},
        {{0, 0, 0}, "black"},
    };
    // YCbCr conversion and rounding of a flat area move a channel by a few
    // steps at most; a swapped channel moves it by far more.
    constexpr int kTolerance = 3;
    for (const Case& c : cases) {
        const DecodedJpeg decoded =
            DecodeJpeg(EncodeJpeg(SolidPicture(40, 24, c.rgb[0], c.rgb[1], c.rgb[2])));
        ASSERT_EQ(decoded.error, "") << c.why;
        int worst = 0;
        for (size_t i = 0; i < decoded.samples.size(); ++i) {
            worst = std::max(worst, std::abs(decoded.samples[i] - c.rgb[i % 3]));
        }
        EXPECT_LE(worst, kTolerance) << c.why;
    }
}

TEST(JpegEncoder, RenderedPictureDecodesWithinJpegLoss) {
    const RgbPicture picture = RgbPictureFromGrid(StartGrid(300, 300));
    const DecodedJpeg decoded = DecodeJpeg(EncodeJpeg(picture));
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.samples.size(), picture.samples.size());
    double error[3] = {0, 0, 0};
    double squares = 0;
    for (size_t i = 0; i < picture.samples.size(); ++i) {
        const double d = decoded.samples[i] - picture.samples[i];
        error[i % 3] += std::abs(d);
        squares += d * d;
    }
    const double pixels = 300.0 * 300.0;
    // The colour bands of the start picture are sharp and halved chroma
    // blurs their edges, so single pixels may be far off; the mean error
    // per channel still stays within a few steps and the peak signal to
    // noise ratio near 30 dB. Red and blue swapped would cost a mean of
    // tens of steps in both and drop the ratio below 20 dB.
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_LT(error[channel] / pixels, 4.0) << "channel " << channel;
    }
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / (pixels * 3)));
    EXPECT_GT(psnr, 28.0);
}

TEST(JpegEncoder, RepeatedEncodesAreByteIdentical) {
    const RgbPicture picture = RgbPictureFromGrid(StartGrid(123, 77));
    const std::vector<uint8_t> first = EncodeJpeg(picture);
    // Another picture in between must leave nothing behind for the next.
    EncodeJpeg(SolidPicture(9, 9, 1, 2, 3));
    EXPECT_EQ(EncodeJpeg(picture), first);
}

// The file must be what the library's own command-line encoder makes of the
// same pixels at quality 90.
TEST(JpegEncoder, MatchesTheLibrarysCommandLineEncoder) {
    if (std::system("command -v cjpeg >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cjpeg is not installed";
    }
    const PixelGrid grid = StartGrid(300, 300);
    const std::string stem = ::testing::TempDir() + "jpeg-encoder-" + std::to_string(getpid());
    const std::vector<uint8_t> ppm = EncodePpm(RgbPictureFromGrid(grid));
    std::ofstream(stem + ".ppm", std::ios::binary)
        .write(reinterpret_cast<const char*>(ppm.data()), static_cast<std::streamsize>(ppm.size()));
    const std::string command = "cjpeg -quality 90 -outfile '" + stem + ".jpg' '" + stem + ".ppm'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(stem + ".jpg", std::ios::binary);
    const std::vector<uint8_t> stock{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    std::remove((stem + ".ppm").c_str());
    std::remove((stem + ".jpg").c_str());
    ASSERT_FALSE(stock.empty());
    EXPECT_EQ(EncodeJpeg(RgbPictureFromGrid(grid)), stock);
}

TEST(JpegEncoder, PictureWithoutPixelsGivesAnEmptyStream) {
    struct Case {
        int32_t width;
        int32_t height;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, "the empty bitmap"},
        {0, 5, "no columns"},
        {5, 0, "no rows"},
        {-3, 4, "a negative side holds no pixels"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(EncodeJpeg(RgbPicture{c.width, c.height, {}}).empty()) << c.why;
    }
}

TEST(JpegEncoder, SamplesThatDoNotFitTheSizeAreRefused) {
    RgbPicture picture = SolidPicture(4, 4, 0, 0, 0);
    picture.samples.pop_back();
    EXPECT_THROW(EncodeJpeg(picture), std::invalid_argument);
}

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST(JpegEncoder, FatalLibraryErrorBecomesTheJpegFailureAndReleasesEverything) {
    const std::string expected = "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG);
    const RgbPicture tooWide = SolidPicture(65501, 1, 0, 0, 0);
    const RgbPicture tooHigh = SolidPicture(1, 65501, 0, 0, 0);
    for (const RgbPicture* picture : {&tooWide, &tooHigh}) {
        try {
            EncodeJpeg(*picture);
            ADD_FAILURE() << "encoded a side beyond 65500";
        } catch (const Failure& failure) {
            EXPECT_EQ(PictureKindOf(failure), PictureFailureKind::Jpeg);
            EXPECT_EQ(std::string(failure.what()), expected);
        }
    }
    // Each failed encode has built the library's state and the output
    // buffer; were either kept, the heap would grow by kilobytes a round.
    const size_t before = HeapInUse();
    for (int round = 0; round < 50; ++round) {
        EXPECT_THROW(EncodeJpeg(tooWide), Failure);
    }
    EXPECT_LE(HeapInUse(), before + 1024);
}

// Address space the process holds now: the first field of /proc/self/statm,
// in pages.
size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

RgbPicture Noise(int32_t width, int32_t height) {
    RgbPicture picture{width, height, {}};
    picture.samples.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    uint32_t state = 12345;
    for (uint8_t& sample : picture.samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<uint8_t>(state >> 24);
    }
    return picture;
}

// Noise compresses badly: its stream takes over 7 MiB while the library's
// own working memory for these rows stays below 1 MiB. A cap of 4 MiB above
// the address space in use lets the library set up and stops the output
// buffer as it grows. Writes the message the encoding ended with to standard
// error and exits with 0 when, the cap gone, the same picture encodes.
[[noreturn]] void EncodeNoiseUnderACap() {
    const RgbPicture noise = Noise(4096, 2048);
    rlimit original{};
    getrlimit(RLIMIT_AS, &original);
    rlimit capped = original;
    capped.rlim_cur = AddressSpaceInUse() + (size_t{4} << 20);
    setrlimit(RLIMIT_AS, &capped);
    std::string message = "no failure";
    try {
        EncodeJpeg(noise);
    } catch (const Failure& failure) {
        message = failure.what();
    } catch (const std::exception& other) {
        message = std::string("other exception: ") + other.what();
    }
    setrlimit(RLIMIT_AS, &original);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::_Exit(DecodeJpeg(EncodeJpeg(noise)).width == 4096 ? 0 : 1);
}

// A process that has run other tests keeps some of the large buffers they
// freed mapped, and the growing buffer would fit there unseen by the cap:
// the encoding runs in a fresh run of this program.
TEST(JpegEncoder, OutputBufferThatCannotGrowIsReported) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the cap leaves";
#endif
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &original), 0);
    if (original.rlim_cur != RLIM_INFINITY) {
        GTEST_SKIP() << "address space is capped already";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EncodeNoiseUnderACap(), testing::ExitedWithCode(0),
                "^Out of memory while expanding memory stream\n$");
}

}  // namespace
}  // namespace fractal::jpeg_readback
