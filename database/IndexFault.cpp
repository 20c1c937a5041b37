#include "database/IndexFault.h"

#include "common/MessageText.h"

using namespace Qt::StringLiterals;

QString IndexProblemPattern(IndexProblem problem)
{
    switch (problem) {
    case IndexProblem::None:
        break;
    case IndexProblem::Missing:
        return u"%1 is missing"_s;
    case IndexProblem::Empty:
        return u"%1 is empty (0 bytes)"_s;
    case IndexProblem::NotAFile:
        return u"%1 is not a file"_s;
    case IndexProblem::NotADatabase:
        return u"%1 is not a database"_s;
    case IndexProblem::Damaged:
        return u"%1 is damaged: %2"_s;
    case IndexProblem::Unreadable:
        return u"%1 cannot be read: %2"_s;
    }
    return {};
}

QString DescribeIndexFault(const IndexFault& fault)
{
    return FormatMessageText(IndexProblemPattern(fault.problem), fault.path, fault.detail);
}
