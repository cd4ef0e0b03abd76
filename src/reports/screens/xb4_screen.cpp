/*
 * Runs the monthly salary report screen, where a month, a staff range, a report and its switches
 * are chosen and printChosen() gathers them into one RunContext for the catalogue program. Tables
 * are opened and the column layout read before any widget is built, because the notice box binds
 * to a1 and the slots show the layout. Choosing a month fills the two item pickers; a pick or a
 * click on a slot changes m_layout and m_work, which are stored and shown again at once. The
 * chosen staff gather in m_chosen, and staffFilter() turns them into the filter used for printing,
 * mailing and remarks.
 */
#include "reports/screens/xb4_screen.h"
#include "data/schema.h"
#include "payroll/print_conventions.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/core/rocdate.h"
#include "platform/dbf/table.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/edit.h"
#include "platform/ui/pickers.h"
#include "platform/ui/staff_group.h"
#include "platform/ui/widgets.h"
#include "reports/notices.h"
#include "reports/register.h"
#include "reports/screens/pension_changes_editor.h"
#include "reports/screens/printing.h"
#include "reports/sheet_export.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::reports {

namespace {

const QString kCaption = QStringLiteral("列印各月薪資報表");
const QString kSlotTip = QStringLiteral("Dblclick 以刪除某選入項");
constexpr int kPersonsPerList = 28;

// The static sits inside a function so that it exists on first use, whatever the order in which
// other static objects are set up. It stays empty until setChangeRecordAction() fills it.
Xb4Screen::Action& changeRecordAction() {
    static Xb4Screen::Action a;
    return a;
}

// Offers last year, this year and next year in the ROC calendar: for 2024, which is ROC year 113,
// the entries are 112, 113 and 114. Both year boxes come from here, so the same index means the
// same year in each, as yearChosen() needs.
QComboBox* yearBox(const QString& name, QWidget* parent) {
    const int thisYear = roc::rocYear(roc::Clock::today().year());
    return ui::combo(name, {QString::number(thisYear - 1), QString::number(thisYear), QString::number(thisYear + 1)},
                     parent);
}
QComboBox* monthBox(const QString& name, QWidget* parent) {
    QStringList months;
    // Pads to two digits, 5 becoming 05, because monthKey() joins year and month as text and
    // compares the result with 年月.
    for (int m = 1; m <= 12; ++m) months << QStringLiteral("%1").arg(m, 2, 10, QChar(u'0'));
    return ui::combo(name, months, parent);
}

// The caption doubles as the object name, and showChangeRecordEditor() finds its checkbox by that
// name. Changing that caption here alone would break the lookup.
QCheckBox* check(const QString& caption, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(caption);
    return c;
}

QListWidget* list(const QString& name, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// The action is shared by all screens of the process, not kept per screen, and a later call
// replaces the earlier one.
void Xb4Screen::setChangeRecordAction(Action action) { changeRecordAction() = std::move(action); }

Xb4Screen::Xb4Screen(QWidget* parent) : ui::Screen(kCaption, parent) {
    openTables();
    m_layout = readLayout(*m_d1);
    build();
    refreshSlots();
}

Xb4Screen::~Xb4Screen() = default;

void Xb4Screen::openTables() {
    // The screen keeps each opened table, so the table members are borrowed pointers that nothing
    // here deletes.
    auto open = [this](const char* name) {
        return &keep(dbf::Table::open(root::table(QStringLiteral("dbf/") + QString::fromUtf8(name))));
    };
    m_a1 = open("a1");
    m_b1 = open("b1");
    m_b3 = open("b3");
    m_b4 = open("b4");
    m_a6 = open("a6");
    m_a7 = open("a7");
    m_a9 = open("a9");
    // The report column layout lives in the installation root; the login makes it, and an
    // installation without one gets an empty table whose first edit makes the row.
    const QString d1 = layoutTablePath();
    // The new table is closed straight away so that the next line opens it in the same way as one
    // that already existed.
    if (!dbf::Table::exists(d1)) dbf::Table::create(d1, data::schema(u"d1").fields).close();
    m_d1 = &keep(dbf::Table::open(d1));
    // The work list goes with the column layout: picks and removals may change both, and
    // storeLayout() writes both back.
    m_work = loadWorkList();
}

// Wraps the handlers that can fail, since Qt does not support exceptions passing through its
// signal dispatch. An Error becomes a message and the rest of the step is skipped, but what the
// step had already changed stays changed. Other exception types are not caught.
void Xb4Screen::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        prompt::message(e.message(), prompt::kTitle, prompt::Icon::Critical);
    }
}

