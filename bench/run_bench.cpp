// Times one run through the real main window (offscreen) over a folder tree and prints the wall
// time and the process's peak memory. Driven by bench/run_bench.
//
//   run_bench --dir DIR --find TEXT [--replace TEXT] [--ignore-case] [--preview on|off] [--rtf FILE]
//
// With --rtf the preview is then saved to FILE as RTF and loaded back into a fresh box, each
// timed.
#include "app/app_state.h"
#include "app/main_mod.h"
#include "app/program_folder.h"
#include "platform/rich_text_box.h"
#include "platform/safe_write.h"
#include "ui/main/rep_form.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <sys/resource.h>

namespace {
QString Arg(const QStringList& args, const QString& name, const QString& fallback = QString()) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sandbox;  // the benchmark never touches the user's settings
    qputenv("XDG_CONFIG_HOME", (sandbox.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    SetProgramFolder(sandbox.path());
    const QStringList args = app.arguments();
    const QString dir = Arg(args, "--dir");
    const QString find = Arg(args, "--find");
    const bool replace = args.contains("--replace");
    if (dir.isEmpty() || find.isEmpty()) {
        std::fprintf(stderr,
                     "usage: run_bench --dir DIR --find TEXT [--replace TEXT] [--ignore-case] [--preview on|off]\n");
        return 2;
    }

    SetEndProgramHook([] {});
    Main({});
    RepForm* form = RepForm::Existing();
    form->SplashTimer->stop();
    AppState& s = App();
    s.ScanSub = true;
    s.Baks = false;
    s.ShowAll = false;
    s.PreviewAll = Arg(args, "--preview", "off") == "on";
    s.LinePrev = 100;
    s.EndPrev = 25;
    s.MidPrev = 50;
    s.ShowLineNos = true;
    form->RegExpFind->setChecked(false);
    form->CaseSensChk->setChecked(!args.contains("--ignore-case"));
    form->FindText->setEditText(find);
    form->RepText->setEditText(Arg(args, "--replace"));
    form->FilterCombo->setEditText("*");
    form->StartDir->setEditText(dir);

    // Answer the confirmation with Yes and every report with OK.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        QAbstractButton* b = box->button(QMessageBox::Yes);
        if (!b) b = box->button(QMessageBox::Ok);
        if (b) b->click();
    });
    answerer.start(1);

    QElapsedTimer timer;
    timer.start();
    (replace ? form->RepBtn : form->FindBtn)->click();
    const double seconds = timer.nsecsElapsed() / 1e9;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("wall_s=%.3f peak_rss_mb=%.1f rows=%d preview_chars=%lld status=\"%s\"\n",
                seconds,
                usage.ru_maxrss / 1024.0,
                form->ListView1->topLevelItemCount(),
                static_cast<long long>(form->RTB1->Text().size()),
                qPrintable(form->StatusText()));
    const QString rtf = Arg(args, "--rtf");
    if (!rtf.isEmpty()) {
        timer.restart();
        RewriteFileAtomically(rtf, form->RTB1->SaveRtf());
        const double save = timer.nsecsElapsed() / 1e9;
        QFile file(rtf);
        timer.restart();
        RichTextBox copy;
        const bool loaded = file.open(QIODevice::ReadOnly) && copy.LoadRtf(file.readAll());
        const double load = timer.nsecsElapsed() / 1e9;
        getrusage(RUSAGE_SELF, &usage);
        std::printf("rtf_save_s=%.3f rtf_load_s=%.3f rtf_mb=%.1f loaded_chars=%lld same_text=%d peak_rss_mb=%.1f\n",
                    save,
                    load,
                    file.size() / 1e6,
                    static_cast<long long>(copy.Text().size()),
                    loaded && copy.Text() == form->RTB1->Text(),
                    usage.ru_maxrss / 1024.0);
    }
    std::fflush(stdout);
    std::_Exit(0);  // skip tearing down a large result list and preview
}
