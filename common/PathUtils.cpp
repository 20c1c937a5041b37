/*
 * Splits path text at its last separator and its last dot, with both '/' and '\' counted as
 * separators. The extraction functions build on NameStart and ExtStart, and the trailing-separator
 * functions on IsSeparator.
 */
#include "common/PathUtils.h"

#include <algorithm>

namespace {

bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Where the name begins: behind the last separator.
qsizetype NameStart(const QString& path)
{
    // lastIndexOf gives -1 when there is no separator, so the name then starts at 0.
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
}

// Where the extension of the name begins; the end of the path when the name has none.
qsizetype ExtStart(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder name, so "a.b/c" has no extension.
    return dot >= NameStart(path) ? dot : path.size();
}

} // namespace

QString ExtractFileFolder(const QString& path)
{
    return path.left(NameStart(path));
}

QString ExtractFileName(const QString& path)
{
    return path.mid(NameStart(path));
}

QString ExtractFileExt(const QString& path)
{
    return path.mid(ExtStart(path));
}

QString ExtractFileTitle(const QString& path)
{
    const qsizetype start = NameStart(path);
    return path.mid(start, ExtStart(path) - start);
}

QString ExtractFolderName(const QString& folderPath)
{
    QString folder = folderPath;
    RemoveTrailingSlash(folder);
    return ExtractFileName(folder);
}

void AppendTrailingBackslash(QString& path)
{
    if (!path.isEmpty() && !IsSeparator(path.back()))
        path += u'/';
}

void RemoveTrailingSlash(QString& path)
{
    if (!path.isEmpty() && IsSeparator(path.back()))
        path.chop(1);
}

void TrimToParentFolder(QString& path)
{
    // The trailing separator goes first, or the folder part would be the whole path: "/a/b/"
    // becomes "/a/b", then "/a/".
    RemoveTrailingSlash(path);
    path = ExtractFileFolder(path);
}
