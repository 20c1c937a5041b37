/*
 * Tests EncryptPassword and DecryptPassword against stored text made outside the program by a
 * Python script using hashlib, the openssl command and base64. The phrase and the password's
 * UTF-16LE bytes go in, and the program's text must match the script's character for character.
 * Each fixture test first writes NuoVault.ini with a [Security] PassPhrase into the folder named
 * by NUOVAULT_HOME and clears the test log. It removes the file afterwards, so the one test
 * without the file sees the shipped phrase. Other tests cover empty input, line breaks, zero
 * characters, damaged text, and that a missing phrase logs nothing secret.
 */
#include "archive/PasswordEncryption.h"
#include "common/testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The phrase expected to be used when the home settings file is absent.
const QString kShippedPhrase = u"MistralQuinceHarborLantern"_s;

QString HomeIniPath()
{
    return QDir(qEnvironmentVariable("NUOVAULT_HOME")).filePath(u"NuoVault.ini"_s);
}

void WriteHomeIni(const QByteArray& text)
{
    QFile file(HomeIniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray Utf16Le(const QString& text)
{
    // Two bytes for each UTF-16 code unit, low byte first on any host. For example, ä (U+00E4)
    // becomes E4 00.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// The stored text as hashlib, the openssl command and Python's base64 make it.
QString StoredOutside(const QString& phrase, const QByteArray& plain)
{
    // The phrase and the plain bytes reach the script as arguments, the bytes as hex. A failed run
    // gives empty text, which the callers check for.
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON),
        { QStringLiteral(NUO_TEST_DATA_DIR "/stored_password.py"), phrase, QString::fromLatin1(plain.toHex()) });
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    return QString::fromLatin1(python.readAllStandardOutput());
}

// Characters from three ranges, so the UTF-16LE byte order shows.
QString Password(int length)
{
    // Twelve characters, repeated in order. Password(13) is the whole pattern followed by p, and
    // every character is one UTF-16 code unit.
    const QString pattern = u"pässwörd€Ωx1"_s;
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(pattern.at(i % pattern.size()));
    return text;
}

class PasswordEncryptionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The phrase is plain ASCII, so toLatin1 writes it unchanged. The lines end in CRLF.
        WriteHomeIni("[Security]\r\nPassPhrase=" + phrase_.toLatin1() + "\r\n");
        GetTestEnvironment().ClearLog();
    }
    void TearDown() override { QFile::remove(HomeIniPath()); }

    const QString phrase_ = u"HomeOverrideSettingPhrase1"_s;
};

TEST_F(PasswordEncryptionTest, StoredTextMatchesTheOpensslCommand)
{
    // Counted in characters, so each length stands for twice as many plain bytes. For example, 8
    // characters are 16 bytes, and 513 characters are 1026.
    for (int length : { 1, 7, 8, 448, 512, 513 }) {
        SCOPED_TRACE(length);
        const QString password = Password(length);
        const QString expected = StoredOutside(phrase_, Utf16Le(password));
        ASSERT_FALSE(expected.isEmpty());

        const QString stored = EncryptPassword(password);
        EXPECT_EQ(stored, expected);
        // The reference text also decrypts, so both directions agree with the outside tools.
        EXPECT_EQ(DecryptPassword(expected), password);
    }
}

TEST_F(PasswordEncryptionTest, EmptyStaysEmpty)
{
    EXPECT_EQ(EncryptPassword(QString()), QString());
    EXPECT_EQ(DecryptPassword(QString()), QString());
}

TEST_F(PasswordEncryptionTest, ShortPasswordsFitOneLine)
{
    struct Case
    {
        int length;
        qsizetype storedLength;
    } cases[] = { { 1, 24 }, { 7, 24 }, { 8, 44 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const QString stored = EncryptPassword(Password(c.length));
        EXPECT_EQ(stored.size(), c.storedLength);
        EXPECT_FALSE(stored.contains(u'\n'));
    }
}

TEST_F(PasswordEncryptionTest, LineBreaksAreOptionalOnDecoding)
{
    const QString password = Password(100);
    QString stored = EncryptPassword(password);
    // 100 characters are 200 bytes, which pad to 208 and give 280 Base64 characters, long enough
    // to be broken into lines.
    ASSERT_TRUE(stored.contains(u"\r\n"_s));
    EXPECT_EQ(DecryptPassword(stored.remove(u"\r\n"_s)), password);
}

TEST_F(PasswordEncryptionTest, PasswordEndsAtItsFirstZeroCharacter)
{
    const QString password = u"front"_s + QChar(u'\0') + u"back"_s;
    EXPECT_EQ(DecryptPassword(EncryptPassword(password)), u"front"_s);
}

TEST_F(PasswordEncryptionTest, DamagedStoredTextsGiveTheEmptyPassword)
{
    QString changed = StoredOutside(phrase_, Utf16Le(u"secret"_s));
    // Switching between A and B makes sure the first character really changes, whatever it was.
    changed[0] = changed.at(0) == u'A' ? u'B' : u'A';
    struct Case
    {
        const char* name;
        QString stored;
    } cases[] = {
        { "17 bytes", QString::fromLatin1(QByteArray(17, 'k').toBase64()) },
        { "no Base64 characters", u"!!!!"_s },
        { "cipher text changed", changed },
        { "written with another phrase", StoredOutside(kShippedPhrase, Utf16Le(u"secret"_s)) },
    };
    // Each case: 17 bytes are not a whole number of blocks, the text has no Base64 characters, the
    // cipher text is altered, and the text was written with the shipped phrase while the home
    // phrase is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecryptPassword(c.stored), QString());
    }
}

TEST_F(PasswordEncryptionTest, NeitherPhraseNorPasswordIsLogged)
{
    const QString password = u"DoNotLogThisPassword"_s;
    // The settings file now has no PassPhrase, so both calls fail. The log may name the missing
    // setting but not the password or the phrase SetUp had written.
    WriteHomeIni("[Security]\r\n");
    EXPECT_EQ(EncryptPassword(password), QString());
    EXPECT_EQ(DecryptPassword(StoredOutside(phrase_, Utf16Le(password))), QString());
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"PassPhrase"_s));
    EXPECT_FALSE(GetTestEnvironment().LogContains(password));
    EXPECT_FALSE(GetTestEnvironment().LogContains(phrase_));
}

TEST(ShippedPassPhraseTest, WithoutAHomeSettingTheShippedPhraseIsUsed)
{
    // This test is outside the fixture, so it removes any home settings file itself before relying
    // on the shipped phrase.
    QFile::remove(HomeIniPath());
    const QString password = u"secret"_s;
    EXPECT_EQ(EncryptPassword(password), StoredOutside(kShippedPhrase, Utf16Le(password)));
}

} // namespace
