// SPDX-License-Identifier: GPL-3.0-or-later
// The streaming encoders, the request texts and the reader of bands.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/failure.h"
#include "imagefile/grid_picture.h"
#include "imagefile/jpeg_encoder.h"
#include "imagefile/picture_failures.h"
#include "imagefile/picture_reader.h"
#include "imagefile/picture_stream.h"
#include "imagefile/ppm_encoder.h"
#include "imagefile/request_texts.h"
#include "tests/imagefile/test_pictures.h"

namespace fractal {
namespace {

using Bytes = std::vector<uint8_t>;

// Encodes the picture in bands of `bandRows` rows into memory.
Bytes Encode(PictureFormat format, const RgbPicture& picture, int32_t bandRows,
             const std::vector<PictureText>& texts = {}) {
    // Declared before the encoder, whose sink appends to it by reference, so it is still there
    // when the encoder is destroyed.
    Bytes bytes;
    const auto encoder = MakePictureEncoder(
        format,
        [&](std::span<const uint8_t> piece) {
            // Pieces may come in any size; only their order matters, and appending keeps it.
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        },
        picture.width, picture.height, texts);
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    for (int32_t first = 0; first < picture.height; first += bandRows) {
        RgbPicture band;
        band.width = picture.width;
        // The last band takes what is left: 23 rows in bands of 7 give 7, 7, 7 and 2, and a band
        // size of 1000 gives one band of 23.
        band.height = std::min(bandRows, picture.height - first);
        const auto begin = picture.samples.begin() + static_cast<std::ptrdiff_t>(first * rowBytes);
        band.samples.assign(begin, begin + static_cast<std::ptrdiff_t>(band.height * rowBytes));
        encoder->WriteRows(band);
    }
    // Has to follow the last row, since an encoder may still hold output back: a small JPEG sends
    // its first bytes only here.
    encoder->Finish();
    return bytes;
}

// The reader over bytes in memory; `bytes` must outlive it.
std::unique_ptr<PictureReader> ReadBytes(Bytes& bytes) {
    // The stream reads straight from the vector's memory, which is why the vector must neither go
    // away nor be resized while the reader is in use.
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("fmemopen");
    }
    return ReadPicture(file);
}

// libpng's simplified reader: another way through the library than ours.
std::vector<uint8_t> DecodePngSamples(const Bytes& bytes) {
    // libpng wants the structure zeroed and its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return {};
    }
    // Set after the header is read and before the size is taken: it asks for three 8-bit samples a
    // pixel, and PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> samples(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, as in a PPM. RGB output has no colour map,
    // hence the last null. On failure the empty result cannot equal the expected samples.
    if (!png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr)) {
        return {};
    }
    return samples;
}

const RgbPicture& Start() {
    // Built on first use and then shared by the tests of this program, so it has to stay const.
    // Neither 37 nor 23 is a multiple of 8, which leaves JPEG with partial blocks at the right and
    // bottom edges.
    static const RgbPicture picture = RgbPictureFromGrid(jpeg_readback::StartGrid(37, 23));
    return picture;
}

TEST(PngEncoder, DecodesToThePixelsOfThePpm) {
    const Bytes png = Encode(PictureFormat::Png, Start(), 256);
    const Bytes ppm = EncodePpm(Start());
    // These 13 bytes come before the samples. They are checked first because the comparison below
    // takes everything after them as pixels, 37 * 23 * 3 = 2553 bytes.
    const std::string header = "P6\n37 23\n255\n";
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<std::ptrdiff_t>(header.size())),
              header);
    EXPECT_EQ(DecodePngSamples(png),
              Bytes(ppm.begin() + static_cast<std::ptrdiff_t>(header.size()), ppm.end()));
}

