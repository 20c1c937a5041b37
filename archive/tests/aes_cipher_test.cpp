/*
 * Tests AesCipher's Init, EncryptPadded and DecryptPadded: single known-answer blocks in ECB at
 * three key lengths, CBC chaining from a given IV, padded output sizes, refused padding, and the
 * order in which Init and the operations report errors. Each test builds a fresh cipher and checks
 * that Init returns 0 before it encrypts or decrypts. An operation returns the number of bytes it
 * wrote, or one of the named Aes error results. On a refused call the output buffer is left empty.
 */
#include "archive/AesCipher.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Counting bytes from 0 to size - 1; Key(16) is 00 01 … 0f.
QByteArray Key(int size)
{
    QByteArray key;
    for (int i = 0; i < size; ++i)
        key.append(static_cast<char>(i));
    return key;
}

// The first block of a padded CBC encryption from a zero IV is the raw cipher block, which lets a
// test put any plain block in front of the decryptor.
QByteArray EncryptOneBlock(const QByteArray& key, const QByteArray& plain)
{
    AesCipher cipher;
    EXPECT_EQ(cipher.Init(AesMode::Cbc, AesDirection::Encrypt, key, AesKeyLength::Key32), 0);
    QByteArray out;
    // Sixteen plain bytes give 32 out, because a whole block gains a full padding block. left(16)
    // keeps only the block made from the plain block and the zero IV.
    EXPECT_EQ(cipher.EncryptPadded(plain, out), 32);
    return out.left(16);
}

// The enum and the byte count are kept apart so that Init receives both. cipherText is lowercase
// hex, as toHex writes it, of the first output block.
struct KnownAnswer
{
    AesKeyLength keyLength;
    int keySize;
    const char* cipherText;
};

class AesKnownAnswerTest : public testing::TestWithParam<KnownAnswer>
{
};

TEST_P(AesKnownAnswerTest, EncryptsAndDecryptsTheStandardExampleBlock)
{
    const KnownAnswer& known = GetParam();
    const QByteArray plain = Hex("00112233445566778899aabbccddeeff");

    AesCipher encryptor;
    ASSERT_EQ(encryptor.Init(AesMode::Ecb, AesDirection::Encrypt, Key(known.keySize), known.keyLength), 0);
    QByteArray encrypted;
    // The 16 input bytes come out as 32, but only the first block is the standard answer.
    ASSERT_EQ(encryptor.EncryptPadded(plain, encrypted), 32);
    EXPECT_EQ(encrypted.left(16).toHex(), QByteArray(known.cipherText));

    AesCipher decryptor;
    ASSERT_EQ(decryptor.Init(AesMode::Ecb, AesDirection::Decrypt, Key(known.keySize), known.keyLength), 0);
    QByteArray decrypted;
    // The padding block added on encryption is stripped here, which is why exactly the 16 plain
    // bytes return.
    ASSERT_EQ(decryptor.DecryptPadded(encrypted, decrypted), 16);
    EXPECT_EQ(decrypted, plain);
}

INSTANTIATE_TEST_SUITE_P(Fips197, AesKnownAnswerTest,
    testing::Values(KnownAnswer { AesKeyLength::Key16, 16, "691f40f880bf48bf793a4bd923d220f5" },
        KnownAnswer { AesKeyLength::Key24, 24, "dd27950c3f53647dd30b3af6b202a354" },
        KnownAnswer { AesKeyLength::Key32, 32, "8e5643e4b6d455e6e406498aa8c135b1" }));

