#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The program's windows in load order. A window is "loaded" from its registration until it is
// unloaded (closed for good) or destroyed.
class LoadedForms : public QObject {
    Q_OBJECT
public:
    static LoadedForms& Instance();

    void Register(QWidget* form);
    int Count() const;
    QWidget* At(int index) const;
    bool Contains(const QWidget* form) const;

    // Unloads a window: closes it for good. False when it refused or is already closing.
    bool Unload(QWidget* form);

signals:
    // The last window has gone.
    void AllUnloaded();

private:
    void Remove(QObject* form);
    QList<QPointer<QWidget>> forms_;
};
