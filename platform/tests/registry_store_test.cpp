/*
 * Tests RegistryStore, a store of typed values under backslash-separated keys, both within one
 * process and across processes. The test program doubles as the other process. A static
 * initialiser runs before main; when NUO_REGISTRY_JOB is set, it does one job on the store and
 * exits. StartJob relaunches this same program with the job, a value name and data in its
 * environment. The tests check that each side sees the other's writes, that readers see only whole
 * values during writes, and that names ignore letter case. They also check that types are kept,
 * that keys are made along a path, and that odd names cannot leave their key.
 */
#include "platform/AppPaths.h"
#include "platform/RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString kKey = u"Software\\Korvane\\NuoVault"_s;
// Two 1000-byte values of different letters; a torn read would show a mix of the two.
const QByteArray kTextA(1000, 'a');
const QByteArray kTextB(1000, 'b');

// Run with NUO_REGISTRY_JOB set, this program is the other process: it does one job on the store
// before main() and exits.
int RunJob(const QByteArray& job)
{
    // Exit codes: 0 on success, 1 when the store fails or the value is missing, 2 for an unknown
    // job.
    const QString name = qEnvironmentVariable("NUO_REGISTRY_NAME");
    if (job == "write")
        return RegistryStore::WriteValue(kKey, name, { RegValueType::String, qgetenv("NUO_REGISTRY_DATA") }) ? 0 : 1;
    if (job == "read") {
        RegValue value;
        if (!RegistryStore::ReadValue(kKey, name, value))
            return 1;
        // The raw bytes go to standard output, for the parent to compare.
        std::fwrite(value.data.constData(), 1, value.data.size(), stdout);
        return 0;
    }
    if (job == "flip") {
        // 200 writes alternate between the two texts, starting with kTextA.
        for (int i = 0; i < 200; ++i) {
            if (!RegistryStore::WriteValue(kKey, name, { RegValueType::String, i % 2 ? kTextB : kTextA }))
                return 1;
        }
        return 0;
    }
    return 2;
}

// This runs during static initialisation, before main and before any test. _Exit skips destructors
// and atexit handlers, so standard output is flushed first or the read job's output could be lost.
[[maybe_unused]] const bool kOtherProcess = [] {
    const QByteArray job = qgetenv("NUO_REGISTRY_JOB");
    if (job.isEmpty())
        return false;
    const int code = RunJob(job);
    std::fflush(stdout);
    std::_Exit(code);
}();

// Starts this program as the other process; the home is inherited.
void StartJob(QProcess& process, const char* job, const QString& name, const QByteArray& data = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"NUO_REGISTRY_JOB"_s, QString::fromLatin1(job));
    environment.insert(u"NUO_REGISTRY_NAME"_s, name);
    // The data travels as Latin-1 text in the environment, and RunJob reads it back with qgetenv.
    environment.insert(u"NUO_REGISTRY_DATA"_s, QString::fromLatin1(data));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), {});
}

