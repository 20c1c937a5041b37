#pragma once

#include "common/XmlDocument.h"
#include "sync/XmlRpcRequest.h"

#include <QString>

// The members that open every knowledge-base request and make up the logout request.
struct CommonParams
{
    QString clientType = QStringLiteral("WM");
    QString token;
    QString kbGuid;

    CommonParams(const QString& sessionToken, const QString& knowledgeBaseGuid)
        : token(sessionToken)
        , kbGuid(knowledgeBaseGuid)
    { }

    // "client_type", "token", "kb_guid", in this order, as strings.
    bool WriteMembers(XmlRpcRequest& request, XmlNode& structNode) const;
};

// The request's one struct parameter, holding the common members.
bool AddCommonParams(XmlRpcRequest& request, const CommonParams& params);
