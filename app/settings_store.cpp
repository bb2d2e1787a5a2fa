#include "app/settings_store.h"
#include "app/app_state.h"
#include "platform/c_registry.h"
#include "platform/control_geometry.h"
#include "platform/message_box.h"
#include "platform/rich_text_box.h"
#include "platform/vb_error.h"
#include "platform/vb_math.h"
#include "ui/main/rep_form.h"
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <charconv>
#include <string>

namespace {

const QString kKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tessavorn\\Scrivelmoor");
constexpr int kPatternsKept = 20;  // find and replacement histories
constexpr int kPlacesKept = 10;    // folder and filter histories

// An empty text, or the one NUL character that a value stored empty reads as.
bool IsEmptyValue(const QString& v) {
    return v.isEmpty() || v == QString(QChar(0));
}

}  // namespace

double LeadingNumber(const QString& text) {
    std::string digits;  // the number without its sign
    bool negative = false, sign = false, mantissa = false, point = false, exponent = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t') continue;
        if (u >= u'0' && u <= u'9') {
            mantissa = mantissa || !exponent;
        } else if ((u == u'+' || u == u'-') && !sign && digits.empty()) {
            sign = true;
            negative = u == u'-';
            continue;
        } else if ((u == u'+' || u == u'-') && exponent && digits.back() == 'e') {
            // the exponent's sign
        } else if (u == u'.' && !point && !exponent) {
            point = true;
        } else if ((u == u'e' || u == u'E' || u == u'd' || u == u'D') && mantissa && !exponent) {
            exponent = true;
            digits += 'e';
            continue;
        } else {
            break;
        }
        digits += char(u);
    }
    if (!mantissa) return 0;
    double value = 0;
    // An exponent without digits is no part of the number; from_chars stops before it.
    const auto ec = std::from_chars(digits.data(), digits.data() + digits.size(), value).ec;
    if (ec == std::errc::result_out_of_range) {
        // A number too small to hold reads as 0; one too large overflows.
        if (digits.find("e-") != std::string::npos) return 0;
        throw VbError(VbErr::Overflow);
    }
    return negative ? -value : value;
}

