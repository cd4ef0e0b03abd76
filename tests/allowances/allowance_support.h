/*
 * Gives the allowance tests their data and their hands: one half writes table rows from short
 * literals, the other works a screen through real mouse and key events and reads its grids and
 * printed pages back. Tables are written first, then the screen is created and its pointer put
 * into the driver, which does not own it. After most actions the driver processes pending events,
 * so that a test can check the result on its next line.
 */
#pragma once
#include "data/schema.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/ui/grid.h"
#include "platform/ui/staff_group.h"
#include "support/fixture.h"
#include "support/screen.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace lorq::test {

using Row = QList<std::pair<QString, dbf::Value>>;
inline dbf::Value v(const char* t) { return dbf::Value(QString::fromUtf8(t)); }
inline dbf::Value n(const char* t) { return dbf::Value(Decimal::fromString(QString::fromLatin1(t))); }
inline QString u8(const char* t) { return QString::fromUtf8(t); }

// Writes a permanent table of the installation anew with the rows given.
inline void writeTable(const char* name, const QList<Row>& rows) {
    const data::TableSchema& s = data::schema(QString::fromUtf8(name));
    // Path and fields both come from the registry, so a fixture follows the current layout. The
    // table is closed on return, before the code under test opens it; an empty list leaves a table
    // without rows.
    dbf::Table t = dbf::Table::create(root::table(s.path), s.fields);
    for (const Row& r : rows) t.append(r);
}

// Needs a1 to have at least one visible row. Fields that are not named keep their values: the mail
// test adds its server fields with a second call and still finds 校名.
inline void setUnit(const Row& values) {
    dbf::Table a1 = dbf::Table::open(root::table(QStringLiteral("dbf/a1")));
    a1.setValues(a1.visibleRows().first(), values);
}

// The units, titles and classes of the fixtures.
inline void writeCodeTables() {
    writeTable("a7", {{{u8("單位"), v("")}, {u8("inx"), v("001")}},
                      {{u8("單位"), v("教務處")}, {u8("inx"), v("002")}},
                      {{u8("單位"), v("總務處")}, {u8("inx"), v("003")}}});
    writeTable("a6", {{{u8("職稱"), v("")}, {u8("inx"), v("001")}},
                      {{u8("職稱"), v("教師")}, {u8("inx"), v("002")}},
                      {{u8("職稱"), v("幹事")}, {u8("inx"), v("003")}}});
    writeTable("a9", {{{u8("inx"), v("1")}, {u8("支薪"), v("編制內人員")}},
                      {{u8("inx"), v("2")}, {u8("支薪"), v("約聘僱人員")}},
                      {{u8("inx"), v("A")}, {u8("支薪"), v("退休人員")}}});
}

// Drives a screen through its widgets.
struct Driver {
    QWidget* screen = nullptr;
    template <class W = QWidget>
    W* find(const QString& name) const {
        W* w = screen->findChild<W*>(name);
        // Not fatal, because a fatal assertion cannot stand in a function that returns a value.
        // The caller gets null after the failure; pick() and click() check for it themselves.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    ui::Grid* grid(int page) const { return find<ui::Grid>(QStringLiteral("名%1").arg(page + 1)); } // pages from 0
    static void pick(QComboBox* list, const QString& text) {
        ASSERT_NE(list, nullptr);
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        // The choice goes through the open list and the Return key, so that the screen receives
        // the signals of a user's choice and not just a changed index.
        list->showPopup();
        QAbstractItemView* view = list->view();
        view->setCurrentIndex(view->model()->index(i, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QWidget* w = list->window();
        // The popup had its own window. Keys sent before the screen's window is active again could
        // miss their widget.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
    }
    void pick(const char* list, const char* text) const { pick(find<QComboBox>(u8(list)), u8(text)); }
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        // Near the left edge, because a radio button or check box reacts on its indicator and
        // label and not over its whole width.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    void click(const char* caption) const { click(find<QAbstractButton>(u8(caption))); }
    void option(const char* caption) const {
        click(screen->findChild<ui::StaffGroupPicker*>()->findChild<QRadioButton*>(u8(caption)));
    }
    void entry(const char* text) const {
        auto* picker = screen->findChild<ui::StaffGroupPicker*>();
        ASSERT_TRUE(picker->chooseEntry(u8(text))) << text;
        QCoreApplication::processEvents();
    }
    // Page -1 is the screen's only grid, named `soleGrid`.
    QString soleGrid;
    void clickCell(int page, int row, int column) const {
        ui::Grid* g = page < 0 ? find<ui::Grid>(soleGrid) : grid(page);
        // visualRect() is in the viewport's coordinates, so the click has to go to the viewport as
        // well.
        const QRect r = g->visualRect(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
    }
    void typeInCell(int page, int row, int column, const QString& text) const {
        clickCell(page, row, column);
        // The focus is asked for again at each key, since the first one may open an editor that
        // takes it. Characters outside Latin-1 become 0, so this serves digits and plain letters.
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Takes pages from 0 only; the -1 of clickCell() would look for a grid named 名0.
    QString cell(int page, int row, int column) const { return grid(page)->model()->index(row, column).data().toString(); }
    int rows(int page) const { return grid(page)->model()->rowCount(); }
};

// Normalised text of a PDF, read by pdftotext.
inline QString pdfText(const QString& path) {
    QByteArray out;
    run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &out);
    // The compatibility form turns full-width digits and similar variants into the plain
    // characters that the tests search for.
    return QString::fromUtf8(out).normalized(QString::NormalizationForm_KC);
}

} // namespace lorq::test
