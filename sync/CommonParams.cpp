/*
 * Writes the members common to requests into one XML-RPC struct parameter; writing stops at the
 * first member that fails.
 */
#include "sync/CommonParams.h"

using namespace Qt::StringLiterals;

bool CommonParams::WriteMembers(XmlRpcRequest& request, XmlNode& structNode) const
{
    return request.AddStringMember(structNode, u"client_type"_s, clientType)
        && request.AddStringMember(structNode, u"token"_s, token)
        && request.AddStringMember(structNode, u"kb_guid"_s, kbGuid);
}

bool AddCommonParams(XmlRpcRequest& request, const CommonParams& params)
{
    XmlNode structNode;
    return request.AddParam(u"param/value/struct"_s, structNode) && params.WriteMembers(request, structNode);
}
