/*
 * Builds a form over row 0 of table a1, together with a grid for the class names of table a9. The
 * constructor opens both tables and then calls build(), which places the groups in two columns.
 * Plain amounts and rates go through box(), which ties one a1 field to one edit; the two regional
 * edits are bound separately because showRegionalLevel() moves them between pairs of fields. The
 * report order is written straight from a button click, and the class names are edited in a
 * scratch table that the grid writes back to a9. There is no step that gathers and saves the form.
 */
#include "master/screens/xa3_screen.h"
#include "data/release_values.h"
#include "master/payclass.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/root.h"
#include "platform/services/prompt.h"
#include "platform/ui/bound.h"
#include "platform/ui/grid.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lorq::master {

namespace {

// A mask passed to box() does two things: it limits the edit to this pattern, here seven digits,
// and it selects the wider of the two box widths.
const QString kMoney = QStringLiteral("#,###,###");

// The civil-service insurance annuity rates of this release, as the login writes them into
// 公年_比, 公年_比A, 公年_比F and 公年_比L. The list only shows them; its captions follow the
// fields in that order.
constexpr const char* kAnnuityCaptions[] = {"公保年金", "公保年金A", "公保年金F", "公保年金L"};

// The regional allowance fields of each level: base amount and cap of the seniority ratio.
struct RegionalLevel {
    const char* caption;
    // The name of an a1 field, not an amount; showRegionalLevel() binds the edit to it.
    const char* amount;
    const char* cap;
};
// The position here is the index in the level list: regionalGroup() adds the captions in this
// order and showRegionalLevel() uses the index to find the fields. Index 1 thus means 第二級 with the
// fields 地2 and 地上2.
constexpr RegionalLevel kRegionalLevels[] = {
    {"第一級", "地", "地上"},
    {"第二級", "地2", "地上2"},
    {"第三級", "地3", "地上3"},
};

// The object name is built from the text, so labels with the same text share a name. 自付額 occurs
// three times in deductionGroup(), so a lookup by name does not single out one of them.
QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("標籤_") + text);
    return l;
}

QLabel* header(const QString& text, QWidget* parent) {
    QLabel* l = label(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QGroupBox* group(const QString& caption, QWidget* parent) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(caption);
    return g;
}

} // namespace

// The order matters: build() binds widgets to a1 and reads a9, so both tables must be open and a1
// must have its row before it runs. The members hold just the addresses of what keep() returns.
Xa3Screen::Xa3Screen(QWidget* parent) : ui::Screen(QStringLiteral("各項薪資扣繳標準"), parent) {
    setObjectName(QStringLiteral("XA3"));
    m_a1 = &keep(dbf::Table::open(root::table(QStringLiteral("dbf/a1")), dbf::OpenMode::Shared));
    // box() and the report order address row 0 directly, so a table without rows has to stop the
    // screen before any widget is bound.
    if (m_a1->rowCount() == 0) throw Error(QStringLiteral("單位基本資料 a1 沒有資料列"));
    m_a9 = &keep(dbf::Table::open(root::table(QStringLiteral("dbf/a9")), dbf::OpenMode::Shared));
    build();
}

Xa3Screen::~Xa3Screen() = default;

// The field name serves both as the object name and as the a1 column to bind. An empty mask gives
// a default NumberMask and a narrow box, as the rates use; amounts pass a mask. The edit starts as
// a child of the screen and moves to its group when a layout there takes it in.
ui::BoundEdit* Xa3Screen::box(const QString& field, QStringView mask) {
    auto* e = new ui::BoundEdit(this);
    e->setObjectName(field);
    e->bind(*m_a1, field, 0, mask.isEmpty() ? ui::NumberMask() : ui::NumberMask::of(mask));
    e->setInputMethod(false);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(mask.isEmpty() ? 72 : 104);
    return e;
}