TEST(PictureEncoders, BandsOfAnyHeightGiveTheBytesOfTheWholePicture) {
    const PixelGrid grid = jpeg_readback::StartGrid(37, 23);
    // For PPM and JPEG the reference comes from the functions that encode a whole picture at once.
    // PNG has none here, so its reference is the streaming encoder given all 23 rows in one band.
    const Bytes ppm = EncodePpm(RgbPictureFromGrid(grid));
    const Bytes jpeg = EncodeJpeg(RgbPictureFromGrid(grid));
    const Bytes png = Encode(PictureFormat::Png, Start(), 23);
    // Two empty results would compare equal below and prove nothing.
    ASSERT_FALSE(png.empty());
    // 1 and 7 rows do not divide 23; 16 cuts through JPEG's 16-row groups.
    for (const int32_t rows : {1, 7, 16, 23, 1000}) {
        EXPECT_EQ(Encode(PictureFormat::Ppm, Start(), rows), ppm) << rows;
        EXPECT_EQ(Encode(PictureFormat::Jpeg, Start(), rows), jpeg) << rows;
        EXPECT_EQ(Encode(PictureFormat::Png, Start(), rows), png) << rows;
    }
}

TEST(PictureEncoders, SinkFailuresComeOutUnchangedThroughTheLibraries) {
    for (const PictureFormat format :
         {PictureFormat::Ppm, PictureFormat::Png, PictureFormat::Jpeg}) {
        // The first bytes fail: in the header for PPM and PNG, at the end
        // for JPEG, whose buffer holds this whole picture.
        const RgbPicture picture = jpeg_readback::SolidPicture(300, 300, 1, 2, 3);
        size_t calls = 0;
        try {
            const auto encoder = MakePictureEncoder(
                format,
                [&](std::span<const uint8_t>) {
                    // True from the first call on, so every attempt to write fails, also one made
                    // while the encoder is winding up after the first failure.
                    if (++calls >= 1) {
                        throw PictureFailure(PictureFailureKind::FileWrite, "Cannot write file x");
                    }
                },
                picture.width, picture.height, {});
            // Creating the encoder, writing rows and finishing all stand inside the try, because
            // the format decides which of them sends the first bytes.
            encoder->WriteRows(picture);
            encoder->Finish();
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            // The kind must still be that of the sink's own exception; one replaced by a library's
            // error on the way out would carry another.
            EXPECT_EQ(PictureKindOf(failure), PictureFailureKind::FileWrite)
                << static_cast<int>(format);
        }
    }
}

// Values at the edges of the extended format, one in each field.
RecordedRequest ExtremeRequest() {
    // EscapeLimit is left at its default, which the round trip below expects to read back as 100.
    RecordedRequest recorded;
    RenderRequest& r = recorded.request;
    r.kind = FractalKind::Julia2;
    // The order is Xmin, Xmax, Ymin, Ymax. Minus zero is here because it equals plain zero under
    // ==, so only a comparison of bits notices a lost sign.
    recorded.bounds = {-std::numeric_limits<Extended>::max(), std::numeric_limits<Extended>::max(),
                       std::numeric_limits<Extended>::denorm_min(), -0.0L};
    r.C_real = std::numeric_limits<Extended>::min();
    // Two thirds has no finite binary form, so every bit of the significand is in use and a text
    // with too few digits reads back as a neighbouring value.
    r.C_imag = 2.0L / 3.0L;
    // The most negative integer has no positive counterpart in 32 bits, so parsing the digits
    // first and negating afterwards would overflow.
    r.MaxIterations = std::numeric_limits<int32_t>::min();
    r.factors = {-1, 0x7FFFFFFF, 256};
    r.width = 2;
    r.height = 3;
    // Rows 1 and 2 of the 3 recorded above: a band two rows high, matching the 2 x 2 pictures that
    // the tests below store with this request.
    recorded.rows = RowRange{1, 2};
    recorded.software = "fractal-render 9.9";
    // Frame 41 of a film of 100, then the start view and the target view, each with bounds in the
    // same order as above.
    recorded.frame = FilmFrame{41,
                               {{-0.0L, 1, std::numeric_limits<Extended>::denorm_min(), 1},
                                {0.25L, 2.0L / 3.0L, 0.5L, 0.75L},
                                100}};
    return recorded;
}

