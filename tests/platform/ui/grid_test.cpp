/*
 * Drives an editable grid with mouse clicks and keys, as a clerk would, and checks where each
 * value ends up. When a cell is left, the entry goes from the cell editor into the table the grid
 * shows, and from there by the WriteBack rules into the matching row of a permanent table. The
 * fixture makes both tables and build() joins screen, grid and rules. A screen has to be activated
 * before keys are sent, since they go to the widget with the focus. Other cases replace the shown
 * table, refuse values, add rows and toggle a mark column.
 */
#include "platform/core/error.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/grid.h"
#include "platform/ui/prompts.h"
#include "platform/ui/screen.h"
#include "support/screen.h"
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace lorq;
using namespace lorq::ui;
using dbf::FieldDef;

namespace {

// Keys go where the clerk's keys go: to the widget with the focus (the cell editor once
// typing has opened it).
void keys(const QString& text) {
    for (QChar c : text) {
        // The focus is looked up again for each character, because the first one may open an
        // editor that has to receive the rest.
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            test::type(w, QString(c));
        }
    }
}

void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

void clickCell(Grid* g, int row, int column, Qt::MouseButton button = Qt::LeftButton) {
    // visualRect answers in viewport coordinates, so the click is sent to the viewport and not to
    // the grid itself.
    QRect r = g->visualRect(g->model()->index(row, column));
    QTest::mouseClick(g->viewport(), button, {}, r.center());
}

// A pay standard table and a scratch copy of one category's grade rows, as a standards
// screen shows them.
class GridEdits : public test::TempDirFixture {
protected:
    void SetUp() override {
        // The scratch tables lie in this subdirectory, so it is made before the first of them is
        // created.
        QDir(dir()).mkpath(QStringLiteral("sql"));
        a2 = dbf::Table::create(file(QStringLiteral("a2")), {
            FieldDef::text(QStringLiteral("區分"), 2),
            FieldDef::text(QStringLiteral("薪額"), 6),
            FieldDef::text(QStringLiteral("職務"), 20),
            FieldDef::number(QStringLiteral("月支"), 6),
            FieldDef::number(QStringLiteral("專業"), 6),
        });
        // The cases refer to a2 by row numbers that follow the order of the calls below, counted
        // from 0: row 1 is grade 190 of 公, row 3 is grade 180. Inserting a row in between shifts
        // the expected numbers.
        auto row = [this](const char* kind, const char* grade, const char* post, int pay, int pro) {
            a2.append({{QStringLiteral("區分"), QString::fromUtf8(kind)},
                       {QStringLiteral("薪額"), QString::fromUtf8(grade)},
                       {QStringLiteral("職務"), QString::fromUtf8(post)},
                       {QStringLiteral("月支"), Decimal(pay)},
                       {QStringLiteral("專業"), Decimal(pro)}});
        };
        row("警", "190", "", 30000, 0);     // the same grade key in another category
        row("公", "190", "", 20000, 1000);
        row("公", "", "委任", 0, 500);      // a post row: blank grade key
        row("公", "180", "", 19000, 900);
        row("公", "", "薦任", 0, 700);      // a second blank grade key

        scratch = file(QStringLiteral("sql/標準"));
        dbf::Table s = dbf::Table::create(scratch, {
            FieldDef::text(QStringLiteral("薪額"), 6),
            FieldDef::number(QStringLiteral("月支"), 6),
            FieldDef::number(QStringLiteral("專業"), 6),
        });
        // Copies the four 公 rows, so grid row n starts out as row n + 1 of a2: grid row 0 comes
        // from row 1, grid row 2 from row 3.
        for (int r : {1, 2, 3, 4})
            s.append({{QStringLiteral("薪額"), a2.text(r, u"薪額")},
                      {QStringLiteral("月支"), a2.number(r, u"月支")},
                      {QStringLiteral("專業"), a2.number(r, u"專業")}});
        // Closed here because the grid opens the same path in build().
        s.close();
    }