// The same cipher encrypts the same text twice. Equal outputs show that each call starts again
// from the IV given to Init and does not carry on from the last cipher block.
TEST(AesCipherTest, CbcChainsFromTheGivenIvAndRestartsOnEveryCall)
{
    // Two blocks of the CBC example of NIST SP 800-38A, F.2.1.
    const QByteArray key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
    AesBlock iv;
    for (int i = 0; i < 16; ++i)
        iv[i] = static_cast<unsigned char>(i);
    const QByteArray plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");

    AesCipher cipher;
    ASSERT_EQ(cipher.Init(AesMode::Cbc, AesDirection::Encrypt, key, AesKeyLength::Key16, &iv), 0);
    QByteArray first;
    QByteArray second;
    // 32 plain bytes give 48: two data blocks and a padding block. Only the first 32 are compared
    // with the example.
    ASSERT_EQ(cipher.EncryptPadded(plain, first), 48);
    ASSERT_EQ(cipher.EncryptPadded(plain, second), 48);
    EXPECT_EQ(first.left(32).toHex(), QByteArray("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"));
    EXPECT_EQ(second, first);

    AesCipher decryptor;
    ASSERT_EQ(decryptor.Init(AesMode::Cbc, AesDirection::Decrypt, key, AesKeyLength::Key16, &iv), 0);
    QByteArray decrypted;
    ASSERT_EQ(decryptor.DecryptPadded(first, decrypted), 32);
    EXPECT_EQ(decrypted, plain);
}

TEST(AesCipherTest, PaddedSizesRoundTrip)
{
    const QByteArray key = Key(32);
    for (int size : { 1, 15, 16, 17, 1024 }) {
        SCOPED_TRACE(size);
        const QByteArray plain(size, 'x');
        AesCipher encryptor;
        ASSERT_EQ(encryptor.Init(AesMode::Cbc, AesDirection::Encrypt, key, AesKeyLength::Key32), 0);
        QByteArray encrypted;
        // The input always grows to the next whole block, and by a full block when it is already
        // whole. For example, 15 gives 16, 16 gives 32, 17 gives 32, and 1024 gives 1040.
        EXPECT_EQ(encryptor.EncryptPadded(plain, encrypted), (size / 16 + 1) * 16);
        EXPECT_EQ(encrypted.size(), (size / 16 + 1) * 16);

        AesCipher decryptor;
        ASSERT_EQ(decryptor.Init(AesMode::Cbc, AesDirection::Decrypt, key, AesKeyLength::Key32), 0);
        QByteArray decrypted;
        EXPECT_EQ(decryptor.DecryptPadded(encrypted, decrypted), size);
        EXPECT_EQ(decrypted, plain);
    }
}

TEST(AesCipherTest, WholeBlockInputGetsAFullPaddingBlock)
{
    // In ECB, sixteen bytes of value 16 encrypt to the same block as the padding block after them.
    AesCipher cipher;
    ASSERT_EQ(cipher.Init(AesMode::Ecb, AesDirection::Encrypt, Key(16), AesKeyLength::Key16), 0);
    QByteArray out;
    // With 16 input bytes the output is 32, so a second block, the padding, follows the input
    // block.
    ASSERT_EQ(cipher.EncryptPadded(QByteArray(16, '\x10'), out), 32);
    EXPECT_EQ(out.left(16), out.mid(16));
}

TEST(AesCipherTest, EmptyInputGivesNothing)
{
    AesCipher encryptor;
    ASSERT_EQ(encryptor.Init(AesMode::Cbc, AesDirection::Encrypt, Key(32), AesKeyLength::Key32), 0);
    // The buffer starts with text so the test can show that EncryptPadded replaces it rather than
    // appending.
    QByteArray out("left over");
    EXPECT_EQ(encryptor.EncryptPadded(QByteArrayView(), out), 0);
    EXPECT_TRUE(out.isEmpty());

    AesCipher decryptor;
    ASSERT_EQ(decryptor.Init(AesMode::Cbc, AesDirection::Decrypt, Key(32), AesKeyLength::Key32), 0);
    // Empty cipher text counts as zero bytes decrypted, not as bad padding.
    EXPECT_EQ(decryptor.DecryptPadded(QByteArrayView(), out), 0);
}

