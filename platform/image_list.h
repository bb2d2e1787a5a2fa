#pragma once
#include <QIcon>
#include <QList>
#include <QObject>

// A list of small pictures that a list control takes its row icons from.
class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject* parent = nullptr) : QObject(parent) {}
    void Add(const QIcon& icon) { images_.append(icon); }
    int Count() const { return int(images_.size()); }
    // The picture by its 1-based number; a null icon for a number not in the list.
    QIcon ListImage(int index) const { return images_.value(index - 1); }

private:
    QList<QIcon> images_;
};
