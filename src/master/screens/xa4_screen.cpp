/*
 * Edits one staff record of table b1 at a time, with lists at the side to pick values from.
 * m_bindings pairs fields with a getter and a setter, and load(), blank() and collect() run over
 * it, so boxes and record stay in step. m_current holds the staff number of the person shown; when
 * it is empty the name identifies the record. Handlers run through act(), which drops events
 * raised by a handler already running and shows errors. preview() recalculates the displayed
 * amounts from the boxes alone. save() hands the collected form to staff::save() and reads the
 * record back.
 */
#include "master/screens/xa4_screen.h"
#include "master/address.h"
#include "master/idcheck.h"
#include "master/insurance.h"
#include "master/payclass.h"
#include "master/staff.h"
#include "data/release_values.h"
#include "platform/core/big5.h"
#include "platform/core/error.h"
#include "platform/core/rocdate.h"
#include "platform/core/root.h"
#include "platform/dbf/query.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include "platform/ui/edit.h"
#include "platform/ui/lists.h"
#include "platform/ui/staff_group.h"
#include "platform/xls/workbook.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace lorq::master {

namespace {

// A category in its own right: it is stored like the others, but the pickers offer nothing for it,
// just as for an empty category.
const QString kNone = QStringLiteral("無");
const QString kSaved = QStringLiteral("存檔完成");
// Marks a list entry that only shows a stored code the list does not offer.
constexpr int kKeptRole = Qt::UserRole + 1;
// The voluntary labour-pension rate that option 新制 starts from.
const Decimal kStartingPensionRate = Decimal::fromRaw(6, 2);
// Grade ceilings that the picks of a grade or a professional key set.
const QString kPoliceCeiling = QStringLiteral("625");

// The three lists differ on purpose of use: 保 is found here alone and 醫 among the professional
// categories alone. baseCategoryChosen() therefore looks a category up in the professional box
// before copying it there.
const QStringList kBaseCategories = {QStringLiteral("公"), QStringLiteral("教"), QStringLiteral("警"), QStringLiteral("軍"), QStringLiteral("工"), QStringLiteral("員"), QStringLiteral("職"), QStringLiteral("保"), QStringLiteral("無")};
const QStringList kProfessionalCategories = {QStringLiteral("公"), QStringLiteral("教"), QStringLiteral("警"), QStringLiteral("軍"), QStringLiteral("職"), QStringLiteral("工"), QStringLiteral("員"), QStringLiteral("醫"), QStringLiteral("無")};
const QStringList kSupervisoryCategories = {QStringLiteral("公"), QStringLiteral("教"), QStringLiteral("警"), QStringLiteral("軍"), QStringLiteral("職"), QStringLiteral("無")};

// The numeric value of a text's leading digits (0 when it has none).
int leadingValue(const QString& s) {
    // Reading stops at the first character that is not an ASCII digit; isDigit() alone would also
    // let full-width digits through. The text "625 x" gives 625.
    const QString t = text::trim(s);
    int v = 0;
    for (QChar c : t) {
        if (!c.isDigit() || c.unicode() > 0x7F) break;
        v = v * 10 + (c.unicode() - '0');
        // The value is at most 1,000,000 before a further digit is taken, so it cannot grow past
        // 10,000,009 and stays within an int.
        if (v > 1000000) break;
    }
    return v;
}

// The post grade of a 公 post key: the value of its first digits. The keys may write the
// grade after its series ("薦9", "簡14") or on its own ("9"); a key without digits reads 0.
int postGrade(const QString& key) {
    // For "簡14" the loop skips one character and leadingValue() reads 14. Without a digit the
    // index reaches the end, the rest is empty and the result is 0.
    const QString t = text::trim(key);
    qsizetype i = 0;
    while (i < t.size() && !(t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))) ++i;
    return leadingValue(t.mid(i));
}


QString dateText(const QDate& d) { return d.isValid() ? roc::longText(d) : QString(); }

// Amounts are listed as bare digits without separators because picked() turns the entry's text
// back into a number.
QString amountText(int64_t v) { return QString::number(v); }
QStringList amountEntries(const QList<int64_t>& amounts) {
    QStringList out;
    for (int64_t a : amounts) out.append(amountText(a));
    return out;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("標籤_") + text);
    return l;
}

// Deferred, so that it runs after the focus change under way.
void focusLater(QWidget* w) {
    // The box is also the context object of the timer, so the call is dropped if the box is
    // destroyed first.
    QTimer::singleShot(0, w, [w] { w->setFocus(Qt::OtherFocusReason); });
}

} // namespace

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("標籤_") + text);
    setCursor(Qt::PointingHandCursor);
}

// The signal comes with the press, not the release. A label takes no focus by default, so the box
// the clerk was in keeps it and is not left by this click.
void ClickLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit clicked();
}

// The steps depend on each other: bindFields() and wire() need the boxes of build(), blank() runs
// the bindings, and opening() fills lists from the tables. blank() comes before opening() because
// it would clear the ratios that opening() sets to 1.
Xa4Screen::Xa4Screen(QWidget* parent) : ui::Screen(QStringLiteral("設定同仁基本資料"), parent) {
    setObjectName(QStringLiteral("XA4"));
    openTables();
    build();
    bindFields();
    wire();
    // The screen opens empty: the boxes take their empty values, then the opening steps.
    blank(false);
    opening();
}

Xa4Screen::~Xa4Screen() = default;

// The staff tables b1 and b2 and the two order lists a6 and a7 are opened exclusively, the
// reference tables shared. The pointers are the addresses of what keep() returns.
void Xa4Screen::openTables() {
    auto open = [this](const QString& name, dbf::OpenMode mode) {
        return &keep(dbf::Table::open(root::table(name), mode));
    };
    m_a1 = open(QStringLiteral("dbf/a1"), dbf::OpenMode::Shared);
    m_a2 = open(QStringLiteral("dbf/a2"), dbf::OpenMode::Shared);
    m_a4 = open(QStringLiteral("dbf/a4"), dbf::OpenMode::Shared);
    m_a9 = open(QStringLiteral("dbf/a9"), dbf::OpenMode::Shared);
    m_b1 = open(QStringLiteral("dbf/b1"), dbf::OpenMode::Exclusive);
    m_b2 = open(QStringLiteral("dbf/b2"), dbf::OpenMode::Exclusive);
    m_a6 = open(QStringLiteral("dbf/a6"), dbf::OpenMode::Exclusive);
    m_a7 = open(QStringLiteral("dbf/a7"), dbf::OpenMode::Exclusive);
    m_a5 = open(QStringLiteral("a5"), dbf::OpenMode::Shared);
    m_a8 = open(QStringLiteral("a8"), dbf::OpenMode::Shared);
    // The rates below and later reads in extraLeft() and exportTable() take row 0 of a1, so it
    // must exist.
    if (m_a1->rowCount() == 0) throw Error(QStringLiteral("單位基本資料 a1 沒有資料列"));
    // The standards and rates are set up once, when the screen opens; preview() uses them without
    // building them again.
    m_standards = PayStandards::fromTable(*m_a2);
    m_rates = preview::Rates::fromUnitRecord(*m_a1, data::releaseValues().labourMaxInsured);
}

// ---------------------------------------------------------------------------------------
// Building the boxes.

