#include "platform/WindowChannel.h"

#include "platform/AppPaths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A peer that has connected has this long to deliver its frame; the receiver's thread waits for it.
constexpr int kFrameArrivalTimeoutMs = 2000;
constexpr int kListenBacklog = 64;
// Handles are drawn at random; a clash with a live or stale socket just draws again.
constexpr int kCreateAttempts = 16;
constexpr qsizetype kLengthSize = 4;
constexpr qsizetype kResultSize = 8;

class SocketFd final
{
public:
    explicit SocketFd(int fd)
        : fd_(fd)
    { }
    ~SocketFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SocketFd(const SocketFd&) = delete;
    SocketFd& operator=(const SocketFd&) = delete;

    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

bool FillAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray encoded = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || encoded.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    return true;
}

// Waits until the socket is ready for the events or the deadline passes.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry = { fd, events, 0 };
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool ReceiveExactly(int fd, char* data, qsizetype size, const QDeadlineTimer& deadline)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::recv(fd, data + done, size_t(size - done), MSG_DONTWAIT);
        if (got > 0)
            done += got;
        else if (got == 0)
            return false;
        else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLIN, deadline))
                return false;
        } else if (errno != EINTR)
            return false;
    }
    return true;
}

bool SendAll(int fd, const char* data, qsizetype size, const QDeadlineTimer& deadline)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t sent = ::send(fd, data + done, size_t(size - done), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0)
            done += sent;
        else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLOUT, deadline))
                return false;
        } else if (errno != EINTR)
            return false;
    }
    return true;
}

QString SocketPathIn(const QString& folder, WindowHandle window)
{
    if (window == 0 || folder.isEmpty())
        return {};
    const QString path = folder + u'w' + QString::number(window) + u".sock"_s;
    sockaddr_un address;
    return FillAddress(path, address) ? path : QString();
}

// A blocking connect waits while the window's queue of connections is full; the send timeout
// bounds that wait. Only a window there already is connected to, so no folder is made for it.
int ConnectTo(WindowHandle window, const QDeadlineTimer& deadline)
{
    sockaddr_un address;
    if (!FillAddress(SocketPathIn(ExistingRuntimeFolder(), window), address))
        return -1;
    while (!deadline.hasExpired()) {
        SocketFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0)
            return -1;
        const qint64 remaining = qMax<qint64>(1, deadline.remainingTime());
        const timeval timeout = { time_t(remaining / 1000), suseconds_t(remaining % 1000 * 1000) };
        if (::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0)
            return -1;
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            return fd.Release();
        // An interrupted connect leaves the socket in an unclear state: start over with a new one.
        if (errno != EINTR)
            return -1;
    }
    return -1;
}

bool IsPeerOfThisUser(int fd)
{
    ucred peer = {};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer)
        && peer.uid == ::getuid();
}

// The handle a window's socket file name carries; 0 for any other name.
WindowHandle HandleOfSocketName(const QByteArray& name)
{
    if (!name.startsWith('w') || !name.endsWith(".sock"))
        return 0;
    bool ok = false;
    const WindowHandle window = name.mid(1, name.size() - 6).toUInt(&ok);
    return ok && "w" + QByteArray::number(window) + ".sock" == name ? window : 0;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the socket at the path takes no connection at all: nothing listens on it. A window
// that is slow to accept, or whose queue is full, still counts as listening.
bool RefusesConnections(const QByteArray& path)
{
    sockaddr_un address;
    if (!FillAddress(QFile::decodeName(path), address))
        return false;
    const SocketFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    return fd.Get() >= 0 && ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        && errno == ECONNREFUSED;
}

// Removes the sockets of windows whose programs died without closing them (killed, say): nothing
// will ever answer there, and they would keep the runtime folder for good. A window's socket gets
// its name only once it listens, so a socket that refuses is never one still being opened.
void RemoveDeadWindows(const QString& folder)
{
    const QByteArray encodedFolder = QFile::encodeName(folder);
    DIR* entries = ::opendir(encodedFolder.constData());
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (HandleOfSocketName(name) == 0)
            continue;
        const QByteArray path = encodedFolder + name;
        struct stat before = {};
        struct stat after = {};
        if (::lstat(path.constData(), &before) != 0 || !S_ISSOCK(before.st_mode) || before.st_uid != ::getuid()
            || !RefusesConnections(path))
            continue;
        // Still the socket that refused, not one that took its name meanwhile.
        if (::lstat(path.constData(), &after) == 0 && SameFile(before, after))
            ::unlink(path.constData());
    }
    ::closedir(entries);
}