    // The grid and the button are children of the screen, which deletes them, so the pointers
    // handed out are good for as long as the caller's screen lives.
    void build(Screen& screen, Grid*& grid, QPushButton*& button) {
        auto* layout = new QVBoxLayout(&screen);
        grid = new Grid(&screen);
        grid->setColumns({
            GridColumn(QStringLiteral("薪額"), QStringLiteral("薪點")).locked(),
            GridColumn(QStringLiteral("月支"), QStringLiteral("月支薪額")).masked(u"###,###"),
            GridColumn(QStringLiteral("專業"), QStringLiteral("專業加給")).masked(u"###,###"),
        });
        grid->open(scratch);
        Grid::WriteBack wb;
        // The rules hold a pointer to a2, so that table has to outlive every write-back. As a
        // fixture member it outlives the screen, which is local to each test.
        wb.target = &a2;
        wb.keys = {{QStringLiteral("薪額"), QStringLiteral("薪額")}};
        // Limits the search to one category. Without it, grade 190 would match row 0, the 警 row,
        // before it reached row 1.
        wb.where = [](const dbf::Table& t, int r) { return t.trimmed(r, u"區分") == QStringLiteral("公"); };
        // Just the two amounts are copied; 薪額 serves to find the row and is not written.
        wb.fields = Grid::WriteBack::same({QStringLiteral("月支"), QStringLiteral("專業")});
        grid->setWriteBack(wb);
        button = new QPushButton(QStringLiteral("其他"), &screen);
        layout->addWidget(grid);
        layout->addWidget(button);
        layout->addWidget(screen.returnButton());
        screen.resize(420, 260);
    }

    dbf::Table a2;
    QString scratch;
};

TEST_F(GridEdits, EditIsWrittenBackIntoItsTableRowWhenTheCellIsLeft) {
    Screen screen(QStringLiteral("全國待遇支給標準"));
    Grid* grid;
    QPushButton* other;
    build(screen, grid, other);
    ASSERT_TRUE(test::activate(&screen));
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QString()); // 0 shows as nothing
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("20,000"));

    // Typed and left by Tab: the grid's table and the matching row of the category change,
    // the row of the same grade in another category does not.
    clickCell(grid, 0, 1);
    keys(QStringLiteral("21500"));
    EXPECT_EQ(a2.integer(1, u"月支"), 20000); // nothing written while the clerk is in the cell
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->table()->integer(0, u"月支"), 21500);
    EXPECT_EQ(a2.integer(1, u"月支"), 21500);
    EXPECT_EQ(a2.integer(0, u"月支"), 30000);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("21,500"));

    // Left for another control of the screen.
    clickCell(grid, 2, 2);
    keys(QStringLiteral("950"));
    QTest::mouseClick(other, Qt::LeftButton);
    // Grid row 2 is grade 180, which is row 3 of a2. The click on the button takes the focus from
    // the grid, and that counts as leaving the cell.
    EXPECT_EQ(a2.integer(3, u"專業"), 950);

    // Leaving a cell without a change writes the whole grid row back as it stands.
    a2.setNumber(3, u"月支", Decimal(1));
    clickCell(grid, 2, 1);
    QTest::mouseClick(other, Qt::LeftButton);
    // The 1 set directly in a2 gives way to the 19000 of the grid's table. A change made to the
    // permanent row while the grid shows an older copy is lost once a cell of that row is left.
    EXPECT_EQ(a2.integer(3, u"月支"), 19000);

    test::shoot(&screen, QStringLiteral("grid_write_back"));

    // The permanent file holds what the clerk typed, read by an outside reader.
    QByteArray out;
    // a2 is still open here, so the reader sees what the write-back has already put in the file,
    // without help from a close. The script prints "-" for a blank grade to keep four columns in
    // each line.
    ASSERT_EQ(test::run(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import dbfread,sys\n"
                                        "for r in dbfread.DBF(sys.argv[1],encoding='cp950'):\n"
                                        "  print(r['區分'],r['薪額'] or '-',r['月支'],r['專業'])"),
                         file(QStringLiteral("a2.dbf"))},
                        &out),
              0);
    EXPECT_EQ(QString::fromUtf8(out).trimmed(),
              QStringLiteral("警 190 30000 0\n公 190 21500 1000\n公 - 0 500\n公 180 19000 950\n公 - 0 700"));

    screen.release();
    EXPECT_EQ(grid->table(), nullptr); // the screen's tables close with it
}