// ---- Building ------------------------------------------------------------------------------

void Xb4Screen::build() {
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(buildPeriodAndRange());
    layout->addWidget(buildCatalogue(), 1);
    layout->addWidget(buildLayoutArea());
    resize(1360, 690);
}

QWidget* Xb4Screen::buildPeriodAndRange() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);

    auto* pay = new QHBoxLayout;
    pay->addWidget(new QLabel(QStringLiteral("所得月份："), box));
    m_year = yearBox(QStringLiteral("Combo1"), box);
    m_month = monthBox(QStringLiteral("Combo2"), box);
    pay->addWidget(m_year);
    pay->addWidget(new QLabel(QStringLiteral("年"), box));
    pay->addWidget(m_month);
    pay->addWidget(new QLabel(QStringLiteral("月"), box));
    pay->addStretch();
    v->addLayout(pay);
    auto* shown = new QHBoxLayout;
    shown->addWidget(new QLabel(QStringLiteral("列印年月："), box));
    m_showYear = yearBox(QStringLiteral("Combo4"), box);
    m_showMonth = monthBox(QStringLiteral("Combo7"), box);
    shown->addWidget(m_showYear);
    shown->addWidget(new QLabel(QStringLiteral("年"), box));
    shown->addWidget(m_showMonth);
    shown->addWidget(new QLabel(QStringLiteral("月"), box));
    shown->addStretch();
    v->addLayout(shown);
    // activated reports a user's choice, even of the entry already shown, so choosing the same
    // month again refills the pickers.
    connect(m_year, &QComboBox::activated, this, [this] { yearChosen(); });
    connect(m_month, &QComboBox::activated, this, [this] { guarded([this] { monthChosen(); }); });

    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel(QStringLiteral("範圍選項："), box));
    m_range = new QButtonGroup(box);
    m_range->setObjectName(QStringLiteral("Optiongroup1"));
    const QStringList options{QStringLiteral("姓氏"), QStringLiteral("類別"), QStringLiteral("單位"), QStringLiteral("職稱")};
    for (int i = 0; i < options.size(); ++i) {
        auto* b = new QRadioButton(options[i], box);
        b->setObjectName(options[i]);
        // Ids run from 1 to 4 for surname, class, unit and title. rangeOptionChosen(),
        // groupChosen() and the cast to StaffFilter::By in staffFilter() depend on these numbers.
        m_range->addButton(b, i + 1);
        rangeRow->addWidget(b);
    }
    connect(m_range, &QButtonGroup::idClicked, this, [this](int id) { guarded([this, id] { rangeOptionChosen(id); }); });
    v->addLayout(rangeRow);
    auto* modeRow = new QHBoxLayout;
    m_persons = check(QStringLiteral("列印個人"), box);
    connect(m_persons, &QCheckBox::toggled, this, [this] { personModeChanged(); });
    modeRow->addWidget(m_persons);
    auto* clear = ui::button(QStringLiteral("清除選入資料"), box);
    connect(clear, &QPushButton::clicked, this, [this] { clearChosen(); });
    modeRow->addWidget(clear);
    v->addLayout(modeRow);

    auto* lists = new QGridLayout;
    m_groups = list(QStringLiteral("List3"), box);
    connect(m_groups, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { guarded([this, i] { groupChosen(i); }); });
    lists->addWidget(m_groups, 0, 0);
    for (int k = 0; k < 3; ++k) {
        m_people[k] = list(QStringLiteral("List%1").arg(4 + k), box);
        QListWidget* l = m_people[k];
        // The list is captured along with the item because personChosen() treats the first list
        // differently from the other two.
        connect(l, &QListWidget::itemClicked, this, [this, l](QListWidgetItem* i) { personChosen(l, i); });
        lists->addWidget(l, 0, 1 + k);
    }
    lists->addWidget(new QLabel(QStringLiteral("選入資料："), box), 1, 0);
    m_chosen = list(QStringLiteral("List7"), box);
    lists->addWidget(m_chosen, 2, 0, 1, 4);
    for (QListWidget* l : {m_groups, m_people[0], m_people[1], m_people[2]}) l->setFixedWidth(110);
    v->addLayout(lists, 1);

    auto* personal = new QHBoxLayout;
    m_personal = new ui::Edit(box);
    m_personal->setObjectName(QStringLiteral("Text16"));
    m_personal->setMaxBytes(50);
    personal->addWidget(new QLabel(QStringLiteral("個人備註："), box));
    personal->addWidget(m_personal, 1);
    auto* save = ui::button(QStringLiteral("個人備註存檔"), box);
    connect(save, &QPushButton::clicked, this, [this] { guarded([this] { saveRemarks(); }); });
    personal->addWidget(save);
    v->addLayout(personal);
    auto* back = returnButton();
    v->addWidget(back);
    return box;
}