void Xa4Screen::build() {
    setStyleSheet(QStringLiteral("QLineEdit:focus, QComboBox:focus { background: #ffffc0; }"
                                 "QLineEdit[readOnly=\"true\"] { background: #e8f4f8; }"));

    // A width of 0 sets no byte limit, as for the date boxes, whose text is parsed before it is
    // stored. The last argument is false for boxes that take codes, numbers or addresses in Latin
    // letters.
    auto edit = [this](const QString& name, int bytes = 0, bool chinese = true) {
        auto* e = new ui::Edit(this);
        e->setObjectName(name);
        if (bytes > 0) e->setMaxBytes(bytes);
        e->setInputMethod(chinese);
        return e;
    };
    auto number = [this](const QString& name, const char16_t* mask) {
        auto* e = new ui::Edit(this);
        e->setObjectName(name);
        e->setNumberMask(ui::NumberMask::of(mask));
        e->setInputMethod(false);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    // Returns the box so that it can wrap a creating call. Read-only stops typing alone; picks,
    // clicks and preview() still set these boxes.
    auto readOnly = [](ui::Edit* e) {
        e->setReadOnly(true);
        return e;
    };
    // An editable list box takes typed text up to its field's width in bytes. A limit in
    // characters would cut a stored name on loading (a mixed name such as "中國信託CTBC"
    // fits 12 bytes but not 6 characters), and the save would then write the cut name.
    auto combo = [this](const QString& name, int bytes = 0) {
        // The width decides the kind of box. Without one it is a fixed list whose value is the
        // hidden item data, read by code(); with one the typed text itself is the value and the
        // entries are just suggestions, which refreshLists() supplies.
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        if (bytes > 0) {
            auto* line = new ui::Edit(c);
            line->setMaxBytes(bytes);
            line->setInputMethod(true);
            c->setEditable(true);
            c->setLineEdit(line);
            c->setInsertPolicy(QComboBox::NoInsert);
        }
        return c;
    };
    auto check = [this](const QString& text, const QString& name) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(name);
        return c;
    };

    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 5);

    // Heading: the current staff number, the correction box, the count.
    auto* head = new QHBoxLayout;
    // Shows the number of the record that was read, apart from the number box, which may hold
    // something being typed.
    m_currentCaption = new QLabel(this);
    m_currentCaption->setObjectName(QStringLiteral("目前編號"));
    // While this is ticked, leaving the name or number box does not read a record, so the other
    // boxes keep their contents. save() clears the tick when it ends.
    m_correction = check(QStringLiteral("更正姓名 or 同名同姓"), QStringLiteral("更正"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("筆數"));
    head->addWidget(new QLabel(QStringLiteral("編號："), this));
    head->addWidget(m_currentCaption);
    head->addSpacing(20);
    head->addWidget(m_correction);
    head->addStretch(1);
    head->addWidget(new QLabel(QStringLiteral("共"), this));
    head->addWidget(m_count);
    head->addWidget(new QLabel(QStringLiteral("筆"), this));
    left->addLayout(head);

    // The record's groups scroll between the heading and the operations, so that the
    // screen fits a laptop's 768 lines while "正確存檔" and "回主畫面" stay in reach.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("資料區"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget(scroll);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(form);
    left->addWidget(scroll, 1);
    // The box the clerk moves to is scrolled into sight.
    connect(qApp, &QApplication::focusChanged, scroll, [scroll, form](QWidget*, QWidget* now) {
        // The new focus widget is null when the focus leaves the program. Widgets outside the
        // form, such as the picker lists and the buttons, must not move the scroll area.
        if (now && form->isAncestorOf(now)) scroll->ensureWidgetVisible(now, 8, 8);
    });

    // 基本資料.
    auto* basic = new QGroupBox(QStringLiteral("基本資料"), this);
    auto* g = new QGridLayout(basic);
    int r = 0;
    m_name = edit(QStringLiteral("姓名"), 40);
    m_no = edit(QStringLiteral("no"), 5, false);
    m_no->setMaxLength(5);
    m_id = edit(QStringLiteral("身分證"), 10, false);
    m_id->setUpperCase(true);
    // The item data are the codes stored. idLeft() checks the number for code 0 or no code as a
    // national id and for code 1 as a business number; code 3 is not checked.
    m_idKind = combo(QStringLiteral("證號別"));
    m_idKind->addItem(QStringLiteral("本國個人"), QStringLiteral("0"));
    m_idKind->addItem(QStringLiteral("事業團體"), QStringLiteral("1"));
    m_idKind->addItem(QStringLiteral("住滿183天之外僑"), QStringLiteral("3"));
    m_idNote = combo(QStringLiteral("錯誤"));
    m_idNote->addItem(QStringLiteral("原始碼錯誤"), QStringLiteral("A"));
    m_idNote->addItem(QStringLiteral("無從查對"), QStringLiteral("B"));
    // An entry with empty data lets setCode() show this caption when the note is cleared, instead
    // of leaving the box without a selection.
    m_idNote->addItem(QStringLiteral("無錯誤"), QString());
    m_idCaption = new QLabel(QStringLiteral("身分證號"), this);
    m_idCaption->setObjectName(QStringLiteral("證號標籤"));
    g->addWidget(caption(QStringLiteral("姓名"), this), r, 0);
    g->addWidget(m_name, r, 1);
    g->addWidget(caption(QStringLiteral("編號"), this), r, 2);
    g->addWidget(m_no, r, 3);
    g->addWidget(m_idCaption, r, 4);
    g->addWidget(m_id, r, 5);
    ++r;
    g->addWidget(caption(QStringLiteral("證號別"), this), r, 0);
    g->addWidget(m_idKind, r, 1);
    g->addWidget(caption(QStringLiteral("註記"), this), r, 2);
    g->addWidget(m_idNote, r, 3);
    m_business = combo(QStringLiteral("業別"));
    g->addWidget(caption(QStringLiteral("業別"), this), r, 4);
    g->addWidget(m_business, r, 5);
    ++r;
    m_title = edit(QStringLiteral("職稱"), 40);
    m_unit = edit(QStringLiteral("單位"), 40);
    m_grade = combo(QStringLiteral("職等"), 30);
    QLabel* titleCaption = caption(QStringLiteral("職務"), this);
    QLabel* unitCaption = caption(QStringLiteral("單位"), this);
    g->addWidget(titleCaption, r, 0);
    g->addWidget(m_title, r, 1);
    g->addWidget(unitCaption, r, 2);
    g->addWidget(m_unit, r, 3);
    g->addWidget(caption(QStringLiteral("職等"), this), r, 4);
    g->addWidget(m_grade, r, 5);
    ++r;
    m_payClass = combo(QStringLiteral("支薪"));
    QLabel* classCaption = caption(QStringLiteral("支薪類別"), this);
    m_joined = edit(QStringLiteral("日"), 0, false);
    m_leftOn = edit(QStringLiteral("退_年"), 0, false);
    m_joined->setPlaceholderText(QStringLiteral("年/月/日"));
    m_leftOn->setPlaceholderText(QStringLiteral("年/月/日"));
    g->addWidget(classCaption, r, 0);
    g->addWidget(m_payClass, r, 1);
    g->addWidget(caption(QStringLiteral("到職日期"), this), r, 2);
    g->addWidget(m_joined, r, 3);
    g->addWidget(caption(QStringLiteral("離職日期"), this), r, 4);
    g->addWidget(m_leftOn, r, 5);
    m_highlighted = {titleCaption, unitCaption, classCaption};
    ++r;
    // County and postal code cannot be typed: countyPicked() sets both, and townshipPicked() then
    // replaces the postal code with that of the township.
    m_county = readOnly(edit(QStringLiteral("縣市"), 20));
    m_township = edit(QStringLiteral("鄉鎮"), 20);
    m_township->setMaxLength(10);
    m_postal = readOnly(edit(QStringLiteral("郵號"), 3, false));
    g->addWidget(caption(QStringLiteral("戶籍縣市"), this), r, 0);
    g->addWidget(m_county, r, 1);
    g->addWidget(caption(QStringLiteral("鄉鎮"), this), r, 2);
    g->addWidget(m_township, r, 3);
    g->addWidget(caption(QStringLiteral("郵號"), this), r, 4);
    g->addWidget(m_postal, r, 5);
    ++r;
    m_address = edit(QStringLiteral("地址"), 80);
    m_street = edit(QStringLiteral("街道"), 60);
    auto* addressCaption = new ClickLabel(QStringLiteral("村里門牌"), this);
    connect(addressCaption, &ClickLabel::clicked, this, [this] {
        act([this] {
            m_address->clear();
            m_address->setFocus(Qt::OtherFocusReason);
        });
    });
    g->addWidget(addressCaption, r, 0);
    g->addWidget(m_address, r, 1, 1, 3);
    g->addWidget(caption(QStringLiteral("街道"), this), r, 4);
    g->addWidget(m_street, r, 5);
    ++r;
    m_mail = edit(QStringLiteral("mail"), 50, false);
    g->addWidget(caption(QStringLiteral("E-mail"), this), r, 0);
    g->addWidget(m_mail, r, 1, 1, 3);
    formLayout->addWidget(basic);

    // 給付標準.
    auto* pay = new QGroupBox(QStringLiteral("給付標準"), this);
    auto* p = new QGridLayout(pay);
    // Text and data are the same here, so code() returns the category character itself.
    auto categoryBox = [&](const QString& name, const QStringList& items) {
        QComboBox* c = combo(name);
        for (const QString& i : items) c->addItem(i, i);
        return c;
    };
    m_baseCategory = categoryBox(QStringLiteral("區月"), kBaseCategories);
    m_professionalCategory = categoryBox(QStringLiteral("區專"), kProfessionalCategories);
    m_supervisoryCategory = categoryBox(QStringLiteral("區主"), kSupervisoryCategories);
    m_baseGrade = readOnly(edit(QStringLiteral("月支"), 10));
    m_professionalKey = readOnly(edit(QStringLiteral("專業"), 20));
    m_supervisoryPost = readOnly(edit(QStringLiteral("主管"), 20));
    m_baseRatio = number(QStringLiteral("月支比"), u"#.##");
    m_professionalRatio = number(QStringLiteral("專業比"), u"#.##");
    m_supervisoryRatio = number(QStringLiteral("主管比"), u"#.##");
    // This order must match the array of amounts in preview(), which fills the boxes by index.
    // Index 3 is the regional allowance, which has a narrower mask.
    const char* shownNames[6] = {"月支額", "專業額", "主管額", "地域加給", "技術額", "警勤額"};
    for (int i = 0; i < 6; ++i) {
        m_shown[i] = readOnly(number(QString::fromUtf8(shownNames[i]), i == 3 ? u"##,###" : u"###,###"));
        m_shown[i]->setFocusPolicy(Qt::NoFocus);
    }
    int pr = 0;
    auto payRow = [&](const QString& text, QComboBox* cat, ui::Edit* key, ui::Edit* ratio, ui::Edit* shown) {
        p->addWidget(caption(text, this), pr, 0);
        p->addWidget(cat, pr, 1);
        p->addWidget(key, pr, 2);
        p->addWidget(new QLabel(QStringLiteral("比例"), this), pr, 3);
        p->addWidget(ratio, pr, 4);
        p->addWidget(shown, pr, 5);
        ++pr;
    };
    payRow(QStringLiteral("月支薪額"), m_baseCategory, m_baseGrade, m_baseRatio, m_shown[0]);
    payRow(QStringLiteral("專業加給"), m_professionalCategory, m_professionalKey, m_professionalRatio, m_shown[1]);
    payRow(QStringLiteral("主管加給"), m_supervisoryCategory, m_supervisoryPost, m_supervisoryRatio, m_shown[2]);
    m_ceiling = readOnly(edit(QStringLiteral("上限"), 10));
    m_level = combo(QStringLiteral("地加級別"));
    m_level->addItem(QStringLiteral("第一級"), QStringLiteral("1"));
    m_level->addItem(QStringLiteral("第二級"), QStringLiteral("2"));
    m_level->addItem(QStringLiteral("第三級"), QStringLiteral("3"));
    // The sense is reversed: a tick stores 1 in the field 地 and means that no regional allowance
    // is paid.
    m_noRegional = check(QStringLiteral("無地加"), QStringLiteral("地"));
    p->addWidget(caption(QStringLiteral("上限"), this), pr, 0);
    p->addWidget(m_ceiling, pr, 1);
    p->addWidget(caption(QStringLiteral("地加級別"), this), pr, 2);
    p->addWidget(m_level, pr, 3);
    p->addWidget(m_noRegional, pr, 4);
    p->addWidget(m_shown[3], pr, 5);
    ++pr;
    // The technical and danger lists stay empty here; opening() fills them from the pay standards.
    m_technical = combo(QStringLiteral("技術"));
    m_danger = combo(QStringLiteral("警勤"));
    p->addWidget(caption(QStringLiteral("技術"), this), pr, 0);
    p->addWidget(m_technical, pr, 1);
    p->addWidget(m_shown[4], pr, 2);
    p->addWidget(caption(QStringLiteral("危險"), this), pr, 3);
    p->addWidget(m_danger, pr, 4);
    p->addWidget(m_shown[5], pr, 5);
    formLayout->addWidget(pay);

    // 保險資料.
    auto* ins = new QGroupBox(QStringLiteral("保險資料"), this);
    auto* q = new QGridLayout(ins);
    int qr = 0;
    m_insurance = combo(QStringLiteral("保險"));
    for (const insurance::Code& c : insurance::offeredCodes()) m_insurance->addItem(c.caption, c.code);
    auto* insuranceCaption = new ClickLabel(QStringLiteral("保險類別"), this);
    // Clearing the code from a label does not take the focus out of the box, so the steps of
    // leaving it are run directly. This recalculates the amounts without an insurance code.
    connect(insuranceCaption, &ClickLabel::clicked, this, [this] {
        act([this] {
            setCode(m_insurance, QString());
            insuranceLeft();
        });
    });
    m_share = number(QStringLiteral("保比"), u"#.####");
    m_override = check(QStringLiteral("保費設定"), QStringLiteral("保費設定"));
    m_insured = number(QStringLiteral("保險額"), u"##,###");
    m_health = number(QStringLiteral("健保額"), u"###,###");
    auto* insuredCaption = new ClickLabel(QStringLiteral("保險額"), this);
    auto* healthCaption = new ClickLabel(QStringLiteral("健保額"), this);
    // The caption clears the amount only while the override is ticked. Without it preview() owns
    // the box and would write the calculated amount again.
    connect(insuredCaption, &ClickLabel::clicked, this, [this] {
        act([this] {
            if (m_override->isChecked()) m_insured->setNumber(0);
        });
    });
    connect(healthCaption, &ClickLabel::clicked, this, [this] {
        act([this] {
            if (m_override->isChecked()) m_health->setNumber(0);
        });
    });
    q->addWidget(insuranceCaption, qr, 0);
    q->addWidget(m_insurance, qr, 1);
    q->addWidget(caption(QStringLiteral("保費比"), this), qr, 2);
    q->addWidget(m_share, qr, 3);
    q->addWidget(m_override, qr, 4);
    ++qr;
    q->addWidget(insuredCaption, qr, 0);
    q->addWidget(m_insured, qr, 1);
    q->addWidget(healthCaption, qr, 2);
    q->addWidget(m_health, qr, 3);
    ++qr;
    m_heads = new QDoubleSpinBox(this);
    m_heads->setObjectName(QStringLiteral("健保口"));
    // A spin box clamps what it is given, so head counts stay within 0 to 9 and the claimed
    // dependants within 0 to 99. The four decimals are the same number that the binding uses when
    // it reads the value.
    m_heads->setRange(0, 9);
    m_heads->setDecimals(4);
    m_claimed = new QSpinBox(this);
    m_claimed->setObjectName(QStringLiteral("扶養"));
    m_claimed->setRange(0, 99);
    m_waived = number(QStringLiteral("健免"), u"#.##");
    m_reduction = number(QStringLiteral("健減"), u"#,###");
    q->addWidget(caption(QStringLiteral("含本人健口"), this), qr, 0);
    q->addWidget(m_heads, qr, 1);
    q->addWidget(caption(QStringLiteral("減免健口數"), this), qr, 2);
    q->addWidget(m_waived, qr, 3);
    q->addWidget(caption(QStringLiteral("自付健保減免"), this), qr, 4);
    q->addWidget(m_reduction, qr, 5);
    ++qr;
    q->addWidget(caption(QStringLiteral("健保眷屬"), this), qr, 0);
    q->addWidget(caption(QStringLiteral("身分證"), this), qr + 1, 0);
    // Each dependant has a name box and an id box one above the other, so the block takes two grid
    // rows. The numbers 1 to 4 in the object names are also those of the fields in bindFields().
    for (int i = 0; i < 4; ++i) {
        m_dependants[i] = edit(QStringLiteral("眷%1").arg(i + 1), 10);
        m_dependantIds[i] = edit(QStringLiteral("身%1").arg(i + 1), 10, false);
        m_dependantIds[i]->setUpperCase(true);
        q->addWidget(m_dependants[i], qr, 1 + i);
        q->addWidget(m_dependantIds[i], qr + 1, 1 + i);
    }
    qr += 2;
    // Labour pension.
    m_labourPension = new QButtonGroup(this);
    auto* pensionRow = new QHBoxLayout;
    pensionRow->addWidget(caption(QStringLiteral("勞工退休"), this));
    const char* pensionOptions[3] = {"新制", "舊制", "無"};
    for (int i = 0; i < 3; ++i) {
        // The ids 1 to 3 are the values stored for the options. labourPensionChosen() and load()
        // compare against 1, so the order of the captions must stay.
        auto* b = new QRadioButton(QString::fromUtf8(pensionOptions[i]), this);
        b->setObjectName(QStringLiteral("勞退_%1").arg(i + 1));
        m_labourPension->addButton(b, i + 1);
        pensionRow->addWidget(b);
    }
    m_pensionRate = number(QStringLiteral("勞退比"), u"#.###");
    // The wage cannot be typed; it comes from the list of amounts or from the insured amount, and
    // a click on its caption sets it to 0.
    m_wage = readOnly(number(QStringLiteral("勞退額"), u"###,###"));
    m_pensionRateCaption = caption(QStringLiteral("自付比"), this);
    m_wageCaption = new ClickLabel(QStringLiteral("月提工資"), this);
    connect(m_wageCaption, &ClickLabel::clicked, this, [this] { act([this] { m_wage->setNumber(0); }); });
    pensionRow->addWidget(m_pensionRateCaption);
    pensionRow->addWidget(m_pensionRate);
    pensionRow->addWidget(m_wageCaption);
    pensionRow->addWidget(m_wage);
    pensionRow->addStretch(1);
    q->addLayout(pensionRow, qr, 0, 1, 6);
    ++qr;
    m_noPension = check(QStringLiteral("無退休撫卹"), QStringLiteral("退"));
    m_newScheme = check(QStringLiteral("新制退撫"), QStringLiteral("新制退撫"));
    m_savings = check(QStringLiteral("加離職儲金"), QStringLiteral("離儲"));
    m_noSupplement = check(QStringLiteral("免二代健保"), QStringLiteral("免二"));
    m_extra = number(QStringLiteral("私退撫自付"), u"##,###");
    m_extraCaption = caption(QStringLiteral("退撫自付增提"), this);
    auto* flags = new QHBoxLayout;
    flags->addWidget(m_noPension);
    flags->addWidget(m_newScheme);
    flags->addWidget(m_extraCaption);
    flags->addWidget(m_extra);
    flags->addWidget(m_savings);
    flags->addWidget(m_noSupplement);
    flags->addStretch(1);
    q->addLayout(flags, qr, 0, 1, 6);
    ++qr;
    // Withholding.
    m_withholding = new QButtonGroup(this);
    auto* taxRow = new QHBoxLayout;
    taxRow->addWidget(caption(QStringLiteral("固定薪資扣稅方式選擇"), this));
    const char* taxOptions[3] = {"依稅額表", "所得 5%", "免應稅"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(taxOptions[i]), this);
        b->setObjectName(QStringLiteral("扣方_%1").arg(i + 1));
        m_withholding->addButton(b, i + 1);
        taxRow->addWidget(b);
    }
    taxRow->addStretch(1);
    q->addLayout(taxRow, qr, 0, 1, 6);
    ++qr;
    m_minimumTax = number(QStringLiteral("稅"), u"##,###");
    m_deduction = number(QStringLiteral("抵扣"), u"##,###");
    q->addWidget(caption(QStringLiteral("預設扣稅額"), this), qr, 0);
    q->addWidget(m_minimumTax, qr, 1);
    q->addWidget(caption(QStringLiteral("抵扣額"), this), qr, 2);
    q->addWidget(m_deduction, qr, 3);
    q->addWidget(caption(QStringLiteral("扶養人數"), this), qr, 4);
    q->addWidget(m_claimed, qr, 5);
    ++qr;
    // Banks.
    m_bank = combo(QStringLiteral("行庫"), 30);
    m_account = edit(QStringLiteral("帳號"), 23, false);
    m_spareBank = combo(QStringLiteral("行庫a"), 12);
    m_spareAccount = edit(QStringLiteral("帳號a"), 20, false);
    m_preferredBank = combo(QStringLiteral("優行"), 30);
    m_preferredAccount = edit(QStringLiteral("優惠"), 23, false);
    // The name of a bank and the account with it are laid out as a pair. The caption 轉帳帳號 occurs
    // twice, so these labels are made without an object name.
    const std::pair<QComboBox*, ui::Edit*> banks[3] = {{m_bank, m_account}, {m_spareBank, m_spareAccount},
                                                       {m_preferredBank, m_preferredAccount}};
    const char* bankCaptions[3][2] = {{"轉帳行庫", "轉帳帳號"}, {"備用行庫", "轉帳帳號"}, {"優惠行庫", "優惠帳號"}};
    for (int i = 0; i < 3; ++i) {
        q->addWidget(caption(QString::fromUtf8(bankCaptions[i][0]), this), qr, 0);
        q->addWidget(banks[i].first, qr, 1, 1, 2);
        auto* l = new QLabel(QString::fromUtf8(bankCaptions[i][1]), this);
        q->addWidget(l, qr, 3);
        q->addWidget(banks[i].second, qr, 4, 1, 2);
        ++qr;
    }
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("註"));
    m_remark->setFixedHeight(48);
    q->addWidget(caption(QStringLiteral("備註"), this), qr, 0);
    q->addWidget(m_remark, qr, 1, 1, 5);
    formLayout->addWidget(ins);

    // 執行.
    auto* run = new QGroupBox(QStringLiteral("執行"), this);
    auto* e = new QHBoxLayout(run);
    auto button = [&](const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(text);
        // In a dialog, Enter presses an auto-default button. With this off, Enter in a box does
        // not trigger saving or deleting.
        b->setAutoDefault(false);
        e->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("正確存檔")), &QPushButton::clicked, this, [this] { act([this] { save(); }); });
    connect(button(QStringLiteral("刪除本筆")), &QPushButton::clicked, this, [this] { act([this] { remove(); }); });
    connect(button(QStringLiteral("清空畫面")), &QPushButton::clicked, this, [this] { act([this] { clearScreen(); }); });
    m_byName = button(QStringLiteral("姓名排序"));
    m_byClass = button(QStringLiteral("類別排序"));
    connect(m_byName, &QPushButton::clicked, this, [this] { act([this] { setOrder(staff::BrowseOrder::ByName); }); });
    connect(m_byClass, &QPushButton::clicked, this,
            [this] { act([this] { setOrder(staff::BrowseOrder::ByClassThenName); }); });
    connect(button(QStringLiteral("匯出")), &QPushButton::clicked, this, [this] { act([this] { exportTable(); }); });
    const std::pair<const char*, staff::Move> arrows[4] = {{"第一筆", staff::Move::First},
                                                           {"上一筆", staff::Move::Previous},
                                                           {"下一筆", staff::Move::Next},
                                                           {"最後一筆", staff::Move::Last}};
    const char* arrowTexts[4] = {"|◀", "◀", "▶", "▶|"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(arrowTexts[i]), this);
        b->setObjectName(QString::fromUtf8(arrows[i].first));
        b->setToolTip(QString::fromUtf8(arrows[i].first));
        b->setAutoDefault(false);
        b->setFixedWidth(40);
        e->addWidget(b);
        // The move is copied because the lambda outlives the local array.
        const staff::Move move = arrows[i].second;
        connect(b, &QPushButton::clicked, this, [this, move] { act([this, move] { browse(move); }); });
    }
    e->addStretch(1);
    e->addWidget(returnButton());
    left->addWidget(run);

    // The picker panel.
    auto* panel = new QVBoxLayout;
    outer->addLayout(panel, 2);
    // This list shares the first place of the panel with m_lists[0] under one caption, and one of
    // the two is hidden at a time. It keeps an order that the clerk can change, which the plain
    // lists do not.
    m_orderEntries = new ui::EntryList(this);
    m_orderEntries->setObjectName(QStringLiteral("排序清單"));
    m_orderEntries->setReorderable(true);
    for (int i = 0; i < 4; ++i) {
        m_listCaptions[i] = new QLabel(this);
        m_listCaptions[i]->setObjectName(QStringLiteral("清單標題%1").arg(i + 1));
        QFont f = m_listCaptions[i]->font();
        f.setBold(true);
        m_listCaptions[i]->setFont(f);
        m_lists[i] = new ui::EntryList(this);
        m_lists[i]->setObjectName(QStringLiteral("清單%1").arg(i + 1));
        panel->addWidget(m_listCaptions[i]);
        if (i == 0) panel->addWidget(m_orderEntries, 1);
        panel->addWidget(m_lists[i], 1);
    }
    resize(1280, 690);
}

