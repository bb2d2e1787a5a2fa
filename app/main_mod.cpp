#include "app/main_mod.h"
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "platform/message_box.h"
#include "platform/reg_exp.h"
#include "platform/shell.h"
#include "ui/main/extract_form.h"
#include "ui/main/rep_form.h"
#include <cstdlib>

namespace {
std::function<void()> g_endHook;
}

void EndProgramNow() {
    if (g_endHook) {
        g_endHook();
        return;
    }
    std::exit(0);
}

void SetEndProgramHook(std::function<void()> hook) {
    g_endHook = std::move(hook);
}

std::optional<QString> CommandLineStartDir(const QStringList& arguments) {
    // An argument list holding only empty arguments is still an argument text: the shell has
    // taken the quotes of "" away, which the text would otherwise still hold.
    if (arguments.isEmpty()) return std::nullopt;
    QString text = arguments.join(QLatin1Char(' '));
    text.remove(QLatin1Char('"'));
    return text;
}

bool CheckRegexEngine() {
    try {
        RegExp re;
        re.Pattern = QStringLiteral("test");
        (void)re.Execute(QStringLiteral("this is a test"));
        return true;
    } catch (...) {
        MsgBox(QStringLiteral("Error starting the Regular Expression Engine.\r\rScrivelmoor requires "
                              "Windows Script. Search for 'Windows script download' in your "
                              "favourite search engine..."),
               MsgIcon::Critical);
        EndProgramNow();
        return false;
    }
}

void Main(const QStringList& arguments) {
    // Without TZ the C library checks /etc/localtime again at every local-time conversion, which
    // the result list does once per listed file. Naming the same zone explicitly spares that.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    AppState& s = App();
    s.ShuttingDown = false;
    s.OpenWithFile.clear();
    s.FontList.clear();
    s.LibraryChanged = true;

    if (!CheckRegexEngine()) return;
    InstallExtractFormSink();

    RepForm* form = RepForm::Instance();  // created and loaded: reads the settings
    if (const std::optional<QString> startDir = CommandLineStartDir(arguments)) form->SetStartDirText(*startDir);
    form->show();
}

void CloseAllForms(bool ForceEnd) {
    AppState& s = App();
    s.ShuttingDown = true;
    LoadedForms& forms = LoadedForms::Instance();
    for (int i = forms.Count() - 1; i >= 0; --i) {
        try {
            forms.Unload(forms.At(i));
        } catch (...) {
            // A window failing while it unloads does not stop the others.
        }
        if (!ForceEnd && forms.Count() > i) return;
    }
    // No file stays open between commands, so there is nothing left to close here.
    if (forms.Count() > 0 || ForceEnd) EndProgramNow();
}

void OpenDocument(const QString& Target) {
    if (!ShellOpen(Target)) MsgBox(QStringLiteral("Unable to find/view page."), MsgIcon::Exclamation);
}
