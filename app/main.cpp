/*
 * Starts the program, then runs the event loop until AllUnloaded queues the quit.
 */
#include "app/end_signals.h"
#include "app/loaded_forms.h"
#include "app/main_mod.h"
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // the program ends when its last window is unloaded
    QObject::connect(
        &LoadedForms::Instance(), &LoadedForms::AllUnloaded, &app, &QApplication::quit, Qt::QueuedConnection);
    QStringList args = app.arguments();
    args.removeFirst();
    InstallEndSignals();
    Main(args);
    // With no window loaded, no later AllUnloaded would come to end exec().
    if (LoadedForms::Instance().Count() == 0) return 0;
    return app.exec();
}