// ---------------------------------------------------------------------------------------
// The fields of the staff record and their boxes.

void Xa4Screen::bindFields() {
    // Stored text is trimmed on its way into the box, since table fields are padded. On the way
    // out the text is passed as it stands in the box.
    auto text = [this](const QString& field, QLineEdit* box) {
        m_bindings.append({field, [box] { return dbf::Value(box->text()); },
                           [box](const dbf::Value& v) { box->setText(text::trim(dbf::asText(v))); }});
    };
    // An empty box is read as 0, while a value that is not set empties the box instead of showing
    // 0. That is how blank() gets empty number boxes.
    auto number = [this](const QString& field, ui::Edit* box) {
        m_bindings.append({field, [box] { return dbf::Value(box->number().value_or(Decimal())); },
                           [box](const dbf::Value& v) {
                               if (std::holds_alternative<std::monostate>(v)) box->clear();
                               else box->setNumber(dbf::asNumber(v));
                           }});
    };
    // Setting goes through setCode(), so a stored code that the list lacks is kept and written
    // back unchanged.
    auto codeBox = [this](const QString& field, QComboBox* box) {
        m_bindings.append({field, [this, box] { return dbf::Value(code(box)); },
                           [this, box](const dbf::Value& v) { setCode(box, text::trim(dbf::asText(v))); }});
    };
    // A one-digit code kept in a number field (the regional level).
    auto digitBox = [this](const QString& field, QComboBox* box) {
        // No selection and 0 stand for each other: an empty code converts to 0 when read, and a
        // stored 0 leaves the list without a choice. A stored 2 becomes "2" and selects 第二級.
        m_bindings.append({field,
                           [this, box] { return dbf::Value(Decimal(code(box).toInt())); },
                           [this, box](const dbf::Value& v) {
                               const int64_t n = dbf::asNumber(v).toInt64();
                               setCode(box, n == 0 ? QString() : QString::number(n));
                           }});
    };
    auto typed = [this](const QString& field, QComboBox* box) {
        m_bindings.append({field, [box] { return dbf::Value(box->currentText()); },
                           [box](const dbf::Value& v) { box->setEditText(text::trim(dbf::asText(v))); }});
    };
    auto flag = [this](const QString& field, QCheckBox* box) {
        m_bindings.append({field, [box] { return dbf::Value(Decimal(box->isChecked() ? 1 : 0)); },
                           [box](const dbf::Value& v) { box->setChecked(!dbf::asNumber(v).isZero()); }});
    };
    auto option = [this](const QString& field, QButtonGroup* group) {
        // checkedId() is -1 when no button is chosen, and the field then gets 0. A field value of
        // 0 matches no id and clears the group.
        m_bindings.append({field, [group] { return dbf::Value(Decimal(std::max(group->checkedId(), 0))); },
                           [group](const dbf::Value& v) {
                               const int id = int(dbf::asNumber(v).toInt64());
                               // An exclusive group does not let its checked button be unchecked,
                               // so the rule is lifted while the buttons are set. Otherwise the
                               // choice of the previous person would remain when the new value
                               // matches none.
                               group->setExclusive(false);
                               for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == id);
                               group->setExclusive(true);
                           }});
    };
    auto date = [this](const QString& field, ui::Edit* box) {
        // The box holds text and the field a date. A value that holds no date, such as the empty
        // one from blank(), empties the box.
        m_bindings.append({field, [box] { return dbf::Value(roc::parseTyped(box->text())); },
                           [box](const dbf::Value& v) {
                               const QDate* d = std::get_if<QDate>(&v);
                               box->setText(d ? dateText(*d) : QString());
                           }});
    };

    // The staff number is not bound: it is kept in m_current and given to staff::save() on its
    // own. The insured and health amounts are not bound either, because they count as stored
    // values just when the override is on; load() and collect() handle them.
    text(QStringLiteral("姓名"), m_name);
    text(QStringLiteral("身分證"), m_id);
    codeBox(QStringLiteral("證號別"), m_idKind);
    codeBox(QStringLiteral("錯誤"), m_idNote);
    codeBox(QStringLiteral("業別"), m_business);
    text(QStringLiteral("縣市"), m_county);
    text(QStringLiteral("鄉鎮"), m_township);
    text(QStringLiteral("郵號"), m_postal);
    text(QStringLiteral("地址"), m_address);
    text(QStringLiteral("單位"), m_unit);
    text(QStringLiteral("職稱"), m_title);
    typed(QStringLiteral("職等"), m_grade);
    codeBox(QStringLiteral("支薪"), m_payClass);
    date(QStringLiteral("日"), m_joined);
    date(QStringLiteral("退_年"), m_leftOn);
    codeBox(QStringLiteral("區月"), m_baseCategory);
    text(QStringLiteral("月支"), m_baseGrade);
    number(QStringLiteral("月支比"), m_baseRatio);
    codeBox(QStringLiteral("區專"), m_professionalCategory);
    text(QStringLiteral("專業"), m_professionalKey);
    number(QStringLiteral("專業比"), m_professionalRatio);
    codeBox(QStringLiteral("區主"), m_supervisoryCategory);
    text(QStringLiteral("主管"), m_supervisoryPost);
    number(QStringLiteral("主管比"), m_supervisoryRatio);
    codeBox(QStringLiteral("技術"), m_technical);
    codeBox(QStringLiteral("警勤"), m_danger);
    text(QStringLiteral("上限"), m_ceiling);
    flag(QStringLiteral("地"), m_noRegional);
    digitBox(QStringLiteral("地加級別"), m_level);
    codeBox(QStringLiteral("保險"), m_insurance);
    number(QStringLiteral("保比"), m_share);
    // The spin box works with a double, so the value is converted with the four decimals it can
    // show instead of taking over binary rounding noise.
    m_bindings.append({QStringLiteral("健保口"),
                       [this] { return dbf::Value(Decimal::fromDouble(m_heads->value(), 4).normalized()); },
                       [this](const dbf::Value& v) { m_heads->setValue(dbf::asNumber(v).toDouble()); }});
    number(QStringLiteral("健免"), m_waived);
    number(QStringLiteral("健減"), m_reduction);
    for (int i = 0; i < 4; ++i) {
        text(QStringLiteral("眷%1").arg(i + 1), m_dependants[i]);
        text(QStringLiteral("身%1").arg(i + 1), m_dependantIds[i]);
    }
    flag(QStringLiteral("免二"), m_noSupplement);
    flag(QStringLiteral("退"), m_noPension);
    flag(QStringLiteral("新制退撫"), m_newScheme);
    number(QStringLiteral("私退撫自付"), m_extra);
    option(QStringLiteral("勞退"), m_labourPension);
    number(QStringLiteral("勞退比"), m_pensionRate);
    number(QStringLiteral("勞退額"), m_wage);
    flag(QStringLiteral("離儲"), m_savings);
    option(QStringLiteral("扣方"), m_withholding);
    number(QStringLiteral("稅"), m_minimumTax);
    number(QStringLiteral("抵扣"), m_deduction);
    m_bindings.append({QStringLiteral("扶養"), [this] { return dbf::Value(Decimal(m_claimed->value())); },
                       [this](const dbf::Value& v) { m_claimed->setValue(int(dbf::asNumber(v).toInt64())); }});
    typed(QStringLiteral("行庫"), m_bank);
    text(QStringLiteral("帳號"), m_account);
    typed(QStringLiteral("行庫a"), m_spareBank);
    text(QStringLiteral("帳號a"), m_spareAccount);
    typed(QStringLiteral("優行"), m_preferredBank);
    text(QStringLiteral("優惠"), m_preferredAccount);
    text(QStringLiteral("mail"), m_mail);
    // The remark is the one text that is loaded without trimming, so its line breaks and spaces at
    // the ends stay.
    m_bindings.append({QStringLiteral("註"), [this] { return dbf::Value(m_remark->toPlainText()); },
                       [this](const dbf::Value& v) { m_remark->setPlainText(dbf::asText(v)); }});
}

