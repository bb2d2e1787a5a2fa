#pragma once
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

// Helpers for the tool windows' tests.

// `count` lines prefix + number + rest, numbered from 0, each ending in CR LF: a file fuller than
// a list may show.
inline QByteArray NumberedLines(const QByteArray& prefix, int count, const QByteArray& rest) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes += prefix + QByteArray::number(i) + rest + "\r\n";
    return bytes;
}

// Drives modal windows from inside their exec(): each queued step runs once the window of that
// objectName is the active modal window. A modal window (not a message box) that stays up with
// no step left is closed after a few seconds and counted as a failure, so a test never hangs.
class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    ModalDriver() {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(2);
    }
    ~ModalDriver() override { timer_.stop(); }

    // Runs `step` when the window named `name` is next the active modal window.
    ModalDriver& On(const QString& name, Step step) {
        steps_.append({name, std::move(step)});
        return *this;
    }
    // Answers the next input box with `answer` (nothing cancels it), recording what it showed.
    ModalDriver& AnswerInput(std::optional<QString> answer) {
        return On(QStringLiteral("InputBox"), [this, answer](QWidget* w) {
            auto* box = static_cast<QInputDialog*>(w);
            inputs.append({box->windowTitle(), box->labelText(), box->textValue()});
            if (answer) {
                box->setTextValue(*answer);
                box->accept();
            } else {
                box->reject();
            }
        });
    }
    bool Done() const { return steps_.isEmpty(); }

    struct SeenInput {
        QString title, prompt, proposed;
    };
    QList<SeenInput> inputs;

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        // A window whose step is running (and has opened a nested box) waits for that step.
        if (!modal || !modal->isVisible() || qobject_cast<QMessageBox*>(modal) || running_.contains(modal)) {
            idle_.invalidate();
            return;
        }
        if (!steps_.isEmpty() && steps_.first().name == modal->objectName()) {
            // The step runs outside this timer's slot: Qt never fires a timer again while its own
            // slot runs, and a step's nested boxes need this timer.
            running_.append(modal);
            QTimer::singleShot(0, this, [this, modal, step = steps_.takeFirst().step] {
                step(modal);
                running_.removeOne(modal);  // compares the address only; the window may be gone
            });
            idle_.invalidate();
            return;
        }
        if (!idle_.isValid() || modal != stuck_) {
            idle_.start();
            stuck_ = modal;
        } else if (idle_.elapsed() > 4000) {
            ADD_FAILURE() << "modal window " << modal->objectName().toStdString() << " left open";
            modal->close();
            idle_.invalidate();
        }
    }
    struct Queued {
        QString name;
        Step step;
    };
    QList<Queued> steps_;
    QTimer timer_;
    QElapsedTimer idle_;
    QWidget* stuck_ = nullptr;
    QList<QWidget*> running_;
};
