#pragma once
#include <QDialog>
#include <QStringList>
#include <cstdint>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

// The batch window: picks, edits, saves and deletes the batch jobs of "BatchJobs.txt", each a
// named list of expression-library entries, and queues a job for the main window's runs (Use).
// Modal. Close, Esc and Use only hide it, so it keeps the job under edit; its close box unloads it.
class BatchFrm : public QDialog {
    Q_OBJECT
public:
    // The one instance, created and loaded on first use.
    static BatchFrm* Instance();
    // The instance if it is loaded, else null.
    static BatchFrm* Existing();

    void ResetBatchForm();
    void SetButtonStates();
    void LoadLibraryList();
    // Fills the job list from the file; `announceUnlisted`: says so when jobs were left out.
    void LoadBatchJobs(bool announceUnlisted = false);
    // Stores the entry list as the job JobName, or removes that job. False when the user declined
    // an update; a failure throws.
    bool WriteBatchJob(const QString& JobName, bool DeleteJob);

    QLabel* lbl1 = nullptr;
    QComboBox* BatchJobsCombo = nullptr;
    QFrame* frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* LibraryCombo = nullptr;
    QPushButton* AddREBtn = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* RegExList = nullptr;
    QPushButton* MoveUpBtn = nullptr;
    QPushButton* MoveDnBtn = nullptr;
    QPushButton* RemRXbtn = nullptr;
    QPushButton* usebtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* New_btn = nullptr;
    QPushButton* CloseBtn = nullptr;

    // The loaded library, by library-box position.
    QStringList LibFinds;
    QStringList LibReps;
    QStringList LibNames;
    // The stored job lines as read, by job-box position.
    QStringList JobLines;
    // The entry list holds edits that are not saved.
    bool JobChanged = false;
    // The job-box position of the job the entry list shows; -1 for none.
    int32_t CurrentJob = -1;

public slots:
    void Form_Activate();
    void BatchJobsCombo_Click(int picked);
    void RegExList_Click();
    void AddREBtn_Click();
    void RemRXbtn_Click();
    void MoveUpBtn_Click();
    void MoveDnBtn_Click();
    void New_btn_Click();
    void SaveBtn_Click();
    void DelBtn_Click();
    void CloseBtn_Click();
    void usebtn_Click();

    // Esc presses Close.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The close box unloads the window.
    void closeEvent(QCloseEvent* event) override;

private:
    BatchFrm();
    ~BatchFrm() override;
    int SelectedEntry() const;
    QStringList EntryTexts() const;
    void SelectJob(int position);
    void SelectEntry(int position);
    // Exchanges the entry at `from` with the one at `to` and selects it there.
    void MoveEntry(int from, int to);
    // Empties the entry list and shows no job, with nothing left unsaved.
    void ClearJob();
};
