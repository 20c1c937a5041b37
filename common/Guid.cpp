#include "common/Guid.h"

#include <QUuid>

QString GenerateGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