// The job's exit code and output, -1 when it did not finish.
int RunJobProcess(const char* job, const QString& name, QByteArray* output = nullptr, const QByteArray& data = {})
{
    QProcess process;
    StartJob(process, job, name, data);
    // -1 covers both a job that timed out and one that crashed.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

TEST(RegistryStoreProcesses, ValueWrittenByAnotherProcessIsReadHere)
{
    ASSERT_EQ(RunJobProcess("write", u"FromChild"_s, nullptr, "child text"), 0);
    RegValue value;
    // The value is read with a differently cased name and must still be found.
    ASSERT_TRUE(RegistryStore::ReadValue(kKey, u"fromchild"_s, value));
    EXPECT_EQ(value.data, "child text");
    QStringList names;
    ASSERT_TRUE(RegistryStore::ValueNames(kKey, names));
    // The listing keeps the spelling the writer used.
    EXPECT_TRUE(names.contains(u"FromChild"_s));
}

TEST(RegistryStoreProcesses, EveryWriteHereIsSeenByAnotherProcessAtOnce)
{
    ASSERT_TRUE(RegistryStore::WriteValue(kKey, u"FromParent"_s, { RegValueType::String, "first" }));
    QByteArray output;
    EXPECT_EQ(RunJobProcess("read", u"FromParent"_s, &output), 0);
    EXPECT_EQ(output, "first");

    // This write differs only in case, so it replaces the same value.
    ASSERT_TRUE(RegistryStore::WriteValue(kKey, u"FROMPARENT"_s, { RegValueType::String, "second" }));
    EXPECT_EQ(RunJobProcess("read", u"FromParent"_s, &output), 0);
    EXPECT_EQ(output, "second");

    ASSERT_TRUE(RegistryStore::DeleteValue(kKey, u"FromParent"_s));
    // After the delete, the read job fails with 1.
    EXPECT_EQ(RunJobProcess("read", u"FromParent"_s, &output), 1);
}

TEST(RegistryStoreProcesses, ReaderSeesOnlyWholeValuesWhileAnotherProcessWrites)
{
    ASSERT_TRUE(RegistryStore::WriteValue(kKey, u"Flipping"_s, { RegValueType::String, kTextA }));
    QProcess writer;
    StartJob(writer, "flip", u"Flipping"_s);
    ASSERT_TRUE(writer.waitForStarted());
    int reads = 0;
    // Reads run until the writer ends. waitForFinished(0) updates the writer's state without
    // blocking.
    while (writer.state() != QProcess::NotRunning) {
        RegValue value;
        ASSERT_TRUE(RegistryStore::ReadValue(kKey, u"Flipping"_s, value));
        // Every read must be one of the two whole values, never a partial one.
        ASSERT_TRUE(value.data == kTextA || value.data == kTextB) << value.data.left(40).toStdString();
        ++reads;
        writer.waitForFinished(0);
    }
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_GT(reads, 0);
}

TEST(RegistryStore, NamesIgnoreLetterCase)
{
    ASSERT_TRUE(RegistryStore::WriteValue(u"Software\\Case\\Ärger"_s, u"Syncing"_s, { RegValueType::Dword, "1" }));
    // Key and name differ only in case, including the non-ASCII letter, so this overwrites the
    // first value. The listing then holds one name, spelled as in the last write.
    ASSERT_TRUE(RegistryStore::WriteValue(u"SOFTWARE\\case\\ärger"_s, u"SYNCING"_s, { RegValueType::Dword, "2" }));
    RegValue value;
    ASSERT_TRUE(RegistryStore::ReadValue(u"software\\CASE\\ÄRGER"_s, u"syncing"_s, value));
    EXPECT_EQ(value.data, "2");
    QStringList names;
    ASSERT_TRUE(RegistryStore::ValueNames(u"Software\\Case\\Ärger"_s, names));
    EXPECT_EQ(names, QStringList { u"SYNCING"_s });
}

TEST(RegistryStore, TypesAreKept)
{
    // The same value is written with each type in turn, and each read must give back the type just
    // written.
    for (const RegValueType type : { RegValueType::String, RegValueType::Dword, RegValueType::Qword }) {
        ASSERT_TRUE(RegistryStore::WriteValue(u"Software\\Types"_s, u"Value"_s, { type, "data" }));
        RegValue value;
        ASSERT_TRUE(RegistryStore::ReadValue(u"Software\\Types"_s, u"Value"_s, value));
        EXPECT_EQ(value.type, type);
        EXPECT_EQ(value.data, "data");
    }
}

TEST(RegistryStore, KeysAppearAlongThePathOfAWrite)
{
    // Before any write, the key does not exist, so listing its names and deleting a value from it
    // both fail.
    EXPECT_FALSE(RegistryStore::KeyExists(u"Software\\New"_s));
    QStringList names;
    EXPECT_FALSE(RegistryStore::ValueNames(u"Software\\New"_s, names));
    EXPECT_FALSE(RegistryStore::DeleteValue(u"Software\\New"_s, u"Value"_s));
    // A default value written three levels down creates every key along the path. The parent keys
    // hold no values of their own.
    ASSERT_TRUE(RegistryStore::WriteValue(u"Software\\New\\Deeper\\Deepest"_s, u"Value"_s, {}));
    EXPECT_TRUE(RegistryStore::KeyExists(u"Software\\New"_s));
    EXPECT_TRUE(RegistryStore::KeyExists(u"Software\\New\\Deeper\\Deepest"_s));
    ASSERT_TRUE(RegistryStore::ValueNames(u"Software\\New"_s, names));
    EXPECT_TRUE(names.isEmpty());
}

TEST(RegistryStore, AnyNameStaysInsideItsKey)
{
    // The empty name, dot names, a slash, a percent sign and similar names must each keep its own
    // data, and the listing must hold each exactly once.
    const QStringList odd { u""_s, u"."_s, u".."_s, u"a/b"_s, u"x.v"_s, u"x"_s, u"%78"_s, u"../../escape"_s };
    for (const QString& name : odd)
        ASSERT_TRUE(RegistryStore::WriteValue(u"Software\\Odd"_s, name, { RegValueType::String, name.toUtf8() }));
    for (const QString& name : odd) {
        RegValue value;
        ASSERT_TRUE(RegistryStore::ReadValue(u"Software\\Odd"_s, name, value)) << name.toStdString();
        EXPECT_EQ(value.data, name.toUtf8());
    }
    QStringList names;
    ASSERT_TRUE(RegistryStore::ValueNames(u"Software\\Odd"_s, names));
    names.sort();
    QStringList expected = odd;
    expected.sort();
    EXPECT_EQ(names, expected);

    // Key names cannot climb out of the store either.
    ASSERT_TRUE(RegistryStore::WriteValue(u"..\\..\\..\\Escape"_s, u"Value"_s, {}));
    EXPECT_TRUE(RegistryStore::KeyExists(u"..\\..\\..\\Escape"_s));
    // Neither the home nor the folder above it may gain an "escape" entry.
    EXPECT_FALSE(QDir(HomeFolder()).exists(u"escape"_s));
    EXPECT_FALSE(QDir(HomeFolder() + u"../"_s).exists(u"escape"_s));
}

} // namespace