QWidget* Xb4Screen::buildCatalogue() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("報表選項"), box);
    auto* grid = new QGridLayout(group);
    m_options = new QButtonGroup(group);
    m_options->setObjectName(QStringLiteral("Optiongroup2"));
    for (const CatalogueOption& o : catalogueOptions()) {
        auto* b = new QRadioButton(QStringLiteral("%1. %2").arg(o.number).arg(o.caption), group);
        b->setObjectName(o.caption);
        // The button id is the catalogue number, which printChosen() reads back through
        // checkedId().
        m_options->addButton(b, o.number);
        // Fills columns of eight from top to bottom: option 8 lands in row 7 of column 0, option 9
        // in row 0 of column 1, and option 13 in row 4 of column 1.
        grid->addWidget(b, (o.number - 1) % 8, (o.number - 1) / 8);
    }
    v->addWidget(group);

    auto* switches = new QGridLayout;
    m_preview = check(QStringLiteral("預覽"), box);
    m_threeCopies = check(QStringLiteral("分三聯"), box);
    m_singleGroup = check(QStringLiteral("不分頁"), box);
    m_noSubsidy = check(QStringLiteral("不印補"), box);
    m_account = check(QStringLiteral("帳號"), box);
    m_account->setChecked(true);
    m_byUnit = check(QStringLiteral("單位"), box);
    m_workbook = check(QStringLiteral("存底檔案"), box);
    QList<QCheckBox*> boxes{m_preview, m_threeCopies, m_singleGroup, m_noSubsidy, m_account, m_byUnit, m_workbook};
    // Four switches to a row, so the fifth one, index 4, starts row 1.
    for (int i = 0; i < boxes.size(); ++i) switches->addWidget(boxes[i], i / 4, i % 4);
    v->addLayout(switches);

    auto* arrears = new QHBoxLayout;
    arrears->addWidget(new QLabel(QStringLiteral("工資墊償："), box));
    m_arrears = new ui::Edit(box);
    m_arrears->setObjectName(QStringLiteral("Text17"));
    m_arrears->setNumberMask(ui::NumberMask::of(u"#######"));
    m_arrears->setNumber(Decimal(0));
    m_arrears->setFixedWidth(90);
    // A typed amount is kept apart from one the register computed and showed.
    connect(m_arrears, &QLineEdit::textEdited, this,
            [this] { m_typedArrears = m_arrears->number().value_or(Decimal()).roundedInt(); });
    arrears->addWidget(m_arrears);
    arrears->addStretch();
    v->addLayout(arrears);

    v->addWidget(new QLabel(QStringLiteral("存底報表備註："), box));
    m_remark = new QPlainTextEdit(box);
    m_remark->setObjectName(QStringLiteral("Edit1"));
    m_remark->setFixedHeight(44);
    v->addWidget(m_remark);
    auto* notice = new QHBoxLayout;
    notice->addWidget(new QLabel(QStringLiteral("通知單備註："), box));
    m_notice = new ui::BoundEdit(*m_a1, QStringLiteral("通知"), box);
    m_notice->setObjectName(QStringLiteral("Text14"));
    notice->addWidget(m_notice, 1);
    v->addLayout(notice);

    auto* print = ui::button(QStringLiteral("報表列印"), box);
    connect(print, &QPushButton::clicked, this, [this] { guarded([this] { printChosen(); }); });
    v->addWidget(print);

    auto* exportRow = new QHBoxLayout;
    m_exportFile = new QLineEdit(box);
    m_exportFile->setObjectName(QStringLiteral("Text15"));
    m_exportFile->setReadOnly(true);
    // The box is read-only; eventFilter() turns a mouse press on it into the file dialog, and the
    // export button stays disabled until that yields a path.
    m_exportFile->installEventFilter(this);
    m_export = ui::button(QStringLiteral("印至檔案"), box);
    m_export->setObjectName(QStringLiteral("Command9"));
    m_export->setEnabled(false);
    connect(m_export, &QPushButton::clicked, this, [this] { guarded([this] { exportSheets(); }); });
    exportRow->addWidget(m_exportFile, 1);
    exportRow->addWidget(m_export);
    v->addLayout(exportRow);

    m_mail = ui::button(QStringLiteral("自動以 E-mail 分送同仁「薪資通知」"), box);
    m_mail->setObjectName(QStringLiteral("Command11"));
    m_mail->setEnabled(false);
    const bool mailFolders = QFileInfo(root::file(QStringLiteral("mail"))).isDir() ||
                             QFileInfo(root::file(QStringLiteral("html"))).isDir();
    // Without a mail or html folder in the installation root the button is hidden. Where it is
    // shown, it still waits for monthChosen() to find a month with pay rows.
    m_mail->setVisible(mailFolders);
    connect(m_mail, &QPushButton::clicked, this, [this] {
        guarded([this] {
            mailNotices(payYear(), payMonth(), staffFilter());
        });
    });
    v->addWidget(m_mail);
    m_changeRecords = check(QStringLiteral("輸入「退撫基金」異動資料"), box);
    // clicked is used rather than toggled, so setting the tick from code does not open or hide the
    // editor. An action set through setChangeRecordAction() takes precedence over the built-in
    // one.
    connect(m_changeRecords, &QCheckBox::clicked, this, [this] {
        guarded([this] {
            if (changeRecordAction()) changeRecordAction()(*this);
            else showChangeRecordEditor(*this);
        });
    });
    v->addWidget(m_changeRecords);
    v->addStretch();
    return box;
}