// ---------------------------------------------------------------------------------------
// Signals.

void Xa4Screen::wire() {
    // The action is captured by value because the reference ends with this call. The flag true
    // tells act() that the cause is a focus change, which it ignores while another window is
    // active.
    auto onLeave = [this](ui::Edit* box, const std::function<void()>& f) {
        connect(box, &ui::Edit::left, this, [this, f] { act(f, true); });
    };
    // Boxes whose entering, leaving or clicking does something beyond the Edit's own signals.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_name, m_no, m_id, m_county, m_address, m_unit, m_title, m_technical, m_danger, m_ceiling,
             m_insured, m_health, m_wage, m_insurance, m_claimed, m_joined, m_leftOn})
        w->installEventFilter(this);
    // The lists are filtered for the Enter key, which eventFilter() treats like a click on the
    // current entry.
    for (ui::EntryList* l : m_lists) l->installEventFilter(this);

    // An unforced call, so nothing is read again unless the name differs from the text noted on
    // entering.
    onLeave(m_name, [this] { nameLeft(false); });
    onLeave(m_no, [this] { numberLeft(); });
    onLeave(m_id, [this] { idLeft(); });
    onLeave(m_address, [this] { m_address->setText(address::normalised(m_address->text())); });
    onLeave(m_street, [this] { streetLeft(); });
    onLeave(m_township, [this] { townshipLeft(); });
    onLeave(m_unit, [this] { orderBoxLeft(codes::OrderList::Units); });
    onLeave(m_title, [this] { orderBoxLeft(codes::OrderList::Titles); });
    onLeave(m_extra, [this] { extraLeft(); });
    onLeave(m_joined, [this] { dateLeft(m_joined); });
    onLeave(m_leftOn, [this] { dateLeft(m_leftOn); });
    // These boxes have no rule of their own on leaving; the amounts are just recalculated.
    for (ui::Edit* e : {m_baseRatio, m_professionalRatio, m_supervisoryRatio, m_share, m_minimumTax, m_deduction,
                        m_waived, m_reduction, m_pensionRate})
        onLeave(e, [this] { preview(); });

    // The signal activated comes from the clerk alone, not from setCurrentIndex(). load() and
    // blank() can therefore set these boxes without clearing the grade and key that belong to the
    // category.
    connect(m_baseCategory, &QComboBox::activated, this, [this] { act([this] { baseCategoryChosen(); }); });
    connect(m_professionalCategory, &QComboBox::activated, this,
            [this] { act([this] { professionalCategoryChosen(); }); });
    connect(m_supervisoryCategory, &QComboBox::activated, this,
            [this] { act([this] { supervisoryCategoryChosen(); }); });
    connect(m_insurance, &QComboBox::activated, this, [this] {
        act([this] {
            // Choosing a code here changes just the visibility of the additional contribution. The
            // amounts follow when the box loses the focus.
            const bool annuity = insurance::isCivilAnnuity(code(m_insurance));
            m_extra->setVisible(annuity);
            m_extraCaption->setVisible(annuity);
        });
    });
    connect(m_idKind, &QComboBox::activated, this, [this] {
        act([this] {
            // The note belongs to a check made under the former kind of id, so it is dropped when
            // the kind changes.
            setCode(m_idNote, QString());
            showIdCaption();
        });
    });
    connect(m_payClass, &QComboBox::activated, this, [this] { act([this] { payClassChosen(); }); });
    connect(m_override, &QCheckBox::clicked, this, [this](bool on) { act([this, on] { overrideClicked(on); }); });
    connect(m_labourPension, &QButtonGroup::idClicked, this,
            [this](int id) { act([this, id] { labourPensionChosen(id); }); });
    connect(m_newScheme, &QCheckBox::clicked, this, [this] { act([this] { newSchemeClicked(); }); });
    for (QCheckBox* c : {m_noRegional, m_savings, m_noSupplement})
        connect(c, &QCheckBox::clicked, this, [this] { act([this] { preview(); }); });

    for (int i = 0; i < 4; ++i) {
        connect(m_lists[i], &QListWidget::itemClicked, this,
                [this, i](QListWidgetItem* item) { act([this, i, item] { picked(i, item); }); });
    }
    // A right click on a remembered street forgets it.
    m_lists[3]->remove = [this](const QString& entry) {
        // act() returns nothing and swallows errors, so the result is passed out through this
        // flag. It stays false when act() does not run the action or an Error stops it, and the
        // caller then learns that nothing was removed.
        bool removed = false;
        act([this, &entry, &removed] {
            // The fourth list is used for streets, but it can be empty or between uses; then there
            // is nothing to forget.
            if (m_picks[3] != Pick::Street) return;
            codes::forgetStreet(*m_a5, entry);
            showList(3, Pick::Street, codes::streets(dbf::RowSet::load(*m_a5)));
            removed = true;
        });
        return removed;
    };
    connect(m_orderEntries, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { act([this, item] { orderClicked(item); }); });
    connect(m_orderEntries, &ui::EntryList::reordered, this, [this](const QStringList& entries) {
        // The entries are captured by value, and m_orderList tells which of the two tables the
        // visible list came from.
        act([this, entries] { codes::renumber(orderTable(m_orderList), m_orderList, entries); });
    });
    m_orderEntries->remove = [this](const QString& entry) {
        bool removed = false;
        act([this, &entry, &removed] {
            dbf::Table& table = orderTable(m_orderList);
            // deleteEntry() is given the staff rows as well and can decline; the entry then stays
            // in the list.
            if (!codes::deleteEntry(table, m_orderList, dbf::RowSet::load(*m_b1), entry)) return;
            m_orderEntries->setEntries(codes::orderedEntries(dbf::RowSet::load(table), m_orderList));
            removed = true;
        });
        return removed;
    };
}

