#include "PasswordEncryption.h"

#include "archive/AesCipher.h"
#include "common/AppEnvironment.h"
#include "common/Base64.h"
#include "common/IniFile.h"
#include "common/Md5.h"
#include "platform/AppPaths.h"

#include <QtEndian>

#include <openssl/crypto.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kPlainChunk = 1024;
constexpr qsizetype kCipherChunk = kPlainChunk + 16;

// Wipes a buffer that held a key or plain text before its memory goes back to the heap.
void Wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

void Wipe(QString& text)
{
    if (!text.isEmpty())
        OPENSSL_cleanse(text.data(), text.size() * sizeof(QChar));
    text.clear();
}

// The pass phrase is a setting, never compiled in: home NuoVault.ini first, then the shipped one.
bool ReadPassPhrase(QByteArray& phrase)
{
    QString text = GetIniString(u"Security"_s, u"PassPhrase"_s, {}, ShippedFilePath(u"NuoVault.ini"_s));
    if (text.isEmpty()) {
        GetAppEnvironment()->WriteLog(u"The pass phrase setting (NuoVault.ini, [Security] PassPhrase) is missing"_s);
        return false;
    }
    phrase = text.toLatin1();
    Wipe(text);
    return true;
}

// The key is the 32 characters of the spaced MD5 word text of the pass phrase, taken as bytes.
bool InitCipher(AesCipher& cipher, AesDirection direction)
{
    QByteArray phrase;
    if (!ReadPassPhrase(phrase))
        return false;
    QString keyText = FormatMD5WordsSpaced(phrase);
    QByteArray key = keyText.toLatin1();
    const int result = cipher.Init(AesMode::Cbc, direction, key, AesKeyLength::Key32);
    Wipe(keyText);
    Wipe(key);
    Wipe(phrase);
    return result == 0;
}

// Each chunk is a message of its own, so every one starts again from the zero IV.
bool EncryptChunks(const QByteArray& plain, QByteArray& encrypted)
{
    AesCipher cipher;
    if (!InitCipher(cipher, AesDirection::Encrypt)) {
        GetAppEnvironment()->WriteLog(u"Failed init AES"_s);
        return false;
    }
    encrypted.reserve((plain.size() / kPlainChunk + 1) * kCipherChunk);
    QByteArray chunk;
    for (qsizetype offset = 0; offset < plain.size(); offset += kPlainChunk) {
        if (cipher.EncryptPadded(QByteArrayView(plain).sliced(offset, qMin(kPlainChunk, plain.size() - offset)), chunk)
            < 0) {
            GetAppEnvironment()->WriteLog(u"Failed to encrypt buffer!"_s);
            return false;
        }
        encrypted += chunk;
    }
    return true;
}

bool DecryptChunks(const QByteArray& encrypted, QByteArray& plain)
{
    AesCipher cipher;
    if (!InitCipher(cipher, AesDirection::Decrypt))
        return false;
    QByteArray chunk;
    bool ok = true;
    for (qsizetype offset = 0; ok && offset < encrypted.size(); offset += kCipherChunk) {
        ok = cipher.DecryptPadded(
                 QByteArrayView(encrypted).sliced(offset, qMin(kCipherChunk, encrypted.size() - offset)), chunk)
            >= 0;
        plain += chunk;
        Wipe(chunk);
    }
    return ok;
}

} // namespace

QString EncryptPassword(const QString& password)
{
    if (password.isEmpty())
        return {};
    QByteArray plain(password.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(password.utf16(), password.size(), plain.data());
    QByteArray encrypted;
    const bool ok = EncryptChunks(plain, encrypted);
    Wipe(plain);
    return ok ? EncodeBase64(encrypted) : QString();
}

QString DecryptPassword(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    QByteArray encrypted;
    QByteArray plain;
    if (!DecodeBase64(stored.toLatin1(), encrypted) || !DecryptChunks(encrypted, plain) || plain.isEmpty()) {
        Wipe(plain);
        return {};
    }
    // An odd last byte stands for a code unit whose high byte is zero.
    if (plain.size() % 2 != 0)
        plain.append('\0');
    QString password(plain.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(plain.constData(), password.size(), password.data());
    Wipe(plain);
    // The password ends at its first zero code unit.
    const qsizetype end = password.indexOf(QChar(u'\0'));
    if (end >= 0) {
        OPENSSL_cleanse(password.data() + end, (password.size() - end) * sizeof(QChar));
        password.truncate(end);
    }
    return password;
}
