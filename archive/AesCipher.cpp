/*
 * Wraps OpenSSL's EVP AES ciphers in ECB or CBC with a padding scheme done by hand rather than by
 * OpenSSL. Init checks its arguments, keeps the mode, direction and IV, and for ECB and CBC builds
 * a cipher context from the key. EncryptPadded and DecryptPadded need a successful Init first, as
 * ready_ records. Each call re-arms the context with the stored IV and turns OpenSSL's own padding
 * off.
 */
#include "AesCipher.h"

#include <algorithm>
#include <limits>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

constexpr int kBlockSize = 16;
// Counts are returned as int, so one call handles a little under 2 GiB.
constexpr qsizetype kMaxInput = std::numeric_limits<int>::max() - kBlockSize;

// Null for a key length outside the three codes; Init rejects such a length through KeySize before
// this is reached.
const EVP_CIPHER* CipherFor(AesMode mode, AesKeyLength keyLength)
{
    const bool cbc = mode == AesMode::Cbc;
    switch (keyLength) {
    case AesKeyLength::Key16:
        return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case AesKeyLength::Key24:
        return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case AesKeyLength::Key32:
        return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    }
    return nullptr;
}

qsizetype KeySize(AesKeyLength keyLength)
{
    switch (keyLength) {
    case AesKeyLength::Key16:
        return 16;
    case AesKeyLength::Key24:
        return 24;
    case AesKeyLength::Key32:
        return 32;
    }
    return 0;
}

auto Bytes(const char* data)
{
    return reinterpret_cast<const unsigned char*>(data);
}
auto Bytes(char* data)
{
    return reinterpret_cast<unsigned char*>(data);
}

} // namespace

void AesCipher::ContextDeleter::operator()(evp_cipher_ctx_st* context) const
{
    EVP_CIPHER_CTX_free(context);
}

AesCipher::AesCipher() = default;

// Freeing the context clears the key schedule.
AesCipher::~AesCipher() = default;

int AesCipher::Init(
    AesMode mode, AesDirection direction, QByteArrayView key, AesKeyLength keyLength, const AesBlock* iv)
{
    // Cleared first, so a failed Init leaves no earlier key or context usable.
    ready_ = false;
    context_.reset();

    if (mode != AesMode::Ecb && mode != AesMode::Cbc && mode != AesMode::Cfb1)
        return AesModeNotSupported;
    mode_ = mode;
    if (direction != AesDirection::Encrypt && direction != AesDirection::Decrypt)
        return AesBadDirection;
    direction_ = direction;
    if (iv)
        iv_ = *iv;
    else
        iv_.fill(0);
    const qsizetype keySize = KeySize(keyLength);
    if (keySize == 0)
        return AesBadKeyLength;
    // The cipher takes its key length from the EVP cipher, so bytes past keySize are never read.
    if (key.data() == nullptr || key.size() < keySize)
        return AesNoKey;

    // No padded operation runs in CFB1, so it needs no cipher context.
    if (mode != AesMode::Cfb1) {
        context_.reset(EVP_CIPHER_CTX_new());
        if (!context_
            || EVP_CipherInit_ex(context_.get(), CipherFor(mode, keyLength), nullptr, Bytes(key.data()), iv_.data(),
                   direction == AesDirection::Encrypt ? 1 : 0)
                != 1) {
            context_.reset();
            return AesNotInitialised;
        }
    }
    ready_ = true;
    return 0;
}

// With padding off, whole blocks map one to one, so any count short of length is treated as a
// failure.
bool AesCipher::RunBlocks(const unsigned char* input, int length, unsigned char* output)
{
    int written = 0;
    return EVP_CipherUpdate(context_.get(), output, &written, input, length) == 1 && written == length;
}

int AesCipher::EncryptPadded(QByteArrayView input, QByteArray& output)
{
    if (!ready_ || direction_ != AesDirection::Encrypt)
        return AesNotInitialised;
    if (mode_ == AesMode::Cfb1)
        return AesModeNotSupported;
    output.clear();
    if (input.isEmpty())
        return 0;
    // Keeps wholeLength plus the padding block within int, the type OpenSSL counts in.
    if (input.size() > kMaxInput)
        return AesBadPaddedData;

    // For 20 input bytes, wholeLength is 16, rest 4 and pad 12, giving 32 output bytes. For 16
    // bytes, rest is 0 and pad 16, so a whole block of padding is added, again 32 bytes.
    const int wholeLength = static_cast<int>(input.size() / kBlockSize * kBlockSize);
    const int rest = static_cast<int>(input.size()) - wholeLength;
    const auto pad = static_cast<unsigned char>(kBlockSize - rest);
    AesBlock last;
    std::copy_n(Bytes(input.data()) + wholeLength, rest, last.begin());
    std::fill(last.begin() + rest, last.end(), pad);

    output.resize(wholeLength + kBlockSize);
    // Every call is a message of its own: start again from the IV of Init.
    const bool ok = EVP_CipherInit_ex(context_.get(), nullptr, nullptr, nullptr, iv_.data(), 1) == 1
        && EVP_CIPHER_CTX_set_padding(context_.get(), 0) == 1
        && RunBlocks(Bytes(input.data()), wholeLength, Bytes(output.data()))
        && RunBlocks(last.data(), kBlockSize, Bytes(output.data()) + wholeLength);
    // last held plain text, so it is wiped whether or not the cipher succeeded.
    OPENSSL_cleanse(last.data(), last.size());
    if (!ok) {
        output.clear();
        return AesNotInitialised;
    }
    return static_cast<int>(output.size());
}

int AesCipher::DecryptPadded(QByteArrayView input, QByteArray& output)
{
    if (!ready_)
        return AesNotInitialised;
    // A context set up for encryption is reported separately here rather than as not initialised.
    if (direction_ != AesDirection::Decrypt)
        return AesWrongDirection;
    if (mode_ == AesMode::Cfb1)
        return AesModeNotSupported;
    output.clear();
    if (input.isEmpty())
        return 0;
    // Only whole blocks can be decrypted; a size that is not a multiple of 16 cannot carry this
    // padding.
    if (input.size() % kBlockSize != 0 || input.size() > kMaxInput)
        return AesBadPaddedData;

    const int length = static_cast<int>(input.size());
    output.resize(length);
    auto* plain = Bytes(output.data());
    const bool ok = EVP_CipherInit_ex(context_.get(), nullptr, nullptr, nullptr, iv_.data(), 0) == 1
        && EVP_CIPHER_CTX_set_padding(context_.get(), 0) == 1 && RunBlocks(Bytes(input.data()), length, plain);
    // The buffer has at least one block, so this byte exists even when the cipher failed; it only
    // counts when ok is true.
    const int pad = plain[length - 1];
    const bool padded = ok && pad >= 1 && pad <= kBlockSize
        && std::all_of(plain + length - pad, plain + length, [pad](unsigned char byte) { return byte == pad; });
    if (!padded) {
        OPENSSL_cleanse(plain, length);
        output.clear();
        // Tells bad padding, which points to a wrong key or damaged data, apart from a cipher
        // failure.
        return ok ? AesBadPaddedData : AesNotInitialised;
    }
    // For 32 decrypted bytes ending in twelve bytes of value 12, 20 plain bytes remain.
    output.resize(length - pad);
    return length - pad;
}
