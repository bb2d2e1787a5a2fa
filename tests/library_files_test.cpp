/*
 * Checks byte for byte how two tab-separated files are read and written: a library of three-field
 * entries, and a list of batch jobs, each a name followed by its entries. Most tests put raw bytes
 * on disk, call a reader or writer and compare the result or the bytes left behind. Reading takes
 * CR, LF or CR LF and UTF-8 or Windows-1252, but a rewrite puts out CR LF and UTF-8, so even lines
 * nobody edited may change their bytes.
 */
#include "platform/safe_write.h"
#include "platform/vb_error.h"
#include "tests/test_support.h"
#include "ui/tools/library_files.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Entries = QList<LibraryEntry>;

// Google Test builds a new fixture for each test, so each starts in an empty folder. Path only
// joins a name; nothing exists there until a test creates it.
class LibraryFiles : public ::testing::Test {
protected:
    QString Path(const char* name = "RegEx.txt") const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    QTemporaryDir dir;
};

TEST_F(LibraryFiles, LibraryBytesBecomeEntries) {
    struct Case {
        const char* what;
        QByteArray bytes;
        Entries entries;
    };
    // Only a line with a TAB becomes an entry. The third field counts only when there are exactly
    // three: A, p, r, extra comes back with an empty third field, not with r.
    const Case cases[] = {
        {"empty file", "", {}},
        {"empty lines and a line without a TAB", "\r\n\r\nno tab here\r\n   \r\n", {}},
        {"two fields", "Quotes\t\"\r\n", {{"Quotes", "\"", ""}}},
        {"three fields", "Tidy\tab\tcc\r\n", {{"Tidy", "ab", "cc"}}},
        {"empty third field", "Tidy\tab\t\r\n", {{"Tidy", "ab", ""}}},
        {"four fields come back as three", "A\tp\tr\textra\r\n", {{"A", "p", ""}}},
        {"a single TAB", "\t\r\n", {{"", "", ""}}},
        {"nothing trimmed", " A \t p \t r \r\n", {{" A ", " p ", " r "}}},
        {"a lone CR ends a line", "A\tp\tr\rB\tq\ts\r\n", {{"A", "p", "r"}, {"B", "q", "s"}}},
        {"a lone LF ends a line", "A\tp\nq\tr\nx\r\n", {{"A", "p", ""}, {"q", "r", ""}}},
        {"LF, CR LF and CR mixed",
         "A\tp\nB\tq\r\nC\tr\rD\ts\n",
         {{"A", "p", ""}, {"B", "q", ""}, {"C", "r", ""}, {"D", "s", ""}}},
        {"a missing last line end", "A\tp\tr\r\nB\tq", {{"A", "p", "r"}, {"B", "q", ""}}},
        {"CR CR LF is a line and an empty line", "A\tp\r\r\nB\tq\r\n", {{"A", "p", ""}, {"B", "q", ""}}},
        {"duplicates made by hand stay", "A\tp\r\na\tq\r\n", {{"A", "p", ""}, {"a", "q", ""}}},
        {"UTF-8", "Caf\xC3\xA9\t\xE2\x82\xAC\r\n", {{QString::fromUtf8("Café"), QString::fromUtf8("€"), ""}}},
        {"Windows-1252", "Caf\xE9\t\x80\r\n", {{QString::fromUtf8("Café"), QString::fromUtf8("€"), ""}}},
        {"each line decoded on its own",
         "Caf\xC3\xA9\t\xE2\x82\xAC\nCaf\xE9\t\x80\r\n",
         {{QString::fromUtf8("Café"), QString::fromUtf8("€"), ""},
          {QString::fromUtf8("Café"), QString::fromUtf8("€"), ""}}},
        {"a byte-order mark is no part of the first name",
         "\xEF\xBB\xBF"
         "A\tp\r\n",
         {{"A", "p", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Path(), c.bytes);
        const std::optional<LoadedLibrary> library = ReadLibraryFile(Path());
        ASSERT_TRUE(library.has_value());
        EXPECT_EQ(library->Entries, c.entries);
        EXPECT_TRUE(library->Unlisted.isEmpty());
    }
}

TEST_F(LibraryFiles, MissingFileOrFolderIsNoLibrary) {
    EXPECT_FALSE(ReadLibraryFile(Path()).has_value());
    QDir().mkpath(Path());
    EXPECT_FALSE(ReadLibraryFile(Path()).has_value());
}

TEST_F(LibraryFiles, FifoFailsInsteadOfBlocking) {
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
    // would hang the test run.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path()).constData(), 0644), 0);
    EXPECT_THROW(ReadLibraryFile(Path()), VbError);
}

TEST_F(LibraryFiles, EntriesBecomeWrittenBytes) {
    // Both TABs are written even when the third field is empty. Nothing is escaped: the line feed
    // in the last entry goes out as it is, and reading would make two entries of it.
    RewriteLibraryFile(Path(), {{"Tidy", "ab", "cc"}, {"Empty", "x", ""}, {"", "", ""}, {"é", "\n", "€"}});
    EXPECT_EQ(ReadFileBytes(Path()), "Tidy\tab\tcc\r\nEmpty\tx\t\r\n\t\t\r\n\xC3\xA9\t\n\t\xE2\x82\xAC\r\n");
    RewriteLibraryFile(Path(), {});
    EXPECT_EQ(ReadFileBytes(Path()), "");
}

TEST_F(LibraryFiles, AppendKeepsEveryLineAndEndsAnOpenLastLine) {
    struct Case {
        const char* what;
        std::optional<QByteArray> before;
        QByteArray after;
    };
    // A line end is added first only when the last byte is neither CR nor LF. Existing bytes are
    // left alone, so the Windows-1252 byte E9 stays E9, where a rewrite would make it C3 A9.
    const Case cases[] = {
        {"no file", std::nullopt, "N\tp\tr\r\n"},
        {"empty file", "", "N\tp\tr\r\n"},
        {"skipped lines stay", "junk\r\n\r\n", "junk\r\n\r\nN\tp\tr\r\n"},
        {"missing last line end", "A\tq", "A\tq\r\nN\tp\tr\r\n"},
        {"last line ends in a lone CR", "A\tq\r", "A\tq\rN\tp\tr\r\n"},
        {"last line ends in a lone LF", "A\tq\n", "A\tq\nN\tp\tr\r\n"},
        {"lines in either encoding keep their bytes",
         "Caf\xE9\t1\nCaf\xC3\xA9\t2\r\n",
         "Caf\xE9\t1\nCaf\xC3\xA9\t2\r\nN\tp\tr\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path());
        if (c.before) WriteFile(Path(), *c.before);
        AppendLibraryEntry(Path(), {"N", "p", "r"});
        EXPECT_EQ(ReadFileBytes(Path()), c.after);
    }
    // The line that had no line end keeps its entry.
    WriteFile(Path(), "A\tq");
    AppendLibraryEntry(Path(), {"N", "p", "r"});
    EXPECT_EQ(ReadLibraryFile(Path())->Entries, (Entries{{"A", "q", ""}, {"N", "p", "r"}}));
}

TEST_F(LibraryFiles, LoadListsTheFirst32767EntriesAndKeepsTheRest) {
    QByteArray bytes;
    // Names run from n0 to n32768, two more than the limit of 32767. So n32766 is the last one
    // listed, and n32767 and n32768 land in Unlisted.
    for (int i = 0; i < kMaxLibraryEntries + 2; ++i) bytes += "n" + QByteArray::number(i) + "\tp\r\n";
    WriteFile(Path(), bytes);
    const std::optional<LoadedLibrary> library = ReadLibraryFile(Path());
    ASSERT_TRUE(library.has_value());
    ASSERT_EQ(library->Entries.size(), kMaxLibraryEntries);
    EXPECT_EQ(library->Entries.last().Name, "n32766");
    EXPECT_EQ(library->Unlisted, (Entries{{"n32767", "p", ""}, {"n32768", "p", ""}}));
}

TEST_F(LibraryFiles, RewritesKeepTheModeAndFailuresLeaveTheFileAsItWas) {
    WriteFile(Path(), "A\tp\tr\r\n");
    // The write goes through a temporary file and a rename, so the file found here afterwards is a
    // new one and has 0640 only if the writer carries the mode over.
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0640), 0);
    RewriteLibraryFile(Path(), {{"B", "q", "s"}});
    EXPECT_EQ(ReadFileBytes(Path()), "B\tq\ts\r\n");
    EXPECT_EQ(FileMode(Path()), 0640u);

    for (WriteStage stage : {WriteStage::CreateTemp, WriteStage::Write, WriteStage::Flush, WriteStage::Rename}) {
        // One stage fails per round. All three writers pass through these stages, so each must
        // throw and leave the old bytes, even when only the rename fails.
        SetWriteFaultForTest([stage](WriteStage s) { return s == stage; });
        EXPECT_THROW(RewriteLibraryFile(Path(), {{"C", "x", "y"}}), VbError);
        EXPECT_THROW(AppendLibraryEntry(Path(), {"C", "x", "y"}), VbError);
        EXPECT_THROW(WriteBatchJobFile(Path(), "C", {"x"}, false, [] { return true; }), VbError);
        EXPECT_EQ(ReadFileBytes(Path()), "B\tq\ts\r\n");
    }
    // The hook stays set until cleared. Otherwise it would go on failing renames, and the
    // read-only checks below would pass for the wrong reason.
    SetWriteFaultForTest({});
    // Hidden files are listed too, so a temporary file left by a failed write would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"RegEx.txt"});

    // A read-only file is refused, also for root, whom its mode bits would not stop.
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0444), 0);
    // A rename needs write permission on the folder, not on the file it replaces, so the writers
    // must check the file's own mode to refuse.
    EXPECT_THROW(RewriteLibraryFile(Path(), {{"C", "x", "y"}}), VbError);
    EXPECT_THROW(AppendLibraryEntry(Path(), {"C", "x", "y"}), VbError);
    EXPECT_EQ(ReadFileBytes(Path()), "B\tq\ts\r\n");
}

