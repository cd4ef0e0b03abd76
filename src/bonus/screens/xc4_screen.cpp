/*
 * Runs the year-end bonus screen: picking a year sets the period of m_work, picking an option or
 * entry fills the list table m_listed, and two grids plus a detail panel show that list.
 * Computations and edits go to the ledger through m_work, after which the list is filled again
 * from the ledger, so m_listed is a working copy and not the place where amounts are kept. The
 * members m_lastList, m_shown and m_clearEnabled carry state between clicks: how to repeat the
 * list, whose details are open, and whether the year already has rows. A year has to be picked
 * before the options and most buttons become usable. Reports and mail take their rows from
 * yearEndTable or the withholding table.
 */
#include "bonus/screens/xc4_screen.h"
#include "bonus/screens/screen_kit.h"
#include "bonus/yearend_outputs.h"
#include "bonus/withholding.h"
#include "payroll/mailer.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/report/layout.h"
#include "platform/report/output.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include "platform/ui/widgets.h"
#include "platform/xls/workbook.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lorq::bonus {

namespace {

const QString kCaption = QStringLiteral("「年終工作獎金」計算作業");
// Number of persons in the first grid; the second grid takes all that follow, with no upper limit.
constexpr int kPageRows = 29;

// The answer is dropped because Ok is the only button.
void tellCompleted(const QString& text) {
    prompt::ask({prompt::kTitle, text, prompt::Buttons::Ok, prompt::Icon::Warning, prompt::Answer::Ok});
}

// Columns of the list table. Apart from 姓名 and 印 they carry the same names as the ledger fields,
// which lets fillList copy the amounts by name. There is no 實發 column, as that amount is worked
// out when shown.
QList<dbf::FieldDef> listFields() {
    using F = dbf::FieldDef;
    QList<F> f{F::text(QStringLiteral("no"), 5), F::text(QStringLiteral("姓名"), 40)};
    for (const char* n : {"月", "專", "主", "月上", "專上", "主上"}) f << F::number(QString::fromUtf8(n), 7);
    f << F::number(QStringLiteral("主月"), 2) << F::number(QStringLiteral("倍"), 4, 2) << F::number(QStringLiteral("月數"), 2);
    for (const char* n : {"金額", "金上", "應稅", "稅", "扣", "補保"}) f << F::number(QString::fromUtf8(n), 7);
    f << F::text(QStringLiteral("印"), 1);
    return f;
}

// The detail boxes: caption, field of the list, mask; the first six recompute when left.
struct DetailBox {
    const char* caption;
    // Serves as the key in m_detail and as the column read from the list, so it must match a name
    // in listFields; 實發 is the exception handled in showPerson.
    const char* field;
    const char* mask;
};
// The order here is the order of the boxes from top to bottom. Moving a line changes only the
// layout, since which boxes recompute is decided by field name in detailLeft.
const QList<DetailBox> kDetail{{"月支薪額", "月", "###,###"},   {"專業加給", "專", "###,###"},
                               {"職務加給", "主", "###,###"},   {"獎金倍數", "倍", "#.##"},
                               {"支給月數", "月數", "##"},       {"職加月數", "主月", "##"},
                               {"應發金額", "金額", "###,###"}, {"應稅金額", "應稅", "###,###"},
                               {"所得稅", "稅", "###,###"},     {"代扣款", "扣", "###,###"},
                               {"補充保費", "補保", "###,###"}, {"實發金額", "實發", "###,###"}};

} // namespace

// The steps depend on each other: the tables must be open before YearEndWork receives their
// pointers and before build binds controls to them, and the grids must exist before rebuildPages
// fills them.
Xc4Screen::Xc4Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    setObjectName(QStringLiteral("XC4"));
    openTables();
    m_work = std::make_unique<YearEndWork>(YearEndWork::Tables{m_a1, m_a2, m_b1, m_b4, m_c4});
    build();
    rebuildPages();
    m_mail->setVisible(mailFoldersExist());
    // No period is set yet, so the options and buttons stay off until pickYear turns them on. The
    // button for a single person is left enabled, because computePerson returns at once when
    // nobody is shown.
    for (QRadioButton* o : m_options) o->setEnabled(false);
    for (QPushButton* b : {m_computeAll, m_clear, m_computeDisplayed, m_listMultiple, m_register, m_notices, m_tax, m_mail})
        b->setEnabled(false);
}

Xc4Screen::~Xc4Screen() = default;