// Each group method returns a finished widget, and this method decides just where it goes. The two
// columns share the width equally through their stretch factors of 1. On the left the settings row
// takes the spare height; on the right a stretch takes it, which keeps the return button at the
// bottom.
void Xa3Screen::build() {
    setStyleSheet(QStringLiteral("QLineEdit:focus, QComboBox:focus { background: red; color: white; }"));
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);

    auto* left = new QVBoxLayout;
    left->addWidget(taxGroup());
    // The report settings and the class names side by side, so that the screen fits a
    // laptop's 768 lines.
    auto* settings = new QHBoxLayout;
    settings->addWidget(reportGroup());
    // The stretch factor gives the spare width of this row to the class grid instead of the report
    // switches.
    settings->addWidget(classGroup(), 1);
    left->addLayout(settings, 1);
    columns->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(deductionGroup());
    auto* lower = new QHBoxLayout;
    auto* lowerLeft = new QVBoxLayout;
    lowerLeft->addWidget(employerGroup());
    lowerLeft->addWidget(supplementaryGroup());
    lower->addLayout(lowerLeft);
    auto* lowerRight = new QVBoxLayout;
    lowerRight->addWidget(regionalGroup());
    lowerRight->addWidget(taxableGroup());
    lower->addLayout(lowerRight);
    right->addLayout(lower);
    right->addStretch(1);
    auto* exit = new QHBoxLayout;
    exit->addStretch(1);
    exit->addWidget(returnButton());
    right->addLayout(exit);
    columns->addLayout(right, 1);
    resize(1240, 680);
}

// Income-tax withholding: the switch, the exemption, deductions and flat rate, and the
// brackets of the annual table.
QWidget* Xa3Screen::taxGroup() {
    QGroupBox* g = group(QStringLiteral("薪資所得稅扣繳標準"), this);
    auto* v = new QVBoxLayout(g);
    auto* withholds = new ui::BoundCheck(QStringLiteral("本單位課稅"), *m_a1, QStringLiteral("稅"), g);
    withholds->setObjectName(QStringLiteral("稅"));
    v->addWidget(withholds);

    auto* items = new QGridLayout;
    items->addWidget(header(QStringLiteral("計算項目"), g), 0, 0);
    items->addWidget(header(QStringLiteral("金  額"), g), 0, 1);
    const std::pair<const char*, const char*> rows[] = {
        {"免稅額", "稅_免額"}, {"標準扣除額", "稅_標準"}, {"薪資特別扣除額", "稅_特別"},
        {"薪資外扣取率", "稅_比"}, {"扣繳下限", "稅_下"},
    };
    // Row 0 holds the headings, so the items start at row 1.
    int r = 1;
    for (auto [caption, field] : rows) {
        const QString f = QString::fromUtf8(field);
        items->addWidget(label(QString::fromUtf8(caption), g), r, 0);
        // The flat rate is a fraction without a mask; the amounts take "#,###,###".
        items->addWidget(box(f, f == u"稅_比" ? QStringView() : QStringView(kMoney)), r, 1);
        ++r;
    }
    v->addLayout(items);

    auto* brackets = new QGridLayout;
    brackets->addWidget(header(QStringLiteral("級別"), g), 0, 0);
    // The heading spans four columns because a bracket row may need a lower bound, a sign, an
    // upper bound and another sign.
    brackets->addWidget(header(QStringLiteral("綜合所得淨額"), g), 0, 1, 1, 4);
    brackets->addWidget(header(QStringLiteral("稅率"), g), 0, 5);
    brackets->addWidget(header(QStringLiteral("累進差額"), g), 0, 6);
    const char* names[] = {"一", "二", "三", "四", "五"};
    // The first bracket has no lower bound and the fifth no upper one, so there is no box for 稅_a1
    // or 稅_b5. Row 3, for example, binds 稅_a3, 稅_b3, 稅_c3 and 稅_d3. The column positions stay
    // fixed, so the bounds line up although the end rows leave cells empty.
    for (int i = 1; i <= 5; ++i) {
        brackets->addWidget(header(QString::fromUtf8(names[i - 1]), g), i, 0);
        if (i == 1) {
            brackets->addWidget(box(QStringLiteral("稅_b1"), kMoney), i, 3);
            brackets->addWidget(label(QStringLiteral("以下"), g), i, 4);
        } else if (i == 5) {
            brackets->addWidget(box(QStringLiteral("稅_a5"), kMoney), i, 1);
            brackets->addWidget(label(QStringLiteral("以上"), g), i, 2);
        } else {
            brackets->addWidget(box(QStringLiteral("稅_a%1").arg(i), kMoney), i, 1);
            brackets->addWidget(label(QStringLiteral("～"), g), i, 2);
            brackets->addWidget(box(QStringLiteral("稅_b%1").arg(i), kMoney), i, 3);
        }
        brackets->addWidget(box(QStringLiteral("稅_c%1").arg(i)), i, 5);
        brackets->addWidget(box(QStringLiteral("稅_d%1").arg(i), kMoney), i, 6);
    }
    v->addLayout(brackets);
    return g;
}