namespace {

// A value read as a whole number; one too large for 32 bits throws "Overflow".
int32_t WholeNumber(const QString& text) {
    return CInt32Checked(LeadingNumber(text));
}

// A placement value in twips; one that no window position can hold throws "Overflow".
double PlacementNumber(const QString& text) {
    const double v = LeadingNumber(text);
    (void)CInt32Checked(v);
    return v;
}

// A text converted as a number, as a whole: anything but a decimal number between blanks throws
// "Type mismatch".
double ConvertedNumber(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?[ \\t]*$"));
    if (!number.match(text).hasMatch()) throw VbError(VbErr::TypeMismatch);
    return LeadingNumber(text);
}

// The form of the three preview limits and the font size: a blank before a number that is not
// negative (" 100", "-5").
QString BlankedNumber(int32_t n) {
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

// The form of the placement values: a single-precision number without a blank ("1200").
QString SingleNumber(double v) {
    return QString::number(double(float(v)), 'g', 7).toUpper();
}

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

void ApplyPreviewFont(RepForm& form) {
    form.RTB1->SetFontSize(App().Fsize);
    form.RTB1->SetFontName(App().Fname);
}

// Adds entries to a box's list without changing the box's own text, which the first entry of an
// empty list would otherwise become.
void InsertKeepingText(QComboBox* combo, int index, const QStringList& entries) {
    const QString text = combo->currentText();
    combo->insertItems(index, entries);
    if (combo->currentText() != text) combo->setEditText(text);
}

// Appends the values Prefix0 to Prefix(kept - 1) that are not empty to the box's list, in order.
void LoadHistory(CRegistry& reg, const QString& prefix, int kept, QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < kept; ++i) {
        const QString v = reg.ReadString(prefix + QString::number(i));
        if (!IsEmptyValue(v)) entries << v;
    }
    if (!entries.isEmpty()) InsertKeepingText(combo, combo->count(), entries);
}

// Applies a saved outer width or height to the main window. The window is still hidden: the
// platform runs its resize handling when it is shown.
void ApplySize(RepForm& form, bool (*set)(QWidget*, double), const QString& text) {
    if (!set(&form, PlacementNumber(text))) throw VbError(VbErr::InvalidPropertyValue);
}

// The first-run values of the numbers a load can fail to read.
constexpr int32_t kDefaultLinePrev = 100;
constexpr int32_t kDefaultEndPrev = 25;
constexpr int32_t kDefaultMidPrev = 50;
constexpr int32_t kDefaultFsize = 10;

// Loads every value from the open key by its load rule. A value that cannot be read (a number
// out of range, text where a number belongs) keeps its first-run default, and the load goes on
// with the values after it. Returns false when any value could not be read.
bool LoadValues(CRegistry& reg, RepForm& form) {
    AppState& s = App();
    auto read = [&reg](const char* name) { return reg.ReadString(QLatin1String(name)); };
    bool allRead = true;
    // Loads one value; when that fails, `fallback` applies its first-run default instead.
    auto load = [&allRead](auto&& apply, auto&& fallback) {
        try {
            apply();
        } catch (const std::exception&) {
            allRead = false;
            fallback();
        }
    };
    auto number = [&](const char* name, int32_t& target, int32_t fallback) {
        load(
            [&] {
                if (const QString v = read(name); !IsEmptyValue(v)) target = WholeNumber(v);
            },
            [&] { target = fallback; });
    };
    // A placement value that cannot be read leaves the window at its starting place.
    auto placement = [&](auto&& apply) { load(apply, [] {}); };

    LoadHistory(reg, QStringLiteral("Find"), kPatternsKept, form.FindText);
    LoadHistory(reg, QStringLiteral("Rep"), kPatternsKept, form.RepText);
    LoadHistory(reg, QStringLiteral("Dir"), kPlacesKept, form.StartDir);
    LoadHistory(reg, QStringLiteral("Filt"), kPlacesKept, form.FilterCombo);
    if (const QString v = read("LastDir"); !IsEmptyValue(v)) {
        form.StartDir->setEditText(v);
        s.LastDir = v;
    }
    if (const QString v = read("LastFilter"); !IsEmptyValue(v)) form.FilterCombo->setEditText(v);

    number("LinePrev", s.LinePrev, kDefaultLinePrev);
    if (s.LinePrev < 1) s.LinePrev = kDefaultLinePrev;
    number("EndPrev", s.EndPrev, kDefaultEndPrev);
    number("MidPrev", s.MidPrev, kDefaultMidPrev);
    s.ScanSub = read("ScanSub") != QLatin1String("0");
    s.Baks = read("Baks") != QLatin1String("0");
    s.ClrTxt = read("ClrTxt") != QLatin1String("0");
    // Setting "Use Regular Expressions" runs its click handler, which sets the find mode.
    form.RegExpFind->setChecked(read("REMode") != QLatin1String("0"));
    form.CaseSensChk->setChecked(read("CaseSens") != QLatin1String("0"));
    form.WholeWordsChk->setChecked(read("WholeWord") != QLatin1String("0"));
    s.PreviewAll = read("PreviewAll") == QLatin1String("1");
    s.ShowAll = read("ShowAll") == QLatin1String("1");
    s.ShowLineNos = read("ShowLineNos") == QLatin1String("1");
    if (const QString v = read("Fname"); !IsEmptyValue(v)) s.Fname = v;
    number("Fsize", s.Fsize, kDefaultFsize);
    if (s.Fsize < 1) s.Fsize = kDefaultFsize;
    if (s.Fname.isEmpty()) s.Fname = QStringLiteral("Arial");
    ApplyPreviewFont(form);
    if (const QString v = read("OpenWithFile"); !IsEmptyValue(v)) s.OpenWithFile = v;

    // Without a saved normal placement, neither the splitter nor the maximized state is restored.
    const QString top = read("WinTop");
    if (IsEmptyValue(top)) return allRead;
    placement([&] { SetOuterTopTwips(&form, PlacementNumber(top)); });
    placement([&] { SetOuterLeftTwips(&form, PlacementNumber(read("WinLeft"))); });
    placement([&] { ApplySize(form, SetOuterWidthTwips, read("WinWidth")); });
    placement([&] { ApplySize(form, SetOuterHeightTwips, read("WinHeight")); });
    placement([&] { SetTwipsTop(form.DragLine, PlacementNumber(read("WinDragline"))); });
    placement([&] {
        if (ConvertedNumber(read("WinMax")) != 0) form.setWindowState(form.windowState() | Qt::WindowMaximized);
    });
    return allRead;
}

// The built-in settings of a first run, without the About window or the key.
void ApplyDefaults(RepForm& form) {
    AppState& s = App();
    form.FilterCombo->addItems({QStringLiteral("*.txt"),
                                QStringLiteral("*.log"),
                                QStringLiteral("*.htm*;*.css"),
                                QStringLiteral("*.php*;*.js"),
                                QStringLiteral("*.csv"),
                                QStringLiteral("*.ini"),
                                QStringLiteral("*.c;*.cpp")});
    form.FilterCombo->setCurrentIndex(0);
    s.LastDir = QStringLiteral("/");  // the root folder; the folder box stays empty
    s.LinePrev = kDefaultLinePrev;
    s.EndPrev = kDefaultEndPrev;
    s.MidPrev = kDefaultMidPrev;
    s.ScanSub = true;
    s.Baks = false;
    s.ClrTxt = true;
    s.Fname = QStringLiteral("Arial");
    s.Fsize = kDefaultFsize;
    ApplyPreviewFont(form);
    s.PreviewAll = true;
    s.ShowAll = false;
    s.ShowLineNos = true;
}

// The first run (no key yet): the built-in settings, the About window once, and the key created
// empty.
void ApplyFirstRun(CRegistry& reg, RepForm& form) {
    ApplyDefaults(form);
    form.SplashTimer->start();
    if (!reg.CreateKey(kKey)) MsgBox(QStringLiteral("Error creating registry key."), MsgIcon::Exclamation);
}

// The settings file exists but the user may not read it: the registry refuses the whole hive.
bool SettingsHiveUnreadable() {
    HKEY root = 0;
    const LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, QByteArray(), &root);
    if (root) RegCloseKey(root);
    return rc == ERROR_ACCESS_DENIED;
}