QWidget* Xb4Screen::buildLayoutArea() {
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    // Builds one side of the layout area, payable or deduction, and hands its picker and slot
    // boxes back through the last two reference parameters. The lambda captures by reference,
    // which holds because it is called only within this function.
    auto side = [&](Side which, const QString& heading, const QString& pickerName, const QString& resetName,
                    QListWidget*& picker, QList<QLineEdit*>& slotBoxes) {
        auto* g = new QGroupBox(heading, box);
        auto* v = new QVBoxLayout(g);
        picker = list(pickerName, g);
        picker->setFixedHeight(110);
        v->addWidget(picker);
        auto* reset = ui::button(QStringLiteral("重新設定"), g);
        reset->setObjectName(resetName);
        // This handler outlives the function, so it captures the side by value. It stores before
        // it refreshes, so a failed write leaves the boxes showing the earlier layout.
        connect(reset, &QPushButton::clicked, this, [this, which] {
            guarded([this, which] {
                resetSide(m_layout, which);
                storeLayout();
                refreshSlots();
            });
        });
        v->addWidget(reset);
        const QString prefix = which == Side::Payable ? QStringLiteral("txt發") : QStringLiteral("txt扣");
        for (int n = 1; n <= kSlots; ++n) {
            auto* e = new QLineEdit(g);
            e->setObjectName(prefix + QString::number(n));
            e->setReadOnly(true);
            e->setToolTip(kSlotTip);
            e->setFixedWidth(110);
            e->installEventFilter(this);
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(QString::number(n), g));
            row->addWidget(e);
            v->addLayout(row);
            // Boxes are appended in slot order, so slot n is at index n - 1; eventFilter() and
            // refreshSlots() count on it.
            slotBoxes.append(e);
        }
        v->addStretch();
        h->addWidget(g);
    };
    side(Side::Payable, QStringLiteral("應發項目設定"), QStringLiteral("List1"), QStringLiteral("Command1"), m_payPicker,
         m_paySlots);
    side(Side::Deduction, QStringLiteral("應扣項目設定"), QStringLiteral("List2"), QStringLiteral("Command3"), m_dedPicker,
         m_dedSlots);
    connect(m_payPicker, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { guarded([this, i] { payablePicked(i); }); });
    connect(m_dedPicker, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { guarded([this, i] { deductionPicked(i); }); });
    return box;
}