// Deductions: the insurance rates and shares, the annuity reference list, the pension
// fund, mutual aid and health insurance.
QWidget* Xa3Screen::deductionGroup() {
    QGroupBox* g = group(QStringLiteral("各項代扣款扣繳標準"), this);
    auto* v = new QVBoxLayout(g);

    auto* insurance = new QGridLayout;
    // These headings span two rows because the health insurance heading beside them is split into
    // two sub-headings in the second row. The data rows therefore start at row 2.
    insurance->addWidget(header(QStringLiteral("保額比率"), g), 0, 1, 2, 1);
    insurance->addWidget(header(QStringLiteral("自付額"), g), 0, 2, 2, 1);
    insurance->addWidget(header(QStringLiteral("單位負擔"), g), 0, 3, 2, 1);
    insurance->addWidget(header(QStringLiteral("全民健康保險"), g), 0, 4, 1, 2);
    insurance->addWidget(header(QStringLiteral("自付額"), g), 1, 4);
    insurance->addWidget(header(QStringLiteral("單位負擔"), g), 1, 5);
    insurance->addWidget(header(QStringLiteral("職業災害"), g), 0, 6, 2, 1);
    insurance->addWidget(header(QStringLiteral("工資墊償"), g), 0, 7, 2, 1);
    insurance->addWidget(label(QStringLiteral("公保"), g), 2, 0);
    insurance->addWidget(box(QStringLiteral("公_比")), 2, 1);
    insurance->addWidget(box(QStringLiteral("公_自")), 2, 2);
    insurance->addWidget(box(QStringLiteral("公_單")), 2, 3);
    insurance->addWidget(box(QStringLiteral("公_健自")), 2, 4);
    insurance->addWidget(box(QStringLiteral("公_健單")), 2, 5);
    insurance->addWidget(label(QStringLiteral("勞保"), g), 3, 0);
    insurance->addWidget(box(QStringLiteral("勞_比")), 3, 1);
    insurance->addWidget(box(QStringLiteral("勞_自")), 3, 2);
    insurance->addWidget(box(QStringLiteral("勞_單")), 3, 3);
    insurance->addWidget(box(QStringLiteral("勞_健自")), 3, 4);
    insurance->addWidget(box(QStringLiteral("勞_健單")), 3, 5);
    insurance->addWidget(box(QStringLiteral("職_比")), 3, 6);
    insurance->addWidget(box(QStringLiteral("償_比")), 3, 7);
    v->addLayout(insurance);

    auto* extra = new QHBoxLayout;
    extra->addWidget(label(QStringLiteral("就業保險"), g));
    extra->addWidget(box(QStringLiteral("勞_就")));
    extra->addSpacing(24);
    extra->addWidget(label(QStringLiteral("公年"), g));
    m_annuity = new QComboBox(g);
    m_annuity->setObjectName(QStringLiteral("公年"));
    const auto& rates = data::releaseValues().annuityRates;
    // The loop ends with the shorter of the two lists, so a surplus rate gets no entry and a
    // missing one leaves its caption out. The rate travels as the item's data, from where the
    // read-only box takes it.
    for (int i = 0; i < rates.size() && i < int(std::size(kAnnuityCaptions)); ++i)
        m_annuity->addItem(QString::fromUtf8(kAnnuityCaptions[i]), rates[i].second.toString());
    // Adding the first item to an empty combo box selects it. The selection is undone before the
    // signal is connected, so the rate box starts empty.
    m_annuity->setCurrentIndex(-1);
    extra->addWidget(m_annuity);
    m_annuityRate = new QLineEdit(g);
    m_annuityRate->setObjectName(QStringLiteral("公年_率"));
    m_annuityRate->setReadOnly(true);
    m_annuityRate->setFocusPolicy(Qt::NoFocus);
    m_annuityRate->setAlignment(Qt::AlignRight);
    extra->addWidget(m_annuityRate);
    connect(m_annuity, &QComboBox::currentIndexChanged, this,
            [this](int) { m_annuityRate->setText(m_annuity->currentData().toString()); });
    // The rate of the code 公保年 has its box, kept out of sight: the login sets it.
    ui::BoundEdit* annuityField = box(QStringLiteral("公年_比"));
    // This box is in no layout, so without hide() it would appear in the corner of the screen.
    annuityField->hide();
    extra->addStretch(1);
    v->addLayout(extra);

    auto* schemes = new QGridLayout;
    const char* heads[] = {"區分", "倍  數", "保險費率", "扣繳比率", "自付額", "平均眷口", "口數上限"};
    for (int c = 0; c < 7; ++c) schemes->addWidget(header(QString::fromUtf8(heads[c]), g), 0, c);
    // The check goes into column 0, where the other row has a plain label. The columns after it
    // follow heads[], so a scheme leaves a gap where it has no field: 撫_自 goes to column 4 and
    // column 3 stays empty.
    auto check = [&](const QString& caption, const QString& field, int row) {
        auto* b = new ui::BoundCheck(caption, *m_a1, field, g);
        b->setObjectName(field);
        schemes->addWidget(b, row, 0);
    };
    check(QStringLiteral("退撫基金"), QStringLiteral("撫"), 1);
    schemes->addWidget(box(QStringLiteral("撫_倍")), 1, 1);
    schemes->addWidget(box(QStringLiteral("撫_比")), 1, 2);
    schemes->addWidget(box(QStringLiteral("撫_自")), 1, 4);
    check(QStringLiteral("福利互助"), QStringLiteral("助"), 2);
    schemes->addWidget(box(QStringLiteral("助_比")), 2, 3);
    check(QStringLiteral("警察互助"), QStringLiteral("警"), 3);
    schemes->addWidget(box(QStringLiteral("警_比")), 3, 3);
    schemes->addWidget(label(QStringLiteral("全民健康保險"), g), 4, 0);
    schemes->addWidget(box(QStringLiteral("健_比")), 4, 2);
    schemes->addWidget(box(QStringLiteral("健_口")), 4, 5);
    schemes->addWidget(box(QStringLiteral("健_上")), 4, 6);
    v->addLayout(schemes);

    auto* base = new QHBoxLayout;
    base->addWidget(label(QStringLiteral("健保投保比"), g));
    // 健_比率 is a different field from 健_比, which sits in the grid above.
    base->addWidget(box(QStringLiteral("健_比率")));
    base->addStretch(1);
    v->addLayout(base);
    return g;
}