bool SameBits(Extended a, Extended b) {
    // Ten bytes hold an x87 extended value and the rest of its storage is padding with no defined
    // content, so comparing sizeof bytes could fail for equal values. Comparing with == would
    // accept 0 for minus zero.
    return std::memcmp(&a, &b, 10) == 0;
}

TEST(RequestTexts, EveryValueReadsBackExactlyFromAPngFile) {
    const RecordedRequest sent = ExtremeRequest();
    Bytes png = Encode(PictureFormat::Png, jpeg_readback::SolidPicture(2, 2, 9, 9, 9), 1,
                       RequestTexts(sent));
    // The temporary reader lives until the end of this full expression, so its texts are still
    // valid while the request is built from them.
    const RecordedRequest got = RequestFromTexts(ReadBytes(png)->texts());
    const RenderRequest& a = sent.request;
    const RenderRequest& b = got.request;
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.EscapeLimit, 100);
    EXPECT_TRUE(SameBits(got.bounds.Xmin, sent.bounds.Xmin)) << "the most negative value";
    EXPECT_TRUE(SameBits(got.bounds.Xmax, sent.bounds.Xmax)) << "the largest value";
    EXPECT_TRUE(SameBits(got.bounds.Ymin, sent.bounds.Ymin)) << "the smallest subnormal";
    EXPECT_TRUE(SameBits(got.bounds.Ymax, sent.bounds.Ymax)) << "minus zero";
    EXPECT_TRUE(SameBits(b.C_real, a.C_real)) << "the smallest normal value";
    EXPECT_TRUE(SameBits(b.C_imag, a.C_imag)) << "more digits than FormatBound gives";
    EXPECT_EQ(b.MaxIterations, a.MaxIterations);
    EXPECT_EQ(b.factors.RedFactor, -1);
    EXPECT_EQ(b.factors.GreenFactor, 0x7FFFFFFF);
    EXPECT_EQ(b.factors.BlueFactor, 256);
    EXPECT_EQ(b.width, 2);
    EXPECT_EQ(b.height, 3);
    // The optional must be known to hold a value before it is dereferenced below; a plain EXPECT
    // would carry on into an empty one.
    ASSERT_TRUE(got.rows);
    EXPECT_EQ(got.rows->first, 1);
    EXPECT_EQ(got.rows->count, 2);
    EXPECT_EQ(got.software, "fractal-render 9.9");
    ASSERT_TRUE(got.frame);
    EXPECT_EQ(got.frame->frame, 41);
    EXPECT_EQ(got.frame->film.frames, 100);
    EXPECT_TRUE(SameBits(got.frame->film.start.Xmin, -0.0L)) << "minus zero in a film's view";
    EXPECT_TRUE(SameBits(got.frame->film.start.Ymin, std::numeric_limits<Extended>::denorm_min()));
    EXPECT_TRUE(SameBits(got.frame->film.target.Xmax, 2.0L / 3.0L)) << "every digit of a bound";
    EXPECT_TRUE(SameBits(got.frame->film.target.Ymax, 0.75L));
}

TEST(RequestTexts, PpmBandsCarryTheSameTextsAsComments) {
    const RecordedRequest sent = ExtremeRequest();
    Bytes ppm = Encode(PictureFormat::Ppm, jpeg_readback::SolidPicture(2, 2, 9, 9, 9), 1,
                       RequestTexts(sent));
    const auto reader = ReadBytes(ppm);
    // Compares the sequences, so the order of the texts counts as well as their content.
    EXPECT_EQ(reader->texts(), RequestTexts(sent));
    EXPECT_EQ(reader->width(), 2);
    EXPECT_EQ(reader->height(), 2);
    // Asking for more rows than remain is allowed and gives what there is: 2 rows of 2 pixels, 12
    // samples of 9.
    EXPECT_EQ(reader->ReadRows(5).samples, Bytes(12, 9));
    EXPECT_NO_THROW(reader->Finish());
}

