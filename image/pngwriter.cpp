// The pictures are mostly runs of one colour with glyphs between them; they
// are coded here, in one pass at a few instructions per run, rather than
// through a general compressor that looks at every byte several times.
#include "image/pngwriter.h"

#include <algorithm>
#include <cstring>

#include "system/files.h"

namespace {

// Sixteen pairs of pixels, each pair one 16-bit lane, and the sixteen bytes
// they pack into.
typedef std::uint16_t PixelPairs __attribute__((vector_size(32)));
typedef std::uint8_t PackedPairs __attribute__((vector_size(16)));

// A code of deflate (RFC 1951) as it is written: `length` bits from the
// lowest of `bits`, Huffman codes already reversed.
struct Code {
    std::uint32_t bits;
    std::uint32_t length;
};

constexpr std::uint32_t reversed(std::uint32_t code, std::uint32_t length) {
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < length; ++i) out |= ((code >> i) & 1u) << (length - 1 - i);
    return out;
}

// The fixed Huffman code of a literal or length symbol (RFC 1951, 3.2.6).
constexpr Code fixedCode(std::uint32_t symbol) {
    if (symbol < 144) return {reversed(0x30 + symbol, 8), 8};
    if (symbol < 256) return {reversed(0x190 + symbol - 144, 9), 9};
    if (symbol < 280) return {reversed(symbol - 256, 7), 7};
    return {reversed(0xC0 + symbol - 280, 8), 8};
}

constexpr std::array<Code, 256> Literals = [] {
    std::array<Code, 256> codes{};
    for (std::uint32_t byte = 0; byte < codes.size(); ++byte) codes[byte] = fixedCode(byte);
    return codes;
}();
constexpr Code EndOfBlock = fixedCode(256);
constexpr Code LastBlockOfFixedCodes{0b011, 3};  // BFINAL 1, BTYPE 01

constexpr std::size_t MinMatch = 3, MaxMatch = 258;

// A copy of `length` bytes from one byte back: the length's symbol and extra
// bits, then distance code 0 (distance 1) in five bits.
constexpr std::array<Code, MaxMatch + 1> RunCopies = [] {
    constexpr std::uint32_t base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr std::uint32_t extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<Code, MaxMatch + 1> codes{};
    for (std::uint32_t length = MinMatch; length <= MaxMatch; ++length) {
        std::size_t index = 0;
        while (index + 1 < std::size(base) && base[index + 1] <= length) ++index;
        const Code symbol = fixedCode(257 + static_cast<std::uint32_t>(index));
        codes[length] = {symbol.bits | (length - base[index]) << symbol.length, symbol.length + extra[index] + 5};
    }
    return codes;
}();

constexpr std::uint32_t AdlerModulus = 65521;

// Deflate in one block of the fixed codes: each run of a byte is the byte
// then copies from one byte back, each run of eight or more seen eight
// bytes at a time; the Adler-32 of the data is kept as it goes, a run's in
// one step.
class RunDeflater {
public:
    explicit RunDeflater(std::string& out) : out_(out) { put(LastBlockOfFixedCodes); }

    // A row of the image: its filter byte (none), then `bytes`.
    void addRow(const std::uint8_t* bytes, std::size_t count) {
        add(0);
        std::size_t at = 0;
        for (;;) {
            const std::size_t runEnd = endOfRun(bytes, at, count);
            pending_ += runEnd - at;
            at = runEnd;
            if (count - at < sizeof(std::uint64_t)) break;
            for (const std::size_t next = at + sizeof(std::uint64_t); at < next; ++at) add(bytes[at]);
        }
        for (; at < count; ++at) add(bytes[at]);  // the row's last part of a word
    }