// Runs one handler and shows an Error as a message instead of letting it leave a Qt slot. A
// handler that moves the focus or opens a prompt causes further focus events; these arrive while
// m_busy is 1 and are dropped. Handlers therefore do not nest, and a handler that needs the effect
// of another has to call it directly. After the screen is released nothing runs any more.
void Xa4Screen::act(const std::function<void()>& action, bool fromFocus) {
    if (m_busy > 0 || isReleased()) return;
    // A focus change caused by another window (a message box, the clerk switching programs)
    // is no leaving of a box.
    if (fromFocus && isVisible() && !isActiveWindow()) return;
    ++m_busy;
    try {
        action();
    } catch (const Error& e) {
        prompt::message(e.message(), prompt::kTitle, prompt::Icon::Critical);
    }
    --m_busy;
}

// Covers what the boxes do not signal themselves: entering, leaving a list box, clicking a
// read-only box and pressing Enter in a list. Events other than that Enter go on to the base
// class, so a box still reacts to the click in its normal way.
bool Xa4Screen::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A focus change by switching windows or by opening a drop-down list is no move between
        // boxes. Counting it would rebuild the panel while the clerk is still in the same box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The text on entry is noted outside act(), so it is recorded even when the handler
            // below is dropped. nameLeft(), numberLeft() and idLeft() compare with it, and
            // dateLeft() restores it.
            if (auto* e = qobject_cast<QLineEdit*>(w)) m_entered.insert(w, e->text());
            if (w == m_county) act([this] { countyEntered(); });
            else if (w == m_address) act([this] { addressEntered(); });
            else if (w == m_unit) act([this] { orderBoxEntered(codes::OrderList::Units); });
            else if (w == m_title) act([this] { orderBoxEntered(codes::OrderList::Titles); });
            else if (w == m_technical || w == m_danger)
                act([this, w] { static_cast<QComboBox*>(w)->setCurrentIndex(-1); });
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The list boxes have no signal for being left, so the filter stands in for onLeave()
            // here.
            if (w == m_insurance) act([this] { insuranceLeft(); });
            else if (w == m_technical || w == m_danger || w == m_claimed) act([this] { preview(); });
        }
    } else if (event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (w == m_ceiling) act([this] { ceilingClicked(); });
        else if (w == m_insured) act([this] { offerInsured(true); });
        else if (w == m_health) act([this] {
            // offerHealth() does not test the override itself, unlike offerInsured(), so the test
            // is made here.
            if (m_override->isChecked()) offerHealth(true);
        });
        else if (w == m_wage) act([this] {
            m_orderEntries->hide();
            m_lists[0]->show();
            offerWages();
        });
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (int i = 0; i < 4; ++i) {
            if (w == m_lists[i] && (key == Qt::Key_Return || key == Qt::Key_Enter) && m_lists[i]->currentItem()) {
                QListWidgetItem* item = m_lists[i]->currentItem();
                act([this, i, item] { picked(i, item); });
                // The key is used up here, so that the list does not handle it a second time.
                return true;
            }
        }
    }
    return ui::Screen::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Screen methods.

void Xa4Screen::opening() {
    setMultipliersToOne();
    m_share->setNumber(1);
    for (ui::Edit* e : m_shown) e->setNumber(0);
    m_joined->clear();
    m_leftOn->clear();
    clearPanel();
    showList(0, Pick::Surname, ui::surnameEntries(*m_b1));
    refreshLists();
    m_payClass->clear();
    for (const payclass::PayClass& c : payclass::namedClasses(dbf::RowSet::load(*m_a9)))
        m_payClass->addItem(c.name, c.code);
    // Adding the first item to an empty list selects it, so each list filled here is set back to
    // no selection. Otherwise the first class or trade would be stored for a new person.
    m_payClass->setCurrentIndex(-1);
    m_business->clear();
    for (const codes::CodeEntry& c : codes::businessCategories(dbf::RowSet::load(*m_a8)))
        m_business->addItem(c.name, c.code);
    m_business->setCurrentIndex(-1);
    m_technical->clear();
    for (const QString& post : m_standards.technicalPosts()) m_technical->addItem(post, post);
    m_technical->setCurrentIndex(-1);
    m_danger->clear();
    for (const QString& post : m_standards.dangerPosts()) m_danger->addItem(post, post);
    m_danger->setCurrentIndex(-1);
    m_idCaption->setText(QStringLiteral("身分證號"));
    m_count->setText(QString::number(m_b1->visibleCount()));
    // The marked captions show the boxes that can find people while no name is entered: a click on
    // a unit or title, or a choice of pay class, then lists the staff that have it. readIn() takes
    // the marking off.
    highlightCaptions(true);
}

void Xa4Screen::refreshLists() {
    const std::pair<QComboBox*, QString> banks[3] = {
        {m_bank, QStringLiteral("行庫")}, {m_spareBank, QStringLiteral("行庫a")}, {m_preferredBank, QStringLiteral("優行")}};
    for (const auto& [box, field] : banks) {
        // Clearing an editable list box and adding items changes its text, so the typed text is
        // saved and put back. It need not be among the entries.
        const QString typed = box->currentText();
        box->clear();
        box->addItems(staff::distinctDescending(*m_b1, field));
        box->setEditText(typed);
    }
    const QString grade = m_grade->currentText();
    m_grade->clear();
    // Rows without a grade would appear as empty entries and are passed over.
    for (int r : m_a4->visibleRows())
        if (QString g = m_a4->trimmed(r, u"職等"); !g.isEmpty()) m_grade->addItem(g);
    m_grade->setEditText(grade);
}

// Reads the record of m_current, or of the name when no number is current. On failure the boxes
// keep their contents apart from the hidden pension boxes, and the caller has to empty them. The
// numbers of namesakes are what tells them apart, so m_current takes precedence over the name.
bool Xa4Screen::readIn() {
    highlightCaptions(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_pensionRate, m_pensionRateCaption, m_wage, m_wageCaption})
        w->hide();
    const int row = m_current.isEmpty() ? staff::findByName(*m_b1, m_name->text())
                                        : staff::findByNumber(*m_b1, m_current);
    // Refreshed before the load, so that a bank or grade just saved is already among the
    // suggestions.
    refreshLists();
    if (row < 0) return false;
    load(row);
    return true;
}

// Fills the screen from one b1 row. The calculated amounts come first and fixed ones are laid over
// them, and last the boxes that depend on an option are shown or hidden.
void Xa4Screen::load(int row) {
    const staff::StaffForm form = staff::readForm(*m_b1, row, *m_b2);
    m_current = m_b1->trimmed(row, u"no");
    // A field missing from the form gives an empty value, which clears its box, so nothing of the
    // previous person remains.
    for (const Binding& b : std::as_const(m_bindings)) b.set(form.values.value(b.field));
    m_no->setText(m_current);
    m_currentCaption->setText(m_current);
    // The loaded texts become the baseline, so moving through these boxes without a change does
    // not read the record again.
    m_entered.insert(m_name, m_name->text());
    m_entered.insert(m_no, m_no->text());
    m_entered.insert(m_id, m_id->text());
    showIdCaption();
    // The override is off while preview() runs, or preview() would take the insured and health
    // amounts of the previous person as fixed and leave them in the boxes.
    setOverride(false, false);
    preview();
    if (form.fixedInsured) {
        setOverride(true, true);
        m_insured->setNumber(form.insured);
        m_health->setNumber(form.health);
    }
    // Rate and wage belong to option 1 alone. For the others their boxes are hidden, but the
    // stored values are still loaded into them.
    const bool newSystem = dbf::asNumber(form.values.value(QStringLiteral("勞退"))) == Decimal(1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_pensionRate, m_pensionRateCaption, m_wage, m_wageCaption})
        w->setVisible(newSystem);
    const bool extra = m_newScheme->isChecked();
    m_extra->setVisible(extra);
    m_extraCaption->setVisible(extra);
    // The amount is set to 0 along with hiding the box, so that a figure the clerk cannot see is
    // not saved.
    if (!extra) m_extra->setNumber(0);
}

void Xa4Screen::clearPanel() {
    for (int i = 0; i < 4; ++i) {
        m_listCaptions[i]->clear();
        m_lists[i]->clear();
        m_lists[i]->show();
        // Without a pick kind a click or Enter in the list has no effect, which picked() tests
        // first.
        m_picks[i] = Pick::None;
    }
    m_orderEntries->clear();
    m_orderEntries->hide();
}

// Takes its input from the boxes, not from the table, so unsaved changes count at once. It writes
// to the display boxes alone and can be called as often as needed; an empty ratio counts as 0.
void Xa4Screen::preview() {
    preview::Inputs in;
    in.name = m_name->text();
    in.baseCategory = code(m_baseCategory);
    in.baseGrade = m_baseGrade->text();
    in.baseRatio = m_baseRatio->number().value_or(Decimal());
    in.professionalCategory = code(m_professionalCategory);
    in.professionalKey = m_professionalKey->text();
    in.professionalRatio = m_professionalRatio->number().value_or(Decimal());
    in.supervisoryCategory = code(m_supervisoryCategory);
    in.supervisoryPost = m_supervisoryPost->text();
    in.supervisoryRatio = m_supervisoryRatio->number().value_or(Decimal());
    in.joined = roc::parseTyped(m_joined->text());
    // A level that is not chosen is passed as 0.
    in.regionalLevel = code(m_level).toInt();
    in.noRegional = m_noRegional->isChecked();
    in.technicalPost = code(m_technical);
    in.dangerPost = code(m_danger);
    in.insuranceCode = code(m_insurance);
    in.fixedInsured = m_override->isChecked();
    // These two matter to the calculation when the override is on. Without it they hold the result
    // of the previous run, and the flag above tells compute() which case it is.
    in.insured = m_insured->number().value_or(Decimal()).toInt64();
    in.health = m_health->number().value_or(Decimal()).toInt64();
    const preview::Amounts a = preview::compute(in, m_rates, m_standards, roc::Clock::today());
    // The order is that of shownNames in build().
    const int64_t shown[6] = {a.basePay, a.professional, a.supervisory, a.regional, a.technical, a.danger};
    for (int i = 0; i < 6; ++i) m_shown[i]->setNumber(shown[i]);
    // With the override on, the amounts belong to the clerk and must not be overwritten by
    // calculated ones.
    if (!in.fixedInsured) {
        m_insured->setNumber(a.insured);
        m_health->setNumber(a.health);
    }
}