// Each table is handed to keep and only its address is stored here, so the pointers are valid just
// as long as the kept tables are.
void Xc4Screen::openTables() {
    auto open = [this](const char* name) {
        return &keep(dbf::Table::open(root::table(QStringLiteral("dbf/") + QString::fromUtf8(name))));
    };
    m_a1 = open("a1");
    m_a2 = open("a2");
    m_a6 = open("a6");
    m_a7 = open("a7");
    m_a9 = open("a9");
    m_b1 = open("b1");
    // This table is optional: when it does not exist m_b4 is not assigned here, and the
    // constructor passes the pointer on as it stands. Code using it has to allow for that.
    const QString b4 = root::table(QStringLiteral("dbf/b4"));
    if (dbf::Table::exists(b4)) m_b4 = &keep(dbf::Table::open(b4));
    m_c4 = &keep(YearEndWork::openLedger());
    // The list table is created anew each time the screen opens, so no persons or marks carry over
    // from an earlier session.
    m_listed = &keep(dbf::Table::create(root::table(QStringLiteral("sql/終")), listFields()));
}

// Creates the controls in three columns and connects them. Every handler body is run through
// guarded, and a new one should follow the same pattern.
void Xc4Screen::build() {
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* period = new QGridLayout;
    m_year = ui::combo(QStringLiteral("所得年"), years(), this);
    m_month = ui::combo(QStringLiteral("月份"), {QStringLiteral("01"), QStringLiteral("02")}, this);
    m_reportYear = ui::combo(QStringLiteral("報表年"), years(), this);
    period->addWidget(new QLabel(QStringLiteral("所得年："), this), 0, 0);
    period->addWidget(m_year, 0, 1);
    period->addWidget(m_month, 0, 2);
    period->addWidget(new QLabel(QStringLiteral("報表年："), this), 1, 0);
    period->addWidget(m_reportYear, 1, 1);
    left->addLayout(period);

    auto* standard = new QGroupBox(QStringLiteral("標準設定："), this);
    auto* sg = new QGridLayout(standard);
    sg->addWidget(new QLabel(QStringLiteral("比例 / 稅"), standard), 0, 1, 1, 2);
    // Each entry names a caption and three fields of a1: the switch, the ratio and the tax flag.
    // Adding an entry adds a row and the matching elements of m_items, m_ratios and m_taxes.
    const QList<std::tuple<const char*, const char*, const char*, const char*>> items{
        {"月支薪額", "年_月", "年_月比", "年_月稅"}, {"專業加給", "年_專", "年_專比", "年_專稅"},
        {"職務加給", "年_主", "年_主比", "年_主稅"}};
    int line = 1;
    for (const auto& [caption, on, ratio, tax] : items) {
        auto* c = new ui::BoundCheck(QString::fromUtf8(caption), *m_a1, QString::fromUtf8(on), standard);
        c->setObjectName(QString::fromUtf8(on));
        auto* r = new ui::BoundEdit(*m_a1, QString::fromUtf8(ratio), ui::NumberMask::of(u"#.##"), standard);
        r->setObjectName(QString::fromUtf8(ratio));
        r->setFixedWidth(48);
        auto* t = new ui::BoundCheck(QString(), *m_a1, QString::fromUtf8(tax), standard);
        t->setObjectName(QString::fromUtf8(tax));
        sg->addWidget(c, line, 0);
        sg->addWidget(r, line, 1);
        sg->addWidget(t, line, 2);
        // Grid row 0 holds the heading, so row 1 belongs to item 0. The lambda needs its own copy
        // of the index because line goes on changing after the connection is made.
        const int item = line - 1;
        connect(c, &ui::BoundCheck::stored, this, [this, item] { guarded([this, item] { itemSwitched(item); }); });
        m_items << c;
        m_ratios << r;
        m_taxes << t;
        ++line;
    }
    // After the loop line has moved past the last item, so with three items this goes to row 4.
    sg->addWidget(new QLabel(QStringLiteral("獎金倍數"), standard), line, 0);
    auto* multiple = new ui::BoundEdit(*m_a1, QStringLiteral("年_倍"), ui::NumberMask::of(u"#.##"), standard);
    multiple->setObjectName(QStringLiteral("年_倍"));
    sg->addWidget(multiple, line, 1, 1, 2);
    left->addWidget(standard);

    auto* optionBox = new QGroupBox(QStringLiteral("顯示選項："), this);
    auto* ol = new QHBoxLayout(optionBox);
    auto* og = new QButtonGroup(this);
    const QStringList options{"姓氏", "類別", "單位", "職稱"};
    for (int i = 0; i < options.size(); ++i) {
        auto* r = new QRadioButton(options[i], optionBox);
        r->setObjectName(options[i]);
        og->addButton(r);
        ol->addWidget(r);
        m_options << r;
        // The position in the options list is what pickOption receives and what pickEntry finds
        // again from m_options, so reordering the captions means changing the branches in both.
        connect(r, &QRadioButton::clicked, this, [this, i] { guarded([this, i] { pickOption(i); }); });
    }
    left->addWidget(optionBox);
    m_entries = new QListWidget(this);
    m_entries->setObjectName(QStringLiteral("List1"));
    left->addWidget(m_entries, 1);
    auto* multipleRow = new QHBoxLayout;
    m_multipleShown = new ui::Edit(this);
    m_multipleShown->setObjectName(QStringLiteral("欲顯示倍數"));
    m_multipleShown->setNumberMask(ui::NumberMask::of(u"#.##"));
    // Copied once from the setting as a starting value. This is a plain edit and not a bound one,
    // so typing another multiple to search for leaves the setting alone.
    m_multipleShown->setNumber(m_a1->number(0, u"年_倍"));
    m_listMultiple = ui::button(QStringLiteral("顯示某倍數獎金"), this);
    multipleRow->addWidget(new QLabel(QStringLiteral("欲顯示倍數"), this));
    multipleRow->addWidget(m_multipleShown);
    multipleRow->addWidget(m_listMultiple);
    left->addLayout(multipleRow);
    top->addLayout(left);

    auto* middle = new QVBoxLayout;
    auto* grids = new QHBoxLayout;
    for (int page = 0; page < 2; ++page) {
        ui::Grid* g = pageGrid(page, {ui::GridColumn(QStringLiteral("no"), QStringLiteral("NO")).locked().sized(44),
                                        ui::GridColumn(QStringLiteral("姓名"), QStringLiteral("姓名")).locked().sized(64),
                                        ui::GridColumn(QStringLiteral("主月"), QStringLiteral("職加月")).masked(u"##").sized(40),
                                        ui::GridColumn(QStringLiteral("倍"), QStringLiteral("倍數")).masked(u"#.##").sized(40),
                                        ui::GridColumn(QStringLiteral("月數"), QStringLiteral("月")).masked(u"##").sized(30),
                                        ui::GridColumn(QStringLiteral("金額"), QStringLiteral("獎金")).locked().masked(u"###,###").sized(64),
                                        ui::GridColumn(QStringLiteral("印"), QStringLiteral("印")).markColumn().sized(24)}, this);
        // The toggled row belongs to the page's own table, so rec leads back to the row in
        // m_listed. The first row of the second page, for instance, has rec 29. Without this the
        // mark would be lost at the next rebuildPages, which copies 印 from m_listed.
        g->markToggled = [this, g](int tableRow, bool marked) {
            guarded([&] {
                const int rec = int(g->table()->number(tableRow, u"rec").toInt64());
                m_listed->setText(rec, u"印", marked ? QStringLiteral("*") : QString());
            });
        };
        connect(g, &QAbstractItemView::clicked, this, [this, g](const QModelIndex& index) {
            guarded([&] {
                // The clicked index counts view rows, so it is translated to a table row first; a
                // negative result is ignored. Only the number and name columns open the person,
                // which leaves clicks on the mark column to toggle marks.
                const int r = g->gridModel()->tableRow(index.row());
                const QString field = g->columns().value(index.column()).field;
                if (r >= 0 && (field == QStringLiteral("no") || field == QStringLiteral("姓名")))
                    showPerson(g->table()->trimmed(r, u"no"));
            });
        });
        grids->addWidget(g);
        m_grids << g;
    }
    middle->addLayout(grids, 1);
    m_all = new QCheckBox(QStringLiteral("本畫面"), this);
    m_all->setObjectName(QStringLiteral("本畫面"));
    middle->addWidget(m_all);
    top->addLayout(middle, 1);

    auto* right = new QVBoxLayout;
    auto* who = new QHBoxLayout;
    m_no = new QLabel(this);
    m_no->setObjectName(QStringLiteral("no"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("姓名"));
    who->addWidget(new QLabel(QStringLiteral("姓名："), this));
    who->addWidget(m_no);
    who->addWidget(m_name);
    right->addLayout(who);
    auto* detail = new QGridLayout;
    int row = 0;
    for (const DetailBox& d : kDetail) {
        auto* e = new ui::Edit(this);
        e->setObjectName(QString::fromUtf8(d.caption));
        e->setNumberMask(ui::NumberMask::of(QString::fromUtf8(d.mask)), true);
        e->setFixedWidth(80);
        const QString field = QString::fromUtf8(d.field);
        // These three are results, so they cannot be typed over; detailLeft also has no branch
        // that would store them.
        if (field == QStringLiteral("金額") || field == QStringLiteral("應稅") || field == QStringLiteral("實發"))
            e->setReadOnly(true);
        detail->addWidget(new QLabel(QString::fromUtf8(d.caption), this), row, 0);
        detail->addWidget(e, row++, 1);
        m_detail.insert(field, e);
        connect(e, &ui::Edit::left, this, [this, field] { guarded([this, field] { detailLeft(field); }); });
    }
    right->addLayout(detail);
    auto* buttons = new QGridLayout;
    m_computeAll = ui::button(QStringLiteral("計算全部獎金"), this);
    m_clear = ui::button(QStringLiteral("清除全部獎金"), this);
    m_computeDisplayed = ui::button(QStringLiteral("計算顯示項獎金"), this);
    m_computePerson = ui::button(QStringLiteral("計算個人"), this);
    m_register = ui::button(QStringLiteral("列印存底"), this);
    m_notices = ui::button(QStringLiteral("列印通知單"), this);
    m_tax = ui::button(QStringLiteral("所得稅額統計表"), this);
    m_mail = ui::button(QStringLiteral("E-mail 分送通知"), this);
    const QList<QPushButton*> all{m_computeAll, m_clear, m_computeDisplayed, m_computePerson, m_register,
                                  m_notices,    m_tax,   m_mail,             returnButton()};
    // Fills two columns from left to right: button 5 lands in row 2, column 1, and the return
    // button, number 8, in row 4, column 0.
    for (int i = 0; i < all.size(); ++i) buttons->addWidget(all[i], i / 2, i % 2);
    right->addLayout(buttons);
    auto* checks = new QHBoxLayout;
    m_preview = new QCheckBox(QStringLiteral("預覽"), this);
    m_preview->setObjectName(QStringLiteral("預覽"));
    m_preview->setChecked(true);
    m_file = new QCheckBox(QStringLiteral("檔案"), this);
    m_file->setObjectName(QStringLiteral("檔案"));
    checks->addWidget(m_preview);
    checks->addWidget(m_file);
    right->addLayout(checks);
    right->addLayout(noticeRemarkRow(*m_a1, this));
    right->addStretch();
    top->addLayout(right);

    // The activated signal comes only from the user's choice, so the setCurrentIndex calls inside
    // pickYear do not trigger pickYear or pickMonth again.
    connect(m_year, &QComboBox::activated, this, [this] { guarded([this] { pickYear(); }); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { pickMonth(); }); });
    connect(m_entries, &QListWidget::itemClicked, this, [this] { guarded([this] { pickEntry(); }); });
    connect(m_all, &QCheckBox::clicked, this, [this](bool on) {
        guarded([this, on] {
            // Marks or unmarks the whole list, including persons on the other page. The marks are
            // written to m_listed first, and the rebuild then brings them into the grids.
            for (int r : m_listed->visibleRows()) m_listed->setText(r, u"印", on ? QStringLiteral("*") : QString());
            rebuildPages();
        });
    });
    connect(m_computeAll, &QPushButton::clicked, this, [this] { guarded([this] { computeAll(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { guarded([this] { clearYear(); }); });
    connect(m_computeDisplayed, &QPushButton::clicked, this, [this] { guarded([this] { computeDisplayed(); }); });
    connect(m_computePerson, &QPushButton::clicked, this, [this] { guarded([this] { computePerson(); }); });
    connect(m_listMultiple, &QPushButton::clicked, this, [this] { guarded([this] { listMultiple(); }); });
    connect(m_register, &QPushButton::clicked, this, [this] { guarded([this] { printRegister(); }); });
    connect(m_notices, &QPushButton::clicked, this, [this] { guarded([this] { printNotices(); }); });
    connect(m_tax, &QPushButton::clicked, this, [this] { guarded([this] { printTax(); }); });
    connect(m_mail, &QPushButton::clicked, this, [this] { guarded([this] { mailNotices(); }); });
    resize(1300, 690);
}

// ---- Picks and the list ------------------------------------------------------------------

void Xc4Screen::pickYear() {
    // Persons listed for the former year must go first, since their amounts belong to another
    // period.
    m_listed->zap();
    for (QRadioButton* o : m_options) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
        o->setEnabled(true);
    }
    m_entries->clear();
    // Forgets how the former list was made; until another entry is picked, relist falls back on
    // the persons listed at that moment.
    m_lastList = nullptr;
    m_computeAll->setEnabled(true);
    for (QPushButton* b : {m_listMultiple, m_clear, m_register, m_notices, m_tax, m_mail, m_computeDisplayed})
        b->setEnabled(false);
    m_month->setCurrentIndex(-1);
    const QString year = text::trim(ui::chosen(m_year));
    // The month is not known yet, so the period is set with the year alone to ask whether the year
    // has rows and which month they carry. It is set again below once the month is settled.
    m_work->setPeriod(year, QString());
    // Remembered for computeAll, which refuses to run while this is true.
    m_clearEnabled = m_work->yearHasRows();
    if (m_clearEnabled) {
        for (QPushButton* b : {m_listMultiple, m_clear, m_register, m_notices, m_tax, m_mail}) b->setEnabled(true);
        // If the stored month is not among the choices, findText returns -1 and the default
        // further down applies.
        m_month->setCurrentIndex(m_month->findText(m_work->storedMonth()));
    }
    // The report year starts as the year before the picked one: 114 selects 113. When the combo
    // lacks that year it is appended and selected, and later picks will find it there.
    m_reportYear->setCurrentIndex(m_reportYear->findText(QString::number(year.toInt() - 1)));
    if (m_reportYear->currentIndex() < 0) {
        m_reportYear->addItem(QString::number(year.toInt() - 1));
        m_reportYear->setCurrentIndex(m_reportYear->count() - 1);
    }
    // Without a stored month the first choice, 01, is taken, so that setPeriod below gets a real
    // month.
    if (m_month->currentIndex() < 0) m_month->setCurrentIndex(0);
    m_work->setPeriod(year, ui::chosen(m_month));
    rebuildPages();
}

// Only the month changes. The year comes from m_work, which keeps the one set by pickYear, and the
// list is not refilled.
void Xc4Screen::pickMonth() { m_work->setPeriod(m_work->year(), ui::chosen(m_month)); }

// Keeps the ratio in step with its switch. Switching off writes 0 to both the ratio and the tax
// flag; switching on writes 1 only if the ratio is 0, so a ratio of 0.5 already there stays.
void Xc4Screen::itemSwitched(int item) {
    if (!m_items[item]->isChecked()) {
        // The tax field is addressed through the object name, which build set to the field name;
        // renaming that object would make this write to a wrong field.
        m_a1->setValues(0, {{m_ratios[item]->field(), dbf::Value(Decimal(0))}, {m_taxes[item]->objectName(), dbf::Value(Decimal(0))}});
    } else if (m_a1->number(0, m_ratios[item]->field()).isZero()) {
        m_a1->setNumber(0, m_ratios[item]->field(), 1);
    }
    // The values were written straight to the table, so both controls must read them again to show
    // the change.
    m_ratios[item]->reload();
    m_taxes[item]->reload();
}

// Fills the entry box for the chosen option. Option 0 also lists all staff at once, while the
// others leave the list empty until an entry is picked.
void Xc4Screen::pickOption(int option) {
    m_listed->zap();
    m_entries->clear();
    // Off until pickEntry, so listing everyone under option 0 does not by itself enable this
    // computation.
    m_computeDisplayed->setEnabled(false);
    const dbf::RowSet staff = dbf::RowSet::load(*m_b1).ordered({{QStringLiteral("姓名")}});
    QStringList entries;
    if (option == 0) {
        for (int i = 0; i < staff.size(); ++i) {
            // Takes the first character of each name once, in name order: three names that begin
            // with two different characters give two entries. Blank names give none.
            const QString name = staff.trimmed(i, u"姓名");
            if (!name.isEmpty() && !entries.contains(name.left(1))) entries << name.left(1);
        }
        QStringList everyone;
        for (int i = 0; i < staff.size(); ++i) everyone << staff.trimmed(i, u"no");
        fillList(everyone);
    } else if (option == 1) {
        const dbf::RowSet a9 = dbf::RowSet::load(*m_a9);
        // The code in inx is put before the text because pickEntry compares just the first
        // character of the entry with the person's 支薪. This works for codes of one character.
        for (int i = 0; i < a9.size(); ++i)
            if (!a9.trimmed(i, u"支薪").isEmpty()) entries << a9.trimmed(i, u"inx") + a9.trimmed(i, u"支薪");
    } else {
        // Option 2 takes the units from a7, and what remains, option 3, takes the titles from a6,
        // both in the order of inx.
        const bool unit = option == 2;
        const dbf::RowSet codes = dbf::RowSet::load(unit ? *m_a7 : *m_a6).ordered({{QStringLiteral("inx")}});
        for (int i = 0; i < codes.size(); ++i) {
            const QString v = codes.trimmed(i, unit ? u"單位" : u"職稱");
            if (!v.isEmpty()) entries << v;
        }
    }
    m_entries->addItems(entries);
    // Needed for options 1 to 3, where the list was emptied without a fillList, so that the grids
    // do not go on showing the former persons.
    rebuildPages();
}

// Turns the picked entry into a list of persons. Without a current entry or a checked option
// nothing changes.
void Xc4Screen::pickEntry() {
    if (!m_entries->currentItem()) return;
    int option = -1;
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options[i]->isChecked()) option = i;
    if (option < 0) return;
    const QString entry = m_entries->currentItem()->text();
    // The search is stored as a function with its own copies of option and entry. Each run loads
    // the staff table again, so relist picks up changes in it even after the entry box has other
    // contents.
    m_lastList = [this, option, entry] {
        const dbf::RowSet staff = dbf::RowSet::load(*m_b1);
        QStringList out;
        for (int i = 0; i < staff.size(); ++i) {
            bool match = false;
            switch (option) {
            case 0: match = staff.trimmed(i, u"姓名").startsWith(entry); break;
            case 1: match = staff.trimmed(i, u"支薪") == entry.left(1); break;
            case 2: match = staff.trimmed(i, u"單位") == text::trim(entry); break;
            default: match = staff.trimmed(i, u"職稱") == text::trim(entry); break;
            }
            if (match) out << staff.trimmed(i, u"no");
        }
        return out;
    };
    fillList(m_lastList());
    m_computeDisplayed->setEnabled(true);
}

// Gives the numbers of both pages in list order, whether marked or not.
QStringList Xc4Screen::listedNumbers() const {
    QStringList out;
    for (int r : m_listed->visibleRows()) out << m_listed->trimmed(r, u"no");
    return out;
}

// Rebuilds the list by walking the staff in name order, so the order of the given numbers does not
// matter. A number given twice yields one row per staff record, and one without a staff record is
// left out. Marks in 印 are not carried over.
void Xc4Screen::fillList(const QStringList& numbers) {
    const dbf::RowSet staff = dbf::RowSet::load(*m_b1).ordered({{QStringLiteral("姓名")}});
    m_listed->zap();
    for (int i = 0; i < staff.size(); ++i) {
        const QString no = staff.trimmed(i, u"no");
        if (!numbers.contains(no)) continue;
        QList<std::pair<QString, dbf::Value>> v{{QStringLiteral("no"), dbf::Value(no)},
                                                {QStringLiteral("姓名"), staff.value(i, u"姓名")}};
        // A negative row means m_work has no ledger row for this person. The person is still
        // listed, with number and name only, so that a bonus can be computed from the list.
        const int row = m_work->findRow(no);
        if (row >= 0) {
            for (const char* f : {"月", "專", "主", "月上", "專上", "主上", "倍", "月數", "金額", "金上", "應稅", "稅", "扣", "補保"})
                v.append({QString::fromUtf8(f), dbf::Value(m_c4->number(row, QString::fromUtf8(f)))});
            // The months of the duty allowance are shown as 0 when there is no allowance: with 主
            // at 0 and 主月 at 3 in the ledger, the list gets 0.
            v.append({QStringLiteral("主月"),
                      dbf::Value(m_c4->number(row, u"主").isZero() ? Decimal(0) : m_c4->number(row, u"主月"))});
        }
        m_listed->append(v);
    }
    rebuildPages();
}

// The argument is evaluated before fillList empties the table, so listedNumbers can still read the
// persons from it.
void Xc4Screen::relist() {
    // As by the last list entry; with none chosen the same persons, their values afresh.
    fillList(m_lastList ? m_lastList() : listedNumbers());
}

// Copies m_listed into the two grids. It has to be called after each change to the list that the
// grids should show, as they work on tables of their own.
void Xc4Screen::rebuildPages() {
    const dbf::RowSet listed = dbf::RowSet::load(*m_listed);
    QList<dbf::FieldDef> fields{dbf::FieldDef::text(QStringLiteral("no"), 5), dbf::FieldDef::text(QStringLiteral("姓名"), 40),
                                dbf::FieldDef::number(QStringLiteral("主月"), 2), dbf::FieldDef::number(QStringLiteral("倍"), 4, 2),
                                dbf::FieldDef::number(QStringLiteral("月數"), 2), dbf::FieldDef::number(QStringLiteral("金額"), 8),
                                dbf::FieldDef::text(QStringLiteral("印"), 1), dbf::FieldDef::number(QStringLiteral("rec"), 6)};
    for (int page = 0; page < 2; ++page) {
        dbf::RowSet rows(fields);
        // The first page takes rows 0 to 28 and the second starts at 29 and runs to the end: 40
        // persons give 29 and 11.
        for (int i = page * kPageRows; i < listed.size() && (page == 1 || i < kPageRows); ++i) {
            // The grid's 金額 column shows this net amount and not the list's own 金額. With 金額
            // 40,000, 金上 5,000, 稅 2,000, 扣 500 and 補保 0 it is 42,500.
            const Decimal net = listed.number(i, u"金額") + listed.number(i, u"金上") - listed.number(i, u"稅") -
                                listed.number(i, u"扣") - listed.number(i, u"補保");
            // The last value, i, becomes rec, the link by which a toggled mark finds its row in
            // m_listed.
            rows.append({listed.value(i, u"no"), listed.value(i, u"姓名"), listed.value(i, u"主月"), listed.value(i, u"倍"),
                         listed.value(i, u"月數"), dbf::Value(net), listed.value(i, u"印"), dbf::Value(Decimal(i))});
        }
        m_grids[page]->showRows(rows, pagePath(page));
    }
}

// Shows one person from the list, not from the ledger, so after a computation relist has to run
// first. A number that is not listed still becomes m_shown, with an empty name and zero in each
// box.
void Xc4Screen::showPerson(const QString& no) {
    m_shown = text::trim(no);
    int k = -1;
    for (int r : m_listed->visibleRows())
        if (m_listed->trimmed(r, u"no") == m_shown) k = r;
    m_no->setText(m_shown);
    m_name->setText(k >= 0 ? m_listed->trimmed(k, u"姓名") : QString());
    for (auto it = m_detail.begin(); it != m_detail.end(); ++it) {
        Decimal v;
        if (k >= 0) {
            // This key has no column in the list and must not reach the general lookup below, so
            // it is calculated from the amounts that do.
            if (it.key() == QStringLiteral("實發"))
                v = m_listed->number(k, u"金額") - m_listed->number(k, u"稅") - m_listed->number(k, u"扣") -
                    m_listed->number(k, u"補保");
            else
                v = m_listed->number(k, it.key());
        }
        it.value()->setNumber(v);
        // Keeps the text as the mask formatted it, so that detailLeft can tell an edit from a mere
        // pass through the box.
        it.value()->setProperty("shown", it.value()->text());
    }
}

// Stores an edited box when the focus leaves it. The six input fields recompute the bonus, 稅, 扣
// and 補保 are stored as typed, and the rest are ignored.
void Xc4Screen::detailLeft(const QString& field) {
    ui::Edit* e = m_detail.value(field);
    // Unchanged text ends here; otherwise tabbing through the panel would recompute and could
    // replace a tax amount entered by hand.
    if (m_shown.isEmpty() || !e || e->text() == e->property("shown").toString()) return;
    const Decimal value = e->number().value_or(Decimal());
    static const QStringList recompute{"月", "專", "主", "倍", "月數", "主月"};
    if (recompute.contains(field)) {
        // Reads the current content of the boxes, with an empty box counting as 0.
        auto n = [this](const char* f) { return m_detail.value(QString::fromUtf8(f))->number().value_or(Decimal()); };
        // The editing call takes all the inputs together, including the deduction 扣, though only
        // one box was left.
        m_work->editPerson(m_shown, {n("月"), n("專"), n("主"), n("倍"), n("月數"), n("主月"), n("扣")});
    } else if (field == QStringLiteral("稅") || field == QStringLiteral("扣") || field == QStringLiteral("補保")) {
        m_work->storeOnly(m_shown, field, value);
    } else {
        return;
    }
    // Copied because m_shown may name another person by the time the timer fires.
    const QString no = m_shown;
    // Puts the refresh off until the current event is finished, so the boxes are not rewritten
    // while one of them is still reporting that it was left. With this as context the call is
    // dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this, no] {
        guarded([this, no] {
            relist();
            showPerson(no);
        });
    });
}