// Employer contribution rates of the labour pension and separation savings.
QWidget* Xa3Screen::employerGroup() {
    QGroupBox* g = group(QStringLiteral("公提勞退準備金"), this);
    auto* l = new QGridLayout(g);
    const std::pair<const char*, const char*> rows[] = {{"勞退新制", "勞退"}, {"離職儲金", "離儲"}, {"勞退舊制", "勞退舊"}};
    int r = 0;
    for (auto [caption, field] : rows) {
        l->addWidget(label(QString::fromUtf8(caption), g), r, 0);
        l->addWidget(box(QString::fromUtf8(field)), r, 1);
        ++r;
    }
    return g;
}

// Supplementary health premium: the floors of the two income formats and the rate.
QWidget* Xa3Screen::supplementaryGroup() {
    QGroupBox* g = group(QStringLiteral("補充保費扣繳下限"), this);
    auto* l = new QGridLayout(g);
    l->addWidget(label(QStringLiteral("格式 50"), g), 0, 0);
    l->addWidget(box(QStringLiteral("保下"), u"###,###"), 0, 1);
    l->addWidget(label(QStringLiteral("格式 9A"), g), 1, 0);
    l->addWidget(box(QStringLiteral("保下9"), u"###,###"), 1, 1);
    l->addWidget(label(QStringLiteral("費率"), g), 2, 0);
    l->addWidget(box(QStringLiteral("補保_比")), 2, 1);
    return g;
}