// ---------------------------------------------------------------------------------------
// Finding a person.

void Xa4Screen::nameLeft(bool force) {
    // The force flag serves picks, which set name and number from code. The text may then equal
    // the one noted on entry although another person is meant.
    const QString typed = text::trim(m_name->text());
    // Passing through the box without changing it changes nothing (and loses no edits).
    if (!force && typed == text::trim(m_entered.value(m_name))) return;
    m_entered.insert(m_name, m_name->text());
    // In correction mode the new name stays on the record shown, so a person can be renamed
    // without being searched for under the new name.
    if (m_correction->isChecked()) return;
    if (!readIn()) {
        // An unknown name starts a new person: the name stays, the rest is emptied and no number
        // is current. The ratios go to 1 before preview() runs, because blank() leaves them empty.
        m_current.clear();
        blank(true);
        setMultipliersToOne();
        preview();
    }
}

// An emptied box is ignored and the number in m_current stays. A typed number is brought to its
// padded form first, so that box, caption and search use the same text.
void Xa4Screen::numberLeft() {
    const QString typed = text::trim(m_no->text());
    if (typed.isEmpty() || typed == text::trim(m_entered.value(m_no))) return;
    const QString no = staff::paddedNumber(typed);
    m_no->setText(no);
    m_entered.insert(m_no, no);
    m_current = no;
    m_currentCaption->setText(no);
    // In correction mode the boxes stay as they are, while m_current already holds the new number
    // that save() will pass on.
    if (m_correction->isChecked()) return;
    if (!readIn()) {
        // Unlike an unknown name, an unknown number empties everything, the number included.
        emptyScreen();
        setMultipliersToOne();
        preview();
    }
}

// The box has two uses. Without a name the id searches for the person; with a name it is checked
// according to its kind. In both cases an unchanged id does nothing.
void Xa4Screen::idLeft() {
    const QString id = text::trim(m_id->text()).toUpper();
    if (id == text::trim(m_entered.value(m_id))) return;
    m_entered.insert(m_id, id);
    m_id->setText(id);
    if (text::trim(m_name->text()).isEmpty()) {
        if (id.isEmpty()) return;
        const int row = staff::findById(*m_b1, id);
        if (row < 0) {
            emptyScreen();
            return;
        }
        // The number is set before nameLeft(true), so the record is read by number and a namesake
        // cannot be loaded in its place.
        m_current = m_b1->trimmed(row, u"no");
        m_name->setText(m_b1->trimmed(row, u"姓名"));
        nameLeft(true);
        return;
    }
    if (id.isEmpty()) return;
    const QString kind = code(m_idKind);
    if (kind.isEmpty() || kind == QStringLiteral("0")) checkNationalId(id);
    else if (kind == QStringLiteral("1")) checkBusinessNumber(id);
}

void Xa4Screen::checkNationalId(const QString& id) {
    // A note from an earlier check is removed first. It is set again just when the clerk keeps an
    // id with a wrong check digit.
    setCode(m_idNote, QString());
    const idcheck::NationalIdResult r = idcheck::checkNationalId(id);
    // Used where no correction can be offered. The noted text is emptied along with the box, so
    // leaving the empty box does not start another check. The focus returns later because it is
    // still moving to the next box.
    auto refuse = [this](const QString& message) {
        prompt::ask({prompt::kTitle, message, prompt::Buttons::Ok, prompt::Icon::Critical, prompt::Answer::Ok});
        m_id->clear();
        m_entered.insert(m_id, QString());
        focusLater(m_id);
    };
    switch (r.outcome) {
    case idcheck::NationalId::Valid: return;
    case idcheck::NationalId::WrongLength: refuse(idcheck::nationalIdLengthMessage()); return;
    case idcheck::NationalId::NoLetter: refuse(idcheck::nationalIdLetterMessage()); return;
    // A wrong check digit alone leads on to the question below; the outcomes above it end the
    // check.
    case idcheck::NationalId::WrongCheckDigit: break;
    }
    // Yes takes the corrected id, No keeps the typed one and marks it with note A, and Cancel
    // empties the box and returns to it.
    const prompt::Answer a = prompt::ask({prompt::kTitle, idcheck::correctedIdQuestion(r.corrected),
                                          prompt::Buttons::YesNoCancel, prompt::Icon::Question, prompt::Answer::Yes});
    if (a == prompt::Answer::Yes) {
        m_id->setText(r.corrected);
        m_entered.insert(m_id, r.corrected);
    } else if (a == prompt::Answer::No) {
        setCode(m_idNote, QStringLiteral("A"));
    } else {
        m_id->clear();
        m_entered.insert(m_id, QString());
        focusLater(m_id);
    }
}

void Xa4Screen::checkBusinessNumber(const QString& id) {
    switch (idcheck::checkBusinessNumber(id)) {
    case idcheck::BusinessNumber::Valid: return;
    case idcheck::BusinessNumber::WrongLength:
        prompt::ask({prompt::kTitle, idcheck::businessLengthMessage(), prompt::Buttons::Ok, prompt::Icon::Critical,
                     prompt::Answer::Ok});
        m_id->clear();
        m_entered.insert(m_id, QString());
        focusLater(m_id);
        return;
    // A number of the right length that fails the check stays in the box with note A, while one of
    // the wrong length is removed.
    case idcheck::BusinessNumber::Invalid:
        prompt::ask({prompt::kTitle, idcheck::businessInvalidMessage(), prompt::Buttons::Ok, prompt::Icon::Critical,
                     prompt::Answer::Ok});
        setCode(m_idNote, QStringLiteral("A"));
        return;
    }
}

// Empties the boxes but leaves m_current alone; the callers decide about the number. The name is
// put aside first because it is one of the bindings.
void Xa4Screen::blank(bool keepName) {
    const QString name = m_name->text();
    for (const Binding& b : std::as_const(m_bindings)) b.set(dbf::Value());
    if (keepName) m_name->setText(name);
    // From here on come the boxes outside m_bindings, which have to be reset by hand.
    m_no->clear();
    m_currentCaption->clear();
    m_street->clear();
    for (ui::Edit* e : m_shown) e->setNumber(0);
    setOverride(false, false);
    m_insured->setNumber(0);
    m_health->setNumber(0);
    showIdCaption();
    for (QWidget* w : std::initializer_list<QWidget*>{m_pensionRate, m_pensionRateCaption, m_wage, m_wageCaption,
                                                       m_extra, m_extraCaption})
        w->hide();
    // The baselines must follow the emptied boxes, or the next leaving would take the difference
    // for something the clerk typed.
    m_entered.insert(m_name, m_name->text());
    m_entered.insert(m_no, QString());
    m_entered.insert(m_id, QString());
}

void Xa4Screen::emptyScreen() {
    m_current.clear();
    blank(false);
}

void Xa4Screen::setMultipliersToOne() {
    // A ratio of 1 pays the full amount, while an empty one counts as 0 in preview().
    for (ui::Edit* e : {m_baseRatio, m_professionalRatio, m_supervisoryRatio}) e->setNumber(1);
}

void Xa4Screen::highlightCaptions(bool on) {
    for (QLabel* l : std::as_const(m_highlighted)) {
        l->setStyleSheet(on ? QStringLiteral("color: #8b0000;") : QString());
        QFont f = l->font();
        f.setUnderline(on);
        l->setFont(f);
    }
}

void Xa4Screen::showIdCaption() {
    m_idCaption->setText(code(m_idKind) == QStringLiteral("1") ? QStringLiteral("統一編號") : QStringLiteral("身分證號"));
}

// Setting the tick from code emits no clicked signal, so overrideClicked() does not run and no
// lists are offered. The flag editable decides whether the two amounts can be typed.
void Xa4Screen::setOverride(bool on, bool editable) {
    m_override->setChecked(on);
    m_insured->setReadOnly(!editable);
    m_health->setReadOnly(!editable);
}

// The counterpart of load(): the bindings supply the fields, and the insured and health amounts
// are added with the override flag, which tells whether they are to count as fixed.
staff::StaffForm Xa4Screen::collect() const {
    staff::StaffForm form;
    for (const Binding& b : m_bindings) form.set(b.field, b.get());
    form.fixedInsured = m_override->isChecked();
    form.insured = m_insured->number().value_or(Decimal()).toInt64();
    form.health = m_health->number().value_or(Decimal()).toInt64();
    return form;
}

// ---------------------------------------------------------------------------------------
// The picker panel.

QString Xa4Screen::pickCaption(Pick pick) {
    switch (pick) {
    case Pick::None: return QString();
    case Pick::Surname: return QStringLiteral("姓氏：");
    case Pick::Name: return QStringLiteral("姓名：");
    case Pick::BaseGrade: return QStringLiteral("月支薪額");
    case Pick::Professional: return QStringLiteral("專業加給");
    case Pick::Supervisory: return QStringLiteral("主管加給");
    case Pick::Ceiling: return QStringLiteral("薪額上限");
    case Pick::CivilInsured: return QStringLiteral("公保保額");
    case Pick::MilitaryInsured: return QStringLiteral("軍保保額");
    case Pick::LabourInsured: return QStringLiteral("勞保保額");
    case Pick::HealthInsured: return QStringLiteral("健保保額");
    case Pick::Wage: return QStringLiteral("月提工資");
    case Pick::County: return QStringLiteral("縣市：");
    case Pick::Township: return QStringLiteral("鄉鎮：");
    case Pick::Snippet: return QStringLiteral("門牌：");
    case Pick::Street: return QStringLiteral("街道：");
    }
    return QString();
}

// The argument hidden runs parallel to entries and puts a value behind each one; for names it is
// the staff number. It may be shorter or missing, and those entries carry none.
void Xa4Screen::showList(int slot, Pick pick, const QStringList& entries, const QStringList& hidden) {
    m_picks[slot] = pick;
    m_listCaptions[slot]->setText(pickCaption(pick));
    m_lists[slot]->clear();
    for (int i = 0; i < entries.size(); ++i) {
        auto* item = new QListWidgetItem(entries[i], m_lists[slot]);
        if (i < hidden.size()) item->setData(Qt::UserRole, hidden[i]);
    }
    // The first place may be occupied by the order list, which must give way or the new entries
    // would not be seen.
    if (slot == 0) {
        m_orderEntries->hide();
        m_lists[0]->show();
    }
}

void Xa4Screen::showOrderList(codes::OrderList list) {
    // Later clicks, moves and removals in this list use m_orderList to find the table they belong
    // to, so it has to be set with the display.
    m_orderList = list;
    m_picks[0] = Pick::None;
    m_listCaptions[0]->setText(list == codes::OrderList::Units ? QStringLiteral("單位：") : QStringLiteral("職稱："));
    m_lists[0]->clear();
    m_lists[0]->hide();
    m_orderEntries->setEntries(codes::orderedEntries(dbf::RowSet::load(orderTable(list)), list));
    m_orderEntries->show();
}