// ---- Computations ----------------------------------------------------------------------------

void Xc4Screen::computeAll() {
    const QString year = m_work->year();
    // A year that already has rows is not computed over; the user must clear it first. The flag
    // dates from the last pickYear, which is why computeAll and clearYear both end by calling it.
    if (m_clearEnabled) {
        prompt::ask({prompt::kTitle,
                     QStringLiteral("所得年 ") + year + QStringLiteral(" 已有資料，須執行「清除全部獎金」後，方可重新計算!!"),
                     prompt::Buttons::Ok, prompt::Icon::Critical, prompt::Answer::Ok});
        return;
    }
    if (!confirm(QStringLiteral("確認計算全部同仁「年終工作獎金」??"))) return;
    m_work->computeAll();
    tellCompleted(QStringLiteral("全部同仁「年終工作獎金」計算完畢!!"));
    const int month = m_month->currentIndex();
    // Reads the state of the year again: the flag and the buttons now follow the new rows, and the
    // list is emptied.
    pickYear();
    Q_UNUSED(month);
}

// After the rows are cleared, pickYear resets the flag, which is what lets computeAll run again
// for this year.
void Xc4Screen::clearYear() {
    if (!confirm(QStringLiteral("確認清除本年全部「年終工作獎金」??"))) return;
    m_work->clearYear();
    pickYear();
}

