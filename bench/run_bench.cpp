// Times one run through the real main window (offscreen) over a folder tree and prints the wall
// time and the process's peak memory. Driven by bench/run_bench.
//
//   run_bench --dir DIR --find TEXT [--replace TEXT | --extract] [--regex] [--ignore-case]
//             [--preview on|off] [--rtf FILE] [--workers N] [--stop-after MS | --stop-in-writing MS]
//             [--preview-stop-after MS]
//   run_bench --tester      (the expression tester's update at a keystroke)
//   run_bench --hive-values N   (times a start whose settings hive holds N values)
//
// --regex ticks "Use Regular Expressions" (Extract always runs with it); --extract runs Extract
// instead of Find. --workers fixes the number of read-ahead workers; --stop-after presses Stop MS
// into the run and prints how long the run took to end from then; --stop-in-writing presses it MS
// after the replace's question is answered. --preview-stop-after draws the selected row's preview
// after the run, ends the drawing MS into it as a newer request does, and prints how long it took
// to return. With --rtf the preview is then saved to FILE as RTF and loaded back into a fresh box,
// each timed.
#include "app/app_state.h"
#include "app/main_mod.h"
#include "app/program_folder.h"
#include "bench/process_usage.h"
#include "bench/stop_press.h"
#include "bench/tester_bench.h"
#include "engine/read_ahead.h"
#include "platform/rich_text_box.h"
#include "platform/safe_write.h"
#include "ui/main/rep_form.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

namespace {
QString Arg(const QStringList& args, const QString& name, const QString& fallback = QString()) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// Writes a settings hive holding `count` text values (the settings and many others, some with
// characters beyond ASCII) and times the program's start, which loads it.
int HiveBench(int count) {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Scrivelmoor/registry";
    QDir().mkpath(folder);
    QByteArray text =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessavorn\\Scrivelmoor]\n"
        "\"LinePrev\"=\" 100\"\n\"Find0\"=\"na\xc3\xafve \xe2\x86\x92 ok\"\n";
    for (int i = 0; i < count; ++i)
        text += "\"Value" + QByteArray::number(i) + "\"=\"caf\xc3\xa9 number " + QByteArray::number(i) + "\"\n";
    QFile f(folder + "/HKEY_CURRENT_USER.reg");
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return 1;
    f.close();
    QElapsedTimer timer;
    timer.start();
    Main({});
    const double seconds = timer.nsecsElapsed() / 1e9;
    RepForm* form = RepForm::Existing();
    std::printf("values=%d hive_mb=%.1f start_s=%.3f linePrev=%d find0_ok=%d\n",
                count,
                text.size() / 1048576.0,
                seconds,
                App().LinePrev,
                int(form && form->FindText->itemText(0) == QStringLiteral("na\u00efve \u2192 ok")));
    std::fflush(stdout);
    std::_Exit(0);
}

// Sets the window and the settings up for one run over `dir`.
void SetUpRun(RepForm* form, const QStringList& args, const QString& dir) {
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
    form->RegExpFind->setChecked(args.contains("--regex") || args.contains("--extract"));
    form->CaseSensChk->setChecked(!args.contains("--ignore-case"));
    form->FindText->setEditText(Arg(args, "--find"));
    form->RepText->setEditText(Arg(args, "--replace"));
    form->FilterCombo->setEditText("*");
    form->StartDir->setEditText(dir);
}

// Saves the preview to `rtf` and loads it back into a fresh box, and prints both times.
void TimeRtfRoundTrip(RepForm* form, const QString& rtf) {
    QElapsedTimer timer;
    timer.start();
    RewriteFileAtomically(rtf, form->RTB1->SaveRtf());
    const double save = timer.nsecsElapsed() / 1e9;
    QFile file(rtf);
    timer.restart();
    RichTextBox copy;
    const bool loaded = file.open(QIODevice::ReadOnly) && copy.LoadRtf(file.readAll());
    const double load = timer.nsecsElapsed() / 1e9;
    std::printf("rtf_save_s=%.3f rtf_load_s=%.3f rtf_mb=%.1f loaded_chars=%lld same_text=%d peak_rss_mb=%.1f\n",
                save,
                load,
                file.size() / 1e6,
                static_cast<long long>(copy.Text().size()),
                loaded && copy.Text() == form->RTB1->Text(),
                CurrentProcessUsage().peakRssMb);
}