void Xa4Screen::picked(int slot, QListWidgetItem* item) {
    if (!item) return;
    // The text is copied before anything else happens, because the actions below may rebuild the
    // list and delete the item.
    const QString entry = item->text();
    switch (m_picks[slot]) {
    case Pick::None: return;
    case Pick::Surname: {
        QStringList names, numbers;
        // Names and numbers are collected side by side, so the two lists have the same length and
        // order that showList() expects.
        for (const staff::NamedPerson& p : staff::namesBeginning(*m_b1, entry)) {
            names << p.name;
            numbers << p.no;
        }
        showList(1, Pick::Name, names, numbers);
        return;
    }
    case Pick::Name:
        // The number is set before nameLeft(true), so readIn() finds this very person even when
        // others have the same name.
        m_current = item->data(Qt::UserRole).toString();
        m_name->setText(entry);
        nameLeft(true);
        return;
    case Pick::BaseGrade:
        m_baseGrade->setText(entry);
        // The ceiling is raised to 625 but not lowered: an empty ceiling reads as 0 and becomes
        // 625, while 650 stays.
        if (baseCategory() == QStringLiteral("警") && leadingValue(m_ceiling->text()) < 625)
            m_ceiling->setText(kPoliceCeiling);
        preview();
        return;
    case Pick::Professional: professionalPicked(entry); return;
    case Pick::Supervisory:
        m_supervisoryPost->setText(entry);
        preview();
        return;
    // No recalculation is needed, because the ceiling is not among the inputs of preview().
    case Pick::Ceiling: m_ceiling->setText(entry); return;
    case Pick::CivilInsured:
    case Pick::MilitaryInsured:
    case Pick::LabourInsured: m_insured->setNumber(Decimal::fromString(entry)); return;
    case Pick::HealthInsured: m_health->setNumber(Decimal::fromString(entry)); return;
    case Pick::Wage: m_wage->setNumber(Decimal::fromString(entry)); return;
    case Pick::County: countyPicked(entry); return;
    case Pick::Township: townshipPicked(entry); return;
    case Pick::Snippet:
    // Parts of an address are added at the end, so an address is built up by several picks.
    // Nothing is inserted between them.
    case Pick::Street: m_address->setText(m_address->text() + entry); return;
    }
}

// The click does one of two things. With a name on the screen it fills the unit or title box;
// without one it lists the staff who have that unit or title.
void Xa4Screen::orderClicked(QListWidgetItem* item) {
    if (!item) return;
    const QString entry = item->text();
    // The order shown is written to the table before the entry is used.
    codes::renumber(orderTable(m_orderList), m_orderList, m_orderEntries->entries());
    if (!text::trim(m_name->text()).isEmpty()) {
        if (m_orderList == codes::OrderList::Units) {
            m_unit->setText(entry);
            // The filled text becomes the baseline of the box, as if it had been there when the
            // clerk came in.
            m_entered.insert(m_unit, entry);
        } else {
            m_title->setText(entry);
            m_entered.insert(m_title, entry);
            // On to the unit box, which offers the units: after the click is done with the
            // list that this rebuilds.
            QTimer::singleShot(0, this, [this] {
                // The timer fires after the act() of the click has ended, so this second act() is
                // not dropped as nested.
                act([this] {
                    m_unit->setFocus(Qt::OtherFocusReason);
                    m_entered.insert(m_unit, m_unit->text());
                    // setFocus() sends its focus event while act() is busy, so the filter drops
                    // the handler that would show the units. It is therefore called directly.
                    orderBoxEntered(codes::OrderList::Units);
                });
            });
        }
        return;
    }
    const QString field = codes::nameField(m_orderList);
    QStringList names, numbers;
    for (const staff::NamedPerson& p : staff::staffWhere(*m_b1, field, entry)) {
        names << p.name;
        numbers << p.no;
    }
    showList(1, Pick::Name, names, numbers);
}

// Offers amounts to suit the insurance code, and nothing while the override is off. A click in the
// box and ticking the override use different lists: the click takes the civil amounts of the scope
// All and reverses the labour amounts, the tick takes Civil or Military and the labour amounts in
// their own order.
void Xa4Screen::offerInsured(bool onClick) {
    if (!m_override->isChecked()) return;
    const QString c = code(m_insurance);
    auto begins = [&c](const char16_t* prefix) { return text::beginsWith(c, QStringView(prefix)); };
    if (onClick) {
        if (begins(u"公保") || begins(u"公30年"))
            showList(0, Pick::CivilInsured, amountEntries(m_standards.civilInsuredAmounts(InsuredScope::All)));
        else if (insurance::beginsWithLabour(c)) {
            // Labour insurance has no list of its own; its amounts are those of the health
            // insurance.
            QList<int64_t> amounts = m_standards.healthInsuredAmounts();
            std::reverse(amounts.begin(), amounts.end());
            showList(0, Pick::LabourInsured, amountEntries(amounts));
        }
        return;
    }
    if (begins(u"公保") || begins(u"公30年") || begins(u"公再"))
        showList(0, Pick::CivilInsured, amountEntries(m_standards.civilInsuredAmounts(InsuredScope::Civil)));
    else if (begins(u"軍保") || begins(u"軍30年"))
        showList(0, Pick::MilitaryInsured, amountEntries(m_standards.civilInsuredAmounts(InsuredScope::Military)));
    else if (insurance::beginsWithLabour(c))
        showList(0, Pick::LabourInsured, amountEntries(m_standards.healthInsuredAmounts()));
}

void Xa4Screen::offerHealth(bool descending) {
    QList<int64_t> amounts = m_standards.healthInsuredAmounts();
    if (descending) std::reverse(amounts.begin(), amounts.end());
    // The third place is used so that the insured amounts in the first place stay visible beside
    // it.
    showList(2, Pick::HealthInsured, amountEntries(amounts));
}

void Xa4Screen::offerWages() { showList(0, Pick::Wage, amountEntries(m_standards.healthInsuredAmounts())); }

// ---------------------------------------------------------------------------------------
// Field actions.

void Xa4Screen::baseCategoryChosen() {
    clearPanel();
    m_baseGrade->clear();
    m_ceiling->clear();
    // Run before the early return, so the base pay disappears also when the category is emptied or
    // set to 無.
    preview();
    const QString cat = baseCategory();
    if (cat.isEmpty() || cat == kNone) return;
    showList(0, Pick::BaseGrade, m_standards.grades(cat));
    // A professional category already chosen is left alone, as is a category that its list does
    // not offer.
    if (code(m_professionalCategory).isEmpty() && m_professionalCategory->findData(cat) >= 0) {
        setCode(m_professionalCategory, cat);
        showList(1, Pick::Professional, professionalEntries(cat));
    }
    const bool supervised = QStringList{QStringLiteral("軍"), QStringLiteral("公"), QStringLiteral("教"), QStringLiteral("職")}.contains(cat);
    if (code(m_supervisoryCategory).isEmpty() && supervised) {
        setCode(m_supervisoryCategory, cat);
        showList(2, Pick::Supervisory, m_standards.supervisoryPosts(cat));
    }
    // With the focus in the list the clerk can choose with the arrow keys and Enter.
    m_lists[0]->setFocus(Qt::OtherFocusReason);
}

// The source of the keys depends on the category: most take the posts of the standards, 員 takes
// the grades, and 教 has two fixed entries. Other categories give an empty list.
QStringList Xa4Screen::professionalEntries(const QString& cat) const {
    if (QStringList{QStringLiteral("工"), QStringLiteral("公"), QStringLiteral("醫"), QStringLiteral("職"), QStringLiteral("軍"), QStringLiteral("警")}.contains(cat)) return m_standards.posts(cat);
    if (cat == QStringLiteral("員")) return m_standards.grades(cat);
    if (cat == QStringLiteral("教")) return {QStringLiteral("有教育學分"), QStringLiteral("無教育學分")};
    return {};
}

void Xa4Screen::professionalCategoryChosen() {
    clearPanel();
    // The key belongs to the former category; left in place, it would be looked up under the new
    // one.
    m_professionalKey->clear();
    preview();
    const QString cat = code(m_professionalCategory);
    if (cat.isEmpty() || cat == kNone) return;
    showList(1, Pick::Professional, professionalEntries(cat));
    m_lists[1]->setFocus(Qt::OtherFocusReason);
}

void Xa4Screen::supervisoryCategoryChosen() {
    clearPanel();
    m_supervisoryPost->clear();
    preview();
    const QString cat = code(m_supervisoryCategory);
    if (cat.isEmpty() || cat == kNone) return;
    // Each kind of allowance keeps its place in the panel, here the third, whether it is offered
    // from this box or along with the base category.
    showList(2, Pick::Supervisory, m_standards.supervisoryPosts(cat));
    m_lists[2]->setFocus(Qt::OtherFocusReason);
}

void Xa4Screen::professionalPicked(const QString& entry) {
    m_professionalKey->setText(entry);
    const QString cat = code(m_professionalCategory);
    // For 公 in both categories, "薦9" has grade 9 and gives 710, while grade 8 gives 630, as does a
    // key without digits, which counts as 0. 職 gives 475; 工 gives 150 for 工友 and 170 otherwise.
    // For other categories the ceiling stays as it is.
    if (cat == QStringLiteral("公") && baseCategory() == QStringLiteral("公"))
        m_ceiling->setText(postGrade(entry) <= 8 ? QStringLiteral("630") : QStringLiteral("710"));
    else if (cat == QStringLiteral("職"))
        m_ceiling->setText(QStringLiteral("475"));
    else if (cat == QStringLiteral("工"))
        m_ceiling->setText(text::trim(entry) == QStringLiteral("工友") ? QStringLiteral("150") : QStringLiteral("170"));
    preview();
}

void Xa4Screen::ceilingClicked() {
    const QString cat = baseCategory();
    // Without a pay class, or for 軍, no ceilings are offered, and the panel keeps what it shows.
    if (code(m_payClass).isEmpty() || cat == QStringLiteral("軍")) return;
    clearPanel();
    showList(0, Pick::Ceiling, m_standards.grades(cat));
}

void Xa4Screen::insuranceLeft() {
    preview();
    // An empty or zero share is replaced with 1, so a person does not end up with no share by
    // leaving the box untouched.
    if (m_share->number().value_or(Decimal()).isZero()) m_share->setNumber(1);
}

void Xa4Screen::overrideClicked(bool on) {
    // Without a person there is nothing to fix, and the tick that the click has just set is taken
    // back.
    if (text::trim(m_name->text()).isEmpty()) {
        m_override->setChecked(false);
        return;
    }
    clearPanel();
    if (!on) {
        // The boxes are locked first and preview() then replaces the fixed amounts with calculated
        // ones.
        setOverride(false, false);
        preview();
        return;
    }
    // The amounts shown stay in the boxes as the starting point, and both lists are offered beside
    // them.
    setOverride(true, true);
    offerInsured(false);
    offerHealth(false);
}

void Xa4Screen::labourPensionChosen(int option) {
    // The boxes are hidden for every option and shown again for option 1, so the other paths may
    // simply return.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pensionRate, m_pensionRateCaption, m_wage, m_wageCaption})
        w->hide();
    if (text::trim(m_name->text()).isEmpty()) return;
    // Option 2 sets the rate to 0, while option 3 leaves the stored rate as it is.
    if (option == 2) m_pensionRate->setNumber(0);
    if (option != 1) return;
    for (QWidget* w : std::initializer_list<QWidget*>{m_pensionRate, m_pensionRateCaption, m_wage, m_wageCaption})
        w->show();
    // Start values are put in just where there is none, so returning to option 1 keeps a rate or
    // wage chosen earlier. The wage starts from the insured amount on the screen.
    if (m_pensionRate->number().value_or(Decimal()).isZero()) m_pensionRate->setNumber(kStartingPensionRate);
    if (m_wage->number().value_or(Decimal()).isZero()) m_wage->setNumber(shownInsured());
    offerWages();
}

