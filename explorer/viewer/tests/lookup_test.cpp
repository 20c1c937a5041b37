// Showing a document must not make the reader look up a name or connect anywhere: not even a name
// lookup may tell a server that the document was opened. The reader runs in a program of its own
// (show_documents) under a shim that logs and refuses every lookup and connection beyond loopback.
#include "explorer/reader/tests/ReaderTestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <link.h>

using namespace Qt::StringLiterals;

namespace {

// The whole show_documents run must end within 240 s; show_documents waits up to 30 s for each
// load and then 1.5 s more, so six documents need at most 6 × 31.5 = 189 s.
constexpr int kRunTimeoutMs = 240000;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's runtime must come first among the preloaded libraries.
int FindSanitizerRuntime(dl_phdr_info* info, size_t, void* found)
{
    // Matches any loaded object whose path holds "libasan"; if several do, the last one visited is
    // kept.
    if (QByteArray(info->dlpi_name).contains("libasan"))
        *static_cast<QByteArray*>(found) = info->dlpi_name;
    // A nonzero return would stop dl_iterate_phdr early; zero lets it visit every loaded object.
    return 0;
}
#endif

// Builds the LD_PRELOAD value for the child: just the shim, or "<sanitizer runtime>:<shim>" in an
// AddressSanitizer build, where ':' separates the preloaded libraries.
QByteArray Preload()
{
    // TheShimIsInPlace compares this string byte for byte with the library names show_documents
    // prints, so it must be the same path the loader records for the shim.
    QByteArray preload = NUO_LOOKUP_SHIM;
#if defined(__SANITIZE_ADDRESS__)
    QByteArray runtime;
    // Searches this test process's own loaded objects, not the child's.
    dl_iterate_phdr(FindSanitizerRuntime, &runtime);
    // When no runtime is found, only the shim is preloaded.
    if (!runtime.isEmpty())
        preload = runtime + ':' + preload;
#endif
    return preload;
}

// Each test gets a fresh temporary directory holding both its data files and the shim's log, so
// the log starts out absent.
class LookupTest : public testing::Test
{
protected:
    // Runs show_documents on the data files under the shim; the lines it logged.
    QStringList Run(const QStringList& arguments, QByteArray* output = nullptr, const QString& engineFlags = {})
    {
        QProcess child;
        // Starts from this process's whole environment, so the child still gets every inherited
        // setting; only the entries below are added or replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An empty engineFlags leaves any inherited QTWEBENGINE_CHROMIUM_FLAGS untouched rather
        // than blanking it.
        if (!engineFlags.isEmpty())
            environment.insert(u"QTWEBENGINE_CHROMIUM_FLAGS"_s, engineFlags);
        // Replaces any inherited LD_PRELOAD instead of extending it.
        environment.insert(u"LD_PRELOAD"_s, QString::fromLocal8Bit(Preload()));
        // Without this variable the shim's Record returns at once and logs nothing, so every run
        // must set it.
        environment.insert(u"NUO_LOOKUP_LOG"_s, log_);
        child.setProcessEnvironment(environment);
        // The child's errors go straight to this process's stderr, while its stdout stays captured
        // for the caller.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(NUO_SHOW_DOCUMENTS), arguments);
        // EXPECT rather than ASSERT, so a timeout still lets the log be read and returned.
        EXPECT_TRUE(child.waitForFinished(kRunTimeoutMs));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        if (output)
            *output = child.readAllStandardOutput();
        QFile file(log_);
        // The shim creates the log on its first logged call, so a missing file means nothing was
        // logged: an empty list.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline; each element reads like
        // "getaddrinfo anchor.example".
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // show_documents takes a file's completeBaseName as its GUID, so "anchor.ouz" is shown as
    // document "anchor"; the page is always index.html, with any resources added after it.
    QString Document(const QString& guid, const QByteArray& page, const QList<DataFileEntry>& resources = {})
    {
        const QString path = dir_.filePath(guid + u".ouz"_s);
        WriteDataFile(path, QList<DataFileEntry> { { u"index.html"_s, page } } + resources);
        return path;
    }

    QTemporaryDir dir_;
    // Must stay declared after dir_: members are built in declaration order, and this one needs
    // dir_ to exist already.
    const QString log_ = dir_.filePath(u"lookups.log"_s);
};

TEST_F(LookupTest, TheShimIsInPlace)
{
    QByteArray output;
    // The probe never makes the watched calls, so it must log nothing.
    EXPECT_EQ(Run({ u"--probe"_s }, &output), QStringList());
    const QList<QByteArray> lines = output.split('\n');
    // Each output line reads "<call> <library> <library>...", one for each of the four calls.
    for (const QByteArray call : { "getaddrinfo", "connect", "sendto", "sendmsg" }) {
        const auto line
            = std::find_if(lines.begin(), lines.end(), [&](const QByteArray& l) { return l.startsWith(call + ' '); });
        // A watched call with no line fails at once and prints the whole probe output.
        ASSERT_NE(line, lines.end()) << output.toStdString();
        // The libraries that define the call, in the order a call looks for them: the shim comes
        // before the C library.
        const QList<QByteArray> providers = line->split(' ').mid(1);
        // If no C library is listed, libc is the end, and the check below only needs the shim
        // listed somewhere.
        const auto libc = std::find_if(
            providers.begin(), providers.end(), [](const QByteArray& p) { return p.contains("/libc.so"); });
        const qsizetype shim = providers.indexOf(NUO_LOOKUP_SHIM);
        // indexOf gives -1 when the shim is missing; with providers [runtime, shim, libc], shim is
        // 1 and libc 2, so this passes.
        EXPECT_TRUE(shim >= 0 && shim < libc - providers.begin()) << line->toStdString();
    }
}

TEST_F(LookupTest, ShowingDocumentsLooksUpNoName)
{
    // Turns prefetching back on in each page, so a name that reaches the log shows that the
    // reader's own rule was bypassed.
    const QByteArray on = "<meta http-equiv=\"x-dns-prefetch-control\" content=\"on\">";
    // Single quotes, because it is placed inside double-quoted attributes below.
    const QByteArray frameOn = "<meta http-equiv='x-dns-prefetch-control' content='on'>";
    // Each name says which way of asking for it got through.
    const QStringList documents {
        Document(u"anchor"_s,
            Utf16Text(u"<html><head>"_s + QString::fromLatin1(on)
                + u"</head><body><a href=\"http://anchor.example/\">a</a></body></html>"_s)),
        Document(u"before-head"_s,
            on
                + "<a href=\"http://before-head.example/\">a</a><html><head></head><body>"
                  "<a href=\"http://body.example/\">b</a></body></html>"),
        Document(u"comments"_s,
            "<!--><meta http-equiv=x-dns-prefetch-control content=on><a href=http://comment.example/>a</a>-->"
            "<!DOCTYPE html><html><body><a href=http://doctype.example/>b</a></body></html>"),
        Document(u"frames"_s,
            "<html><head></head><body><iframe src=\"data:text/html," + frameOn
                + "<a href='http://data-frame.example/'>a</a>\"></iframe>"
                  "<iframe srcdoc=\""
                + frameOn
                + "<a href='http://srcdoc-frame.example/'>a</a>\"></iframe>"
                  "<iframe src=\"index_files/inner.htm\"></iframe>"
                  "<object data=\"data:text/html,"
                + frameOn
                + "<a href='http://data-object.example/'>a</a>\"></object>"
                  "<object data=\"index_files/picture.svg\" type=\"image/svg+xml\"></object>"
                  "<iframe src=\"index_files/inner.svg\"></iframe><iframe src=\"index_files/plain\"></iframe>"
                  "<iframe src=\"index_files/styled.xml\"></iframe></body></html>",
            { { u"index_files/inner.htm"_s, on + "<a href=\"http://own-frame.example/\">a</a>" },
                { u"index_files/inner.svg"_s,
                    "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
                    "xmlns:h=\"http://www.w3.org/1999/xhtml\"><foreignObject width=\"100\" height=\"100\">"
                    "<h:meta http-equiv=\"x-dns-prefetch-control\" content=\"on\"/>"
                    "<h:a href=\"http://svg-frame.example/\">a</h:a></foreignObject></svg>" },
                { u"index_files/plain"_s, on + "<a href=\"http://no-extension.example/\">a</a>" },
                { u"index_files/styled.xml"_s,
                    "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"styled.xsl\"?><r/>" },
                { u"index_files/styled.xsl"_s,
                    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                    "<xsl:output method=\"html\"/><xsl:template match=\"/\"><html><head>"
                    "<meta http-equiv=\"x-dns-prefetch-control\" content=\"on\"/></head><body>"
                    "<a href=\"http://transformed.example/\">a</a></body></html></xsl:template></xsl:stylesheet>" },
                { u"index_files/picture.svg"_s,
                    "<svg xmlns=\"http://www.w3.org/2000/svg\"><foreignObject width=\"100\" height=\"100\">"
                    "<meta xmlns=\"http://www.w3.org/1999/xhtml\" http-equiv=\"x-dns-prefetch-control\" "
                    "content=\"on\"/><a xmlns=\"http://www.w3.org/1999/xhtml\" "
                    "href=\"http://svg-object.example/\">a</a></foreignObject></svg>" } }),
        Document(u"hints"_s,
            "<html><head><link rel=\"dns-prefetch\" href=\"//dns-prefetch.example\">"
            "<link rel=\"preconnect\" href=\"http://preconnect.example\">"
            "<link rel=\"prefetch\" href=\"http://prefetch.example/a\">"
            "<link rel=\"preload\" as=\"image\" href=\"http://preload.example/a.png\">"
            "<link rel=\"icon\" href=\"http://icon.example/a.ico\">"
            "<link rel=\"stylesheet\" href=\"http://style.example/a.css\">"
            "<style>body { background: url(http://background.example/a.png) }</style></head>"
            "<body><img src=\"http://picture.example/a.png\"></body></html>"),
        Document(u"refresh"_s,
            "<html><head><meta http-equiv=\"refresh\" content=\"0; url=http://refresh.example/\">"
            "</head><body>moving on</body></html>"),
    };
    QByteArray output;
    // Joining the lines and comparing with "" prints every logged line when this fails.
    EXPECT_EQ(Run(documents, &output).join(u'\n').toStdString(), "");
    // Every document must have loaded; otherwise an empty log could only mean that the pages never
    // ran.
    EXPECT_EQ(output.count("shown "), documents.size()) << output.toStdString();
}

// Pages whose markup the engine reads otherwise than a scan of their bytes would: whatever they
// hold, the reader looks up no name.
TEST_F(LookupTest, MarkupHiddenFromAByteScanLooksUpNoName)
{
    // Single quotes, because it sits inside the srcdoc attribute's double quotes.
    const QByteArray on = "<meta http-equiv='x-dns-prefetch-control' content='on'>";
    // Shifting ISO-2022-JP back to ASCII, which it already is: the escape decodes to nothing.
    const QByteArray nothing = "\x1b(B";
    // A stylesheet whose output page links to the host %1.example, filled in by transformTo.
    const QByteArray transform = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                 "<xsl:output method=\"html\"/><xsl:template match=\"/\"><html><head>"
                                 "<meta http-equiv=\"x-dns-prefetch-control\" content=\"on\"/></head><body>"
                                 "<a href=\"http://%1.example/\">a</a></body></html></xsl:template></xsl:stylesheet>";
    // Copies before replace, since replace changes the array in place;
    // transformTo("late-transform") links to late-transform.example.
    const auto transformTo = [&](const char* name) { return QByteArray(transform).replace("%1", name); };
    // The escape splits "srcdoc" and "xml-stylesheet" in the raw bytes; late.svg places its
    // stylesheet instruction after the root element.
    const QStringList documents {
        Document(u"escaped-frame"_s,
            "<html><head><meta charset=\"iso-2022-jp\"></head><body><iframe s" + nothing + "rcdoc=\"" + on
                + "<a href='http://escaped-frame.example/'>a</a>\"></iframe></body></html>"),
        Document(u"escaped-transform"_s, "<html><body><iframe src=\"index_files/styled.xml\"></iframe></body></html>",
            { { u"index_files/styled.xml"_s,
                  "<?xml version=\"1.0\" encoding=\"iso-2022-jp\"?><?xml-style" + nothing
                      + "sheet type=\"text/xsl\" href=\"styled.xsl\"?><r/>" },
                { u"index_files/styled.xsl"_s, transformTo("escaped-transform") } }),
        Document(u"late-transform"_s, "<html><body><iframe src=\"index_files/late.svg\"></iframe></body></html>",
            { { u"index_files/late.svg"_s,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\"/><?xml-stylesheet type=\"text/xsl\" href=\"late.xsl\"?>" },
                { u"index_files/late.xsl"_s, transformTo("late-transform") } }),
    };
    QByteArray output;
    EXPECT_EQ(Run(documents, &output).join(u'\n').toStdString(), "");
    EXPECT_EQ(output.count("shown "), documents.size()) << output.toStdString();
}

// The user's own engine flags, even a name rule of their own and a quote left open, keep the
// reader's rule.
TEST_F(LookupTest, TheUsersEngineFlagsKeepTheReadersRule)
{
    // One page that turns prefetching on and links to user-flags.example.
    const QStringList documents { Document(u"user-flags"_s,
        "<html><head><meta http-equiv=\"x-dns-prefetch-control\" content=\"on\"></head><body>"
        "<a href=\"http://user-flags.example/\">a</a></body></html>") };
    QByteArray output;
    // Run passes these as QTWEBENGINE_CHROMIUM_FLAGS; the user-agent value opens a quote that
    // never closes.
    EXPECT_EQ(Run(documents, &output, uR"(--host-resolver-rules="MAP localhost 127.0.0.1" --user-agent="Reader 1)"_s)
                  .join(u'\n')
                  .toStdString(),
        "");
    // As above, the page must have loaded for the empty log to count.
    EXPECT_EQ(output.count("shown "), documents.size()) << output.toStdString();
}

} // namespace