// An Update or a Delete rewrites the file from what was read: every line it keeps comes back with
// its bytes where they were valid UTF-8, and a Windows-1252 line with its text.
TEST_F(LibraryFiles, RewritesKeepEveryOtherLineOfHandMadeFiles) {
    const QByteArray lfOnly = "A\tp\tr\nCaf\xC3\xA9\t\xE2\x82\xAC\t\nOld\tx\ty\nLast\tz";
    // EF followed by v is not valid UTF-8, so that line is read as Windows-1252 and its EF comes
    // back as C3 AF. The other lines are valid UTF-8, so one encoding chosen for the whole file
    // would garble some of them.
    const QByteArray mixed = "Caf\xC3\xA9\t1\t\r\nna\xEFve\t2\t\nOld\tx\ty\r\n\xE2\x82\xAC\t3\t\r";
    struct Case {
        const char* what;
        QByteArray before;
        bool deleteEntry;  // else the entry is updated to New/q/s
        QByteArray after;
    };
    // Kept lines take on the writer's form: a lone LF or CR becomes CR LF, and Last, TAB, z gains
    // a second TAB for its empty third field.
    const Case cases[] = {
        {"LF only, update", lfOnly, false, "A\tp\tr\r\nCaf\xC3\xA9\t\xE2\x82\xAC\t\r\nNew\tq\ts\r\nLast\tz\t\r\n"},
        {"LF only, delete", lfOnly, true, "A\tp\tr\r\nCaf\xC3\xA9\t\xE2\x82\xAC\t\r\nLast\tz\t\r\n"},
        {"mixed encodings, update",
         mixed,
         false,
         "Caf\xC3\xA9\t1\t\r\nna\xC3\xAFve\t2\t\r\nNew\tq\ts\r\n\xE2\x82\xAC\t3\t\r\n"},
        {"mixed encodings, delete", mixed, true, "Caf\xC3\xA9\t1\t\r\nna\xC3\xAFve\t2\t\r\n\xE2\x82\xAC\t3\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Path(), c.before);
        QList<LibraryEntry> entries = ReadLibraryFile(Path())->Entries;
        ASSERT_EQ(entries.size(), 4);
        ASSERT_EQ(entries[2], (LibraryEntry{"Old", "x", "y"}));
        if (c.deleteEntry) entries.removeAt(2);
        else entries[2] = {"New", "q", "s"};
        RewriteLibraryFile(Path(), entries);
        EXPECT_EQ(ReadFileBytes(Path()), c.after);
    }
}

TEST_F(LibraryFiles, BatchRewritesKeepEveryOtherLineOfHandMadeFiles) {
    const QString path = Path("BatchJobs.txt");
    const QByteArray before = "One\tx\nTidy\told\r\nCaf\xE9\ty\n\xC3\xA9t\xC3\xA9\tz";
    for (const bool deleteJob : {false, true}) {
        SCOPED_TRACE(deleteJob ? "delete" : "update");
        WriteFile(path, before);
        EXPECT_EQ(ReadBatchJobLines(path),
                  (QStringList{"One\tx", "Tidy\told", QString::fromUtf8("Café\ty"), QString::fromUtf8("été\tz")}));
        // Unlike a library rewrite, this adds no TAB to kept lines: One, TAB, x changes only its
        // line end. The callback's yes lets the update go ahead; a delete asks nothing.
        ASSERT_TRUE(WriteBatchJobFile(path, "Tidy", {"A", "B"}, deleteJob, [] { return true; }));
        EXPECT_EQ(ReadFileBytes(path),
                  QByteArray("One\tx\r\n") + (deleteJob ? "" : "Tidy\tA\tB\r\n") +
                      "Caf\xC3\xA9\ty\r\n\xC3\xA9t\xC3\xA9\tz\r\n");
    }
}

TEST_F(LibraryFiles, FilesOverTheSizeBoundAreRefusedUnread) {
    const QString batch = Path("BatchJobs.txt");
    for (const QString& path : {Path(), batch}) {
        WriteFile(path, "A\tp\r\n");
        // truncate extends the file with zero bytes to one byte over the bound, so the test need
        // not build that much data.
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), kMaxProgramListFileSize + 1), 0);
    }
    EXPECT_THROW(ReadLibraryFile(Path()), ListFileTooLarge);
    EXPECT_THROW(AppendLibraryEntry(Path(), {"N", "p", "r"}), ListFileTooLarge);
    EXPECT_THROW(ReadBatchJobLines(batch), ListFileTooLarge);
    EXPECT_THROW(WriteBatchJobFile(batch, "N", {"x"}, false, [] { return true; }), ListFileTooLarge);
    for (const QString& path : {Path(), batch}) EXPECT_EQ(QFileInfo(path).size(), kMaxProgramListFileSize + 1);

    // At the bound itself the file is read.
    ASSERT_EQ(::truncate(QFile::encodeName(Path()).constData(), kMaxProgramListFileSize), 0);
    // The zero bytes after the first line form one long line without a TAB, which gives no entry.
    EXPECT_EQ(ReadLibraryFile(Path())->Entries.first(), (LibraryEntry{"A", "p", ""}));
}

