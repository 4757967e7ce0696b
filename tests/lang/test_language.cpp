/*
 * Tests the language module: loading numbered message tables from .lng files, filling %s and %d
 * markers, splitting text at separators with quotes and escapes, and translating a form's
 * properties from a window file. initTestCase must run first: it makes a temporary folder the
 * program folder and copies every file of the lang test data into its Language/ subfolder, where
 * the later tests find their files. The final test instead reads the English message file of the
 * real program folder. It checks that each message used has text and exactly the markers its
 * callers fill.
 */
#include "TestSupport.h"
#include "uLanguage.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A list whose entries are a string-list property, as the object properties of window files expect.
class ItemList : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)

public:
    using QWidget::QWidget;
    QStringList items() const { return m_items; }
    void setItems(const QStringList& items) { m_items = items; }

private:
    QStringList m_items;
};

// A dialog whose child names are the ones the window files address; lblDotted carries a dot in its
// object name, and spnYears takes integers from 0 to 100 so that a value of 25 read from a file is
// accepted.
class TestForm : public QDialog
{
    Q_OBJECT
    Q_CLASSINFO("Unit", "uTestForm")

public:
    TestForm()
    {
        setObjectName(QStringLiteral("frmTest"));
        // Each widget is parented to the dialog, so the dialog deletes it and a search of the
        // dialog's children by object name reaches it.
        auto add = [this](QWidget* widget, const char* name) {
            widget->setParent(this);
            widget->setObjectName(QString::fromLatin1(name));
        };
        add(btnOK = new QPushButton(QStringLiteral("OK")), "btnOK");
        add(lblPassword = new QLabel, "lblPassword");
        add(lblOther = new QLabel, "lblOther");
        // The caption given here is checked again after translating with a missing window file, to
        // show that nothing was changed.
        add(lblName = new QLabel(QStringLiteral("layout caption")), "lblName");
        add(lblDotted = new QLabel, "lbl.Dotted");
        add(lblEnd = new QLabel, "lblEnd");
        add(mmoNameTips = new QPlainTextEdit, "mmoNameTips");
        add(lstItems = new ItemList, "lstItems");
        add(spnYears = new QSpinBox, "spnYears");
        spnYears->setRange(0, 100);
    }

    QPushButton* btnOK;
    QLabel* lblPassword;
    QLabel* lblOther;
    QLabel* lblName;
    QLabel* lblDotted;
    QLabel* lblEnd;
    QPlainTextEdit* mmoNameTips;
    ItemList* lstItems;
    QSpinBox* spnYears;
};
} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadMessageTable();
    void missingMessageFile();
    void formatText_data();
    void formatText();
    void splitWithQuotes_data();
    void splitWithQuotes();
    void translateForm();
    void translateByOwnNameAndLoneCR();
    void invalidIntegerStopsTranslation();
    void missingWindowFileChangesNothing();
    void shippedMessageFile();

private:
    // Serves as the program folder for the whole run and is deleted with the test object.
    QTemporaryDir m_programFolder;
};

void TestLanguage::initTestCase()
{
    // Has to come before the copy, since the Language folder is built from GetProgramFolder().
    SetProgramFolder(m_programFolder.path());
    const QString language = GetProgramFolder() + QStringLiteral("Language/");
    QVERIFY(QDir().mkpath(language));
    for (const QString& name : QDir(testData(QStringLiteral("lang"))).entryList(QDir::Files)) {
        QVERIFY(QFile::copy(testData(QStringLiteral("lang/")) + name, language + name));
    }
}

