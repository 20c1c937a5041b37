#pragma once

#include <QString>

// A fault reply of an XML-RPC server: its code tells the caller what went wrong (301 at login
// means the user name or password was refused).
struct XmlRpcFault
{
    int faultCode = 0;
    QString faultString;
};