// Works on all persons in the list, not just the marked ones, and then refills the list to show
// the new amounts.
void Xc4Screen::computeDisplayed() {
    m_work->computeDisplayed(listedNumbers());
    tellCompleted(QStringLiteral("顯示同仁「年終工作獎金」計算完畢!!"));
    relist();
}

void Xc4Screen::computePerson() {
    if (m_shown.isEmpty()) return;
    m_work->computePerson(m_shown);
    // The list must be refilled before the panel is drawn, because showPerson reads its amounts
    // from there.
    relist();
    showPerson(m_shown);
}

void Xc4Screen::listMultiple() {
    // An empty box counts as 0 and so looks for rows whose multiple is 0. The comparison is exact:
    // 1.5 finds 1.50 but not 1.55.
    const Decimal wanted = m_multipleShown->number().value_or(Decimal());
    QStringList numbers;
    for (int r : m_c4->visibleRows())
        if (!m_c4->isDeleted(r) && m_c4->trimmed(r, u"年") == m_work->year() && m_c4->number(r, u"倍") == wanted)
            numbers << m_c4->trimmed(r, u"no");
    // No search is kept, so a later relist stays with these persons even if a recomputation gives
    // them another multiple.
    m_lastList = nullptr;
    fillList(numbers);
}

// ---- Outputs ---------------------------------------------------------------------------------