TEST_F(LibraryFiles, FieldBreaks) {
    // These characters separate fields and lines in the file, so a field holding one would be
    // split when read back.
    for (const char* text : {"a\tb", "a\rb", "a\nb", "\t"}) EXPECT_TRUE(HoldsFieldBreak(QLatin1String(text))) << text;
    for (const char* text : {"", "a b", " "}) EXPECT_FALSE(HoldsFieldBreak(QLatin1String(text))) << text;
}

TEST_F(LibraryFiles, BatchJobLinesNamesAndEntries) {
    // Unlike the library reader, this keeps a line without a TAB, as a job with no entries. Lines
    // that are empty or all blanks are skipped, yet blanks before a name stay part of it.
    WriteFile(Path("BatchJobs.txt"), "Tidy\tTrim tabs\tQuotes\r\n\r\n   \r\n  Lead\tA\rNoTab\r\n\tE\t\r\nLast\ta\nb");
    const std::optional<QStringList> jobs = ReadBatchJobLines(Path("BatchJobs.txt"));
    ASSERT_TRUE(jobs.has_value());
    EXPECT_EQ(*jobs, (QStringList{"Tidy\tTrim tabs\tQuotes", "  Lead\tA", "NoTab", "\tE\t", "Last\ta", "b"}));
    struct Case {
        const char* line;
        const char* name;
        QStringList entries;
    };
    // Only TABs split here. TAB, E, TAB gives an empty name and the entries E and an empty text,
    // and the line feed in the last case stays inside its entry.
    const Case cases[] = {{"Tidy\tTrim tabs\tQuotes", "Tidy", {"Trim tabs", "Quotes"}},
                          {"  Lead\tA", "  Lead", {"A"}},
                          {"NoTab", "NoTab", {}},
                          {"\tE\t", "", {"E", ""}},
                          {"Last\ta\nb", "Last", {"a\nb"}}};
    for (const Case& c : cases) {
        EXPECT_EQ(BatchJobName(QLatin1String(c.line)), QLatin1String(c.name)) << c.line;
        EXPECT_EQ(BatchJobEntries(QLatin1String(c.line)), c.entries) << c.line;
    }
    EXPECT_EQ(BatchJobLine("Tidy", {"Trim tabs", "Quotes"}), "Tidy\tTrim tabs\tQuotes");
    EXPECT_FALSE(ReadBatchJobLines(Path("none.txt")).has_value());
}

