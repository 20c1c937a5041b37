#include "common/Base64.h"

#include "common/StreamUtils.h"

#include <algorithm>
#include <array>
#include <openssl/evp.h>
#include <string_view>
#include <sys/mman.h>

namespace {

constexpr qsizetype kLineBytes = 57;
constexpr qsizetype kLineLength = 76;
// Lines are encoded a batch at a time into a small 8-bit buffer that stays in the cache, and only
// then widened into the result, so the only large allocation is the result itself.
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

QString EncodeBase64(QByteArrayView data)
{
    // Only the characters of complete three-byte groups are broken into lines: every whole line of
    // 57 bytes is followed by CR LF, and the rest, with its padded last group, by nothing, even when
    // it fills a line.
    const qsizetype lines = data.size() / kLineBytes;
    const qsizetype restBytes = data.size() - lines * kLineBytes;
    QString text;
    text.reserve(lines * (kLineLength + 2) + (restBytes + 2) / 3 * 4);
    PreferHugePages(text.data(), text.capacity() * sizeof(QChar));

    // One byte more than the batch for the terminating zero the encoder writes.
    std::array<char, kBatchLength + 1> batch;
    const char* in = data.data();
    for (qsizetype line = 0; line < lines;) {
        char* out = batch.data();
        const qsizetype end = qMin(lines, line + kLinesPerBatch);
        for (; line < end; ++line, in += kLineBytes) {
            out += EVP_EncodeBlock(Bytes(out), Bytes(in), kLineBytes);
            *out++ = '\r';
            *out++ = '\n';
        }
        text.append(QLatin1StringView(batch.data(), out));
    }
    if (restBytes > 0) {
        const int length = EVP_EncodeBlock(Bytes(batch.data()), Bytes(in), static_cast<int>(restBytes));
        text.append(QLatin1StringView(batch.data(), length));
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

bool StreamToBase64(QIODevice& stream, QString& text)
{
    if (!RewindStream(stream))
        return false;
    QByteArray data(GetStreamSize(stream), Qt::Uninitialized);
    if (!ReadStreamExact(stream, data.data(), data.size()))
        return false;
    text = EncodeBase64(data);
    return true;
}

bool Base64ToStream(QByteArrayView text, QIODevice& stream)
{
    QByteArray data;
    if (!RewindStream(stream) || !SetStreamSize(stream, 0) || !DecodeBase64(text, data))
        return false;
    return WriteStreamExact(stream, data.constData(), data.size());
}