void Xa4Screen::newSchemeClicked() {
    preview();
    const bool on = m_newScheme->isChecked();
    m_extra->setVisible(on);
    m_extraCaption->setVisible(on);
    // As in load(), the hidden amount is set to 0 so that it is not saved.
    if (!on) m_extra->setNumber(0);
}

void Xa4Screen::extraLeft() {
    preview();
    const int64_t amount = m_extra->number().value_or(Decimal()).toInt64();
    // The limit is worked out each time from the insured amount on the screen, fixed or
    // calculated, and from three fields of the unit record. An amount equal to the limit is
    // accepted; a larger one is cut to it after the message.
    const int64_t limit = preview::extraContributionLimit(shownInsured(), m_a1->number(0, u"撫_倍"),
                                                          m_a1->number(0, u"撫_比"), m_a1->number(0, u"撫_自"));
    if (amount > limit) {
        prompt::ask({prompt::kTitle, preview::extraContributionMessage(limit), prompt::Buttons::Ok,
                     prompt::Icon::Critical, prompt::Answer::Ok});
        m_extra->setNumber(limit);
    }
}

// Fills the four places of the panel at once from a single load of a5. Without a county the list
// of townships is empty until countyPicked() fills it.
void Xa4Screen::countyEntered() {
    clearPanel();
    const dbf::RowSet a5 = dbf::RowSet::load(*m_a5);
    showList(0, Pick::County, codes::counties(a5));
    const QString county = text::trim(m_county->text());
    showList(1, Pick::Township, county.isEmpty() ? QStringList() : codes::pickCounty(a5, county).townships);
    showList(2, Pick::Snippet, codes::snippets(a5));
    showList(3, Pick::Street, codes::streets(a5));
}

void Xa4Screen::addressEntered() {
    clearPanel();
    const dbf::RowSet a5 = dbf::RowSet::load(*m_a5);
    showList(2, Pick::Snippet, codes::snippets(a5));
    showList(3, Pick::Street, codes::streets(a5));
}

void Xa4Screen::countyPicked(const QString& county) {
    const codes::CountyPick p = codes::pickCounty(dbf::RowSet::load(*m_a5), county);
    m_county->setText(county);
    // The township of the former county cannot stay. The postal code of the county stands in until
    // a township is picked.
    m_township->clear();
    m_postal->setText(p.postalCode);
    showList(1, Pick::Township, p.townships);
}

void Xa4Screen::townshipPicked(const QString& township) {
    m_township->setText(township);
    // The text from the list becomes the baseline, so that it does not count as typed.
    m_entered.insert(m_township, township);
    m_postal->setText(codes::townshipCode(dbf::RowSet::load(*m_a5), m_county->text(), township));
}

void Xa4Screen::townshipLeft() {
    // The postal code identifies the township to rename, so without one nothing is written. With
    // one, the name in the box goes into a5 and not just into the staff record.
    if (text::trim(m_postal->text()).isEmpty()) return;
    codes::renameTownship(*m_a5, m_postal->text(), m_county->text(), m_township->text());
}

void Xa4Screen::streetLeft() {
    const QString street = text::trim(m_street->text());
    if (street.isEmpty()) return;
    // The street is added to the address, remembered in a5, and then removed from its box. The
    // last step matters: with the text still there, the next leaving would add it to the address
    // again.
    m_address->setText(m_address->text() + street);
    codes::rememberStreet(*m_a5, street);
    if (m_picks[3] == Pick::Street) showList(3, Pick::Street, codes::streets(dbf::RowSet::load(*m_a5)));
    m_street->clear();
}

void Xa4Screen::orderBoxEntered(codes::OrderList list) {
    clearPanel();
    showOrderList(list);
}

void Xa4Screen::orderBoxLeft(codes::OrderList list) {
    ui::Edit* box = list == codes::OrderList::Units ? m_unit : m_title;
    // The text is offered to the table whichever list is visible, but the display is renewed just
    // when it shows this same list.
    if (codes::addEntry(orderTable(list), list, box->text()) && m_orderEntries->isVisible() && m_orderList == list)
        m_orderEntries->setEntries(codes::orderedEntries(dbf::RowSet::load(orderTable(list)), list));
}

void Xa4Screen::payClassChosen() {
    // With a name on the screen the choice is simply a value of the record. Without one it works
    // as a search and lists the staff of that class.
    if (!text::trim(m_name->text()).isEmpty()) return;
    clearPanel();
    QStringList names, numbers;
    for (const staff::NamedPerson& p : staff::staffWhere(*m_b1, QStringLiteral("支薪"), code(m_payClass))) {
        names << p.name;
        numbers << p.no;
    }
    showList(1, Pick::Name, names, numbers);
}

// An empty date is accepted. An invalid one is replaced with the text noted when the box was
// entered, and a valid one is rewritten in the long form, so different ways of typing a date end
// up looking alike.
void Xa4Screen::dateLeft(ui::Edit* box) {
    const QString typed = text::trim(box->text());
    if (typed.isEmpty()) return;
    const QDate d = roc::parseTyped(typed);
    if (!d.isValid()) {
        const QString what = box == m_joined ? QStringLiteral("到職日期") : QStringLiteral("離職日期");
        prompt::ask({prompt::kTitle,
                     QStringLiteral("「%1」的日期「%2」不正確，請以民國年/月/日輸入，例如 114/01/31").arg(what, typed),
                     prompt::Buttons::Ok, prompt::Icon::Critical, prompt::Answer::Ok});
        box->setText(m_entered.value(box));
        return;
    }
    box->setText(dateText(d));
}

// ---------------------------------------------------------------------------------------
// Buttons.

void Xa4Screen::save() {
    // Each way out of save() ends with this, so the correction mode never outlasts one attempt to
    // save.
    auto finish = [this] {
        m_correction->setChecked(false);
        clearPanel();
    };
    if (text::trim(m_name->text()).isEmpty()) {
        finish();
        return;
    }
    std::optional<staff::Saved> saved;
    // Caught here and not left to act(), because finish() still has to run after a failed save.
    // The boxes keep what was typed.
    try {
        saved = staff::save({*m_b1, *m_b2, *m_a4}, collect(), m_current);
    } catch (const Error& e) {
        prompt::ask({prompt::kTitle, e.message(), prompt::Buttons::Ok, prompt::Icon::Critical, prompt::Answer::Ok});
        finish();
        return;
    }
    // Without a result nothing was stored and no error was raised, so the confirmation is left out
    // and the boxes stay as they are.
    if (saved) {
        QApplication::beep();
        prompt::notice(kSaved, prompt::kTitle, 1000);
        // A new person gets the number here. Reading the record back then shows what the table
        // holds, which may differ from what was typed.
        m_current = saved->no;
        readIn();
    }
    finish();
}

void Xa4Screen::remove() {
    if (text::trim(m_name->text()).isEmpty()) return;
    // The same lookup as in readIn(), so the record removed is the one shown. The question names
    // the person from the table, not from the box, where the name may have been changed.
    const int row = m_current.isEmpty() ? staff::findByName(*m_b1, m_name->text()) : staff::findByNumber(*m_b1, m_current);
    if (row < 0) return;
    const prompt::Answer a = prompt::ask({prompt::kTitle, staff::deleteQuestion(m_b1->trimmed(row, u"姓名")),
                                          prompt::Buttons::OkCancel, prompt::Icon::Question, prompt::Answer::Ok});
    if (a != prompt::Answer::Ok) return;
    staff::removePerson(*m_b1, row);
    // The number of the removed person must not stay current, and the lists are built anew without
    // the person.
    clearScreen();
}

void Xa4Screen::clearScreen() {
    emptyScreen();
    m_name->clear();
    m_entered.insert(m_name, QString());
    // opening() follows the emptying because it sets the ratios to 1 and rebuilds the lists and
    // the count.
    opening();
}

void Xa4Screen::browse(staff::Move move) {
    // The order is worked out anew for each step, so it includes people saved or removed
    // meanwhile. The position in it comes from m_current.
    const QList<int> order = staff::browseRows(*m_b1, m_order);
    const int target = staff::moveTo(order, staff::findByNumber(*m_b1, m_current), move);
    // A negative target means there is nowhere to go, and the screen stays as it is. Otherwise
    // readIn() overwrites the boxes, so changes have to be saved before moving on.
    if (target < 0) return;
    m_current = m_b1->trimmed(target, u"no");
    readIn();
    clearPanel();
}

// The order applies to the arrows and to the export; the record on the screen does not change. The
// underlined button shows which order is in force.
void Xa4Screen::setOrder(staff::BrowseOrder order) {
    m_order = order;
    for (QPushButton* b : {m_byName, m_byClass}) {
        QFont f = b->font();
        f.setUnderline((b == m_byName && order == staff::BrowseOrder::ByName) ||
                       (b == m_byClass && order == staff::BrowseOrder::ByClassThenName));
        b->setFont(f);
    }
}

void Xa4Screen::exportTable() {
    const QString path = staff::exportFile();
    // The rows go out in the order in which the arrows walk through them.
    xls::exportRows(staff::exportRows(*m_b1, staff::browseRows(*m_b1, m_order)), path);
    const QString excel = text::trim(m_a1->text(0, u"excel"));
    // The program is tried just when the path in the unit record names an existing file. If it is
    // missing or does not start, the message tells where the export was written.
    if (!excel.isEmpty() && QFileInfo(excel).isFile()) {
        if (launcher::openWith(excel, path)) return;
    }
    prompt::message(staff::exportedMessage(path), prompt::kTitle, prompt::Icon::Information);
}

// ---------------------------------------------------------------------------------------

dbf::Table& Xa4Screen::orderTable(codes::OrderList list) { return list == codes::OrderList::Units ? *m_a7 : *m_a6; }

QString Xa4Screen::code(const QComboBox* box) const {
    // The value of a list box is the hidden data of the entry, not its caption. No selection reads
    // as an empty code.
    return box->currentIndex() < 0 ? QString() : text::trim(box->currentData().toString());
}

// Selects the entry for a code and adds one when the list lacks it. If a person has a code X that
// is no longer offered, X is added with a mark; setting the code of the next person removes it
// again unless it is X too.
void Xa4Screen::setCode(QComboBox* box, const QString& value) {
    // A code kept for an earlier person is no choice for the next one.
    for (int k = box->count() - 1; k >= 0; --k)
        if (box->itemData(k, kKeptRole).toBool() && box->itemData(k).toString() != value) box->removeItem(k);
    // An empty code clears the selection, except in a box that has an entry with empty data, such
    // as the id note.
    int i = value.isEmpty() && box->findData(QString()) < 0 ? -1 : box->findData(value);
    // A stored code that the list does not offer (one of an earlier release) stays, shown
    // as it is, so that saving the person keeps it.
    if (i < 0 && !value.isEmpty()) {
        box->addItem(value, value);
        i = box->count() - 1;
        // The mark sets the added entry apart from those offered, so the loop above can remove it
        // without touching the regular ones.
        box->setItemData(i, true, kKeptRole);
    }
    box->setCurrentIndex(i);
}

QString Xa4Screen::baseCategory() const { return code(m_baseCategory); }

// Reads the box and not a stored value, so a fixed amount counts as much as a calculated one. The
// pension wage and the limit of the additional contribution start from it.
int64_t Xa4Screen::shownInsured() const { return m_insured->number().value_or(Decimal()).toInt64(); }

} // namespace lorq::master