TEST_F(GridEdits, RowsMatchByTrimmedKeyAndTheFirstStoredRowWins) {
    Screen screen(QStringLiteral("全國待遇支給標準"));
    Grid* grid;
    QPushButton* other;
    build(screen, grid, other);
    dbf::Table* s = grid->table();
    ASSERT_NE(s, nullptr);
    // The two leading blanks make the stored text differ from "190" while the trimmed key stays
    // equal.
    s->setText(0, u"薪額", QStringLiteral("  190"));
    struct Case {
        int gridRow;
        int target;
        const char* why;
    };
    const Case cases[] = {
        {0, 1, "blanks around the key do not count; the 警 row of the same grade is not of the category"},
        {1, 2, "a blank key matches the first stored row with a blank key"},
        {3, 2, "so does the second grid row with a blank key"},
        {2, 3, "an ordinary grade"},
    };
    // matchRow takes the key from the grid's table as it stands now and returns a row number of
    // a2. Grid rows 1 and 3 both have a blank key and both give 2, although row 3 was copied from
    // a2 row 4.
    for (const Case& c : cases) EXPECT_EQ(grid->matchRow(c.gridRow), c.target) << c.why;
    s->setText(2, u"薪額", QStringLiteral("999"));
    EXPECT_EQ(grid->matchRow(2), -1) << "a key that no row has matches nothing";
}

TEST_F(GridEdits, NewQueryRewritesTheTableTheGridShows) {
    Screen screen(QStringLiteral("全國待遇支給標準"));
    Grid* grid;
    QPushButton* other;
    build(screen, grid, other);
    // The 警 rows of the pay table, into the same scratch table the grid holds open.
    dbf::RowSet rows = dbf::RowSet::load(a2)
                           .filtered([](const dbf::RowSet::Ref& r) { return r.trimmed(u"區分") == QStringLiteral("警"); })
                           .selected({QStringLiteral("薪額"), QStringLiteral("月支"), QStringLiteral("專業")});
    // The grid still has this path open while the new rows go into it. The four old rows give way
    // to the single 警 row, and the columns set in build() stay, as the header shows.
    grid->showRows(rows, scratch);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("30,000"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("月支薪額"));
    // Opening the file a second time shows that the new row is on disk and not just in the grid's
    // model.
    EXPECT_EQ(dbf::Table::open(scratch).rowCount(), 1);
}

TEST_F(GridEdits, RefusedCheckPutsBackTheValueAndWritesNothing) {
    // Takes the place of the message boxes, so a refusal is recorded and the test does not wait
    // for a click.
    prompt::Script script;
    Screen screen(QStringLiteral("全國待遇支給標準"));
    Grid* grid;
    QPushButton* other;
    build(screen, grid, other);
    QList<int> leftRows;
    // Called before anything is stored. When it returns false, as for 60000, the old amount comes
    // back, a2 stays as it was and afterLeave is not called. The grid shows no message of its own
    // in that case, which is why the script holds a single request at the end.
    grid->validate = [](const Grid::Cell& c) { return dbf::asNumber(c.value) <= Decimal(50000); };
    // Packs two numbers into one: row 1 of a2 and column 1 give 11. This stays readable while
    // column numbers are below ten.
    grid->afterLeave = [&](const Grid::Cell& c, int target) { leftRows.append(target * 10 + c.column); };
    ASSERT_TRUE(test::activate(&screen));

    clickCell(grid, 0, 1);
    keys(QStringLiteral("60000"));
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->table()->integer(0, u"月支"), 20000);
    EXPECT_EQ(a2.integer(1, u"月支"), 20000);
    EXPECT_TRUE(leftRows.isEmpty());

    // A value the grid's table cannot hold is refused with the table's message.
    dbf::Table narrow = dbf::Table::create(file(QStringLiteral("sql/窄")), {FieldDef::text(QStringLiteral("薪額"), 6),
                                                                           FieldDef::number(QStringLiteral("月支"), 4),
                                                                           FieldDef::number(QStringLiteral("專業"), 4)});
    narrow.append({{QStringLiteral("薪額"), QStringLiteral("190")}, {QStringLiteral("月支"), Decimal(2000)}});
    // The grid takes the table over, so narrow is empty from here on and the checks go through
    // grid->table().
    grid->setTable(std::move(narrow));
    clickCell(grid, 0, 1);
    // 12345 fits the mask and passes the limit of 50000, but the field has four digits, so it is
    // the table that refuses it.
    keys(QStringLiteral("12345"));
    key(Qt::Key_Tab);
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].title, QStringLiteral("薪資管理作業"));
    EXPECT_EQ(grid->table()->integer(0, u"月支"), 2000);
    // Unlike a value refused by validate, one refused by the table still leads to afterLeave, with
    // the old 2000 back in the row.
    EXPECT_EQ(leftRows, QList<int>({11})); // the unchanged row was still left and written back
}

