// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefile/png_prelude.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "imagefile/picture_failures.h"

namespace fractal {

namespace {

// No chunk before the pixels of one of our files comes near this; libpng
// would allocate whatever length a chunk claims.
constexpr uint32_t kChunkBytesMax = uint32_t{1} << 20;

using ChunkType = std::array<char, 4>;

constexpr ChunkType kHeader{'I', 'H', 'D', 'R'};
constexpr ChunkType kPalette{'P', 'L', 'T', 'E'};
constexpr ChunkType kPixels{'I', 'D', 'A', 'T'};
constexpr ChunkType kEnd{'I', 'E', 'N', 'D'};
constexpr ChunkType kText{'t', 'E', 'X', 't'};
constexpr ChunkType kCompressedText{'z', 'T', 'X', 't'};
constexpr ChunkType kInternationalText{'i', 'T', 'X', 't'};

PictureFailure Damaged(const std::string& what) {
    return UnreadablePicture("is damaged: " + what);
}

std::string NameOf(const ChunkType& type) {
    return {type.begin(), type.end()};
}

void ReadExactly(std::FILE* file, uint8_t* bytes, size_t count) {
    if (std::fread(bytes, 1, count, file) != count) {
        throw Damaged("it ends before its pixels");
    }
}

uint32_t BigEndian(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           bytes[3];
}

// One chunk before the pixels, whole.
struct Chunk {
    std::array<uint8_t, 8> header{};  // length and type, as in the file
    ChunkType type{};
    std::vector<uint8_t> data;
    std::array<uint8_t, 4> crc{};
};

// Reads the next chunk's length and type; the data too, and its checksum,
// unless it is the first chunk of pixels, which libpng reads on.
Chunk NextChunk(std::FILE* file) {
    Chunk chunk;
    ReadExactly(file, chunk.header.data(), chunk.header.size());
    std::memcpy(chunk.type.data(), chunk.header.data() + 4, chunk.type.size());
    for (const char letter : chunk.type) {
        if ((letter < 'A' || letter > 'Z') && (letter < 'a' || letter > 'z')) {
            throw Damaged("a chunk's name is not four letters");
        }
    }
    if (chunk.type == kPixels) {
        return chunk;
    }
    const uint32_t length = BigEndian(chunk.header.data());
    if (length > kChunkBytesMax) {
        throw Damaged("a chunk claims " + std::to_string(length) + " bytes");
    }
    chunk.data.resize(length);
    ReadExactly(file, chunk.data.data(), chunk.data.size());
    ReadExactly(file, chunk.crc.data(), chunk.crc.size());
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
    crc = crc32(crc, chunk.data.data(), static_cast<uInt>(chunk.data.size()));
    if (crc != BigEndian(chunk.crc.data())) {
        throw Damaged(NameOf(chunk.type) + ": CRC error");
    }
    return chunk;
}

// The zlib stream `compressed` inflated, at most `room` bytes of it.
std::string Inflated(const ChunkType& type, std::span<const uint8_t> compressed, size_t room) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        throw OutOfMemory();
    }
    std::string text;
    std::array<char, 4096> piece{};
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK && text.size() <= room) {
        stream.next_out = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_out = static_cast<uInt>(piece.size());
        status = inflate(&stream, Z_NO_FLUSH);
        text.append(piece.data(), piece.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    if (text.size() > room) {
        throw Damaged("its texts hold more than " + std::to_string(kPngTextBytesMax) + " bytes");
    }
    if (status != Z_STREAM_END) {
        throw Damaged(NameOf(type) + ": its text does not inflate");
    }
    return text;
}

// The bytes of `data` from `start` up to the next zero byte, and where the
// rest begins after it.
std::string_view UpToZero(const ChunkType& type, std::span<const uint8_t> data, size_t& start) {
    const auto* begin = reinterpret_cast<const char*>(data.data());
    const size_t end = std::string_view(begin, data.size()).find('\0', start);
    if (end == std::string_view::npos) {
        throw Damaged(NameOf(type) + ": a text ends without its zero byte");
    }
    const std::string_view field(begin + start, end - start);
    start = end + 1;
    return field;
}

// Reads the texts of the chunks before the pixels, within their budget.
class PreludeReader {
  public:
    PreludeReader(std::FILE* file, const std::function<bool(std::string_view)>& wanted)
        : file_(file), wanted_(wanted) {}

    PngPrelude Read() {
        static constexpr std::array<uint8_t, 8> kSignature{137, 80, 78, 71, 13, 10, 26, 10};
        prelude_.start.assign(kSignature.begin(), kSignature.end());
        Chunk header = NextChunk(file_);
        if (header.type != kHeader || header.data.size() != 13) {
            throw Damaged("its first chunk is not its header");
        }
        Keep(header);
        Chunk chunk = NextChunk(file_);
        while (chunk.type != kPixels) {
            Take(chunk);
            chunk = NextChunk(file_);
        }
        prelude_.start.insert(prelude_.start.end(), chunk.header.begin(), chunk.header.end());
        return std::move(prelude_);
    }

  private:
    void Keep(const Chunk& chunk) {
        std::vector<uint8_t>& start = prelude_.start;
        start.insert(start.end(), chunk.header.begin(), chunk.header.end());
        start.insert(start.end(), chunk.data.begin(), chunk.data.end());
        start.insert(start.end(), chunk.crc.begin(), chunk.crc.end());
    }

    // A chunk before the pixels: a text is read, a palette or any other
    // ancillary chunk left out (they change nothing in 8-bit RGB samples);
    // any other critical chunk breaks the format.
    void Take(const Chunk& chunk) {
        if (chunk.type == kText || chunk.type == kCompressedText ||
            chunk.type == kInternationalText) {
            TakeText(chunk);
            return;
        }
        if (chunk.type == kEnd) {
            throw Damaged("it ends before its pixels");
        }
        const bool critical = chunk.type[0] >= 'A' && chunk.type[0] <= 'Z';
        if (critical && chunk.type != kPalette) {
            throw Damaged(NameOf(chunk.type) + ": a critical chunk out of place");
        }
    }

    // tEXt: key, zero, text. zTXt: key, zero, method, compressed text.
    // iTXt: key, zero, compressed or not, method, language, zero,
    // translated key, zero, text.
    void TakeText(const Chunk& chunk) {
        const std::span<const uint8_t> data(chunk.data);
        size_t at = 0;
        const std::string key(UpToZero(chunk.type, data, at));
        if (!wanted_(key)) {
            return;
        }
        bool compressed = chunk.type == kCompressedText;
        if (chunk.type == kInternationalText) {
            if (at + 2 > data.size()) {
                throw Damaged("iTXt: its header is cut");
            }
            compressed = data[at] != 0;
            at += 1;
        }
        if (compressed) {
            // Method 0, zlib's deflate, is the only one there is.
            if (at >= data.size() || data[at] != 0) {
                throw Damaged(NameOf(chunk.type) + ": an unknown compression method");
            }
        }
        if (chunk.type == kInternationalText || compressed) {
            at += 1;
        }
        if (chunk.type == kInternationalText) {
            UpToZero(chunk.type, data, at);
            UpToZero(chunk.type, data, at);
        }
        const size_t room = kPngTextBytesMax - std::min(kPngTextBytesMax, used_ + key.size());
        const std::span<const uint8_t> rest = data.subspan(std::min(at, data.size()));
        std::string value =
            compressed ? Inflated(chunk.type, rest, room) : std::string(rest.begin(), rest.end());
        if (value.size() > room) {
            throw Damaged("its texts hold more than " + std::to_string(kPngTextBytesMax) +
                          " bytes");
        }
        if (value.find('\0') != std::string::npos) {
            throw Damaged("the text " + key + " holds a zero byte");
        }
        used_ += key.size() + value.size();
        prelude_.texts.push_back({key, std::move(value)});
    }

    std::FILE* file_;
    const std::function<bool(std::string_view)>& wanted_;
    PngPrelude prelude_;
    size_t used_ = 0;
};

}  // namespace

PngPrelude ReadPngPrelude(std::FILE* file, const std::function<bool(std::string_view)>& wanted) {
    return PreludeReader(file, wanted).Read();
}

}  // namespace fractal
