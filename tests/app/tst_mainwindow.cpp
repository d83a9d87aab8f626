/*
 * Drives the real main window through a scripted desktop and compares what a cashier would see
 * with fixed expectations: control positions, tab and Enter order, start-up, loading of the
 * settings file, the date box and the message boxes. Test methods that need several cases take
 * their rows from a neighbouring method ending in _data, whose columns are fetched by name. Most
 * tests build their own WindowFixture, script its desktop (draw, answers, today's date) first and
 * call open() afterwards, because the start-up question and the loading errors arise while the
 * window comes up. The default locale and the loaded translations are shared by the whole process,
 * so init() sets the first before each row, and the test that loads the second puts it back.
 */
#include "WindowFixture.h"

#include <QTimer>

#include "platform/GoodsGrid.h"
#include "receipt/Receipt.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionGroupBox>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// One row of the layout table: a control as it must stand just after start-up. layout() checks
// each row against a freshly opened window.
struct ExpectedControl
{
    // The object name by which the control is found, and also the name of the data row, so a
    // failure report says which control is wrong.
    const char *name;
    // Compared with the class name in the control's meta-object, so it must be the exact class: a
    // DatePicker row would fail if the control were a plain QDateEdit.
    const char *className;
    const char *parent; // "" for the window
    // Relative to the parent: the group box for a control inside a group, otherwise the window's
    // content area, whose origin lies below the menu bar.
    QRect geometry;
    QString text; // caption or text at start; null: not checked here
    // The tooltip, compared in every row. A null string here means that no tooltip is expected,
    // since QString treats null and empty as equal in a comparison.
    QString hint;
    // Looked at for QLineEdit controls alone; in the other rows the value has no effect.
    bool readOnly;
};

// The leading spaces belong to the name. settingsFileIsLoaded() compares with this string to show
// that a quoted value in the settings file keeps them.
const QString LayoutName = u"               XXX会所"_s;

} // namespace