// Gives the read-only boxes their mouse behaviour: a press on the export box picks a file, and a
// press on a slot removes its item. Returning true consumes the press, so the line edit does not
// handle it as well. Other events go on to the base class.
bool Xb4Screen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_exportFile) {
            guarded([this] { pickExportFile(); });
            return true;
        }
        for (int n = 1; n <= kSlots; ++n) {
            // value() gives a null pointer for an index beyond the list, which matters because the
            // export box is filtered before the slot boxes have been made.
            if (watched == m_paySlots.value(n - 1)) {
                guarded([this, n] { slotClicked(Side::Payable, n); });
                return true;
            }
            if (watched == m_dedSlots.value(n - 1)) {
                guarded([this, n] { slotClicked(Side::Deduction, n); });
                return true;
            }
        }
    }
    return ui::Screen::eventFilter(watched, event);
}

// ---- Month and period --------------------------------------------------------------------

QString Xb4Screen::payYear() const { return text::trim(ui::chosen(m_year)); }
QString Xb4Screen::payMonth() const { return text::trim(ui::chosen(m_month)); }
// Joins year and month into the form held in 年月: 113 and 05 give 11305. An empty result means that
// one of the two is not chosen, and callers treat it as no month.
QString Xb4Screen::monthKey() const {
    if (payYear().isEmpty() || payMonth().isEmpty()) return {};
    return payYear() + payMonth();
}

// Looks for one undeleted pay row of the month and stops at the first; an empty key counts as no
// rows.
bool Xb4Screen::monthHasRows(const QString& key) const {
    if (key.isEmpty()) return false;
    for (int r : m_b4->visibleRows())
        if (!m_b4->isDeleted(r) && m_b4->trimmed(r, u"年月") == key) return true;
    return false;
}

// Copies the index, which works because both boxes list the same years. The printed year can still
// be changed on its own afterwards.
void Xb4Screen::yearChosen() { m_showYear->setCurrentIndex(m_year->currentIndex()); }