    // Ends the block; the Adler-32 of the data.
    std::uint32_t finish() {
        codeRun();
        put(EndOfBlock);
        for (; bitCount_ > 0; bitCount_ = bitCount_ > 8 ? bitCount_ - 8 : 0) {
            out_ += static_cast<char>(bitBuffer_ & 0xFF);
            bitBuffer_ >>= 8;
        }
        return static_cast<std::uint32_t>((sumOfSums_ % AdlerModulus) << 16 | (sum_ % AdlerModulus));
    }

private:
    // Where the whole words from `at` on stop repeating the last byte.
    std::size_t endOfRun(const std::uint8_t* bytes, std::size_t at, std::size_t count) const {
        const std::uint64_t run = lastWord_;
        for (; count - at >= sizeof run; at += sizeof run) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            if (word != run) break;
        }
        return at;
    }

    void add(std::uint8_t byte) {
        if (byte == last_) {
            ++pending_;
            return;
        }
        codeRun();
        put(Literals[byte]);
        sum_ += byte;
        sumOfSums_ += sum_;
        last_ = byte;
        lastWord_ = static_cast<std::uint64_t>(byte) * 0x0101010101010101u;
    }

    // The repeats of the last byte not yet coded. The sums are reduced only
    // at the end: a picture's 112,350 bytes cannot overflow them.
    void codeRun() {
        if (pending_ == 0) return;
        const auto byte = static_cast<std::uint64_t>(last_);
        sumOfSums_ += pending_ * sum_ + byte * pending_ * (pending_ + 1) / 2;
        sum_ += pending_ * byte;
        for (std::size_t length; pending_ >= MinMatch; pending_ -= length) {
            length = std::min(pending_, MaxMatch);
            put(RunCopies[length]);
        }
        for (; pending_ > 0; --pending_) put(Literals[static_cast<std::size_t>(last_)]);
    }

    void put(Code code) {
        bitBuffer_ |= static_cast<std::uint64_t>(code.bits) << bitCount_;
        bitCount_ += code.length;
        if (bitCount_ < 32) return;
        const char bytes[4] = {static_cast<char>(bitBuffer_), static_cast<char>(bitBuffer_ >> 8),
                               static_cast<char>(bitBuffer_ >> 16), static_cast<char>(bitBuffer_ >> 24)};
        out_.append(bytes, sizeof bytes);
        bitBuffer_ >>= 32;
        bitCount_ -= 32;
    }

    std::string& out_;
    std::uint64_t bitBuffer_ = 0;
    std::uint32_t bitCount_ = 0;
    int last_ = -1;  // the byte before, none yet
    std::uint64_t lastWord_ = 0;
    std::size_t pending_ = 0;
    std::uint64_t sum_ = 1, sumOfSums_ = 0;
};

constexpr std::array<std::uint32_t, 256> CrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < table.size(); ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t crc32(const char* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = CrcTable[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

// A chunk whose data `write` appends; its length and CRC around it.
template <class Write>
void appendChunk(std::string& png, const char* type, Write write) {
    const std::size_t start = png.size();
    appendBigEndian(png, 0);
    png.append(type, 4);
    write(png);
    const std::size_t length = png.size() - start - 8;
    std::string size;
    appendBigEndian(size, static_cast<std::uint32_t>(length));
    png.replace(start, 4, size);
    appendBigEndian(png, crc32(png.data() + start + 4, length + 4));
}

}  // namespace

void packPixels(const Console& console, std::vector<std::uint8_t>& packed) {
    packed.resize(console.pixels.size() / 2);
    const std::uint8_t* pixels = console.pixels.data();
    for (std::size_t at = 0; at < packed.size(); at += sizeof(PackedPairs), pixels += sizeof(PixelPairs)) {
        PixelPairs pairs;
        std::memcpy(&pairs, pixels, sizeof pairs);
        pairs &= 0x0F0F;
        // Each lane's low byte (little-endian, console.h) becomes the left
        // pixel in the high four bits and the right one in the low four; the
        // high byte is dropped.
        pairs = pairs << 4 | pairs >> 8;
        const PackedPairs bytes = __builtin_convertvector(pairs, PackedPairs);
        std::memcpy(&packed[at], &bytes, sizeof bytes);
    }
}

std::string encodePng(const std::vector<std::uint8_t>& packed, const std::array<std::uint8_t, 16>& palette,
                      std::size_t rowBytes, const std::array<std::uint8_t, 16>* opacities) {
    const std::size_t rows = packed.size() / rowBytes;
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", [&](std::string& out) {
        appendBigEndian(out, static_cast<std::uint32_t>(rowBytes * 2));
        appendBigEndian(out, static_cast<std::uint32_t>(rows));
        out.append({4, 3, 0, 0, 0});  // 4 bits, paletted; deflate, no filters, not interlaced
    });
    appendChunk(png, "PLTE", [&](std::string& out) {
        for (const std::uint32_t rgb : paletteColours(palette))
            out.append({static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb)});
    });
    if (opacities)
        appendChunk(png, "tRNS", [&](std::string& out) { out.append(opacities->begin(), opacities->end()); });
    appendChunk(png, "IDAT", [&](std::string& out) {
        out.append({0x78, 0x01});  // zlib: deflate with a 32 KB window
        RunDeflater deflater(out);
        for (std::size_t row = 0; row < rows; ++row) deflater.addRow(&packed[row * rowBytes], rowBytes);
        appendBigEndian(out, deflater.finish());
    });
    appendChunk(png, "IEND", [](std::string&) {});
    return png;
}

void writeFramePng(const Console& console, const std::string& path) {
    std::vector<std::uint8_t> packed;
    packPixels(console, packed);
    replacePath(path, encodePng(packed, console.palette));
}