// With the program's own message boxes: the box that tells a refusal takes the focus from
// the cell editor, which must not store (and be refused) a second time.
TEST_F(GridEdits, RefusalInARealMessageBoxIsToldOnce) {
    MessageBoxes boxes;
    // The handler is a plain pointer to a local object, so it has to be cleared before boxes goes
    // out of scope.
    prompt::setHandler(&boxes);
    int shown = 0;
    QTimer closer;
    // A modal box holds up the test until it is answered. This timer fires inside the box's event
    // loop and presses the default button, and shown counts how often that was needed.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++shown;
            box->defaultButton()->click();
        }
    });
    // Started before the key is sent, because control does not come back to the test while the box
    // is open.
    closer.start(0);
    Screen screen(QStringLiteral("全國待遇支給標準"));
    Grid* grid;
    QPushButton* other;
    build(screen, grid, other);
    dbf::Table narrow = dbf::Table::create(file(QStringLiteral("sql/窄")), {FieldDef::text(QStringLiteral("薪額"), 6),
                                                                           FieldDef::number(QStringLiteral("月支"), 4),
                                                                           FieldDef::number(QStringLiteral("專業"), 4)});
    narrow.append({{QStringLiteral("薪額"), QStringLiteral("190")}, {QStringLiteral("月支"), Decimal(2000)}});
    grid->setTable(std::move(narrow));
    ASSERT_TRUE(test::activate(&screen));
    clickCell(grid, 0, 1);
    keys(QStringLiteral("12345"));
    key(Qt::Key_Return);
    prompt::setHandler(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(grid->table()->integer(0, u"月支"), 2000);
}

TEST_F(GridEdits, NewKeyTypedInTheBlankRowAfterTheLast) {
    Screen screen(QStringLiteral("全國待遇支給標準"));
    Grid* grid;
    QPushButton* other;
    build(screen, grid, other);
    // Replaces the columns from build(): the key column is left unlocked so that a new key can be
    // typed, and 專業 is not shown.
    grid->setColumns({
        GridColumn(QStringLiteral("薪額"), QStringLiteral("級別")).withInputMethod(),
        GridColumn(QStringLiteral("月支"), QStringLiteral("月支薪額")).masked(u"###,###"),
    });
    // Adds a blank line to the model that has no row in the table yet: four stored rows give a
    // model of five, with the blank line at index 4.
    grid->setAppendRow(true);
    Grid::WriteBack wb;
    wb.target = &a2;
    wb.keys = {{QStringLiteral("薪額"), QStringLiteral("薪額")}};
    // No row of a2 is of category 保 at the start, so a newly typed key matches nothing at first.
    wb.where = [](const dbf::Table& t, int r) { return t.trimmed(r, u"區分") == QStringLiteral("保"); };
    wb.fields = Grid::WriteBack::same({QStringLiteral("月支")});
    grid->setWriteBack(wb);
    // The screen adds the permanent row of a new key.
    grid->afterLeave = [&](const Grid::Cell& c, int target) {
        // A negative target means that no permanent row matched. The check on the field ties the
        // new row to the key cell, so leaving the amount of an unmatched row does not add one.
        if (target < 0 && c.field == QStringLiteral("薪額"))
            a2.append({{QStringLiteral("區分"), QStringLiteral("保")}, {QStringLiteral("薪額"), dbf::asText(c.value).trimmed()}});
    };
    EXPECT_TRUE(grid->model()->index(4, 0).flags() & Qt::ItemIsEditable);
    ASSERT_TRUE(test::activate(&screen));
    ASSERT_EQ(grid->model()->rowCount(), 5);

    clickCell(grid, 4, 0);
    keys(QStringLiteral("A1"));
    key(Qt::Key_Tab);
    ASSERT_EQ(grid->table()->rowCount(), 5);
    EXPECT_EQ(grid->model()->rowCount(), 6); // a blank row follows the new one
    ASSERT_EQ(a2.rowCount(), 6);
    EXPECT_EQ(a2.trimmed(5, u"薪額"), QStringLiteral("A1"));
    // afterLeave adds the row after the search for a match has failed, so no amount has been
    // written into it yet.
    EXPECT_EQ(a2.integer(5, u"月支"), 0);

    // The new row takes its amount when the clerk next leaves one of its cells.
    keys(QStringLiteral("8000"));
    key(Qt::Key_Tab);
    // Tab had already moved from the key to the amount of the same row, so no click was needed.
    // Leaving that cell now finds the added row by category 保 and key A1.
    EXPECT_EQ(a2.integer(5, u"月支"), 8000);

    // Leaving the blank row without typing makes no row.
    clickCell(grid, 5, 0);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(grid->table()->rowCount(), 5);
    // A blank key matches no 保 row, so afterLeave would have added one here; the count staying at
    // 6 shows that it is not reached for an untouched blank line.
    EXPECT_EQ(a2.rowCount(), 6);
    test::shoot(&screen, QStringLiteral("grid_append_row"));
}