void Xb4Screen::monthChosen() {
    m_showMonth->setCurrentIndex(m_month->currentIndex());
    const QString key = monthKey();
    // Remembers which month the pickers were filled for. conditions() uses it for later picks, so
    // a pick is judged by the month whose entries are on show even if the year box has moved
    // since.
    m_pickerMonth = key;
    // The flag is taken from the first visible row of a1, and a value of 1 in 非扣 sets it.
    const bool perMonth = m_a1->integer(m_a1->visibleRows().value(0), u"非扣") == 1;
    m_payPicker->clear();
    m_payPicker->addItems(payablePickerEntries(*m_b4, *m_b3, key));
    m_dedPicker->clear();
    m_dedPicker->addItems(deductionPickerEntries(*m_b4, *m_b3, key, perMonth));
    if (monthHasRows(key)) m_mail->setEnabled(true);
}

// ---- Staff range -------------------------------------------------------------------------

void Xb4Screen::rangeOptionChosen(int option) {
    // The chosen entries go as well, because staffFilter() reads them according to the option
    // checked now; a surname left over would be read as, say, a unit.
    m_groups->clear();
    for (QListWidget* l : m_people) l->clear();
    m_chosen->clear();
    QStringList entries;
    switch (option) {
    case 1: entries = ui::surnameEntries(*m_b1); break;
    case 2: entries = ui::classEntries(*m_a9, m_b1, ui::ClassList::Used); break;
    case 3: entries = ui::orderedEntries(*m_a7, u"單位"); break;
    case 4: entries = ui::orderedEntries(*m_a6, u"職稱"); break;
    default: break;
    }
    m_groups->addItems(entries);
}

// In person mode staffFilter() reads the staff numbers behind the chosen entries, otherwise their
// texts. Emptying the list on each switch keeps entries of one kind from being read as the other.
void Xb4Screen::personModeChanged() { m_chosen->clear(); }

void Xb4Screen::clearChosen() { m_chosen->clear(); }

// Without person mode the group itself joins the chosen entries. In person mode nothing is chosen
// yet: the three lists are filled with the group's staff, and a click there goes to
// personChosen().
void Xb4Screen::groupChosen(QListWidgetItem* item) {
    if (!item) return;
    const QString entry = item->text();
    if (!m_persons->isChecked()) {
        for (int i = 0; i < m_chosen->count(); ++i)
            if (m_chosen->item(i)->text().startsWith(entry)) return;
        m_chosen->addItem(entry);
        return;
    }
    // Person mode: the group's staff, by name, 28 to a list.
    const int option = m_range->checkedId();
    // The group list gets its entries after a range option is clicked, so the last branch stands
    // for option 4, the title.
    const ui::GroupOption by = option == 1   ? ui::GroupOption::Surname
                               : option == 2 ? ui::GroupOption::Class
                               : option == 3 ? ui::GroupOption::Unit
                                             : ui::GroupOption::Title;
    ui::StaffGroup group{by, entry};
    const auto matches = group.tableMatch();
    dbf::RowSet staff(m_b1->fields());
    QList<std::pair<QString, QString>> people;
    for (int r : m_b1->visibleRows())
        if (!m_b1->isDeleted(r) && matches(*m_b1, r)) people.append({m_b1->trimmed(r, u"姓名"), m_b1->trimmed(r, u"no")});
    // Names are compared in Big5 order. The sort is stable, so people of the same name keep their
    // order in the staff table.
    std::stable_sort(people.begin(), people.end(),
                     [](const auto& a, const auto& b) { return big5::compare(a.first, b.first) < 0; });
    for (QListWidget* l : m_people) l->clear();
    for (int i = 0; i < people.size(); ++i) {
        // With 28 to a list, people 0 to 27 go to the first and 28 to 55 to the second; the cap at
        // 2 puts everyone from 56 on into the third, however many there are.
        QListWidget* l = m_people[std::min(i / kPersonsPerList, 2)];
        auto* it = new QListWidgetItem(people[i].first, l);
        it->setData(Qt::UserRole, people[i].second);
    }
}

