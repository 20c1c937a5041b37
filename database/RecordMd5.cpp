/*
 * Computes the change digests of documents, parameter lists and attachments by joining each
 * object's fields into one text and hashing it with CalcStringMD5.
 */
#include "database/RecordMd5.h"

#include "common/Md5.h"
#include "common/NumberText.h"

QString DocumentInfoMD5(const DocumentRecord& document, const QString& tagGuidsText)
{
    // The integers join as their decimal texts with nothing between them, so icon index 3, protect
    // 0 and 2 attachments add "302" just before the style GUID.
    return CalcStringMD5(document.title + document.author + document.seo + document.keywords + document.type
        + document.owner + document.fileType + document.url + document.location + IntToString(document.iconIndex)
        + IntToString(document.protect) + IntToString(document.attachmentCount) + document.styleGuid + tagGuidsText);
}

QString DocumentParamMD5(const DocumentParamList& params)
{
    QString text;
    // Name and value follow each other directly, and each pair follows the previous one in list
    // order.
    for (const DocumentParamRecord& param : params)
        text += param.name + param.value;
    return CalcStringMD5(text);
}

QString AttachmentInfoMD5(const AttachmentRecord& attachment)
{
    return CalcStringMD5(attachment.documentGuid + attachment.name + attachment.url + attachment.description);
}