void TestLanguage::loadMessageTable()
{
    TMessageTable table;
    // Entry 8 is filled beforehand: the check below shows that an empty value in the file does not
    // overwrite what the table held.
    table[8] = QStringLiteral("kept when the file's value is empty");
    QVERIFY(LoadMessageTable(table, 255, QStringLiteral("Language/Messages.lng"), QStringLiteral("strings")));
    QCOMPARE(table[0], QStringLiteral("zero"));
    QCOMPARE(table[1], QStringLiteral("padded value"));
    QCOMPARE(table[2], QStringLiteral("quoted value"));
    QCOMPARE(table[3], QStringLiteral("single"));
    // A value with mismatched quotes keeps both quote characters, while matched quotes are
    // removed, as entry 2 shows.
    QCOMPARE(table[4], QStringLiteral("\"unmatched'"));
    QCOMPARE(table[5].split(LanguageLineBreak), QStringList({ "First", "Second" }));
    QCOMPARE(table[7], QString());
    QCOMPARE(table[8], QStringLiteral("kept when the file's value is empty"));
    QCOMPARE(table[10], QStringLiteral("a=b"));
    // A value of 2047 characters arrives whole.
    QCOMPARE(table[11], QString(2047, QLatin1Char('x')));
    QCOMPARE(table[255], QStringLiteral("last"));
    // An index the file does not give stays empty.
    QCOMPARE(table[9], QString());

    TMessageTable partial;
    // The section is named "strings" above and "Strings" here, and both loads fill entries. With a
    // count of 5, entry 5 is still loaded but entry 6 is not, so the count is the last index read.
    QVERIFY(LoadMessageTable(partial, 5, QStringLiteral("Language/Messages.lng"), QStringLiteral("Strings")));
    QCOMPARE(partial[5].isEmpty(), false);
    QCOMPARE(partial[6], QString());
}

void TestLanguage::missingMessageFile()
{
    TMessageTable table;
    // An empty file name makes the load fail, while a file name that does not exist succeeds and
    // leaves every entry empty.
    QVERIFY(!LoadMessageTable(table, 255, QString(), QStringLiteral("Strings")));
    QVERIFY(LoadMessageTable(table, 255, QStringLiteral("Language/None.lng"), QStringLiteral("Strings")));
    QVERIFY(std::all_of(table.begin(), table.end(), [](const QString& text) { return text.isEmpty(); }));
}

void TestLanguage::formatText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("in order") << "Hello %s, you have %d new songs" << QVariantList { "Ann", 3 }
                              << "Hello Ann, you have 3 new songs";
    // "%%" gives a single "%", and the next row shows that text put in for a marker is not
    // searched again for markers.
    QTest::newRow("percent sign") << "100%% of %s" << QVariantList { "it" } << "100% of it";
    QTest::newRow("placeholder text in argument") << "%s and %s" << QVariantList { "%d", "x" } << "%d and x";
    // With no arguments, %s becomes empty and %d becomes 0, so "%s|%d" gives "|0".
    QTest::newRow("missing argument") << "%s|%d" << QVariantList {} << "|0";
    // A "%" followed by a letter other than s or d is kept as written.
    QTest::newRow("other marker kept") << "50%x" << QVariantList {} << "50%x";
}

void TestLanguage::formatText()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(FormatText(text, arguments), expected);
}

void TestLanguage::splitWithQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("quotes");
    QTest::addColumn<QStringList>("expected");
    // Empty text still yields one empty field, and a trailing separator yields a trailing empty
    // field.
    QTest::newRow("empty") << ""
                           << "||"
                           << "\"" << QStringList { "" };
    QTest::newRow("trailing separator") << "a||"
                                        << "||"
                                        << "\"" << QStringList { "a", "" };
    // Two separators next to each other give an empty field between them. With no quote
    // characters, quotes are ordinary text, as the row after the next shows.
    QTest::newRow("adjacent") << "a||||b"
                              << "||"
                              << "" << QStringList { "a", "", "b" };
    QTest::newRow("quoted separator") << "\"a||b\"||c"
                                      << "||"
                                      << "\"" << QStringList { "a||b", "c" };
    QTest::newRow("quotes ordinary") << "\"a||b\""
                                     << "||"
                                     << "" << QStringList { "\"a", "b\"" };
    // A backslash before the separator makes it text, a doubled backslash gives one backslash, and
    // a backslash at the end is dropped.
    QTest::newRow("escaped separator") << "a\\=b=c"
                                       << "="
                                       << "" << QStringList { "a=b", "c" };
    QTest::newRow("escaped escape") << "a\\\\=b"
                                    << "="
                                    << "" << QStringList { "a\\", "b" };
    QTest::newRow("escape at end") << "abc\\"
                                   << "="
                                   << "" << QStringList { "abc" };
}