TEST_F(LibraryFiles, BatchRewritesByCase) {
    struct Case {
        const char* what;
        std::optional<QByteArray> before;
        const char* name;
        bool deleteJob;
        QList<bool> answers;  // to the update questions, in order
        bool done;
        QByteArray after;  // the file afterwards (before's bytes when untouched)
        int asked;
        // Place among the jobs, not the file's lines, counted from 0. In the second case a line of
        // blanks stays between One and Two, so Tidy is the fourth line written but gets 2.
        std::optional<int> appendedAt;
    };
    // Names match regardless of case, but blanks count. Each matching line is asked about on its
    // own, so two Tidy lines answered yes become two identical lines, while a No to the second
    // also discards the change to the first.
    const Case cases[] = {
        {"first save creates the file", std::nullopt, "Tidy", false, {}, true, "Tidy\tA\tB\r\n", 0, 0},
        {"appended after the jobs; blanks-only lines kept, empty lines dropped",
         "One\tx\r\n\r\n  \r\nTwo\ty",
         "Tidy",
         false,
         {},
         true,
         "One\tx\r\n  \r\nTwo\ty\r\nTidy\tA\tB\r\n",
         0,
         2},
        {"update in place, name as typed",
         "One\tx\r\nTIDY\told\r\nTwo\ty\r\n",
         "tidy",
         false,
         {true},
         true,
         "One\tx\r\ntidy\tA\tB\r\nTwo\ty\r\n",
         1,
         std::nullopt},
        {"No leaves the file untouched",
         "One\tx\r\n\r\nTidy\told",
         "Tidy",
         false,
         {false},
         false,
         "One\tx\r\n\r\nTidy\told",
         1,
         std::nullopt},
        {"a duplicate name asks twice",
         "Tidy\t1\r\nTidy\t2\r\n",
         "Tidy",
         false,
         {true, true},
         true,
         "Tidy\tA\tB\r\nTidy\tA\tB\r\n",
         2,
         std::nullopt},
        {"No to the second question leaves it untouched",
         "Tidy\t1\r\nTidy\t2\r\n",
         "Tidy",
         false,
         {true, false},
         false,
         "Tidy\t1\r\nTidy\t2\r\n",
         2,
         std::nullopt},
        {"blanks count in the name", " Tidy\t1\r\n", "Tidy", false, {}, true, " Tidy\t1\r\nTidy\tA\tB\r\n", 0, 1},
        {"delete drops every line of the job, asking nothing",
         "Tidy\t1\r\n   \r\nOne\tx\r\ntidy\t2\r\n",
         "Tidy",
         true,
         {},
         true,
         "   \r\nOne\tx\r\n",
         0,
         std::nullopt},
        {"deleting the only job leaves an empty file", "Tidy\t1\r\n", "Tidy", true, {}, true, "", 0, std::nullopt},
        {"deleting a job no longer there appends nothing",
         "One\tx\r\n\r\n",
         "Tidy",
         true,
         {},
         true,
         "One\tx\r\n",
         0,
         std::nullopt},
    };
    const QString path = Path("BatchJobs.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (c.before) WriteFile(path, *c.before);
        QList<bool> answers = c.answers;
        int asked = 0;
        // Starts at a value no case expects, so the writer must set it itself, to nullopt when it
        // appends nothing.
        std::optional<int> appendedAt = -99;
        const bool done = WriteBatchJobFile(
            path,
            QLatin1String(c.name),
            {"A", "B"},
            c.deleteJob,
            [&] {
                ++asked;
                // A question beyond the planned answers gets No, and the count in asked exposes
                // it.
                return answers.isEmpty() ? false : answers.takeFirst();
            },
            &appendedAt);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(ReadFileBytes(path), c.after);
        if (c.done) {
            EXPECT_EQ(appendedAt, c.appendedAt);
        }
    }
}

}  // namespace
