#pragma once
#include <QString>
#include <QUrl>
#include <functional>

// What the desktop is asked about before it opens something: a local file's MIME type
// ("text/html", "inode/directory"...) or "x-scheme-handler/" and an address's scheme.
QString AssociationKey(const QUrl& url);

// Whether the desktop has a program for the file or address: `xdg-mime query default KEY`
// names one, or else `gio mime KEY` lists one. False when neither tool is installed.
bool HasAssociatedProgram(const QUrl& url);

// Test seam: answers every look-up instead of the desktop. An empty function removes it.
void SetAssociationLookupForTest(std::function<bool(const QString& key)> lookup);