// Regional allowance: one pair of boxes for the level the list shows.
QWidget* Xa3Screen::regionalGroup() {
    QGroupBox* g = group(QStringLiteral("地域加給"), this);
    auto* l = new QGridLayout(g);
    m_level = new QComboBox(g);
    m_level->setObjectName(QStringLiteral("級別"));
    for (const RegionalLevel& r : kRegionalLevels) m_level->addItem(QString::fromUtf8(r.caption));
    // box() is not used here because it binds to one field for good. These two edits stay unbound
    // until the showRegionalLevel() call below.
    m_regionalAmount = new ui::BoundEdit(g);
    m_regionalAmount->setObjectName(QStringLiteral("基本數額"));
    m_regionalAmount->setInputMethod(false);
    m_regionalAmount->setAlignment(Qt::AlignRight);
    m_regionalCap = new ui::BoundEdit(g);
    m_regionalCap->setObjectName(QStringLiteral("加成上限"));
    m_regionalCap->setInputMethod(false);
    m_regionalCap->setAlignment(Qt::AlignRight);
    l->addWidget(label(QStringLiteral("級別"), g), 0, 0);
    l->addWidget(m_level, 0, 1);
    l->addWidget(label(QStringLiteral("基本數額"), g), 1, 0);
    l->addWidget(m_regionalAmount, 1, 1);
    l->addWidget(label(QStringLiteral("加成上限"), g), 2, 0);
    l->addWidget(m_regionalCap, 2, 1);
    m_level->setCurrentIndex(0);
    // The first display is asked for directly and the signal is connected afterwards, so the slot
    // handles later changes alone.
    showRegionalLevel(0);
    connect(m_level, &QComboBox::currentIndexChanged, this, [this](int i) { showRegionalLevel(i); });
    return g;
}

// The boxes show the level chosen. What was typed into them is stored first, under the
// level they showed, so that a level changed while a box still has the focus loses nothing.
void Xa3Screen::showRegionalLevel(int level) {
    // A combo box without a selection reports -1, which must not reach the array.
    if (level < 0 || level >= int(std::size(kRegionalLevels))) return;
    // Both edits are stored before either is bound again, since binding replaces the field they
    // would be stored under. The first call comes before any binding exists, so store() has to
    // accept an unbound edit.
    m_regionalAmount->store();
    m_regionalCap->store();
    const RegionalLevel& r = kRegionalLevels[level];
    m_regionalAmount->bind(*m_a1, QString::fromUtf8(r.amount), 0, ui::NumberMask::of(u"#,###"));
    m_regionalCap->bind(*m_a1, QString::fromUtf8(r.cap));
}

// Which allowances count as taxable income.
QWidget* Xa3Screen::taxableGroup() {
    QGroupBox* g = group(QStringLiteral("應稅與否設定"), this);
    auto* l = new QVBoxLayout(g);
    const std::pair<const char*, const char*> rows[] = {
        {"地域加給課稅", "地稅"}, {"職務加給課稅", "主稅"}, {"技術加給課稅", "技稅"}, {"警勤加給課稅", "警稅"}};
    for (auto [caption, field] : rows) {
        auto* b = new ui::BoundCheck(QString::fromUtf8(caption), *m_a1, QString::fromUtf8(field), g);
        b->setObjectName(QString::fromUtf8(field));
        l->addWidget(b);
    }
    return g;
}

