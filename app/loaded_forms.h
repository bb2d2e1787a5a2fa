#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The one instance of a window class: created on first use, forgotten when it is destroyed.
template <class Form>
class FormSlot {
public:
    template <class Make>
    static Form* Get(Make make) {
        if (!form_) form_ = make();
        return form_;
    }
    // The same, loading a window just made with `load` once it is in the slot, so that the load
    // finds the window through the slot as everything else does.
    template <class Make, class Load>
    static Form* Get(Make make, Load load) {
        if (form_) return form_;
        Form* form = Get(make);
        load(form);
        return form;
    }
    static Form* Existing() { return form_; }
    static void Forget(const Form* form) {
        if (form_ == form) form_ = nullptr;
    }

private:
    static inline Form* form_ = nullptr;
};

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
