/*
 * Exercises the window message channel at three levels: the frame codec (EncodeWindowMessage and
 * DecodeWindowMessage) on good, refused and malformed input; SendWindowMessage against a
 * ReceiverThread window, a made-up handle, a socket left by a dead process and one that listens
 * but never accepts; and window titles found through FindWindow. RawConnection writes bytes a
 * well-behaved sender never would, and FakeWindowSocket puts a controlled socket at a handle's
 * path. Both helpers and the library must agree on WindowSocketPath for a handle.
 */
#include "platform/AppPaths.h"
#include "platform/WindowChannel.h"
#include "platform/tests/ReceiverThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Builds the 4-byte little-endian length field that starts each frame, for frames put together by
// hand.
QByteArray LittleEndian32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The memcpy copies the path without a bound of its own, so the path must fit sun_path; the
// zero-initialised address keeps a terminating NUL after a shorter path.
sockaddr_un AddressOf(WindowHandle window)
{
    const QByteArray path = QFile::encodeName(WindowSocketPath(window));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

// The window closes a connection it drops; bytes it left unread make that a reset.
bool ClosedUnanswered(int fd)
{
    // Reads a single byte: 0 means the window closed in order, ECONNRESET that it closed with
    // input unread; a byte received means it answered, and a receive timeout or any other error
    // also gives false.
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

// A raw connection to a window, for what a well-behaved sender never writes.
class RawConnection final
{
public:
    // fd_ is already opened by its member initialiser when this body runs; a failed connect is
    // only recorded as a test failure, so the object still exists and later sends on it fail too.
    explicit RawConnection(WindowHandle window)
    {
        const sockaddr_un address = AddressOf(window);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ADD_FAILURE() << "connect: " << std::strerror(errno);
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // The window sees the end of the frame at once rather than waiting for more.
    void SendAndFinish(const QByteArray& bytes)
    {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE
        // and ending the test binary; shutting down the write side then gives the window end of
        // file, so a truncated frame is judged at once.
        ASSERT_EQ(::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
        ::shutdown(fd_, SHUT_WR);
    }
    // True when the window closed the connection without answering.
    bool ClosedUnanswered()
    {
        // Five seconds bound the wait, so a window that keeps the connection open without
        // answering makes the check false instead of hanging the test.
        timeval timeout = { 5, 0 };
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        return ::ClosedUnanswered(fd_);
    }

private:
    // Opened before the constructor body runs, so the constructor and the destructor use the same
    // descriptor.
    int fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
};

// A socket at a window's path that the test controls: bound but never accepting, or left behind
// by a process that died.
class FakeWindowSocket final
{
public:
    explicit FakeWindowSocket(WindowHandle window)
        : path_(QFile::encodeName(WindowSocketPath(window)))
    {
        const sockaddr_un address = AddressOf(window);
        // Binding creates the socket file at the path; until Listen, connects are refused as for a
        // dead process, and after it they queue in a backlog of 4 without ever being accepted.
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }
    // Unlinks as well, since closing a bound Unix socket leaves its file on disk.
    ~FakeWindowSocket()
    {
        CloseLeavingFile();
        ::unlink(path_.constData());
    }
    FakeWindowSocket(const FakeWindowSocket&) = delete;
    FakeWindowSocket& operator=(const FakeWindowSocket&) = delete;

    void Listen() { EXPECT_EQ(::listen(fd_, 4), 0); }
    void CloseLeavingFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // Setting -1 keeps the destructor from closing the descriptor a second time.
        fd_ = -1;
    }

private:
    const QByteArray path_;
    int fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
};

// Handles the tests make up for sockets of their own; real windows draw theirs at random.
constexpr WindowHandle kMadeUpWindow = 0x7ffffff0;

TEST(WindowMessageFrame, CarriesBothKindsUnchanged)
{
    // Edge values: embedded zero bytes, an empty payload, the largest 64-bit kind and wParam, a
    // negative lParam, non-ASCII text and a name of exactly kMaxWindowMessageNameLength
    // characters.
    const WindowMessage messages[] = {
        CopyDataMessage(4, QByteArray("\x00\x01\xff\x00", 4)),
        CopyDataMessage(0xffffffffffffffffull, {}),
        RegisteredMessage(u"NuoPadSyncProgress"_s, 48, 100),
        RegisteredMessage(u"Ünïcödé \u4e2d"_s, 0xffffffffffffffffull, -1),
        RegisteredMessage(QString(kMaxWindowMessageNameLength, u'n'), 0, 0),
    };
    for (const WindowMessage& sent : messages) {
        WindowMessage received;
        ASSERT_TRUE(DecodeWindowMessage(EncodeWindowMessage(sent), received)) << sent.name.toStdString();
        EXPECT_EQ(received, sent);
    }
}

TEST(WindowMessageFrame, RefusesWhatCannotTravel)
{
    // An empty or overlong name, and copied data already as large as the whole frame limit before
    // any header is added, give an empty frame rather than one a receiver would reject.
    EXPECT_TRUE(EncodeWindowMessage(RegisteredMessage({}, 0, 0)).isEmpty());
    EXPECT_TRUE(EncodeWindowMessage(RegisteredMessage(QString(kMaxWindowMessageNameLength + 1, u'n'), 0, 0)).isEmpty());
    EXPECT_TRUE(EncodeWindowMessage(CopyDataMessage(0, QByteArray(kMaxWindowMessageFrameSize, 'x'))).isEmpty());
}

TEST(WindowMessageFrame, MalformedFramesAreRejected)
{
    const QByteArray copy = EncodeWindowMessage(CopyDataMessage(2, "packet"));
    const QByteArray named = EncodeWindowMessage(RegisteredMessage(u"Name"_s, 1, 2));
    // Each helper overwrites one field of a copy of a valid frame at a fixed offset: the 32-bit
    // little-endian length at 0, the type byte at 4 and a registered message's 16-bit name length
    // at 5.
    const auto withLength = [](QByteArray frame, quint32 length) {
        qToLittleEndian(length, frame.data());
        return frame;
    };
    const auto withType = [](QByteArray frame, char type) {
        frame[4] = type;
        return frame;
    };
    const auto withNameLength = [](QByteArray frame, quint16 length) {
        qToLittleEndian(length, frame.data() + 5);
        return frame;
    };
    // The length field counts only the bytes after itself: setting it to copy.size() claims 4 more
    // than follow, and dropping a registered frame's last 16 bytes lowers it to named.size() - 20.
    // A length equal to kMaxWindowMessageFrameSize is refused even with all its bytes present.
    const struct
    {
        const char* what;
        QByteArray frame;
    } cases[] = {
        { "empty", {} },
        { "length field only", LittleEndian32(0) },
        { "length beyond the bytes", withLength(copy, quint32(copy.size())) },
        { "bytes beyond the length", copy + 'x' },
        { "unknown type", withType(copy, 3) },
        { "type zero", withType(copy, 0) },
        { "copied data without its kind", LittleEndian32(5) + QByteArray("\x01\x02\x00\x00\x00", 5) },
        { "empty name", withLength(withNameLength(named.left(7) + named.right(16), 0), quint32(named.size() - 12)) },
        { "name longer than the frame", withNameLength(named, 5) },
        { "name shorter than the frame", withNameLength(named, 3) },
        { "registered without parameters", withLength(named.left(named.size() - 16), quint32(named.size() - 20)) },
        { "over the size limit",
            LittleEndian32(kMaxWindowMessageFrameSize) + QByteArray(kMaxWindowMessageFrameSize, 1) },
    };
    for (const auto& item : cases) {
        WindowMessage message;
        EXPECT_FALSE(DecodeWindowMessage(item.frame, message)) << item.what;
    }
}

TEST(WindowChannel, MessagesArriveInOrderAndTheSenderGetsTheHandlersResult)
{
    // The handler's value is what the sender receives: ten times the kind for copied data, lParam
    // otherwise, so i = 4 gives 40 and i = 3 gives -3.
    ReceiverThread receiver([](const WindowMessage& message) {
        return message.type == WindowMessage::Type::CopyData ? qint64(message.dataKind) * 10 : message.lParam;
    });
    ASSERT_NE(receiver.Handle(), 0u);
    std::vector<WindowMessage> sent;
    for (int i = 0; i < 20; ++i) {
        const WindowMessage message = i % 2 == 0 ? CopyDataMessage(quint64(i), QByteArray::number(i))
                                                 : RegisteredMessage(u"NuoPadSyncProgress"_s, quint64(i), -i);
        qint64 result = 0;
        ASSERT_TRUE(SendWindowMessage(receiver.Handle(), message, result));
        sent.push_back(message);
        EXPECT_EQ(result, i % 2 == 0 ? i * 10 : -i);
        // The call returned only after the handler had run.
        EXPECT_EQ(receiver.Messages().size(), sent.size());
    }
    EXPECT_EQ(receiver.Messages(), sent);
}

TEST(WindowChannel, LargeCopiedDataArrivesWhole)
{
    ReceiverThread receiver;
    // Stays 64 bytes under the frame limit to leave room for the header; char(i * 7) fills it with
    // a varying pattern so misplaced bytes change the comparison.
    QByteArray data(kMaxWindowMessageFrameSize - 64, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    qint64 result = 0;
    ASSERT_TRUE(SendWindowMessage(receiver.Handle(), CopyDataMessage(1, data), result));
    ASSERT_EQ(receiver.Messages().size(), 1u);
    EXPECT_EQ(receiver.Messages()[0].data, data);
}

TEST(WindowChannel, OnlyALiveListeningWindowIsAWindow)
{
    // Handle 0 is never a window and has no socket path.
    EXPECT_FALSE(IsWindow(0));
    EXPECT_TRUE(WindowSocketPath(0).isEmpty());
    EXPECT_FALSE(IsWindow(kMadeUpWindow)) << "no socket at all";

    WindowHandle gone = 0;
    {
        ReceiverThread receiver;
        gone = receiver.Handle();
        ASSERT_TRUE(IsWindow(gone));
        // Asking does not count as a message.
        EXPECT_TRUE(receiver.Messages().empty());
    }
    // Once the ReceiverThread is destroyed, its handle is neither a window nor a socket file, and
    // a send to it fails leaving result at 7.
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(QFile::exists(WindowSocketPath(gone))) << "a closed window removes its socket";
    qint64 result = 7;
    EXPECT_FALSE(SendWindowMessage(gone, RegisteredMessage(u"NuoPadSyncEnd"_s, 0, 0), result));
    EXPECT_EQ(result, 7);
}

TEST(WindowChannel, SocketLeftByADeadProcessIsNoWindow)
{
    FakeWindowSocket stale(kMadeUpWindow);
    // The socket file stays on disk with nothing bound to it, so a connect is refused: the file
    // alone does not make a window.
    stale.CloseLeavingFile();
    ASSERT_TRUE(QFile::exists(WindowSocketPath(kMadeUpWindow)));
    EXPECT_FALSE(IsWindow(kMadeUpWindow));
    qint64 result = 0;
    EXPECT_FALSE(SendWindowMessage(kMadeUpWindow, RegisteredMessage(u"NuoPadSyncEnd"_s, 0, 0), result));
}

// A socket left by a program that died refuses every connection for good; a new window removes it
// and keeps those that listen, answering or not, and whatever is no window's socket.
TEST(WindowChannel, ANewWindowRemovesTheSocketsOfDeadWindowsOnly)
{
    // Four neighbours for the new window: a dead socket (bound, then closed), a hung one that
    // listens but never accepts, a live ReceiverThread window and a plain file at a window's path.
    FakeWindowSocket dead(kMadeUpWindow);
    dead.CloseLeavingFile();
    FakeWindowSocket hung(kMadeUpWindow - 1);
    hung.Listen();
    ReceiverThread live;
    const QString notASocket = WindowSocketPath(kMadeUpWindow - 2);
    QFile file(notASocket);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    MessageWindow window([](const WindowMessage&) { return 1; });
    ASSERT_TRUE(window.Create());
    EXPECT_FALSE(QFile::exists(WindowSocketPath(kMadeUpWindow)));
    EXPECT_TRUE(QFile::exists(WindowSocketPath(kMadeUpWindow - 1)));
    EXPECT_TRUE(IsWindow(live.Handle()));
    EXPECT_TRUE(IsWindow(window.Handle()));
    // The remove succeeding shows the plain file was left in place; the test deletes it itself.
    EXPECT_TRUE(QFile::remove(notASocket));
}

TEST(WindowChannel, AHungWindowDoesNotHoldTheSenderBeyondTheTimeout)
{
    FakeWindowSocket hung(kMadeUpWindow);
    // Listening without accepting queues the connection, so the send waits for an answer until its
    // 300 ms timeout; 3000 ms leaves margin for a slow machine while still catching a wait that
    // ignores the timeout.
    hung.Listen();
    QElapsedTimer clock;
    clock.start();
    qint64 result = 3;
    EXPECT_FALSE(SendWindowMessage(kMadeUpWindow, CopyDataMessage(0, "line"), result, 300));
    EXPECT_LT(clock.elapsed(), 3000);
    // A failed send leaves result as it was.
    EXPECT_EQ(result, 3);
}

TEST(WindowChannel, OversizedAndMalformedFramesAreDroppedUnanswered)
{
    ReceiverThread receiver;
    ASSERT_NE(receiver.Handle(), 0u);
    const QByteArray valid = EncodeWindowMessage(CopyDataMessage(0, "x"));
    // Each case gets a fresh connection: a declared length at the limit, one of 0xffffffff, a type
    // byte the decoder does not know, a frame one byte short, and only 2 of the 4 length bytes.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "length over the limit", LittleEndian32(quint32(kMaxWindowMessageFrameSize)) },
        { "length of 4 GiB", LittleEndian32(0xffffffffu) },
        { "unknown type", LittleEndian32(9) + QByteArray(9, '\x07') },
        { "truncated", valid.left(valid.size() - 1) },
        { "length field cut short", valid.left(2) },
    };
    for (const auto& item : cases) {
        RawConnection connection(receiver.Handle());
        connection.SendAndFinish(item.bytes);
        EXPECT_TRUE(connection.ClosedUnanswered()) << item.what;
    }
    // Nothing reached the handler, and a normal send still gets through: a bad connection does not
    // stop the window.
    EXPECT_TRUE(receiver.Messages().empty());
    qint64 result = 0;
    EXPECT_TRUE(SendWindowMessage(receiver.Handle(), CopyDataMessage(0, "after"), result)) << "the window still works";
    EXPECT_EQ(receiver.Messages().size(), 1u);
}

TEST(WindowChannel, AnotherUsersConnectionIsDroppedUnanswered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can connect as another user";
    ReceiverThread receiver;
    ASSERT_NE(receiver.Handle(), 0u);
    const sockaddr_un address = AddressOf(receiver.Handle());
    const QByteArray frame = EncodeWindowMessage(RegisteredMessage(u"NuoPadSyncEnd"_s, 0, 0));
    // The child reports through its exit status: 0 dropped unanswered, 1 answered, 2 seteuid
    // failed (the test is skipped), 3 connect failed.
    const pid_t child = ::fork();
    if (child == 0) {
        // The peer's identity is its effective user id at connect time; the file-system id stays
        // root so that the owner-only folder can be reached at all.
        if (::seteuid(65534) != 0)
            ::_exit(2);
        ::setfsuid(0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(3);
        ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
        ::_exit(ClosedUnanswered(fd) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot change the effective user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the connection was answered";
    EXPECT_TRUE(receiver.Messages().empty());
}

// The runtime folder and its sockets must not grow with the home, whose path can be long.
TEST(WindowChannel, WindowsWorkUnderAVeryDeepHome)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QString home = base.path();
    while (home.size() < 300)
        home += u"/a-rather-long-folder-name"_s;
    ASSERT_TRUE(QDir().mkpath(home));
    const QByteArray savedHome = qgetenv("NUOVAULT_HOME");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("NUOVAULT_HOME", QFile::encodeName(home));
    // The home grows past 300 characters, beyond sun_path's 108 bytes, and the check runs with
    // XDG_RUNTIME_DIR unset and then set to a short folder; both must give a socket path under 108
    // bytes and a window that answers.
    for (const QByteArray& runtime : { QByteArray(), QFile::encodeName(base.path()) }) {
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
        ReceiverThread receiver;
        ASSERT_NE(receiver.Handle(), 0u) << runtime.constData();
        EXPECT_LT(QFile::encodeName(WindowSocketPath(receiver.Handle())).size(), 108);
        qint64 result = 0;
        EXPECT_TRUE(SendWindowMessage(receiver.Handle(), RegisteredMessage(u"NuoPadSyncBegin"_s, 0, 0), result));
        EXPECT_EQ(result, 1);
    }
    // Puts the saved values back so later tests see the environment they started with; an empty
    // saved value is treated as unset.
    qputenv("NUOVAULT_HOME", savedHome);
    if (savedRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

} // namespace

TEST(WindowTitle, ALiveWindowIsFoundByItsTitleUntilItCloses)
{
    // Before any window takes the title, it names none.
    EXPECT_EQ(FindWindow(u"NuoVault"_s), 0u);
    WindowHandle first = 0;
    {
        MessageWindow window([](const WindowMessage&) { return 1; });
        EXPECT_FALSE(window.SetTitle(u"NuoVault"_s)) << "no title before the window exists";
        ASSERT_TRUE(window.Create());
        ASSERT_TRUE(window.SetTitle(u"NuoVault"_s));
        first = window.Handle();
        EXPECT_EQ(FindWindow(u"NuoVault"_s), first);
        EXPECT_EQ(FindWindow(u"nuovault"_s), 0u) << "titles are matched exactly";

        MessageWindow second([](const WindowMessage&) { return 2; });
        ASSERT_TRUE(second.Create());
        EXPECT_FALSE(second.SetTitle(u"NuoVault"_s)) << "the live window keeps its title";
        EXPECT_EQ(FindWindow(u"NuoVault"_s), first);
    }
    // Closing the window frees its title.
    EXPECT_EQ(FindWindow(u"NuoVault"_s), 0u);
}

TEST(WindowTitle, ATitleLeftByAProcessThatDiedIsNoWindowAndIsTakenOverWithItsSocket)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ends without closing its window, as a killed program does: socket and title stay behind.
        MessageWindow window([](const WindowMessage&) { return 1; });
        ::_exit(window.Create() && window.SetTitle(u"NuoVault"_s) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child's exit status 0 shows it created the window and set the title; _exit skipped its
    // destructors, so nothing was closed.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(FindWindow(u"NuoVault"_s), 0u);

    {
        MessageWindow window([](const WindowMessage&) { return 1; });
        ASSERT_TRUE(window.Create());
        ASSERT_TRUE(window.SetTitle(u"NuoVault"_s));
        EXPECT_EQ(FindWindow(u"NuoVault"_s), window.Handle());
    }
    // Checked after the new window has closed: no runtime folder remains, so the dead child's
    // socket did not outlive the takeover.
    EXPECT_TRUE(ExistingRuntimeFolder().isEmpty()) << "the dead window's socket went with the new window's start";
}