void TestLanguage::splitWithQuotes()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, quotes);
    QFETCH(QStringList, expected);
    // The list starts with "old" to show that SplitWithQuotes replaces its contents instead of
    // appending to them.
    QStringList target { QStringLiteral("old") };
    SplitWithQuotes(text, separator, &target, QLatin1Char('\\'), quotes);
    QCOMPARE(target, expected);
}

void TestLanguage::translateForm()
{
    TestForm form;
    // No window file name is given, so the file is taken from the form itself. Its title,
    // captions, tooltip, memo lines, string-list property and integer property are all set.
    QVERIFY(TranslateForm(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Form title"));
    QCOMPARE(form.btnOK->text(), QStringLiteral("&Next"));
    QCOMPARE(form.lblPassword->text(), QStringLiteral("a=b"));
    QCOMPARE(form.lblOther->text(), QStringLiteral("c=d"));
    // The tooltip keeps LanguageLineBreak between its lines, while the memo's lines come out
    // joined with "\n".
    QCOMPARE(form.lblName->toolTip(), QStringLiteral("Tip") + LanguageLineBreak + QStringLiteral("two"));
    QCOMPARE(form.mmoNameTips->toPlainText(), QStringLiteral("one\ntwo\nthree"));
    // The list property receives "a||b" as one entry, so a quoted separator is kept inside the
    // value.
    QCOMPARE(form.lstItems->items(), QStringList({ "a||b", "c" }));
    QCOMPARE(form.spnYears->value(), 25);
    QCOMPARE(form.lblDotted->text(), QStringLiteral("dotted name"));
    QCOMPARE(form.lblEnd->text(), QStringLiteral("ends here"));
    // The button's font still equals the application's default font for its class, so translating
    // does not touch fonts.
    QCOMPARE(form.btnOK->font(), QApplication::font(form.btnOK));
}

void TestLanguage::translateByOwnNameAndLoneCR()
{
    TestForm form;
    // The form is renamed, and the window file uFrmOwnName.lng is passed by name. The checks cover
    // the title and a caption with non-ASCII letters read from that file.
    form.setObjectName(QStringLiteral("frmOwn"));
    QVERIFY(TranslateForm(&form, QStringLiteral("uFrmOwnName.lng")));
    QCOMPARE(form.windowTitle(), QStringLiteral("Build"));
    QCOMPARE(form.lblName->text(), QStringLiteral("Grüße"));
}

void TestLanguage::invalidIntegerStopsTranslation()
{
    TestForm form;
    form.lblOther->setText(QStringLiteral("untouched"));
    // A bad integer throws GeneralError out of TranslateForm. The caption set before the bad entry
    // stays applied, and lblOther keeps the text set above.
    QVERIFY_THROWS_EXCEPTION(GeneralError, TranslateForm(&form, QStringLiteral("uBadForm.lng")));
    QCOMPARE(form.lblName->text(), QStringLiteral("before"));
    QCOMPARE(form.lblOther->text(), QStringLiteral("untouched"));
}

void TestLanguage::missingWindowFileChangesNothing()
{
    TestForm form;
    // A window file that does not exist still counts as success, and the form keeps its layout
    // caption.
    QVERIFY(TranslateForm(&form, QStringLiteral("uNoSuchForm.lng")));
    QCOMPARE(form.lblName->text(), QStringLiteral("layout caption"));
}

void TestLanguage::shippedMessageFile()
{
    // Every message the program uses has a text, with exactly the placeholders its callers fill.
    TMessageTable table;
    // This is the program's real message file, found through programDir() and not in the temporary
    // program folder.
    QVERIFY(
        LoadMessageTable(table, 255, programDir() + QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
    // Each pair gives a message index and the markers its text must hold, in order. For example, {
    // 142, "%s%d%d%s" } means a string, two integers and another string, in that order.
    const QList<QPair<int, QString>> placeholders { { 45, "%s" },
                                                    { 50, "%s" },
                                                    { 55, "%s" },
                                                    { 56, "%s" },
                                                    { 70, "%s" },
                                                    { 72, "%s" },
                                                    { 74, "%s" },
                                                    { 75, "%s" },
                                                    { 76, "%s" },
                                                    { 77, "%s" },
                                                    { 79, "%d" },
                                                    { 80, "%d" },
                                                    { 81, "%s" },
                                                    { 92, "%s" },
                                                    { 93, "%s" },
                                                    { 95, "%s%s%d" },
                                                    { 101, "%s%s%d" },
                                                    { 102, "%s%s" },
                                                    { 103, "%s" },
                                                    { 108, "%s%s%d" },
                                                    { 109, "%s%s%d" },
                                                    { 110, "%d%d" },
                                                    // Added for the settings file, book types and project files.
                                                    { 111, "%s%s" },
                                                    { 112, "%d" },
                                                    { 140, "%s%s" },
                                                    { 141, "%s%s" },
                                                    { 142, "%s%d%d%s" },
                                                    { 143, "%s%s" },
                                                    // Added for the package rule and the build wizard.
                                                    { 145, "%s" },
                                                    { 146, "%s%s" },
                                                    { 147, "%s%s" },
                                                    { 148, "%s%s" },
                                                    { 150, "%s%d" },
                                                    // Added for what a build refuses and the XML limits.
                                                    { 181, "%s" },
                                                    { 182, "%s" },
                                                    { 183, "%s" },
                                                    { 184, "%s" },
                                                    { 185, "%d%d" },
                                                    { 186, "%s" },
                                                    { 187, "%s" },
                                                    { 188, "%s%s" },
                                                    { 189, "%s" },
                                                    { 190, "%s" },
                                                    { 192, "%s%s" },
                                                    { 193, "%s" },
                                                    { 194, "%s" },
                                                    { 195, "%s%d" },
                                                    // Added for project packages and the main window.
                                                    { 160, "%s%s" },
                                                    { 161, "%s%s" },
                                                    { 162, "%s%s" },
                                                    { 163, "%s%s" },
                                                    { 164, "%s%d" },
                                                    { 165, "%s" },
                                                    { 166, "%s%s" },
                                                    { 167, "%s%s%s" },
                                                    { 168, "%s" },
                                                    { 169, "%s%s" },
                                                    { 170, "%d%d" },
                                                    { 171, "%s" },
                                                    { 172, "%s" },
                                                    { 173, "%s%s" },
                                                    { 174, "%s" },
                                                    { 196, "%s" },
                                                    // Added for telling which musics Android plays as they are.
                                                    { 200, "%s%s" },
                                                    // Added for converting musics Android does not play.
                                                    { 201, "%s%s" },
                                                    { 202, "%s" },
                                                    // Added for reading musics in a process of their own.
                                                    { 203, "%s%s" } };
    // These messages must have text with no %s or %d marker at all.
    const QList<int> plain { 36, 37, 38, 39, 40, 41,  42,  44,  46,  47,  48,  49,  51, 52, 54,
                             57, 58, 59, 60, 61, 62,  63,  64,  65,  67,  68,  69,  83, 85, 88,
                             90, 91, 94, 98, 99, 104, 105, 106, 107, 144, 149, 180, 191 };
    static const QRegularExpression marker(QStringLiteral("%[sd]"));
    // The markers found are joined in the order they appear, so "Hello %s, you have %d" gives
    // "%s%d". That result is compared with the expected string.
    auto markers = [](const QString& text) {
        QString found;
        for (const QRegularExpressionMatch& match : marker.globalMatch(text)) {
            found += match.captured();
        }
        return found;
    };
    for (const auto& [index, expected] : placeholders) {
        // The index is put in the failure message, so an empty entry can be traced to its number.
        QVERIFY2(!table[size_t(index)].isEmpty(), qPrintable(QString::number(index)));
        QCOMPARE(markers(table[size_t(index)]), expected);
    }
    for (int index : plain) {
        QVERIFY2(!table[size_t(index)].isEmpty(), qPrintable(QString::number(index)));
        QCOMPARE(markers(table[size_t(index)]), QString());
    }
}

QTEST_MAIN(TestLanguage)
#include "test_language.moc"
