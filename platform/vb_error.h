#pragma once
#include <QString>
#include <stdexcept>

// A trapped failure: a number and a description, passed up to the command that reports it.
class VbError : public std::runtime_error {
public:
    VbError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), Number(number), Description(description) {}
    int Number;
    QString Description;
};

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

// The description of any exception, for the commands' failure messages.
inline QString ErrorDescription(const std::exception& e) {
    if (auto* vb = dynamic_cast<const VbError*>(&e)) return vb->Description;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("Out of memory");
    return QString::fromLocal8Bit(e.what());
}
