// Preloaded (LD_PRELOAD) into a program whose network use a test watches: every name lookup and
// every connection or datagram to anything but this machine's loopback is written, one line each, to
// the file named by NUO_LOOKUP_LOG, and refused, so that nothing ever leaves the machine.
#define _GNU_SOURCE

#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

static void Record(const char* what, const char* target)
{
    const char* path = getenv("NUO_LOOKUP_LOG");
    if (!path)
        return;
    char line[512];
    const int length = snprintf(line, sizeof line, "%s %s\n", what, target ? target : "(null)");
    const int log = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0)
        return;
    // One write per line, so lines of several threads never interleave.
    if (write(log, line, length < (int)sizeof line ? (size_t)length : sizeof line - 1) < 0) { }
    close(log);
}

static int IsLoopbackName(const char* node)
{
    if (!node || strcasecmp(node, "localhost") == 0 || strcmp(node, "::1") == 0)
        return 1;
    struct in_addr address;
    return inet_pton(AF_INET, node, &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// Unix-domain sockets and unspecified addresses stay on the machine; only IP addresses are checked.
static int LeavesTheMachine(const struct sockaddr* address, char* text, size_t size)
{
    if (!address)
        return 0;
    if (address->sa_family == AF_INET) {
        const struct sockaddr_in* in = (const struct sockaddr_in*)address;
        inet_ntop(AF_INET, &in->sin_addr, text, (socklen_t)size);
        return (ntohl(in->sin_addr.s_addr) >> 24) != 127;
    }
    if (address->sa_family == AF_INET6) {
        const struct sockaddr_in6* in6 = (const struct sockaddr_in6*)address;
        inet_ntop(AF_INET6, &in6->sin6_addr, text, (socklen_t)size);
        if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr))
            return 0;
        if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
            return in6->sin6_addr.s6_addr[12] != 127;
        return 1;
    }
    return 0;
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    if (!IsLoopbackName(node)) {
        Record("getaddrinfo", node);
        return EAI_NONAME;
    }
    int (*real)(const char*, const char*, const struct addrinfo*, struct addrinfo**)
        = (int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**))dlsym(RTLD_NEXT, "getaddrinfo");
    return real(node, service, hints, result);
}

int connect(int socket, const struct sockaddr* address, socklen_t length)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (LeavesTheMachine(address, text, sizeof text)) {
        Record("connect", text);
        errno = ENETUNREACH;
        return -1;
    }
    int (*real)(int, const struct sockaddr*, socklen_t)
        = (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "connect");
    return real(socket, address, length);
}

// A resolver may send its questions without connecting its socket first.
ssize_t sendto(int socket, const void* buffer, size_t size, int flags, const struct sockaddr* address, socklen_t length)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (LeavesTheMachine(address, text, sizeof text)) {
        Record("sendto", text);
        errno = ENETUNREACH;
        return -1;
    }
    ssize_t (*real)(int, const void*, size_t, int, const struct sockaddr*, socklen_t)
        = (ssize_t(*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "sendto");
    return real(socket, buffer, size, flags, address, length);
}

ssize_t sendmsg(int socket, const struct msghdr* message, int flags)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (message && message->msg_namelen > 0
        && LeavesTheMachine((const struct sockaddr*)message->msg_name, text, sizeof text)) {
        Record("sendmsg", text);
        errno = ENETUNREACH;
        return -1;
    }
    ssize_t (*real)(int, const struct msghdr*, int)
        = (ssize_t(*)(int, const struct msghdr*, int))dlsym(RTLD_NEXT, "sendmsg");
    return real(socket, message, flags);
}