// Gives the file at the path the name as well, never a name that is there already (false with
// EEXIST): a link, unlike a rename, never replaces a file. Where the file system makes no links, the
// file is renamed while the name is free.
bool TakeName(const char* path, const QByteArray& name)
{
    if (::link(path, name.constData()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    struct stat existing = {};
    if (::lstat(name.constData(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(path, name.constData()) == 0;
}

// A title is a symbolic link in the runtime folder to the socket of the window that carries it:
// creating or replacing a link is one step, so a reader sees a whole handle or none. The link's
// name is a digest, so any title makes a short, plain file name.
QString WindowTitlePath(const QString& folder, const QString& title)
{
    if (folder.isEmpty())
        return {};
    const QByteArray digest = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return folder + u't' + QString::fromLatin1(digest) + u".title"_s;
}

QByteArray TitleLinkTarget(WindowHandle window)
{
    return "w" + QByteArray::number(window) + ".sock";
}

// The handle the link names; 0 when there is no link or it names no window socket.
WindowHandle ReadTitleLink(const QString& linkPath)
{
    char target[64];
    const ssize_t size = ::readlink(QFile::encodeName(linkPath).constData(), target, sizeof(target));
    if (size <= 0 || size == ssize_t(sizeof(target)))
        return 0;
    return HandleOfSocketName(QByteArray(target, size));
}

} // namespace

QString WindowSocketPath(WindowHandle window)
{
    return SocketPathIn(RuntimeFolder(), window);
}

bool IsWindow(WindowHandle window)
{
    // Nothing is sent: the window sees the connection end at once and drops it.
    const SocketFd fd(ConnectTo(window, QDeadlineTimer(kWindowMessageTimeoutMs)));
    return fd.Get() >= 0;
}

bool SendWindowMessage(WindowHandle window, const WindowMessage& message, qint64& result, int timeoutMs)
{
    const QByteArray frame = EncodeWindowMessage(message);
    if (frame.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    const SocketFd fd(ConnectTo(window, deadline));
    char reply[kResultSize];
    if (fd.Get() < 0 || !SendAll(fd.Get(), frame.constData(), frame.size(), deadline)
        || !ReceiveExactly(fd.Get(), reply, kResultSize, deadline))
        return false;
    result = qFromLittleEndian<qint64>(reply);
    return true;
}

WindowHandle FindWindow(const QString& title)
{
    // A lookup: a start that finds no explorer must not leave a runtime folder behind.
    const QString linkPath = WindowTitlePath(ExistingRuntimeFolder(), title);
    if (linkPath.isEmpty())
        return 0;
    const WindowHandle window = ReadTitleLink(linkPath);
    return window != 0 && IsWindow(window) ? window : 0;
}

MessageWindow::MessageWindow(Handler handler)
    : handler_(std::move(handler))
{ }

MessageWindow::~MessageWindow()
{
    if (listenFd_ < 0)
        return;
    notifier_.reset();
    // The title goes only while it still names this window: a later window may have taken it over.
    if (!titlePath_.isEmpty() && ReadTitleLink(titlePath_) == handle_)
        ::unlink(QFile::encodeName(titlePath_).constData());
    // Gone before it stops listening: a socket that refuses is taken for a dead window's.
    ::unlink(QFile::encodeName(socketPath_).constData());
    ::close(listenFd_);
    RemoveRuntimeFolderIfEmpty();
}

bool MessageWindow::Create()
{
    if (listenFd_ >= 0)
        return true;
    RemoveDeadWindows(ExistingRuntimeFolder());
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const WindowHandle handle = QRandomGenerator::system()->bounded(1u, 0x80000000u);
        const QString path = WindowSocketPath(handle);
        // The socket listens under a name of its own first, then takes the window's.
        sockaddr_un address;
        if (path.isEmpty() || !FillAddress(path + u".new"_s, address))
            return false;
        SocketFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.Get() < 0)
            return false;
        if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            // ENOENT: the runtime folder went with a program that ended; it is made again.
            if (errno == EADDRINUSE || errno == ENOENT)
                continue;
            return false;
        }
        // The runtime folder is already owner-only; the socket itself is too, in case it is moved.
        const bool listening = ::chmod(address.sun_path, 0600) == 0 && ::listen(fd.Get(), kListenBacklog) == 0;
        const bool named = listening && TakeName(address.sun_path, QFile::encodeName(path));
        const int nameError = errno;
        ::unlink(address.sun_path);
        if (!named) {
            if (listening && nameError == EEXIST)
                continue;
            return false;
        }
        listenFd_ = fd.Release();
        handle_ = handle;
        socketPath_ = path;
        notifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { HandleConnection(); });
        return true;
    }
    return false;
}

bool MessageWindow::SetTitle(const QString& title)
{
    const QString linkPath = WindowTitlePath(RuntimeFolder(), title);
    if (listenFd_ < 0 || linkPath.isEmpty())
        return false;
    const WindowHandle holder = FindWindow(title);
    if (holder != 0 && holder != handle_)
        return false;
    const QByteArray link = QFile::encodeName(linkPath);
    const QByteArray fresh = link + '.' + QByteArray::number(handle_);
    ::unlink(fresh.constData());
    if (::symlink(TitleLinkTarget(handle_).constData(), fresh.constData()) != 0)
        return false;
    if (::rename(fresh.constData(), link.constData()) != 0) {
        ::unlink(fresh.constData());
        return false;
    }
    titlePath_ = linkPath;
    return true;
}

// One connection per call: the notifier calls again while more are waiting.
void MessageWindow::HandleConnection()
{
    const SocketFd connection(::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    const int fd = connection.Get();
    if (fd < 0 || !IsPeerOfThisUser(fd))
        return;
    const QDeadlineTimer deadline(kFrameArrivalTimeoutMs);
    QByteArray frame(kLengthSize, Qt::Uninitialized);
    if (!ReceiveExactly(fd, frame.data(), kLengthSize, deadline))
        return;
    const qsizetype size = qFromLittleEndian<quint32>(frame.constData());
    if (size > kMaxWindowMessageFrameSize - kLengthSize)
        return;
    frame.resize(kLengthSize + size);
    WindowMessage message;
    if (!ReceiveExactly(fd, frame.data() + kLengthSize, size, deadline) || !DecodeWindowMessage(frame, message))
        return;
    const qint64 result = handler_(message);
    char reply[kResultSize];
    qToLittleEndian(result, reply);
    SendAll(fd, reply, kResultSize, QDeadlineTimer(kFrameArrivalTimeoutMs));
}