void Xb4Screen::personChosen(QListWidget* from, QListWidgetItem* item) {
    if (!item) return;
    const QString no = item->data(Qt::UserRole).toString();
    if (from == m_people[0])
        for (int i = 0; i < m_chosen->count(); ++i)
            if (m_chosen->item(i)->data(Qt::UserRole).toString() == no) return;
    // The number is shown after the name to tell people of the same name apart. The copy in the
    // item data is what staffFilter() uses, so the text is for display.
    auto* it = new QListWidgetItem(item->text() + QStringLiteral(" ") + no, m_chosen);
    it->setData(Qt::UserRole, no);
}

// Turns the chosen entries into a filter: staff numbers in person mode, otherwise group texts
// together with the checked range option. With nothing chosen, or no range option checked outside
// person mode, it returns a default-constructed filter.
StaffFilter Xb4Screen::staffFilter() const {
    if (m_chosen->count() == 0) return StaffFilter();
    QStringList entries;
    for (int i = 0; i < m_chosen->count(); ++i)
        entries << (m_persons->isChecked() ? m_chosen->item(i)->data(Qt::UserRole).toString() : m_chosen->item(i)->text());
    if (m_persons->isChecked()) return StaffFilter::persons(entries);
    const int option = m_range->checkedId();
    if (option < 1 || option > 4) return StaffFilter();
    // The cast needs the values of StaffFilter::By to match the button ids 1 to 4 set in
    // buildPeriodAndRange().
    return StaffFilter::groups(StaffFilter::By(option), entries);
}

// ---- Report column layout ------------------------------------------------------------------

FixedConditions Xb4Screen::conditions() const { return fixedConditions(*m_a1, *m_b1, *m_b4, m_pickerMonth); }

// Layout and work list are written together, since choosing or removing an item is given both;
// storing one alone could leave them out of step after a restart.
void Xb4Screen::storeLayout() {
    writeLayout(*m_d1, m_layout);
    saveWorkList(m_work);
}

void Xb4Screen::refreshSlots() {
    for (int n = 1; n <= kSlots; ++n) {
        m_paySlots[n - 1]->setText(m_layout.slot(Side::Payable, n).name);
        m_dedSlots[n - 1]->setText(m_layout.slot(Side::Deduction, n).name);
    }
}

// Same sequence as for a deduction: change the layout in memory, store it, then show it. If the
// choice throws, nothing is stored and the slots keep their texts.
void Xb4Screen::payablePicked(QListWidgetItem* item) {
    if (!item) return;
    choosePayable(m_layout, m_work, item->text(), conditions());
    storeLayout();
    refreshSlots();
}

void Xb4Screen::deductionPicked(QListWidgetItem* item) {
    if (!item) return;
    chooseDeduction(m_layout, m_work, item->text(), conditions());
    storeLayout();
    refreshSlots();
}

// Slot numbers start at 1, as in the layout.
void Xb4Screen::slotClicked(Side side, int n) {
    removeSlot(m_layout, m_work, side, n);
    storeLayout();
    refreshSlots();
}

// ---- Printing ------------------------------------------------------------------------------

QString Xb4Screen::signature() const {
    return payroll::signatureLine(payroll::signatureCaptions(*m_a1), payroll::SignatureForm::NineCaptions, 110);
}

// Runs the catalogue program of an option. An unknown number, such as the -1 of no checked button,
// does nothing. Options 17 and 18 are also noted in labelOption; the rest leave that field as it
// was.
void Xb4Screen::runOption(int option, RunContext& ctx) {
    const CatalogueOption* o = findOption(option);
    if (!o) return;
    ctx.option = option;
    if (option == 17 || option == 18) ctx.labelOption = option;
    runProgram(o->program, ctx, o->caption);
}