// Lets a QTest column carry the struct as a QVariant. The macro has to stand outside any
// namespace, after the type is complete.
Q_DECLARE_METATYPE(ExpectedControl)

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once, before the first test and before any init().
    void initTestCase() { SetUpApplication(); }
    // Runs before each test and each data row, so a row cannot inherit a locale from an earlier
    // one. dateReadsAsAChineseShopWritesIt() needs the Chinese locale for its yyyy/M/d. Setting
    // the default locale loads no translations, which is why texts such as "'x' is not a valid
    // floating point value." are still expected in English.
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    // Gives each control a data row of its own, so one misplaced control does not hide the results
    // for the others.
    void layout_data()
    {
        QTest::addColumn<ExpectedControl>("expected");
        // A null string, with a different meaning in each column: as text it skips the check, as
        // hint it demands an empty tooltip. An empty literal is not null, so a row with u""_s does
        // require the control to be empty. The date picker and the grid must use none for their
        // text, because layout() reads no text from those classes.
        const QString none;
        const ExpectedControl controls[] = {
            {"Label6", "QLabel", "", {16, 14, 64, 16}, u"开票日期"_s, none, false},
            {"DateTimePicker1", "DatePicker", "", {94, 10, 123, 24}, none, none, false},
            {"Label8", "QLabel", "", {223, 14, 48, 16}, u"开票员"_s, none, false},
            {"ComboBox3",
             "QComboBox",
             "",
             {275, 10, 146, 24},
             u""_s,
             u"选择或输入开票人员姓名"_s,
             false},
            {"Label9", "QLabel", "", {16, 46, 64, 16}, u"商家名称"_s, none, false},
            {"Edit6", "QLineEdit", "", {94, 42, 330, 24}, none, none, false},
            {"Label10", "QLabel", "", {16, 84, 64, 16}, u"商家地址"_s, none, false},
            {"Edit5", "QLineEdit", "", {94, 81, 330, 24}, none, none, false},
            {"lbl1", "QLabel", "", {16, 120, 64, 16}, u"商家电话"_s, none, false},
            {"edt1", "QLineEdit", "", {94, 117, 330, 24}, u"（010）1234567"_s, none, true},
            {"lbl2", "QLabel", "", {16, 160, 48, 16}, u"结束语"_s, none, false},
            {"edt2",
             "QLineEdit",
             "",
             {94, 157, 330, 24},
             u"谢谢惠顾，欢迎下次光临！"_s,
             none,
             true},
            {"GroupBox1", "QGroupBox", "", {24, 199, 466, 142}, u"添加商品"_s, none, false},
            {"Label1", "QLabel", "GroupBox1", {70, 22, 32, 16}, u"品名"_s, none, false},
            {"ComboBox1",
             "QComboBox",
             "GroupBox1",
             {108, 18, 97, 24},
             u""_s,
             u"选择或输入品名，自动保存。"_s,
             false},
            {"Label2", "QLabel", "GroupBox1", {209, 22, 32, 16}, u"单价"_s, none, false},
            {"Edit1", "QLineEdit", "GroupBox1", {246, 18, 101, 24}, u""_s, none, false},
            {"Label3", "QLabel", "GroupBox1", {71, 59, 32, 16}, u"数量"_s, none, false},
            {"Edit2", "QLineEdit", "GroupBox1", {109, 55, 94, 24}, u""_s, none, false},
            {"Label4", "QLabel", "GroupBox1", {209, 59, 32, 16}, u"金额"_s, none, false},
            {"Edit3", "QLineEdit", "GroupBox1", {246, 55, 101, 24}, u""_s, none, false},
            {"Button1",
             "QPushButton",
             "GroupBox1",
             {186, 95, 100, 42},
             u"添加"_s,
             u"添加一个商品"_s,
             false},
            {"Button2", "QPushButton", "", {200, 388, 100, 42}, u"打印"_s, u"开始打印"_s, false},
            {"Button3",
             "QPushButton",
             "",
             {199, 452, 100, 42},
             u"清除"_s,
             u"清除添加的所有商品"_s,
             false},
            {"Label5", "QLabel", "", {26, 478, 32, 16}, u"合计"_s, none, false},
            {"Edit4", "QLineEdit", "", {64, 475, 83, 24}, u""_s, none, false},
            {"GroupBox2", "QGroupBox", "", {320, 347, 170, 152}, u"打印设置"_s, none, false},
            {"Edit7",
             "QLineEdit",
             "GroupBox2",
             {8, 22, 86, 24},
             u"样字"_s,
             u"这里显示的字体就是打印的字体"_s,
             false},
            {"Button4",
             "QPushButton",
             "GroupBox2",
             {99, 17, 52, 33},
             u"字体"_s,
             u"设置打印字体"_s,
             false},
            {"Label11", "QLabel", "GroupBox2", {7, 64, 64, 16}, u"前空行数"_s, none, false},
            {"Edit8",
             "QLineEdit",
             "GroupBox2",
             {77, 59, 67, 24},
             none,
             u"确定开始打印时打印几行空白。空白越多，打印位置就往下移越多。"_s,
             false},
            {"Label12", "QLabel", "GroupBox2", {7, 97, 64, 16}, u"后空行数"_s, none, false},
            {"Edit9",
             "QLineEdit",
             "GroupBox2",
             {77, 91, 67, 24},
             none,
             u"如果需要自动换页，这里设置打印后还需要打印几行空行。"_s,
             false},
            {"Label13", "QLabel", "GroupBox2", {7, 131, 64, 16}, u"行首空格"_s, none, false},
            {"Edit10",
             "QLineEdit",
             "GroupBox2",
             {77, 124, 67, 24},
             none,
             u"每行前面打印几个空格，空格越多，字越往右移。"_s,
             false},
            {"AdvStringGrid1", "GoodsGrid", "", {24, 516, 439, 138}, none, none, false},
        };
        // The name is passed as an argument to the "%s" format and never as the format itself, as
        // addRow() works like printf.
        for (const ExpectedControl &control : controls)
            QTest::addRow("%s", control.name) << control;
    }
    // Opens a new window for each row and checks class, parent, geometry, tooltip, visibility and
    // enabled state, then the text and read-only flag where they apply.
    void layout()
    {
        QFETCH(ExpectedControl, expected);
        WindowFixture f;
        f.open();
        QWidget *w = f.child<QWidget>(expected.name);
        QVERIFY(w);
        QCOMPARE(w->metaObject()->className(), expected.className);
        // Controls of the window itself sit on its content, below the menu bar.
        const QString parentName = QString::fromLatin1(expected.parent);
        // Checks the direct parent, not just some ancestor: the geometry compared next is relative
        // to that widget, and would mean another place on the screen under another parent.
        QCOMPARE(w->parentWidget(), parentName.isEmpty() ? f.window->centralWidget()
                                                         : f.child<QWidget>(expected.parent));
        QCOMPARE(w->geometry(), expected.geometry);
        QCOMPARE(w->toolTip(), expected.hint);
        QVERIFY(w->isVisible());
        QVERIFY(w->isEnabled());
        // Tests for null, not for empty, so that rows expecting an empty box are still compared.
        if (!expected.text.isNull()) {
            QString text;
            // The caption has a different getter in each class. A class not listed here leaves
            // text empty, so a row of such a class that expected a caption would fail rather than
            // pass unnoticed.
            if (auto *l = qobject_cast<QLabel *>(w))
                text = l->text();
            else if (auto *e = qobject_cast<QLineEdit *>(w))
                text = e->text();
            else if (auto *b = qobject_cast<QPushButton *>(w))
                text = b->text();
            else if (auto *g = qobject_cast<QGroupBox *>(w))
                text = g->title();
            else if (auto *c = qobject_cast<QComboBox *>(w))
                text = c->currentText();
            QCOMPARE(text, expected.text);
        }
        if (auto *e = qobject_cast<QLineEdit *>(w))
            QCOMPARE(e->isReadOnly(), expected.readOnly);
    }

    // The frame of a group runs through the middle of its title, so no control placed near a
    // group's top sits across the frame's line.
    void noControlCrossesAGroupFrame_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addRow("添加商品") << "GroupBox1";
        QTest::addRow("打印设置") << "GroupBox2";
    }
    // Asks the widget's style where it draws the frame and the title, then holds the group's
    // direct children against that line. The style works in the box's own coordinates, the same
    // ones the children's geometry uses, so the numbers compare directly.
    void noControlCrossesAGroupFrame()
    {
        QFETCH(QString, group);
        WindowFixture f;
        f.open();
        auto *box = f.child<QGroupBox>(qPrintable(group));
        // Filled by hand because QGroupBox keeps its own initStyleOption() protected. The style
        // works out the rectangles from these fields: without the title text or the label flag it
        // would reserve no room for a title and put the frame elsewhere.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxFrame, box);
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        // The upper frame line must lie strictly between the top and bottom of the title; the loop
        // below relies on this meaning of frame.top().
        QVERIFY(frame.top() > title.top() && frame.top() < title.bottom());
        // Direct children suffice, since the inner editor of a combo box lies within its box and
        // has coordinates of its own. A child must start at least two pixels below the frame's
        // top: the highest in GroupBox1 is at y 18, so that frame may start at 16 at the lowest;
        // in GroupBox2 the font button at 17 allows 15.
        for (QWidget *child : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY2(child->geometry().top() > frame.top() + 1, qPrintable(child->objectName()));
    }

    void window()
    {
        WindowFixture f;
        MainWindow &w = f.open();
        QCOMPARE(w.windowTitle(), u"墨梭通用小票打印软件"_s);
        // The content keeps its size; the menu bar sits above it.
        QCOMPARE(w.centralWidget()->size(), QSize(498, 662));
        // QRect::bottom() is the last row inside the rectangle, so the content starts one below
        // it: a menu bar of height 25 at y 0 has bottom 24, and the content begins at 25.
        QCOMPARE(w.centralWidget()->y(), w.menuBar()->geometry().bottom() + 1);
        QCOMPARE(w.font().family(), u"宋体"_s);
        QCOMPARE(w.font().pointSize(), 12);
        const QRect desktop = w.screen()->availableGeometry();
        // One pixel of tolerance, because QRect::center() rounds to whole pixels when a width or
        // height is even.
        QVERIFY(qAbs(w.frameGeometry().center().x() - desktop.center().x()) <= 1);
        QVERIFY(qAbs(w.frameGeometry().center().y() - desktop.center().y()) <= 1);
    }

    // Presses Tab through the whole window and records where the focus lands. The list holds 20
    // different controls and then the grid again, so it also proves that the chain closes into a
    // circle. The grid must let Tab go on to the next control instead of moving between its cells.
    void tabOrder()
    {
        WindowFixture f;
        MainWindow &w = f.open();
        const QStringList expected = {
            u"AdvStringGrid1"_s, u"Button2"_s, u"Button3"_s,   u"Button1"_s, u"ComboBox1"_s,
            u"Edit1"_s,          u"Edit2"_s,   u"Edit3"_s,     u"Edit4"_s,   u"DateTimePicker1"_s,
            u"Edit5"_s,          u"Edit6"_s,   u"Edit7"_s,     u"Button4"_s, u"Edit8"_s,
            u"Edit9"_s,          u"Edit10"_s,  u"ComboBox3"_s, u"edt1"_s,    u"edt2"_s,
            u"AdvStringGrid1"_s};
        f.goodsGrid()->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i < expected.size(); ++i) {
            QWidget *focused = QApplication::focusWidget();
            // Stops here if the focus was lost, as the loop below would dereference a null
            // pointer.
            QVERIFY(focused);
            // Inner editors of combo and date boxes count as their box.
            while (focused->parentWidget() && focused->parentWidget() != &w
                   && !expected.contains(focused->objectName()))
                focused = focused->parentWidget();
            // A control missing from the list is climbed past until just below the window, so an
            // unexpected name is recorded and the final comparison fails.
            visited.append(focused->objectName());
            // Sent to the widget that really has the focus, which may be the inner editor and not
            // the box that was just recorded.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, expected);
    }

    // Checks the empty grid: headings, sizes, numbered rows, and that no cell can be edited.
    // cell() takes the column first and the row second.
    void gridAfterStartUp()
    {
        WindowFixture f;
        f.open();
        auto *grid = f.goodsGrid();
        QCOMPARE(grid->columnCount(), 5);
        // Row 0 holds the headings, and the five goods rows are 1 to 5; column 0 shows each row's
        // number.
        QCOMPARE(grid->rowCount(), 6);
        const QStringList headings = {u"序号"_s, u"品名"_s, u"单价"_s, u"数量"_s, u"金额"_s};
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(grid->cell(c, 0), headings[c]);
            QCOMPARE(grid->columnWidth(c), (QList<int>{64, 104, 94, 83, 80}[c]));
        }
        for (int r = 1; r <= 5; ++r) {
            QCOMPARE(grid->rowHeight(r), 21);
            QCOMPARE(grid->cell(0, r), QString::number(r));
            for (int c = 1; c < 5; ++c)
                QVERIFY(grid->cell(c, r).isEmpty());
        }
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionMode(), QAbstractItemView::ContiguousSelection);
        // The columns add up to 64 + 104 + 94 + 83 + 80 = 425 pixels, which fit the grid's width
        // of 439. Widening a column by more than the few pixels left would bring up the horizontal
        // scroll bar.
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        // Typing into a cell changes nothing.
        grid->setFocus();
        grid->setCurrentCell(1, 1);
        QTest::keyClicks(grid, "abc");
        // F2 is Qt's usual key for opening a cell editor, so it is tried as well as plain typing.
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClicks(grid, "x");
        QVERIFY(grid->cell(1, 1).isEmpty());
        QCOMPARE(grid->cell(0, 1), u"1"_s);
    }

    // The values that stand when there is no settings file. Other tests lean on them: a setting
    // that a test's file leaves out must show the value given here.
    void startUpWithoutSettingsFile()
    {
        WindowFixture f;
        f.open();
        // The fixture's own draw must therefore not be 5, the draw that raises the question in
        // startUpQuestion().
        QVERIFY(f.desktop.asked.isEmpty());
        QCOMPARE(f.invoiceDateEdit()->date(), QDate::currentDate());
        QCOMPARE(f.blankBeforeEdit()->text(), u"3"_s);
        QCOMPARE(f.blankAfterEdit()->text(), u"3"_s);
        QCOMPARE(f.leadingSpacesEdit()->text(), u"4"_s);
        QCOMPARE(f.addressEdit()->text(), QString());
        QCOMPARE(f.merchantNameEdit()->text(), QString());
        QCOMPARE(f.phoneEdit()->text(), u"（010）1234567"_s);
        QCOMPARE(f.closingWordsEdit()->text(), u"谢谢惠顾，欢迎下次光临！"_s);
        QCOMPARE(f.productBox()->count(), 0);
        QCOMPARE(f.operatorBox()->count(), 0);
        // The layout's font. badFontKeepsTheLayoutFont() expects this same string after the font
        // in the file has been refused.
        QCOMPARE(FontToString(f.window->printFont()), u"FF000008FFFFFFF0000C006000100002宋体"_s);
        for (QLineEdit *box : {f.unitPriceEdit(), f.quantityEdit(), f.amountEdit(), f.totalEdit()})
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        QVERIFY(!QFile::exists(f.iniPath())); // nothing written at start-up
        // Merchant name and address accept typing; phone and closing words do not.
        typeInto(f.merchantNameEdit(), u"Shop"_s);
        typeInto(f.addressEdit(), u"Street"_s);
        typeInto(f.phoneEdit(), u"123"_s);
        QCOMPARE(f.merchantNameEdit()->text(), u"Shop"_s);
        QCOMPARE(f.addressEdit()->text(), u"Street"_s);
        QCOMPARE(f.phoneEdit()->text(), u"（010）1234567"_s);
    }

    // draw and answer are fed in, opensFine is what the scripted browser reports back, and opens
    // is the expectation: whether the address is handed over at all.
    void startUpQuestion_data()
    {
        QTest::addColumn<int>("draw");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("opensFine");
        QTest::addRow("draw 5, Yes") << 5 << true << true << true;
        QTest::addRow("draw 5, No") << 5 << false << false << true;
        QTest::addRow("draw 5, Yes, cannot open") << 5 << true << true << false;
        // The answer stays Yes although no question is due, so a question asked by mistake would
        // also show up as an opened address.
        QTest::addRow("draw 0") << 0 << true << false << true;
        QTest::addRow("draw 9") << 9 << true << false << true;
    }
    void startUpQuestion()
    {
        QFETCH(int, draw);
        QFETCH(bool, answer);
        QFETCH(bool, opens);
        QFETCH(bool, opensFine);
        // A settings file with a merchant name, so that the end of the test can tell whether
        // loading was completed whatever came of the question.
        WindowFixture f("[user]\ndw=Shop\n");
        f.desktop.draw = draw;
        f.desktop.answers = {answer};
        f.desktop.openResult = opensFine;
        f.open();
        if (draw == 5) {
            QCOMPARE(f.desktop.asked, QStringList{u"您想到墨梭软件工作室官网下载最新软件吗？"_s});
            QCOMPARE(f.desktop.askedTopmost, QList<bool>{true});
        } else {
            QVERIFY(f.desktop.asked.isEmpty());
        }
        // An address that fails to open still counts as handed over: in the row "cannot open" it
        // is listed here and the failure is told below.
        QCOMPARE(f.desktop.opened, opens ? QStringList{WebsiteAddress.toString()} : QStringList{});
        // A web address no browser opens is told; the window comes up the same whatever
        // happened.
        QVERIFY(f.desktop.errors.isEmpty());
        const QStringList told{
            u"The web address %1 cannot be opened: no web browser was found."_s.arg(
                WebsiteAddress)};
        // The notice needs both an attempt and its failure. With the answer No or another draw
        // nothing was attempted, so nothing is told.
        QCOMPARE(f.desktop.infos, opens && !opensFine ? told : QStringList{});
        QCOMPARE(f.merchantNameEdit()->text(), u"Shop"_s);
        QCOMPARE(f.invoiceDateEdit()->date(), QDate::currentDate());
    }

    void questionComesBeforeTheWindowIsShown()
    {
        // Looks at the application's windows at the very moment the question arrives, which cannot
        // be seen afterwards.
        struct Probe : ScriptedDesktop
        {
            bool askYesNo(const QString &text, bool topmost) override
            {
                // Any visible top-level widget counts, and the flag is only ever raised, so a
                // later question cannot wipe out an earlier finding.
                for (QWidget *w : QApplication::topLevelWidgets())
                    visibleWhenAsked = visibleWhenAsked || w->isVisible();
                // Passing the call on keeps the record in asked, which the last check of the test
                // reads.
                return ScriptedDesktop::askYesNo(text, topmost);
            }
            bool visibleWhenAsked = false;
        };
        QTemporaryDir dir;
        // The probe is not handed to the window: constructing it is enough for the window to ask
        // it. It must exist, with its draw set, before the window is constructed, and being
        // declared earlier it is also destroyed after the window.
        Probe probe;
        probe.draw = 5;
        MainWindow w(dir.filePath(u"printerset.ini"_s));
        QVERIFY(!probe.visibleWhenAsked);
        QVERIFY(!w.isVisible());
        // Without this the test would prove nothing: visibleWhenAsked also stays false when no
        // question is asked.
        QCOMPARE(probe.asked.size(), 1);
    }

    // A bad entry is reported once and skipped; the rest of the file loads, the date is today,
    // and a print writes the file back with nothing lost.
    void badEntryDoesNotStopTheLoad()
    {
        // The second product has x for a price. Good entries follow it in the same section and in
        // later ones, so each check below shows that loading went on past the error.
        WindowFixture f("[sp]\n0=a|1\n1=b|x\n2=c|3\n[kp]\n0=Li\n[print]\nqk=9\n"
                        "[user]\ndw=Shop\ndd=Road\n");
        f.open();
        QCOMPARE(f.desktop.errors, QStringList{u"'x' is not a valid floating point value."_s});
        QCOMPARE(f.productBox()->count(), 2);
        QCOMPARE(f.productBox()->itemText(0), u"a"_s);
        QCOMPARE(f.productBox()->itemText(1), u"c"_s);
        // The box and the catalogue behind it must skip the same entry; otherwise a name could be
        // offered that has no price.
        QCOMPARE(f.window->catalogue().size(), 2);
        QCOMPARE(f.operatorBox()->count(), 1);
        QCOMPARE(f.blankBeforeEdit()->text(), u"9"_s);
        // The file has no qkg, so the value from the layout remains, while qk=9 has replaced its
        // 3.
        QCOMPARE(f.leadingSpacesEdit()->text(), u"4"_s);
        QCOMPARE(f.merchantNameEdit()->text(), u"Shop"_s);
        QCOMPARE(f.addressEdit()->text(), u"Road"_s);
        QCOMPARE(f.invoiceDateEdit()->date(), QDate::currentDate());
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.merchantNameEdit()->isReadOnly());
    }

    // A font string that does not decode: the message, the layout's font in the window, and
    // the rest of the file loaded.
    void badFontKeepsTheLayoutFont()
    {
        // The G is no hexadecimal digit, and the message quotes the pair G0 with a $ before it.
        // qk=9 comes after the font in the same section, so reading it shows that the section is
        // not given up at the error.
        WindowFixture f(
            u"[kp]\n0=Li\n[print]\nfont=0000FF00FFFFFFE0001800600G0100002宋体\nqk=9\n"_s.toUtf8());
        f.open();
        QCOMPARE(f.desktop.errors, QStringList{u"''$G0'' is not a valid integer value."_s});
        QCOMPARE(FontToString(f.window->printFont()), u"FF000008FFFFFFF0000C006000100002宋体"_s);
        QCOMPARE(f.operatorBox()->count(), 1);
        QCOMPARE(f.blankBeforeEdit()->text(), u"9"_s);
        QCOMPARE(f.invoiceDateEdit()->date(), QDate::currentDate());
    }

    // In a Chinese locale the date box reads as a Chinese shop writes a date (yyyy/M/d, from
    // the locale), and the receipt prints that same date.
    void dateReadsAsAChineseShopWritesIt()
    {
        WindowFixture f;
        f.open();
        auto *box = f.invoiceDateEdit();
        QCOMPARE(box->displayFormat(), u"yyyy/M/d"_s);
        // A day and a month of one digit each are needed to tell the two formats apart: the box
        // shows 2026/1/5, the receipt pads to 2026/01/05. With 12 October both would read alike.
        box->setDate(QDate(2026, 1, 5));
        QCOMPARE(box->text(), u"2026/1/5"_s);
        QCOMPARE(FormatInvoiceDate(box->date()), u"2026/01/05"_s);
    }

    // A window left open past midnight: the date box follows the new day while it holds the
    // day it was set to at start-up; a date the cashier picked stays.
    void dateFollowsANewDay_data()
    {
        QTest::addColumn<int>("pickedDaysAgo"); // -1: nothing picked
        QTest::addColumn<int>("shownDaysFromToday");
        QTest::addRow("untouched box moves to the new day") << -1 << 1;
        QTest::addRow("a picked date stays") << 3 << -3;
    }
    // Moves the scripted date on by a day, twice, and lets the window's own timer notice it. An
    // untouched box goes from today to today + 1 and then today + 2; a box set to today - 3 stays
    // there.
    void dateFollowsANewDay()
    {
        QFETCH(int, pickedDaysAgo);
        QFETCH(int, shownDaysFromToday);
        WindowFixture f;
        // Read once and given to the scripted desktop, so the window and the expectations share
        // the same day even if midnight passes during the test.
        const QDate today = QDate::currentDate();
        f.desktop.todayIs = today;
        f.open();
        QCOMPARE(f.invoiceDateEdit()->date(), today);
        if (pickedDaysAgo >= 0)
            f.invoiceDateEdit()->setDate(today.addDays(-pickedDaysAgo));
        f.desktop.todayIs = today.addDays(1);
        auto *timer = f.window->findChild<QTimer *>(u"dayTimer"_s);
        QVERIFY(timer);
        // Restarts the window's own timer with an interval of one millisecond. Its connections
        // stay as they are, so the real handler runs, soon enough for the QTRY checks, which poll
        // while the event loop turns.
        timer->start(1);
        QTRY_COMPARE(f.invoiceDateEdit()->date(), today.addDays(shownDaysFromToday));
        // One more day later, still as it was.
        f.desktop.todayIs = today.addDays(2);
        // The second step shows that moving the date by program does not count as the cashier's
        // pick: the box must still follow after it has moved once.
        QTRY_COMPARE(f.invoiceDateEdit()->date(),
                     pickedDaysAgo < 0 ? today.addDays(2) : today.addDays(shownDaysFromToday));
    }

    // The window opens ready for the first product; typing before the first click changes
    // neither the invoice date nor any other box that prints.
    void focusStartsInTheProductBox()
    {
        WindowFixture f;
        f.open();
        QCOMPARE(QApplication::focusWidget(), f.productBox());
        const QDate today = QDate::currentDate();
        // Sent to whatever has the focus, not to the product box by name, so the digits would land
        // in the date box if the focus started there.
        QTest::keyClicks(QApplication::focusWidget(), "1999");
        QCOMPARE(f.productBox()->currentText(), u"1999"_s);
        QCOMPARE(f.invoiceDateEdit()->date(), today);
        for (QLineEdit *box : {f.unitPriceEdit(), f.quantityEdit(), f.amountEdit(), f.totalEdit()})
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
    }

    // Enter moves along the goods entry: product, unit price (skipped when the catalogue gave
    // it), quantity or amount, then 添加, and the focus is back in the product box.
    void enterMovesAlongTheGoodsEntry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price"); // typed; empty: from the catalogue
        QTest::addColumn<bool>("byAmount"); // the amount typed, not the quantity
        QTest::addColumn<QStringList>("line");
        QTest::addRow("known product") << u"咖啡"_s << QString() << false
                                       << QStringList{u"咖啡"_s, u"12.00"_s, u"2.00"_s, u"24.00"_s};
        QTest::addRow("new product") << u"Tea"_s << u"3"_s << false
                                     << QStringList{u"Tea"_s, u"3.00"_s, u"2.00"_s, u"6.00"_s};
        // Here the quantity is worked out from the amount: 2 / 12 = 0.1667, shown as 0.17, while
        // the amount stays 2.00 as typed. In the rows above it is the amount that is worked out:
        // 12 x 2 = 24 and 3 x 2 = 6.
        QTest::addRow("amount typed") << u"咖啡"_s << QString() << true
                                      << QStringList{u"咖啡"_s, u"12.00"_s, u"0.17"_s, u"2.00"_s};
    }
    // Walks the entry with the keyboard alone and checks the focus after each step. The catalogue
    // holds one product at 12, so an empty price in a row means that Enter must pass over the
    // price box.
    void enterMovesAlongTheGoodsEntry()
    {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(bool, byAmount);
        QFETCH(QStringList, line);
        WindowFixture f("[sp]\n0=咖啡|12\n");
        f.open();
        // Presses Return wherever the focus is, so a wrong step earlier on cannot be hidden by
        // addressing the right box directly.
        const auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
        enter(); // an empty product box: nothing
        QCOMPARE(QApplication::focusWidget(), f.productBox());
        typeInto(f.productBox(), name);
        enter();
        if (!price.isEmpty()) {
            QCOMPARE(QApplication::focusWidget(), f.unitPriceEdit());
            QTest::keyClicks(f.unitPriceEdit(), price);
            enter();
        }
        QCOMPARE(QApplication::focusWidget(), f.quantityEdit());
        if (byAmount) {
            QTest::keyClick(f.quantityEdit(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), f.amountEdit());
        }
        QTest::keyClicks(QApplication::focusWidget(), "2");
        enter();
        QStringList row;
        // Starts at column 1, because column 0 holds the row number and is not part of the
        // expected line.
        for (int c = 1; c <= 4; ++c)
            row << f.goodsGrid()->cell(c, 1);
        QCOMPARE(row, line);
        QCOMPARE(QApplication::focusWidget(), f.productBox());
        QVERIFY(f.productBox()->lineEdit()->hasSelectedText()); // the next name replaces it
        enter(); // the same product again: the price box holds its price, as typed or filled
        QCOMPARE(QApplication::focusWidget(), f.quantityEdit());
    }

    // Enter on a focused button clicks it, as Space does; Enter in a box clicks nothing.
    void enterClicksTheFocusedButton_data()
    {
        QTest::addColumn<ButtonOf>("button");
        // A pointer to the fixture's getter, called as (f.*button)(). The button itself cannot be
        // in the row, since the window does not exist yet when the rows are built.
        QTest::addColumn<int>("key");
        QTest::addRow("添加, Return") << &WindowControls::addButton << int(Qt::Key_Return);
        QTest::addRow("打印, Enter") << &WindowControls::printButton << int(Qt::Key_Enter);
        QTest::addRow("清除, Return") << &WindowControls::clearButton << int(Qt::Key_Return);
        QTest::addRow("字体, Return") << &WindowControls::fontButton << int(Qt::Key_Return);
    }
    void enterClicksTheFocusedButton()
    {
        QFETCH(ButtonOf, button);
        QFETCH(int, key);
        WindowFixture f;
        f.open();
        QPushButton *b = (f.*button)();
        // Cuts the connections from this button to the window, whatever the signal. A click on the
        // font or print button would otherwise start its real work; the button still emits
        // clicked, which the spy counts.
        QObject::disconnect(b, nullptr, f.window.get(), nullptr); // count clicks, run nothing
        QSignalSpy clicked(b, &QPushButton::clicked);
        b->setFocus(Qt::TabFocusReason);
        // Qt reports the Enter key of the number pad as Key_Enter with the keypad modifier, and
        // the main Enter key as Key_Return without it.
        const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(b, Qt::Key(key), modifiers);
        QCOMPARE(clicked.count(), 1);
        // A held key clicks once.
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
        // Sent directly because QTest::keyClick() cannot mark a key press as auto-repeat; the last
        // argument of the event does that.
        QApplication::sendEvent(b, &repeat);
        QCOMPARE(clicked.count(), 1);
        // Enter in a box outside the goods entry clicks no button.
        QSignalSpy add(f.addButton(), &QPushButton::clicked);
        QSignalSpy print(f.printButton(), &QPushButton::clicked);
        QTest::keyClick(f.totalEdit(), Qt::Key(key), modifiers);
        QCOMPARE(add.count(), 0);
        QCOMPARE(print.count(), 0);
    }

    // A complete file, checked box by box. The product and operator lists are filled but nothing
    // is selected, so the unit price stays empty as well.
    void settingsFileIsLoaded()
    {
        WindowFixture f(
            u"[sp]\n0=咖啡|12\n1=Tea|3.5\n[kp]\n0=王\n1=Li\n[print]\nqk=1\nhk=0\nqkg=2\n"
            "dh=555\njsy=Bye\n[user]\ndd=Road 1\ndw=\"               XXX会所\"\n"_s.toUtf8());
        f.open();
        QVERIFY(f.desktop.errors.isEmpty());
        QCOMPARE(f.productBox()->count(), 2);
        QCOMPARE(f.productBox()->itemText(0), u"咖啡"_s);
        QCOMPARE(f.productBox()->currentText(), QString()); // nothing picked at start
        QVERIFY(f.unitPriceEdit()->text().isEmpty());
        QCOMPARE(f.operatorBox()->itemText(0), u"王"_s);
        QCOMPARE(f.operatorBox()->currentText(), QString());
        QCOMPARE(f.blankBeforeEdit()->text(), u"1"_s);
        // A zero in the file is a value of its own and must not be taken for a missing one, which
        // would show 3.
        QCOMPARE(f.blankAfterEdit()->text(), u"0"_s);
        QCOMPARE(f.leadingSpacesEdit()->text(), u"2"_s);
        QCOMPARE(f.phoneEdit()->text(), u"555"_s);
        QCOMPARE(f.closingWordsEdit()->text(), u"Bye"_s);
        QCOMPARE(f.addressEdit()->text(), u"Road 1"_s);
        // The quotes around dw in the file keep the leading spaces, which belong to the name.
        QCOMPARE(f.merchantNameEdit()->text(), LayoutName);
    }

    // Types a change and then closes: the file must stay the same byte for byte, and no question
    // about the change may appear.
    void closingWritesNothing()
    {
        WindowFixture f("[user]\ndw=Shop\n");
        MainWindow &w = f.open();
        const QByteArray before = f.iniBytes();
        typeInto(f.merchantNameEdit(), u"X"_s);
        QVERIFY(w.close());
        QCOMPARE(f.iniBytes(), before);
        QVERIFY(f.desktop.asked.isEmpty());
    }

    // One row for each kind of box. The enum values travel as int, so their types need no
    // meta-type declaration.
    void messageBoxes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("topmost");
        QTest::addRow("AskYesNoTopmost")
            << int(BoxKind::YesNoTopmost) << u"提示"_s << int(QMessageBox::Question)
            << int(QMessageBox::Yes | QMessageBox::No) << true;
        QTest::addRow("AskYesNo") << int(BoxKind::YesNo) << u"提示"_s << int(QMessageBox::Question)
                                  << int(QMessageBox::Yes | QMessageBox::No) << false;
        QTest::addRow("ShowInfo") << int(BoxKind::Info) << u"提示"_s
                                  << int(QMessageBox::Information) << int(QMessageBox::Ok) << false;
        QTest::addRow("error") << int(BoxKind::Error) << u"墨梭通用小票打印软件"_s
                               << int(QMessageBox::Critical) << int(QMessageBox::Ok) << false;
        QTest::addRow("warning") << int(BoxKind::Warning) << u"墨梭通用小票打印软件"_s
                                 << int(QMessageBox::Warning) << int(QMessageBox::Ok) << false;
    }
    void messageBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(bool, topmost);
        // Loaded explicitly, since the default locale set by init() does not bring the
        // translations with it.
        LoadTranslations(QLocale(QLocale::Chinese, QLocale::China));
        // Unloads the Chinese texts again even when a failing check returns early; otherwise later
        // tests would meet Chinese where they expect English. The guard needs a name: a temporary
        // would run its function at once.
        const auto untranslated = qScopeGuard([] { LoadTranslations(QLocale::c()); });
        auto box = MakeMessageBox(BoxKind(kind), u"文字"_s);
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(box->text(), u"文字"_s);
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(int(box->standardButtons()), buttons);
        QCOMPARE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), topmost);
        QVERIFY(box->isModal());
        QVERIFY(!box->parentWidget());
        // The button Enter will press: Yes where there is a question, otherwise OK, the only
        // button of the other kinds.
        const auto first = box->standardButtons().testFlag(QMessageBox::Yes) ? QMessageBox::Yes
                                                                             : QMessageBox::Ok;
        QCOMPARE(box->defaultButton(), box->button(first));
        // The whole title fits the box's title bar.
        box->show();
        // The box gets its final width when it is laid out for showing, so the width is measured
        // after this.
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY2(box->width() >= QFontMetrics(box->font()).horizontalAdvance(title) + 100,
                 qPrintable(QString::number(box->width())));
        box->hide();
        // Qt's own buttons in Chinese under a Chinese locale.
        if (first == QMessageBox::Yes) {
            QCOMPARE(box->button(QMessageBox::Yes)->text(), u"是(&Y)"_s);
            QCOMPARE(box->button(QMessageBox::No)->text(), u"否(&N)"_s);
        } else {
            QCOMPARE(box->button(QMessageBox::Ok)->text(), u"确定"_s);
        }
    }

    // A question must get a real answer. A plain QMessageBox with Yes and No takes No as its
    // escape button, so Escape or closing it would count as an answer; here both must leave the
    // box open.
    void yesNoBoxClosesOnlyByItsButtons()
    {
        auto box = MakeMessageBox(BoxKind::YesNo, u"?"_s);
        // Uses show() and not exec(), which would block the test until an answer came; result()
        // then gives what exec() would have returned.
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClick(box.get(), Qt::Key_Escape);
        QVERIFY(box->isVisible());
        box->close();
        QVERIFY(box->isVisible());
        QVERIFY(!box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        box->button(QMessageBox::No)->click();
        QVERIFY(!box->isVisible());
        QCOMPARE(box->result(), int(QMessageBox::No));
    }

    // The rows fit one rule: a full stop is added when the last character's code is above that of
    // the full stop itself. The slash comes directly after it and gets one, as do letters and
    // Chinese characters; the space, quote and comma come before it and get none.
    void standardErrorText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::addRow("plain") << u"Unable to write to /x"_s << u"Unable to write to /x."_s;
        QTest::addRow("ends in full stop") << u"Done."_s << u"Done."_s;
        QTest::addRow("ends in quote") << u"'x'"_s << u"'x'"_s;
        QTest::addRow("integer error")
            << u"''a'' is not a valid integer value"_s << u"''a'' is not a valid integer value."_s;
        QTest::addRow("ends in space") << u"a "_s << u"a "_s;
        QTest::addRow("ends in comma") << u"a,"_s << u"a,"_s;
        QTest::addRow("ends in slash") << u"a/"_s << u"a/."_s;
        QTest::addRow("ends in Chinese") << u"错误"_s << u"错误."_s;
        // With no last character to look at, the text must come back empty and not as a lone full
        // stop.
        QTest::addRow("empty") << QString() << QString();
    }
    void standardErrorText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(StandardErrorText(message), shown);
    }
};

// Creates the QApplication that widgets need and runs the private slots as tests. The .moc include
// after it is required because a class with Q_OBJECT is defined in a .cpp file; without it the
// class's meta-object code would be missing when linking.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
