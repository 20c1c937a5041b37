#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <memory>

struct evp_cipher_ctx_st;

enum class AesMode : int32_t
{
    Ecb = 0,
    Cbc = 1,
    // Accepted by Init for compatibility, but no padded operation runs in it.
    Cfb1 = 2,
};

enum class AesDirection : int32_t
{
    Encrypt = 0,
    Decrypt = 1,
};

enum class AesKeyLength : int32_t
{
    Key16 = 0,
    Key24 = 1,
    Key32 = 2,
};

// The results of AesCipher: a value of 0 or more is a byte count, these are the failures.
enum AesResult : int
{
    AesModeNotSupported = -1,
    AesBadDirection = -2,
    AesBadKeyLength = -3,
    AesNoKey = -4,
    AesNotInitialised = -5,
    AesWrongDirection = -6,
    AesBadPaddedData = -7,
};

using AesBlock = std::array<unsigned char, 16>;

// AES in ECB or CBC chaining with the stored password's padding: the last block is filled with
// p bytes of value p (1..16), so a length that is a multiple of 16 gets a whole block of padding.
// Every call starts again from the IV given to Init, so each call is an independent message.
class AesCipher final
{
public:
    AesCipher();
    ~AesCipher();
    AesCipher(const AesCipher&) = delete;
    AesCipher& operator=(const AesCipher&) = delete;

    // 0, or AesModeNotSupported..AesNoKey. The key must hold at least the bytes its length code
    // names; only those are used. Without an IV the IV is sixteen zero bytes.
    int Init(
        AesMode mode, AesDirection direction, QByteArrayView key, AesKeyLength keyLength, const AesBlock* iv = nullptr);

    // The number of bytes written to output ((input size / 16 + 1) * 16), 0 for empty input,
    // or a negative AesResult.
    int EncryptPadded(QByteArrayView input, QByteArray& output);
    // The number of plain bytes written to output, 0 for empty input, or a negative AesResult.
    int DecryptPadded(QByteArrayView input, QByteArray& output);

private:
    struct ContextDeleter
    {
        void operator()(evp_cipher_ctx_st* context) const;
    };

    bool RunBlocks(const unsigned char* input, int length, unsigned char* output);

    bool ready_ = false;
    AesMode mode_ = AesMode::Ecb;
    AesDirection direction_ = AesDirection::Encrypt;
    AesBlock iv_ {};
    std::unique_ptr<evp_cipher_ctx_st, ContextDeleter> context_;
};