// Copies the switches into a fresh context on each print, so nothing carries over from the
// previous run except the typed arrears. A program that needs pay rows runs just for a month that
// has them; the others run even with no month chosen.
void Xb4Screen::printChosen() {
    const int option = m_options->checkedId();
    RunContext ctx;
    ctx.showAccount = m_account->isChecked();
    ctx.toWorkbook = m_workbook->isChecked();
    ctx.noSubsidy = m_noSubsidy->isChecked();
    ctx.signature = signature();
    payroll::setSignature(ctx.signature);
    ctx.preview = m_preview->isChecked();
    ctx.staff = staffFilter();
    ctx.print = screens::printerFor(this);
    const CatalogueOption* chosen = findOption(option);

    if (!monthKey().isEmpty()) {
        const QString period = periodText(ui::chosen(m_showYear), ui::chosen(m_showMonth));
        // Written before the program starts, and for any chosen month, even if no report follows.
        payroll::writeDisplayPeriod(*m_a1, period);
        ctx.month = monthKey();
        if (chosen && chosen->needsMonthRows && monthHasRows(ctx.month)) {
            // The remark, the grouping switches and the arrears are passed on for option 1 alone;
            // other options see the context's defaults.
            if (option == 1) {
                ctx.registerRemark = m_remark->toPlainText();
                ctx.singleGroup = m_singleGroup->isChecked();
                ctx.byUnit = m_byUnit->isChecked();
                ctx.wageArrears = Decimal(m_typedArrears);
            }
            if (option == 13) ctx.threeCopies = m_threeCopies->isChecked();
            runOption(option, ctx);
            // The context is passed by reference, so this shows the amount as the program left it.
            // m_typedArrears is not touched, and the next run starts again from the typed figure.
            if (option == 1) m_arrears->setNumber(ctx.wageArrears);
        }
    }
    // Cannot run a second program after the block above, because the two conditions on
    // needsMonthRows exclude each other.
    if (chosen && !chosen->needsMonthRows) runOption(option, ctx);
}

// Writes the remark into the month's pay rows of the chosen staff and needs at least one chosen
// entry. An empty remark box clears the remark in those rows.
void Xb4Screen::saveRemarks() {
    if (m_chosen->count() == 0) return;
    const StaffFilter filter = staffFilter();
    const QString key = monthKey();
    const QString remark = m_personal->text();
    // Maps each staff number to its first undeleted row, which spares a search of the staff table
    // for every pay row. If a number occurs twice, the first row decides.
    QHash<QString, int> staffRow;
    for (int r : m_b1->visibleRows())
        if (!m_b1->isDeleted(r) && !staffRow.contains(m_b1->trimmed(r, u"no"))) staffRow.insert(m_b1->trimmed(r, u"no"), r);
    for (int r : m_b4->visibleRows()) {
        if (m_b4->isDeleted(r) || key.isEmpty() || m_b4->trimmed(r, u"年月") != key) continue;
        const auto it = staffRow.constFind(m_b4->trimmed(r, u"no"));
        // The filter works on staff rows, not pay rows, so each pay row is judged by its person's
        // staff record. A pay row without one is skipped.
        if (it == staffRow.constEnd() || !filter.accepts(*m_b1, *it)) continue;
        m_b4->setText(r, u"註", remark);
    }
    prompt::message(QStringLiteral("存檔完成!!"), prompt::kTitle, prompt::Icon::Information);
}

// ---- Pay-sheet workbook --------------------------------------------------------------------

void Xb4Screen::pickExportFile() {
    // Without a month there is nothing to export, so the dialog does not open.
    if (monthKey().isEmpty()) return;
    const QString path = ui::pick::saveFile(this, QStringLiteral("印至檔案"), QStringLiteral("Excel (*.xls)"));
    m_exportFile->setText(path);
    // An empty path empties the box and disables the export button again, even if a file had been
    // picked before.
    m_export->setEnabled(!path.isEmpty());
}

void Xb4Screen::exportSheets() {
    const QString path = m_exportFile->text();
    if (path.isEmpty() || monthKey().isEmpty()) return;
    // An Error thrown here goes to guarded(), so the completion message appears only after the
    // export has returned.
    exportPaySheets(payYear(), payMonth(), path);
    prompt::message(QStringLiteral("「個人薪資」檔案印製完成!!"), prompt::kTitle, prompt::Icon::Information);
}

} // namespace lorq::reports
