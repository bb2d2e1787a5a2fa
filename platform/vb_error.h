#pragma once
#include <QString>
#include <stdexcept>

// Failure numbers used by the program's own layers.
namespace VbErr {
constexpr int InvalidProcedureCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int OutOfStringSpace = 14;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int FileAlreadyOpen = 55;
constexpr int DiskFull = 61;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidPropertyValue = 380;
constexpr int CantCreateObject = 429;
constexpr int RegexSyntax = 5017;
constexpr int RegexResourceLimit = 5020;
}  // namespace VbErr

// The runtime's own description of a failure number; empty for a number it has none for.
inline QString StandardDescription(int number) {
    switch (number) {
    case VbErr::InvalidProcedureCall:
        return QStringLiteral("Invalid procedure call or argument");
    case VbErr::Overflow:
        return QStringLiteral("Overflow");
    case VbErr::OutOfMemory:
        return QStringLiteral("Out of memory");
    case VbErr::SubscriptOutOfRange:
        return QStringLiteral("Subscript out of range");
    case VbErr::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case VbErr::PathFileAccess:
        return QStringLiteral("Path/File access error");
    case VbErr::InvalidPropertyValue:
        return QStringLiteral("Invalid property value");
    default:
        return {};
    }
}

// A trapped failure: a number and a description, passed up to the command that reports it.
class VbError : public std::runtime_error {
public:
    VbError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), Number(number), Description(description) {}
    // With the runtime's own description of the number.
    explicit VbError(int number) : VbError(number, StandardDescription(number)) {}
    int Number;
    QString Description;
};

// The description of any exception, for the commands' failure messages.
inline QString ErrorDescription(const std::exception& e) {
    if (auto* vb = dynamic_cast<const VbError*>(&e)) return vb->Description;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return StandardDescription(VbErr::OutOfMemory);
    return QString::fromLocal8Bit(e.what());
}