const QString kReadError = QStringLiteral("Error reading settings from system registry.");

}  // namespace

void LoadSettings() {
    RepForm* form = RepForm::Existing();
    if (!form) return;
    CRegistry reg;
    if (!reg.OpenKey(kKey)) {
        // Settings that cannot be read are no first run: the defaults hold for this session, and
        // the file stays as it is, unwritten at exit.
        if (SettingsHiveUnreadable()) {
            ApplyDefaults(*form);
            MsgBox(kReadError, MsgIcon::Exclamation);
            return;
        }
        ApplyFirstRun(reg, *form);
        return;
    }
    bool allRead = false;
    try {
        allRead = LoadValues(reg, *form);
    } catch (const std::exception&) {
        // A failure outside any one value: what was applied stays, the rest keeps its value at
        // start.
    }
    if (!allRead) MsgBox(kReadError, MsgIcon::Exclamation);
}

void SaveSettings() {
    RepForm* form = RepForm::Existing();
    if (!form) return;
    CRegistry reg;
    if (!reg.OpenKey(kKey)) return;  // nothing is written, silently
    const AppState& s = App();
    // A text that the registry refuses is stored empty, so that no older value comes back in its
    // place.
    auto write = [&reg](const QString& name, const QString& value) {
        if (!reg.WriteString(value, name)) reg.WriteString(QString(), name);
    };
    auto writeList = [&write](const QString& prefix, int kept, const QComboBox* combo) {
        for (int i = 0; i < kept; ++i)
            write(prefix + QString::number(i), i < combo->count() ? combo->itemText(i) : QString());
    };

    write(QStringLiteral("Version"),
          QStringLiteral("%1.%2.%3")
              .arg(SCRIVELMOOR_VERSION_MAJOR)
              .arg(SCRIVELMOOR_VERSION_MINOR)
              .arg(SCRIVELMOOR_VERSION_PATCH));
    write(QStringLiteral("LastFilter"), form->FilterCombo->currentText());
    write(QStringLiteral("LastDir"), form->StartDir->currentText());
    writeList(QStringLiteral("Find"), kPatternsKept, form->FindText);
    writeList(QStringLiteral("Rep"), kPatternsKept, form->RepText);
    writeList(QStringLiteral("Dir"), kPlacesKept, form->StartDir);
    // Filter values past the list's end keep their earlier content.
    for (int i = 0; i < form->FilterCombo->count() && i < kPlacesKept; ++i)
        write(QStringLiteral("Filt") + QString::number(i), form->FilterCombo->itemText(i));
    write(QStringLiteral("LinePrev"), BlankedNumber(s.LinePrev));
    write(QStringLiteral("EndPrev"), BlankedNumber(s.EndPrev));
    write(QStringLiteral("MidPrev"), BlankedNumber(s.MidPrev));
    write(QStringLiteral("ScanSub"), Flag(s.ScanSub));
    write(QStringLiteral("Baks"), Flag(s.Baks));
    write(QStringLiteral("ClrTxt"), Flag(s.ClrTxt));
    write(QStringLiteral("REMode"), Flag(form->RegExpFind->checkState() == Qt::Checked));
    write(QStringLiteral("CaseSens"), Flag(form->CaseSensChk->checkState() == Qt::Checked));
    write(QStringLiteral("WholeWord"), Flag(form->WholeWordsChk->checkState() == Qt::Checked));
    write(QStringLiteral("PreviewAll"), Flag(s.PreviewAll));
    write(QStringLiteral("ShowAll"), Flag(s.ShowAll));
    write(QStringLiteral("ShowLineNos"), Flag(s.ShowLineNos));
    write(QStringLiteral("Fsize"), BlankedNumber(s.Fsize));
    write(QStringLiteral("Fname"), s.Fname);
    write(QStringLiteral("OpenWithFile"), s.OpenWithFile);

    // A minimized or maximized window keeps the normal placement saved at an earlier exit.
    const Qt::WindowStates state = form->windowState();
    if (!state.testFlag(Qt::WindowMinimized)) {
        write(QStringLiteral("WinMax"), Flag(state.testFlag(Qt::WindowMaximized)));
        if (!state.testFlag(Qt::WindowMaximized)) {
            write(QStringLiteral("WinTop"), SingleNumber(OuterTopTwips(form)));
            write(QStringLiteral("WinLeft"), SingleNumber(OuterLeftTwips(form)));
            write(QStringLiteral("WinWidth"), SingleNumber(OuterWidthTwips(form)));
            write(QStringLiteral("WinHeight"), SingleNumber(OuterHeightTwips(form)));
        }
    }
    write(QStringLiteral("WinDragline"), SingleNumber(TwipsTop(form->DragLine)));

    // The values reach the disk when the key is closed; a failed write there is reported.
    if (!reg.CloseKey()) MsgBox(QStringLiteral("Error writing settings to system registry."), MsgIcon::Exclamation);
}

void AddComboHistory(const QString& Value, QComboBox* Combo) {
    if (Value.isEmpty() || !Combo) return;
    for (int i = 0; i < Combo->count(); ++i)
        if (Combo->itemText(i) == Value) return;
    InsertKeepingText(Combo, 0, {Value});
}