TEST(AesCipherTest, BadPaddingIsRefused)
{
    const QByteArray key = Key(32);
    // A pad value of 4 must fill bytes 12 to 15, so changing byte 12 alone breaks a pad that
    // otherwise looks whole.
    QByteArray lastByteFourButNotThirteenth(16, '\x04');
    lastByteFourButNotThirteenth[12] = '\x05';
    struct Case
    {
        const char* name;
        QByteArray cipherText;
    } cases[] = {
        { "length not a multiple of 16", QByteArray(1039, 'a') },
        { "pad byte 0", EncryptOneBlock(key, QByteArray(16, '\x00')) },
        { "pad byte 17", EncryptOneBlock(key, QByteArray(16, '\x11')) },
        { "pad bytes differ", EncryptOneBlock(key, lastByteFourButNotThirteenth) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AesCipher decryptor;
        // The decryptor gets no IV, like EncryptOneBlock, so each crafted block decrypts back to
        // the plain block it was made from.
        ASSERT_EQ(decryptor.Init(AesMode::Cbc, AesDirection::Decrypt, key, AesKeyLength::Key32), 0);
        QByteArray out("stale");
        EXPECT_EQ(decryptor.DecryptPadded(c.cipherText, out), AesBadPaddedData);
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(AesCipherTest, InitChecksItsArgumentsInOrder)
{
    const QByteArray key = Key(32);
    struct Case
    {
        const char* name;
        AesMode mode;
        AesDirection direction;
        QByteArrayView key;
        AesKeyLength keyLength;
        int result;
    } cases[] = {
        { "mode", static_cast<AesMode>(3), static_cast<AesDirection>(2), {}, static_cast<AesKeyLength>(3),
            AesModeNotSupported },
        { "direction", AesMode::Cbc, static_cast<AesDirection>(2), {}, static_cast<AesKeyLength>(3), AesBadDirection },
        { "key length", AesMode::Cbc, AesDirection::Encrypt, {}, static_cast<AesKeyLength>(3), AesBadKeyLength },
        { "no key", AesMode::Cbc, AesDirection::Encrypt, {}, AesKeyLength::Key16, AesNoKey },
        { "key too short", AesMode::Cbc, AesDirection::Encrypt, QByteArrayView(key).first(24), AesKeyLength::Key32,
            AesNoKey },
    };
    // In each case one more argument than in the case before is valid, so the first bad one
    // reached names the result. Mode is checked before direction, direction before key length, and
    // key length before the key. A 24-byte key for Key32 counts as no key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AesCipher cipher;
        // A failed Init also undoes an earlier successful one.
        ASSERT_EQ(cipher.Init(AesMode::Cbc, AesDirection::Encrypt, key, AesKeyLength::Key32), 0);
        EXPECT_EQ(cipher.Init(c.mode, c.direction, c.key, c.keyLength), c.result);
        QByteArray out;
        // The failed Init leaves the cipher unusable, even though a good Init ran just before it.
        EXPECT_EQ(cipher.EncryptPadded("data", out), AesNotInitialised);
    }
}

TEST(AesCipherTest, OperationsCheckStateAndDirection)
{
    const QByteArray key = Key(32);
    QByteArray out;

    AesCipher fresh;
    EXPECT_EQ(fresh.EncryptPadded("data", out), AesNotInitialised);
    EXPECT_EQ(fresh.DecryptPadded(QByteArray(16, 'a'), out), AesNotInitialised);

    AesCipher encryptor;
    ASSERT_EQ(encryptor.Init(AesMode::Cbc, AesDirection::Encrypt, key, AesKeyLength::Key32), 0);
    EXPECT_EQ(encryptor.DecryptPadded(QByteArray(16, 'a'), out), AesWrongDirection);

    AesCipher decryptor;
    ASSERT_EQ(decryptor.Init(AesMode::Cbc, AesDirection::Decrypt, key, AesKeyLength::Key32), 0);
    // A decryptor asked to encrypt reports AesNotInitialised, where an encryptor asked to decrypt
    // reports AesWrongDirection.
    EXPECT_EQ(decryptor.EncryptPadded("data", out), AesNotInitialised);

    AesCipher cfb1;
    ASSERT_EQ(cfb1.Init(AesMode::Cfb1, AesDirection::Encrypt, key, AesKeyLength::Key32), 0);
    // Init accepts Cfb1, but the padded operations refuse that mode.
    EXPECT_EQ(cfb1.EncryptPadded("data", out), AesModeNotSupported);
}

} // namespace
