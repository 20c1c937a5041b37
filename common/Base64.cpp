#include "common/Base64.h"

#include "common/StreamUtils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <openssl/evp.h>
#include <string_view>
#include <sys/mman.h>

namespace {

constexpr qsizetype kLineBytes = 57;
constexpr qsizetype kLineLength = 76;
// Lines are encoded a batch at a time, so the only large allocation is the result itself.
constexpr qsizetype kLinesPerBatch = 64;
constexpr qsizetype kBatchLength = kLinesPerBatch * (kLineLength + 2);
// Decoding sifts this many characters at a time; a multiple of four, so whole groups fill it.
constexpr qsizetype kSiftChunk = 4096;

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What each character of a Base64 text is; one bit each, so that a pass can gather every kind seen.
enum CharacterKind : quint8
{
    kLetter = 1,
    kSpace = 2,
    kPad = 4,
    kForeign = 8,
};

constexpr std::array<quint8, 256> kKinds = [] {
    std::array<quint8, 256> table {};
    table.fill(kForeign);
    for (const char c : kAlphabet)
        table[static_cast<unsigned char>(c)] = kLetter;
    for (const char c : std::string_view(" \t\r\n"))
        table[static_cast<unsigned char>(c)] = kSpace;
    table['='] = kPad;
    return table;
}();

quint8 KindOf(char c)
{
    return kKinds[static_cast<unsigned char>(c)];
}

const unsigned char* Bytes(const char* data)
{
    return reinterpret_cast<const unsigned char*>(data);
}

unsigned char* Bytes(char* data)
{
    return reinterpret_cast<unsigned char*>(data);
}

// A large result is written once from start to end. Backed by huge pages it takes a page fault per
// 2 MiB instead of per 4 KiB; with small pages the faults cost more than the encoding itself.
void PreferHugePages(void* data, qsizetype size)
{
    constexpr quintptr kHugePage = 2 * 1024 * 1024;
    const quintptr start = reinterpret_cast<quintptr>(data);
    const quintptr begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const quintptr end = (start + static_cast<quintptr>(size)) & ~(kHugePage - 1);
    // Only advice: where the system declines, the pages are merely smaller.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Appends the bytes of `count` whole groups of four alphabet characters.
void DecodeGroups(const char* characters, qsizetype count, QByteArray& bytes, qsizetype& size)
{
    if (count == 0)
        return;
    // Only alphabet characters reach here, so the decoder cannot refuse them.
    size += EVP_DecodeBlock(Bytes(bytes.data() + size), Bytes(characters), static_cast<int>(count));
}

// The pads close the text: one or two, completing its last group of four, with nothing but white
// space after the first of them.
bool PaddingEndsText(QByteArrayView text, qsizetype letters)
{
    const QByteArrayView tail = text.sliced(text.indexOf('='));
    const qsizetype pads = tail.count('=');
    const bool onlyPadsAndSpace = std::ranges::all_of(tail, [](char c) { return (KindOf(c) & (kPad | kSpace)) != 0; });
    return onlyPadsAndSpace && pads <= 2 && (letters + pads) % 4 == 0;
}

} // namespace

qsizetype Base64TextSize(qsizetype byteCount)
{
    const qsizetype lines = byteCount / kLineBytes;
    const qsizetype restBytes = byteCount - lines * kLineBytes;
    return lines * (kLineLength + 2) + (restBytes + 2) / 3 * 4;
}

qsizetype EncodeBase64Part(QByteArrayView data, qsizetype offset, char* out, qsizetype count)
{
    // Only the characters of complete three-byte groups are broken into lines: every whole line of
    // 57 bytes is followed by CR LF, and the rest, with its padded last group, by nothing, even when
    // it fills a line.
    constexpr qsizetype kLineText = kLineLength + 2;
    const qsizetype lines = data.size() / kLineBytes;
    const qsizetype linesText = lines * kLineText;
    count = std::clamp(Base64TextSize(data.size()) - offset, qsizetype(0), count);
    // One character more than a line for the terminating zero the encoder writes.
    std::array<char, kLineText + 1> scratch;
    qsizetype written = 0;
    while (written < count) {
        const qsizetype position = offset + written;
        const qsizetype line = position / kLineText;
        const qsizetype column = position - line * kLineText;
        char* target = out + written;
        // Whole lines go straight to the output; the zero lands where the CR then goes.
        const bool whole = position < linesText && column == 0 && count - written >= kLineText;
        char* encoded = whole ? target : scratch.data();
        qsizetype length = 0;
        if (position < linesText) {
            EVP_EncodeBlock(Bytes(encoded), Bytes(data.data() + line * kLineBytes), kLineBytes);
            encoded[kLineLength] = '\r';
            encoded[kLineLength + 1] = '\n';
            length = kLineText;
        } else {
            length = EVP_EncodeBlock(Bytes(encoded), Bytes(data.data() + lines * kLineBytes),
                static_cast<int>(data.size() - lines * kLineBytes));
        }
        const qsizetype start = position < linesText ? column : position - linesText;
        const qsizetype piece = std::min(length - start, count - written);
        if (!whole)
            std::memcpy(target, encoded + start, static_cast<size_t>(piece));
        written += piece;
    }
    return written;
}

QString EncodeBase64(QByteArrayView data)
{
    const qsizetype size = Base64TextSize(data.size());
    QString text;
    text.reserve(size);
    PreferHugePages(text.data(), text.capacity() * sizeof(QChar));
    // A batch of lines at a time into a small 8-bit buffer that stays in the cache, then widened.
    std::array<char, kBatchLength> batch;
    for (qsizetype done = 0; done < size;) {
        const qsizetype length = EncodeBase64Part(data, done, batch.data(), batch.size());
        text.append(QLatin1StringView(batch.data(), length));
        done += length;
    }
    return text;
}

bool DecodeBase64(QByteArrayView text, QByteArray& bytes)
{
    bytes.clear();
    // The alphabet characters are sifted out of the white space first, so the decoder sees only
    // whole groups of four and a short last group is completed here. The kinds seen on the way say
    // afterwards whether the text held anything else.
    QByteArray decoded(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    PreferHugePages(decoded.data(), decoded.size());
    qsizetype size = 0;
    std::array<char, kSiftChunk> sifted;
    qsizetype kept = 0;
    qsizetype letters = 0;
    quint8 seen = 0;
    for (const char c : text) {
        const quint8 kind = KindOf(c);
        seen |= kind;
        sifted[kept] = c;
        kept += kind & kLetter;
        if (kept == kSiftChunk) {
            // Damaged text is given up on at once, not decoded to its end.
            if (seen & kForeign)
                return false;
            DecodeGroups(sifted.data(), kept, decoded, size);
            letters += kept;
            kept = 0;
        }
    }
    letters += kept;
    if ((seen & kForeign) || !(seen & kPad ? PaddingEndsText(text, letters) : letters % 4 == 0))
        return false;
    const qsizetype whole = kept / 4 * 4;
    DecodeGroups(sifted.data(), whole, decoded, size);
    const qsizetype rest = kept - whole;
    // Two characters make one byte, three make two.
    if (rest > 0) {
        std::fill(sifted.begin() + kept, sifted.begin() + whole + 4, 'A');
        DecodeGroups(sifted.data() + whole, 4, decoded, size);
        size -= 4 - rest;
    }
    decoded.truncate(size);
    bytes = std::move(decoded);
    return true;
}

bool Base64ToStream(QByteArrayView text, QIODevice& stream)
{
    QByteArray data;
    if (!RewindStream(stream) || !SetStreamSize(stream, 0) || !DecodeBase64(text, data))
        return false;
    // Data may be hundreds of MB: a memory stream takes it without a copy.
    return FillEmptyStream(stream, std::move(data));
}
