#pragma once
#include "ui/tools/library_files.h"
#include <QDialog>
#include <QStringList>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The expression library window: lists the entries of "RegEx.txt" by name, shows the selected one
// in three edit boxes, saves, updates and deletes entries, and hands a pattern with its
// replacement back to its opener through LibFindText and LibRepText. Modal; every way out
// unloads it, so each opening reads the file afresh.
class RegExLibFrm : public QDialog {
    Q_OBJECT
public:
    // The one instance, created and loaded (the list filled) on first use.
    static RegExLibFrm* Instance();
    // The instance if it is loaded, else null.
    static RegExLibFrm* Existing();

    // Reads "RegEx.txt" into the list and the two sequences; a missing file changes nothing.
    void LoadExpressionLibrary();
    // Rewrites the file with the entry at Index replaced by the three edit boxes.
    void UpdateLibraryEntry(int Index);

    QListWidget* RegExList = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* REName = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* REtxt = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* RepTxt = nullptr;
    QPushButton* lvButtons_H1 = nullptr;  // Use
    QPushButton* lvButtons_H2 = nullptr;  // Save
    QPushButton* DelBtn = nullptr;
    QPushButton* lvButtons_H3 = nullptr;  // Close
    QLabel* Image1 = nullptr;

    // The patterns and replacements of the listed entries, by list position.
    QStringList LibFinds;
    QStringList LibReps;

public slots:
    void RegExList_Click();
    void RegExList_DblClick();
    void lvButtons_H1_Click();
    void lvButtons_H2_Click();
    void DelBtn_Click();
    void lvButtons_H3_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    RegExLibFrm();
    ~RegExLibFrm() override;
    int SelectedIndex() const;
    // The listed entries in list order, followed by those beyond the list's bound.
    QList<LibraryEntry> Entries() const;
    void Unload();

    QList<LibraryEntry> unlisted_;
};

// The pattern and replacement that the library handed over.
struct LibraryChoice {
    QString Find;
    QString Replace;
};

// The opening protocol of the library window, for any opener: the opener's find and replace texts
// go into the library's edit boxes, the hand-over values are emptied, the library is shown
// modally, centred over `opener`, and the pair it handed over is returned; nothing when its
// pattern is empty (a close, or Use with an empty pattern box).
std::optional<LibraryChoice> ChooseFromLibrary(QWidget* opener, const QString& findText, const QString& repText);