// Draws the selected row's single-file preview and ends the drawing `delayMs` into it, as a newer
// request or a run does. Prints the drawing's time and the time from the planned stop to its return.
void TimePreviewStop(RepForm* form, int delayMs) {
    App().PreviewAll = false;
    form->PageFirstHit = 1;
    form->PageLastHit = App().LinePrev;
    QElapsedTimer clock;
    QTimer stop;  // goes with this function, also when the drawing ends first
    stop.setSingleShot(true);
    stop.callOnTimeout(form, [form] { form->StopPreviewDrawing(); });
    clock.start();
    stop.start(delayMs);
    form->ShowPreview();
    const double totalMs = clock.nsecsElapsed() / 1e6;
    // The time from the stop is given only when the stop came during the drawing.
    const QString stopped =
        stop.isActive() ? QStringLiteral("preview_stopped=0")
                        : QStringLiteral("preview_stopped=1 preview_stop_ms=%1").arg(totalMs - delayMs, 0, 'f', 1);
    std::printf("preview_ms=%.1f %s preview_chars=%lld\n",
                totalMs,
                qPrintable(stopped),
                static_cast<long long>(form->RTB1->Text().size()));
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sandbox;  // the benchmark never touches the user's settings
    qputenv("XDG_CONFIG_HOME", (sandbox.path() + "/config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", sandbox.path().toLocal8Bit());  // a folder of mode 0700
    QApplication app(argc, argv);
    SetProgramFolder(sandbox.path());
    const QStringList args = app.arguments();
    SetEndProgramHook([] {});
    if (args.contains("--workers")) SetReadAheadWorkersForTest(Arg(args, "--workers").toInt());
    if (args.contains("--tester")) return RunTesterBench();
    if (args.contains("--hive-values")) return HiveBench(Arg(args, "--hive-values").toInt());
    const QString dir = Arg(args, "--dir");
    if (dir.isEmpty() || Arg(args, "--find").isEmpty()) {
        std::fprintf(stderr,
                     "usage: run_bench --dir DIR --find TEXT [--replace TEXT | --extract] [--regex] [--ignore-case]\n"
                     "                 [--preview on|off] [--workers N] [--stop-after MS | --stop-in-writing MS]\n"
                     "                 [--preview-stop-after MS] [--rtf FILE]\n");
        return 2;
    }

    Main({});
    RepForm* form = RepForm::Existing();
    SetUpRun(form, args, dir);

    std::unique_ptr<StopPress> stop;
    // Answer the confirmation with Yes and every report with OK.
    QTimer answerer;
    const int stopInWriting = args.contains("--stop-in-writing") ? Arg(args, "--stop-in-writing").toInt() : -1;
    QObject::connect(&answerer, &QTimer::timeout, [&stop, form, stopInWriting] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (stop && box->text().contains(QStringLiteral("stopped"))) stop->NoteStoppedBox();
        if (stopInWriting >= 0 && !stop && box->text().contains(QStringLiteral(" occurences in ")))
            stop = std::make_unique<StopPress>(form, stopInWriting);
        QAbstractButton* b = box->button(QMessageBox::Yes);
        if (!b) b = box->button(QMessageBox::Ok);
        if (b) b->click();
    });
    answerer.start(1);

    if (args.contains("--stop-after")) stop = std::make_unique<StopPress>(form, Arg(args, "--stop-after").toInt());
    QElapsedTimer timer;
    timer.start();
    QPushButton* button = args.contains("--replace")   ? form->RepBtn
                          : args.contains("--extract") ? form->ExtrBtn
                                                       : form->FindBtn;
    button->click();
    const double seconds = timer.nsecsElapsed() / 1e9;

    const ProcessUsage usage = CurrentProcessUsage();
    std::printf("wall_s=%.3f cpu_s=%.3f peak_rss_mb=%.1f workers=%d rows=%d preview_chars=%lld %sstatus=\"%s\"\n",
                seconds,
                usage.cpuSeconds,
                usage.peakRssMb,
                ReadAheadWorkerCount(),
                form->ListView1->topLevelItemCount(),
                static_cast<long long>(form->RTB1->Text().size()),
                stop ? qPrintable(stop->Figures() + ' ') : "",
                qPrintable(form->StatusText()));
    if (args.contains("--preview-stop-after")) TimePreviewStop(form, Arg(args, "--preview-stop-after").toInt());
    const QString rtf = Arg(args, "--rtf");
    if (!rtf.isEmpty()) TimeRtfRoundTrip(form, rtf);
    std::fflush(stdout);
    // Tearing down a large result list and preview is skipped; the sandbox still goes.
    sandbox.remove();
    std::_Exit(0);
}