TEST_F(GridEdits, MarkColumnTogglesByClickAndReadOnlyColumnsHaveTheirColour) {
    dbf::Table people = dbf::Table::create(file(QStringLiteral("sql/名1")), {
        FieldDef::text(QStringLiteral("no"), 5),
        FieldDef::text(QStringLiteral("姓名"), 10),
        FieldDef::number(QStringLiteral("金額"), 7),
        FieldDef::text(QStringLiteral("印"), 1),
    });
    people.append({{QStringLiteral("no"), QStringLiteral("00001")}, {QStringLiteral("姓名"), QStringLiteral("王小明")},
                   {QStringLiteral("金額"), Decimal(1200)}});
    people.append({{QStringLiteral("no"), QStringLiteral("00002")}, {QStringLiteral("姓名"), QStringLiteral("李大華")}});
    Screen screen(QStringLiteral("輸入、查詢、列印「非固定薪資」應發項目"));
    auto* layout = new QVBoxLayout(&screen);
    auto* grid = new Grid(&screen);
    grid->setColumns({GridColumn(QStringLiteral("no"), QStringLiteral("NO")).locked(),
                      GridColumn(QStringLiteral("姓名"), QStringLiteral("姓名")).locked(),
                      GridColumn(QStringLiteral("金額"), QStringLiteral("金額")).masked(u"#,###,###"),
                      GridColumn(QStringLiteral("印"), QStringLiteral("印")).markColumn()});
    // This grid gets no write-back, so the marks stay in the table it shows.
    grid->setTable(std::move(people));
    QList<std::pair<int, bool>> toggled;
    grid->markToggled = [&](int row, bool marked) { toggled.append({row, marked}); };
    layout->addWidget(grid);
    layout->addWidget(screen.returnButton());
    screen.resize(420, 200);
    ASSERT_TRUE(test::activate(&screen));

    // Each click flips the field between "*" and blank and reports the new state, so two clicks on
    // row 1 give {1, true} and then {1, false}.
    clickCell(grid, 1, 3);
    EXPECT_EQ(grid->table()->trimmed(1, u"印"), QStringLiteral("*"));
    test::shoot(&screen, QStringLiteral("grid_print_mark"));
    clickCell(grid, 1, 3);
    EXPECT_EQ(grid->table()->trimmed(1, u"印"), QString());
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into more macro arguments.
    EXPECT_EQ(toggled, (QList<std::pair<int, bool>>{{1, true}, {1, false}}));

    // The mark is not typed into; read-only columns show their own colour.
    QModelIndex markCell = grid->model()->index(0, 3);
    EXPECT_FALSE(markCell.flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model()->index(0, 1).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->model()->index(0, 2).flags() & Qt::ItemIsEditable);
    EXPECT_EQ(grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 255));
    EXPECT_EQ(grid->model()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
}

} // namespace