TEST(RequestTexts, BadTextsAreNamedInTheFailure) {
    struct Case {
        std::string key;
        std::string value;  // empty: the text is left out
        std::string message;
    };
    // Each row spoils one key of an otherwise complete set, so the message can come only from that
    // key. The control bytes in the last rows must appear in the message as printable escapes.
    const Case cases[] = {
        {"fractal-xmin", "", "fractal-xmin: the text is missing"},
        {"fractal-xmax", "1e5000", "fractal-xmax: '1e5000' is not a valid floating point value"},
        {"fractal-kind", "newton", "fractal-kind: 'newton' is not mandelbrot, julia or julia2"},
        {"fractal-factors", "1 2", "fractal-factors: '1 2' is not 3 integers"},
        {"fractal-iterations", "many", "fractal-iterations: 'many' is not a valid integer value"},
        {"fractal-rows", "1", "fractal-rows: '1' is not 2 integers"},
        {"Software", "", "Software: the text is missing"},
        // A frame's texts come all together or not at all.
        {"fractal-frames", "", "fractal-frames: the text is missing"},
        {"fractal-frames", "1", "fractal-frames: a film has 2 frames or more"},
        {"fractal-frame", "100", "fractal-frame: not a frame of a film of 100 frames"},
        {"fractal-frame", "-1", "fractal-frame: not a frame of a film of 100 frames"},
        {"fractal-film-start", "0 1 0", "fractal-film-start: '0 1 0' is not four bounds"},
        {"fractal-film-target", "0 1 0 x",
         "fractal-film-target: 'x' is not a valid floating point value"},
        // A file's bytes reach the terminal only as escapes.
        {"fractal-kind", "julia\x1b[2J",
         "fractal-kind: 'julia\\x1b[2J' is not mandelbrot, julia or julia2"},
        {"fractal-iterations", "1\r\n\t2",
         "fractal-iterations: '1\\r\\n\\t2' is not a valid integer value"},
        {"fractal-xmin", "-2.3\x7f\xc3\xa9",
         "fractal-xmin: '-2.3\\x7f\\xc3\\xa9' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        // The set is rebuilt in its old order: other keys pass through, the key of the case gets
        // the bad value, or is dropped when that value is empty.
        std::vector<PictureText> texts;
        for (const PictureText& text : RequestTexts(ExtremeRequest())) {
            if (text.key != c.key) {
                texts.push_back(text);
            } else if (!c.value.empty()) {
                texts.push_back({c.key, c.value});
            }
        }
        try {
            RequestFromTexts(texts);
            ADD_FAILURE() << c.message;
        } catch (const Failure& failure) {
            EXPECT_EQ(PictureKindOf(failure), PictureFailureKind::FileRead);
            EXPECT_EQ(std::string(failure.what()), c.message);
        }
    }
    std::vector<PictureText> twice = RequestTexts(ExtremeRequest());
    // The added value is a valid number, so the refusal is for the repeated key and not for its
    // content; neither the first nor the last text may win quietly.
    twice.push_back({"fractal-ymin", "0"});
    EXPECT_THROW(RequestFromTexts(twice), Failure) << "a second text of a key";
}

// A small band PNG of this program, to damage.
Bytes GoodPng() {
    // The picture is 4 x 2 while the request records 2 x 3. ReadWhole does not compare the two, so
    // the tests built on this file are about its structure alone.
    return Encode(PictureFormat::Png, jpeg_readback::SolidPicture(4, 2, 1, 2, 3), 2,
                  RequestTexts(ExtremeRequest()));
}

// Offset of the first chunk of `type`.
size_t ChunkAt(const Bytes& png, const char* type) {
    // Chunks start after the 8 bytes of the signature, and the loop goes on only while a length
    // and a type can still be read.
    for (size_t at = 8; at + 8 <= png.size();) {
        const size_t length = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) |
                              (size_t{png[at + 2]} << 8) | png[at + 3];
        if (std::memcmp(&png[at + 4], type, 4) == 0) {
            return at;
        }
        // Length, type and checksum take 4 bytes each around the data. IHDR sits at 8 with 13
        // bytes of data, so the next chunk begins at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    // No chunk can start inside the signature, so 0 stands for not found; callers check for it
    // before using the offset.
    return 0;
}

// Opens, reads every row and finishes: the whole of what a join does.
void ReadWhole(Bytes bytes) {
    // The parameter is a copy owned by this function: ReadBytes needs a vector it may refer to,
    // and this one outlives the reader.
    const auto reader = ReadBytes(bytes);
    RequestFromTexts(reader->texts());
    // A band of height 0 marks the end of the picture. Reading one row at a time shows damage in
    // the pixels at the row where it lies.
    while (reader->ReadRows(1).height > 0) {
    }
    // Needed even after the last row, as what follows the pixels has yet to be looked at.
    reader->Finish();
}

TEST(PictureReader, DamagedAndHostileFilesFailWithAMessage) {
    struct Case {
        Bytes bytes;
        const char* message;  // start of the failure's message
        const char* reason;
    };
    const Bytes good = GoodPng();
    // Works on a fresh copy each time, so the cases do not add up. at() throws for an offset
    // outside the file instead of writing there.
    const auto damaged = [&](size_t at, uint8_t value) {
        Bytes bytes = good;
        bytes.at(at) = value;
        return bytes;
    };
    const auto cut = [&](size_t size) {
        return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // A chunk's data begins 8 bytes after these offsets, so text + 10 in the table is the third
    // byte of the text, and data + 9 the second byte of the compressed pixels.
    const size_t text = ChunkAt(good, "tEXt");
    const size_t data = ChunkAt(good, "IDAT");
    ASSERT_GT(text, 0u);
    ASSERT_GT(data, 0u);
    Bytes sixteenBit = good;
    // The signature, the chunk's length and type, and the picture's width and height take 8 bytes
    // each, which puts the bit depth at offset 24.
    sixteenBit[8 + 8 + 8] = 16;  // IHDR's bit depth, CRC left wrong on purpose
    // A text chunk claiming nearly 2 GiB, which libpng would allocate whole.
    Bytes hugeText = good;
    // Replaces the top byte of the big-endian length: 0x7A000000 is 2046820352, hence the "claims
    // 20" in the expected message.
    hugeText[text] = 0x7A;
    // Claims 2147483647 rows and brings three bytes. ReadWhole asks for the texts before any row,
    // so the expected failure is the missing request and not the missing pixels.
    const std::string tallPpm = "P6\n1 2147483647\n255\n\x01\x02\x03";
    const Case cases[] = {
        {{}, "is not a PNG or PPM picture", "an empty file"},
        {cut(8), "is damaged", "the signature alone"},
        {cut(text + 20), "is damaged", "cut inside a text chunk"},
        {damaged(text + 10, 'X'), "is damaged", "a text whose CRC does not match"},
        {cut(data + 12), "is damaged", "cut inside the pixels"},
        {damaged(data + 9, 0xFF), "is damaged", "pixels that do not inflate"},
        {sixteenBit, "is damaged", "a changed header fails its CRC"},
        {hugeText, "is damaged: a chunk claims 20",
         "a text longer than the file, refused before any allocation"},
        {Bytes{'P', '6', '\n', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9'},
         "is damaged: a side", "a PPM side beyond 32 bits"},
        {Bytes(tallPpm.begin(), tallPpm.end()), "fractal-kind: the text is missing",
         "a PPM that is not a band of ours"},
        {Bytes{'P', '6', ' ', '#'}, "is damaged: its header does not end", "an open comment"},
        {Bytes{'P', '5', ' ', '1'}, "is not a PNG or PPM picture", "a grey PGM"},
    };
    for (const Case& c : cases) {
        try {
            ReadWhole(c.bytes);
            ADD_FAILURE() << c.reason;
        } catch (const Failure& failure) {
            EXPECT_EQ(PictureKindOf(failure), PictureFailureKind::FileRead) << c.reason;
            // Only the start is compared, which leaves the reader free to add details after it,
            // such as a library's own wording.
            EXPECT_EQ(std::string(failure.what()).substr(0, std::strlen(c.message)), c.message)
                << c.reason << ": " << failure.what();
        }
    }
    // The control case: without it, a reader that refused everything would pass the table above.
    EXPECT_NO_THROW(ReadWhole(good)) << "the undamaged file";
}

// A chunk as a PNG file holds it: length, type, data and checksum.
Bytes PngChunk(const char* type, const std::string& data) {
    const auto length = static_cast<uint32_t>(data.size());
    Bytes chunk;
    // Most significant byte first, as PNG stores its integers: a length of 13 becomes 0, 0, 0, 13.
    for (const int shift : {24, 16, 8, 0}) {
        chunk.push_back(static_cast<uint8_t>(length >> shift));
    }
    // The type is cut to exactly four characters, and the data keeps its stored length, so zero
    // bytes inside it are written like any others.
    for (const std::string_view part : {std::string_view(type, 4), std::string_view(data)}) {
        for (const char c : part) {
            chunk.push_back(static_cast<uint8_t>(c));
        }
    }
    // The checksum covers type and data but not the length, so it starts at the fifth byte. It is
    // computed before its own bytes are appended.
    const uLong crc = crc32(0L, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (const int shift : {24, 16, 8, 0}) {
        chunk.push_back(static_cast<uint8_t>(crc >> shift));
    }
    return chunk;
}

// `text` deflated as a PNG's compressed texts are.
std::string Deflated(const std::string& text) {
    // An upper bound for the packed size. compress2 takes it as the room available and overwrites
    // it with the bytes really used.
    uLongf size = compressBound(text.size());
    std::string packed(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                        reinterpret_cast<const Bytef*>(text.data()), text.size(), 9),
              Z_OK);
    // Cuts off the unused part of the bound, which would otherwise follow the compressed data as
    // zeros.
    packed.resize(size);
    return packed;
}

// `png` with `chunks` put right after its header chunk (IHDR).
Bytes WithChunksAfterTheHeader(const Bytes& png, const std::vector<Bytes>& chunks) {
    // Signature 8, then IHDR with 4 + 4 + 13 + 4 = 25 bytes: the first chunk after the header
    // starts at 33. IHDR must stay first in a PNG, so nothing may go in before it.
    Bytes bytes(png.begin(), png.begin() + 33);
    for (const Bytes& chunk : chunks) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    bytes.insert(bytes.end(), png.begin() + 33, png.end());
    return bytes;
}

std::string ReadWholeFailure(const Bytes& bytes) {
    try {
        ReadWhole(bytes);
    } catch (const Failure& failure) {
        // Folds the outcome into one text: the message for the expected kind, a fixed phrase for
        // another kind, and an empty text when the file was read.
        return PictureKindOf(failure) == PictureFailureKind::FileRead ? failure.what()
                                                                      : "not FileRead";
    }
    return "";
}

// The texts of the request, made hostile: each case is refused as
// damaged, or read as the request it records with the rest left alone.
TEST(PictureReader, HostileTextsAreRefusedOrLeftAlone) {
    const Bytes good = GoodPng();
    const std::string megabyte(size_t{1} << 20, 'x');
    // The length is given because the constructor would otherwise stop at the zero byte and drop
    // the part that the case is about.
    const std::string zero("-2.3\0junk", 9);
    // The pixels of a picture one row higher than its header says.
    const Bytes taller = Encode(PictureFormat::Png, jpeg_readback::SolidPicture(4, 3, 1, 2, 3), 3,
                                RequestTexts(ExtremeRequest()));
    // Everything from the pixels to the end of the file, end chunk included, so the spliced file
    // below is complete and each of its chunks keeps a valid checksum. Only the row count
    // disagrees: data for 3 rows behind a header that says 2.
    Bytes tallerData(taller.begin() + static_cast<std::ptrdiff_t>(ChunkAt(taller, "IDAT")),
                     taller.end());
    Bytes extraRows(good.begin(),
                    good.begin() + static_cast<std::ptrdiff_t>(ChunkAt(good, "IDAT")));
    extraRows.insert(extraRows.end(), tallerData.begin(), tallerData.end());
    Bytes afterTheEnd = good;
    afterTheEnd.push_back(0);
    // The lengths in the string constructors count the zero bytes: "comment" plus its terminator
    // and the compression method is 9, "fractal-note" likewise 14. In the iTXt, 10 characters are
    // followed by terminator, compression flag, method, empty language and empty translated key,
    // 15 in all.
    const struct {
        Bytes bytes;
        std::string message;  // "" when the file reads
        const char* why;
    } cases[] = {
        {WithChunksAfterTheHeader(
             good, {PngChunk("zTXt", std::string("comment\0\0", 9) + Deflated(megabyte))}),
         "", "a foreign key is skipped, not inflated"},
        {WithChunksAfterTheHeader(
             good, {PngChunk("zTXt", std::string("fractal-note\0\0", 14) + Deflated(megabyte))}),
         "is damaged: its texts hold more than 65536 bytes", "one of ours beyond the budget"},
        {WithChunksAfterTheHeader(good,
                                  {PngChunk("tEXt", "fractal-xmin" + std::string(1, '\0') + zero)}),
         "is damaged: the text fractal-xmin holds a zero byte", "a text with a zero inside"},
        {WithChunksAfterTheHeader(
             good, {PngChunk("iTXt", std::string("fractal-zz\0\0\0\0\0", 15) + "\x1b[2J")}),
         "", "an iTXt of ours reads, and a key no request has is left to the request"},
        {extraRows, "is damaged", "pixel data for a row more than the header's"},
        {afterTheEnd, "is damaged: it goes on after its end", "a byte after the end chunk"},
    };
    for (const auto& c : cases) {
        const std::string failure = ReadWholeFailure(c.bytes);
        // For an expected message only the start is compared. An empty expectation takes the whole
        // failure instead, because a prefix of length 0 would match any failure and the case could
        // never fail.
        EXPECT_EQ(failure.substr(0, c.message.empty() ? std::string::npos : c.message.size()),
                  c.message)
            << c.why;
    }
}

// 990 compressed texts of a megabyte each in a file of one: none of them
// may be inflated, so the file reads in a small address space.
TEST(PictureReader, ACompressedTextBombCostsNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the cap leaves";
#endif
    const Bytes chunk = PngChunk(
        "zTXt", std::string("Comment\0\0", 9) + Deflated(std::string(size_t{1} << 20, ' ')));
    // Inflated they would need 990 MiB, almost four times the 256 MiB that the child process is
    // given below.
    const std::vector<Bytes> chunks(990, chunk);
    Bytes bomb = WithChunksAfterTheHeader(GoodPng(), chunks);
    // Confirms that the file itself is small, so the address space cap measures what the reader
    // allocates and not the input.
    ASSERT_LT(bomb.size(), size_t{2} << 20);
    // The limit holds for a whole process and cannot simply be raised again once the hard value is
    // lowered, so it is set in a child and the other tests keep theirs.
    const pid_t child = fork();
    if (child == 0) {
        const rlimit cap{size_t{256} << 20, size_t{256} << 20};
        setrlimit(RLIMIT_AS, &cap);
        try {
            ReadWhole(bomb);
        } catch (...) {
            // Any exception, a failed allocation among them, becomes status 3. _exit leaves
            // without running the exit handlers or flushing the output buffers that the child
            // inherited from the test program.
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so a normal exit is asked for first and then
    // status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(PictureReader, PpmCutShortOrLongerIsDamaged) {
    Bytes ppm = Encode(PictureFormat::Ppm, jpeg_readback::SolidPicture(2, 2, 1, 1, 1), 2,
                       RequestTexts(ExtremeRequest()));
    // One sample short of the 12 that a 2 x 2 picture needs; the file with one byte too many
    // follows, so the size has to fit exactly in both directions.
    Bytes shorter(ppm.begin(), ppm.end() - 1);
    EXPECT_THROW(ReadWhole(shorter), Failure);
    Bytes longer = ppm;
    longer.push_back(0);
    EXPECT_THROW(ReadWhole(longer), Failure);
    // Shows that the two refusals above come from the single byte and not from the file they were
    // made from.
    EXPECT_NO_THROW(ReadWhole(ppm));
}

}  // namespace
}  // namespace fractal