void Xc4Screen::print(const QString& layout, const dbf::RowSet& rows, const QString& table) {
    // An empty name means that the caller has already written the table the report needs.
    if (!table.isEmpty()) rows.writeTo(root::table(QStringLiteral("sql/") + table));
    printRows(layout, rows, *m_a1, m_preview->isChecked(), this);
}

// Produces the register either as a workbook or as a printed report. The period text uses the
// report year, while the rows are chosen by the year held in m_work; with the default choice these
// differ by one.
void Xc4Screen::printRegister() {
    payroll::buildSignature(*m_a1, payroll::SignatureForm::NineCaptions, 110);
    payroll::writeDisplayPeriod(*m_a1, text::trim(ui::chosen(m_reportYear)) + QStringLiteral(" 年 "));
    const dbf::RowSet rows =
        yearEndTable({m_a1, m_a6, m_a7, m_a9, m_b1, m_c4, m_listed}, m_work->year(), YearEndOutput::Register);
    // Written before the branch, so the table is up to date on either path, and print is given an
    // empty name to avoid writing it twice.
    rows.writeTo(root::table(QStringLiteral("sql/年")));
    if (m_file->isChecked()) {
        const QString path = root::file(QStringLiteral("年.xls"));
        xls::exportRows(rows, path);
        // The program path comes from the settings. If it is blank or points to no file, the user
        // is told where the workbook was saved instead.
        const QString excel = m_a1->trimmed(0, u"excel");
        if (!excel.isEmpty() && QFileInfo::exists(excel)) launcher::openWith(excel, path);
        else prompt::message(QStringLiteral("「年終獎金」檔案產出於 %1!!").arg(QDir::toNativeSeparators(path)));
        // With the file box checked nothing is printed or previewed.
        return;
    }
    print(QStringLiteral("年終_存底"), rows, QString());
}

