#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <sys/stat.h>

// What the searching pass of a replace run saw of its files, for the writing pass: every path it
// visited, and for each file with hits the file it counted (device and inode, and whether the
// listed name was a symbolic link) with its counts. The writing pass writes a file only when it
// is still the one counted (see RunRecord for the files already dealt with).
class CountedFiles {
public:
    struct Counted {
        dev_t device = 0;
        ino_t inode = 0;
        bool viaLink = false;    // the listed name was a symbolic link
        bool consistent = true;  // the name still led to the file read once it had been counted
        int32_t hits = 0;
        qsizetype length = 0;    // characters of the text as read
        struct timespec modified {};
    };
    void Listed(const QString& path) { listed_.insert(path); }
    bool IsListed(const QString& path) const { return listed_.contains(path); }

    void Count(const QString& path, const Counted& counted) { counted_.insert(path, counted); }
    const Counted* Find(const QString& path) const;

    // The same file (device and inode) as `c`.
    static QPair<quint64, quint64> FileOf(const Counted& c) { return {quint64(c.device), quint64(c.inode)}; }

private:
    QSet<QString> listed_;
    QHash<QString, Counted> counted_;
};
