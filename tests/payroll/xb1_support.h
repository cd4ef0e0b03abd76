#pragma once
// The fixed-pay month screen over an installation whose unit record, pay standards, staff
// and overrides are those of the hand-worked month (fixtures/month), driven as the clerk
// drives it: picks in the lists, clicks, keys, and scripted answers to its questions.
#include "data/release.h"
#include "data/schema.h"
#include "payroll/fixed_pay_table.h"
#include "payroll/screens/xb1_screen.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/grid.h"
#include "support/screen.h"
#include "platform/ui/staff_group.h"
#include "support/fixture.h"
#include "payroll/month_fixture.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace lorq::payroll::test {

class Xb1Test : public lorq::test::RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        m_hidDeleted = dbf::hideDeleted();
        // The year list then offers 113, 114 and 115.
        roc::Clock::set(QDateTime(QDate(2025, 3, 15), QTime(9, 0)));
        QTemporaryDir built;
        ASSERT_TRUE(built.isValid());
        release::build(monthFixtures() + QStringLiteral("/month"), built.path());
        for (const char* t : {"a1", "a2", "b1", "b2"}) {
            const QString name = QStringLiteral("dbf/%1.dbf").arg(QString::fromUtf8(t));
            QFile::remove(file(name));
            ASSERT_TRUE(QFile::copy(built.filePath(name), file(name))) << t;
        }
        dbf::Table::create(file(QStringLiteral("dbf/b4")), data::schema(u"b4").fields).close();
    }
    void TearDown() override {
        screen.reset();
        roc::Clock::reset();
        // The screen hides deleted rows for the rest of the run; the next test starts afresh.
        dbf::setHideDeleted(m_hidDeleted);
        RootFixture::TearDown();
    }

    // Opens the screen, shown and active so that focus moves send their events.
    payroll::Xb1Screen& open() {
        screen = std::make_unique<payroll::Xb1Screen>([this](QWidget*) { ++handOvers; });
        EXPECT_TRUE(lorq::test::activate(screen.get()));
        return *screen;
    }
    void close() {
        if (screen) screen->release();
        screen.reset();
    }

    template <class W = QWidget>
    W* find(const QString& name) const {
        W* w = screen->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QPushButton* button(const QString& caption) const { return find<QPushButton>(caption); }
    QComboBox* yearList() const { return find<QComboBox>(QStringLiteral("年")); }
    QComboBox* monthList() const { return find<QComboBox>(QStringLiteral("月")); }
    ui::Grid* grid() const { return find<ui::Grid>(QStringLiteral("grid")); }
    ui::StaffGroupPicker* picker() const { return find<ui::StaffGroupPicker>(QStringLiteral("範圍")); }
    ui::Edit* box(const QString& name) const { return find<ui::Edit>(name); }
    bool shown(const QString& name) const {
        QWidget* w = find(name);
        return w && w->isVisibleTo(screen.get());
    }

    // Picks an entry of a pick-only list from its open list, as the clerk does with the keys.
    static void pick(QComboBox* list, const QString& text) {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        // Open, move to the entry and take it with Enter.
        list->showPopup();
        QAbstractItemView* v = list->view();
        v->setCurrentIndex(v->model()->index(i, 0));
        QTest::keyClick(v, Qt::Key_Return);
        // The screen is the active window again once its list has closed (the offscreen
        // platform does not give the activation back by itself).
        QWidget* w = list->window();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
    }
    void pickMonth(const QString& year, const QString& month) {
        pick(yearList(), year);
        pick(monthList(), month);
    }
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
    void click(const QString& caption) { click(button(caption)); }
    void chooseView(const QString& caption) { click(find<QRadioButton>(caption)); }
    void chooseOption(const QString& caption) { click(picker()->findChild<QRadioButton*>(caption)); }
    void chooseEntry(const QString& entry) {
        QListWidget* list = picker()->list();
        const auto items = list->findItems(entry, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << entry.toStdString();
        const QRect r = list->visualItemRect(items.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
    }
    // Computes the chosen month, answering OK.
    void computeMonth(const QString& year, const QString& month) {
        prompt::Script answers;
        answers.then(prompt::Answer::Ok);
        pickMonth(year, month);
        click(QStringLiteral("計算當月固定薪資"));
    }

    // Types into a box and leaves it for the year list.
    void typeInto(const QString& name, const QString& text) {
        ui::Edit* e = box(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        yearList()->setFocus();
        QCoreApplication::processEvents();
    }

    // The grid's rows: the view row of a staff number, a cell's text as shown.
    int gridRowOf(const QString& no) const {
        ui::Grid* g = grid();
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->model()->index(r, 0).data().toString().trimmed() == no) return r;
        return -1;
    }
    QString cell(const QString& no, int column) const {
        const int r = gridRowOf(no);
        return r < 0 ? QStringLiteral("<no row>") : grid()->model()->index(r, column).data().toString();
    }
    QStringList gridNumbers() const {
        QStringList out;
        for (int r = 0; r < grid()->model()->rowCount(); ++r) out << grid()->model()->index(r, 0).data().toString().trimmed();
        return out;
    }
    QStringList headers() const {
        QStringList out;
        for (int c = 0; c < grid()->model()->columnCount(); ++c)
            out << grid()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    void clickCell(int row, int column) {
        ui::Grid* g = grid();
        const QRect r = g->visualRect(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
    }
    // Types into a grid cell and leaves it by Tab.
    void typeInCell(int row, int column, const QString& text) {
        clickCell(row, column);
        for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }

    // The stored row of a month and person (a fresh handle on b4, as another reader sees it).
    std::optional<FixedPayRow> stored(const QString& key, const QString& no) const {
        dbf::Table b4 = dbf::Table::open(file(QStringLiteral("dbf/b4")));
        FixedPayTable t(b4);
        const int r = t.find(key, no);
        if (r < 0) return std::nullopt;
        return t.read(r);
    }
    int64_t amount(const QString& key, const QString& no, const char* field) const {
        const auto row = stored(key, no);
        EXPECT_TRUE(row) << key.toStdString() << " " << no.toStdString();
        return row ? row->amount(QString::fromUtf8(field)) : -1;
    }
    // Sets an amount of a stored row (what an earlier release or another screen left).
    void setStored(const QString& key, const QString& no, const char* field, int64_t value) {
        dbf::Table b4 = dbf::Table::open(file(QStringLiteral("dbf/b4")));
        const int r = FixedPayTable(b4).find(key, no);
        ASSERT_GE(r, 0);
        b4.setNumber(r, QString::fromUtf8(field), Decimal(value));
    }
    int rowsOf(const QString& key) const {
        dbf::Table b4 = dbf::Table::open(file(QStringLiteral("dbf/b4")));
        return int(FixedPayTable(b4).monthRows(key).size());
    }
    void setStaff(const QString& no, const char* field, const dbf::Value& v) {
        dbf::Table b1 = dbf::Table::open(file(QStringLiteral("dbf/b1")));
        for (int r : b1.visibleRows())
            if (b1.trimmed(r, u"no") == no) b1.setValue(r, QString::fromUtf8(field), v);
    }
    void writeCorrections(const QString& text) {
        QFile f(file(QStringLiteral("month_corrections.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    std::unique_ptr<payroll::Xb1Screen> screen;
    int handOvers = 0;

private:
    bool m_hidDeleted = false;
};

} // namespace lorq::payroll::test
