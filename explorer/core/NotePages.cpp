#include "explorer/core/NotePages.h"

#include "explorer/core/NoteText.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNoteTabWidth = 4;

constexpr QStringView kNoteTemplate
    = u"<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=unicode\">\r\n"
      u"<title>%title%</title>\r\n</head>\r\n<body>\r\n%text%\r\n</body>\r\n</html>\r\n";

constexpr QStringView kPhotoTemplate
    = u"<html>\n<head>\n<title>%title%</title>\n"
      u"<meta content=\"text/html; charset=unicode\" http-equiv=content-type>\n</head>\n<body>\n"
      u"<p align=\"center\"><img border=\"0\" src=\"index_files/%filename%\" /></p>\n"
      u"<p align=\"center\">%time%</p>\n</body>\n</html>\n";

// Fills every field in one pass: a value is never searched for fields again, so a title that
// holds "%text%" stays as typed instead of taking in the note's text.
QString FillTemplate(const QString& pattern, const QHash<QString, QString>& values)
{
    static const QRegularExpression kField(u"%(\\w+)%"_s);
    QString page;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& field : kField.globalMatch(pattern)) {
        const auto value = values.constFind(field.captured(1));
        if (value == values.cend())
            continue;
        page += pattern.sliced(copied, field.capturedStart() - copied);
        page += *value;
        copied = field.capturedEnd();
    }
    return page + pattern.sliced(copied);
}

} // namespace

QByteArray NewDataFileMetaXml()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<META>\n    <CLASS>ouz file</CLASS>\n"
        "    <VERSION>1.0</VERSION>\n    <DESCRIPTION>korvane nuovault file formate</DESCRIPTION>\n"
        "</META>\n");
}

// The title is text, not markup: "a < b & c" must reach the page as such.
QString NoteTextToHtml(const QString& title, const QString& text)
{
    return FillTemplate(kNoteTemplate.toString(),
        { { u"title"_s, title.toHtmlEscaped() }, { u"text"_s, TextToHtml(text, kNoteTabWidth) } });
}

QString FillPhotoTemplate(const QString& title, const QString& fileName, const QString& timeText)
{
    return FillTemplate(kPhotoTemplate.toString(),
        { { u"title"_s, title.toHtmlEscaped() }, { u"filename"_s, fileName }, { u"time"_s, timeText } });
}