// Unlike the register, this leaves the writing of the table 年 to print, by passing its name.
void Xc4Screen::printNotices() {
    payroll::writeDisplayPeriod(*m_a1, text::trim(ui::chosen(m_reportYear)) + QStringLiteral(" 年 "));
    print(QStringLiteral("年終_通知"),
          yearEndTable({m_a1, m_a6, m_a7, m_a9, m_b1, m_c4, m_listed}, m_work->year(), YearEndOutput::Notices),
          QStringLiteral("年"));
}

void Xc4Screen::printTax() {
    // Must come first, since the rows printed below are loaded back from the table that this call
    // writes.
    writeWithholding(yearEndWithholding(*m_c4, m_work->year()));
    // Here the period text carries the year of m_work and not the report year.
    payroll::writeDisplayPeriod(*m_a1, m_work->year() + QStringLiteral(" 年「年終工作獎金」"));
    print(QStringLiteral("統計_稅"), dbf::RowSet::load(withholdingTablePath()), QString());
}

void Xc4Screen::mailNotices() {
    payroll::writeDisplayPeriod(*m_a1, text::trim(ui::chosen(m_reportYear)) + QStringLiteral(" 年 "));
    const dbf::RowSet rows =
        yearEndTable({m_a1, m_a6, m_a7, m_a9, m_b1, m_c4, m_listed}, m_work->year(), YearEndOutput::Mail);
    // The table is written even when there are no rows, so it reflects this request; only the
    // mailing is skipped.
    rows.writeTo(root::table(QStringLiteral("sql/年")));
    if (rows.isEmpty()) return;
    payroll::mailer::Notice notice;
    notice.stem = QStringLiteral("年");
    for (const char* k : {"校名", "年月", "姓名", "單位", "職稱", "薪額", "通知", "mail", "倍", "月數", "主月", "金額", "月", "專",
                          "主", "應稅", "稅", "扣", "應扣", "實發"}) {
        const QString key = QString::fromUtf8(k);
        const int decimals = key == QStringLiteral("倍") ? 3 : (key == QStringLiteral("月數") || key == QStringLiteral("主月")) ? 2 : 0;
        notice.keys.append({key, decimals});
    }
    using P = payroll::mailer::SubjectPart;
    // The first two parts are fields of the row and the last is fixed text, so the subject follows
    // the contents of 校名 and 年月.
    notice.subject = {P::field(QStringLiteral("校名")), P::field(QStringLiteral("年月")),
                      P::literal(QStringLiteral("「年終工作獎金」通知單"))};
    payroll::mailer::run(*m_a1, rows, notice);
}

// The screen calls sweep only here, on leaving, and not after single edits or clearings.
void Xc4Screen::leaving() { m_work->sweep(); }

} // namespace lorq::bonus