// Report settings, the register order and the deduction mode.
QWidget* Xa3Screen::reportGroup() {
    QGroupBox* g = group(QStringLiteral("薪資報表設定"), this);
    auto* l = new QVBoxLayout(g);
    const std::pair<const char*, const char*> rows[] = {
        {"個人應扣金額包括「政府補助」", "含"},
        {"應發顯示上年度標準", "上"},
        {"應發顯示「政府補助」項目", "政"},
        {"每頁報表皆用印", "尾"},
    };
    for (auto [caption, field] : rows) {
        auto* b = new ui::BoundCheck(QString::fromUtf8(caption), *m_a1, QString::fromUtf8(field), g);
        b->setObjectName(QString::fromUtf8(field));
        l->addWidget(b);
    }

    auto* order = new QHBoxLayout;
    order->addWidget(label(QStringLiteral("存底報表排序"), g));
    m_order = new QButtonGroup(g);
    const char* orders[] = {"姓名", "薪額", "職稱"};
    // The button ids 1 to 3 are the numbers kept in the field 序, so changing the order of the
    // captions would change the meaning of stored values.
    for (int i = 1; i <= 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(orders[i - 1]), g);
        b->setObjectName(QStringLiteral("序_") + QString::fromUtf8(orders[i - 1]));
        m_order->addButton(b, i);
        order->addWidget(b);
    }
    order->addStretch(1);
    l->addLayout(order);
    const int stored = int(m_a1->integer(0, u"序"));
    // A stored number outside 1 to 3 has no button and leaves the group without a choice. Checking
    // a button from code does not emit idClicked, so nothing is written back here.
    if (QAbstractButton* b = m_order->button(stored)) b->setChecked(true);
    connect(m_order, &QButtonGroup::idClicked, this, [this](int id) {
        // The Error is caught inside the slot because an exception must not travel out through
        // Qt's event handling.
        try {
            m_a1->setNumber(0, u"序", Decimal(id));
        } catch (const Error& e) {
            prompt::warning(e.message());
        }
    });

    auto* perMonth = new ui::BoundCheck(QStringLiteral("分月處理「非固定應扣」金額"), *m_a1, QStringLiteral("非扣"), g);
    perMonth->setObjectName(QStringLiteral("非扣"));
    l->addWidget(perMonth);
    return g;
}

// The names of the regular pay classes, over a scratch copy of their a9 rows; each name is
// written into the a9 row of its code when its cell is left.
QWidget* Xa3Screen::classGroup() {
    // The scratch table is built and written before the grid opens it exclusively. Its field
    // definitions are taken from a9, so both tables have the same types and widths. Classes that
    // isUnpaid() recognises are left out, so their names cannot be changed here.
    QGroupBox* g = group(QStringLiteral("存底報表有給分類設定"), this);
    auto* l = new QVBoxLayout(g);
    const QString code = QStringLiteral("inx");
    const QString name = QStringLiteral("支薪");
    QList<dbf::FieldDef> fields;
    // The order code, then name must match the order of the values appended to each row below.
    for (const QString& f : {code, name}) {
        int i = m_a9->fieldIndex(f);
        if (i < 0) throw Error(QStringLiteral("資料表 %1 沒有欄位 %2").arg(m_a9->name(), f));
        fields.append(m_a9->field(i));
    }
    QList<QList<dbf::Value>> rows;
    for (int r : m_a9->visibleRows()) {
        if (payclass::isUnpaid(m_a9->trimmed(r, code))) continue;
        rows.append({m_a9->value(r, code), m_a9->value(r, name)});
    }
    QDir().mkpath(root::file(QStringLiteral("sql")));
    const QString path = root::table(QStringLiteral("sql/支薪"));
    dbf::writeTable(path, fields, rows);

    m_classes = new ui::Grid(g);
    m_classes->setObjectName(QStringLiteral("支薪"));
    ui::GridColumn codeColumn;
    codeColumn.field = code;
    codeColumn.caption = QStringLiteral("代碼");
    // The code is the key by which the grid finds the a9 row to write to, so it must not change in
    // the scratch copy.
    codeColumn.readOnly = true;
    ui::GridColumn nameColumn;
    nameColumn.field = name;
    nameColumn.caption = QStringLiteral("支薪分類");
    nameColumn.inputMethod = true;
    nameColumn.width = 200;
    m_classes->setColumns({codeColumn, nameColumn});
    m_classes->setMinimumHeight(180);
    m_classes->open(path, dbf::OpenMode::Exclusive);
    ui::Grid::WriteBack wb;
    wb.target = m_a9;
    // The key pair links the scratch field to the a9 field of the same name; 支薪 is the one field
    // carried over. A class with code X therefore changes the name in the a9 row with code X.
    wb.keys = {{code, code}};
    wb.fields = {{name, name}};
    m_classes->setWriteBack(wb);
    l->addWidget(m_classes);
    return g;
}

} // namespace lorq::master
