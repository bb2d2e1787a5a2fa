/*
 * Keeps windows in load order through guarded pointers; unloading or destruction drops an entry,
 * and emptying the list emits AllUnloaded.
 */
#include "app/loaded_forms.h"

LoadedForms& LoadedForms::Instance() {
    static LoadedForms* instance = new LoadedForms;
    return *instance;
}

void LoadedForms::Register(QWidget* form) {
    if (Contains(form)) return;
    forms_.append(form);
    connect(form, &QObject::destroyed, this, [this](QObject* o) { Remove(o); });
}

int LoadedForms::Count() const {
    return int(forms_.size());
}

QWidget* LoadedForms::At(int index) const {
    return forms_.value(index);
}

bool LoadedForms::Contains(const QWidget* form) const {
    for (const auto& f : forms_)
        if (f == form) return true;
    return false;
}

bool LoadedForms::Unload(QWidget* form) {
    if (!form || !Contains(form)) return true;
    form->setAttribute(Qt::WA_DeleteOnClose, true);
    if (!form->close()) return false;
    Remove(form);
    return true;
}

void LoadedForms::Remove(QObject* form) {
    // An unloaded window comes here again once destroyed; with before at 0, AllUnloaded is not
    // repeated.
    const qsizetype before = forms_.size();
    // A window being destroyed has already cleared its QPointer, so comparing addresses alone
    // would miss it.
    forms_.removeIf([form](const QPointer<QWidget>& p) { return p.isNull() || p.data() == form; });
    if (before > 0 && forms_.isEmpty()) emit AllUnloaded();
}
