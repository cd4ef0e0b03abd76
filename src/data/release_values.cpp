/*
 * Builds the one table of statutory values and defaults that the rest of the program reads through
 * releaseValues. It is filled on the first call and constant afterwards, so callers share one
 * instance by reference.
 */
#include "data/release_values.h"

namespace lorq::data {

namespace {
// Amounts are given as text so that a rate such as 0.0517 does not pass through a binary
// floating-point number.
Decimal d(const char* text) { return Decimal::fromString(QString::fromLatin1(text)); }
QString s(const char* text) { return QString::fromUtf8(text); }
} // namespace

const ReleaseValues& releaseValues() {
    // A function-local static is initialised once, even with several threads calling, and the
    // returned reference stays valid until the program ends.
    static const ReleaseValues values = [] {
        ReleaseValues v;
        // Income tax of the year 114.
        v.incomeTax = {
            {s("稅_免額"), d("97000")},   {s("稅_標準"), d("262000")}, {s("稅_特別"), d("218000")},
            {s("稅_b1"), d("590000")},    {s("稅_c1"), d("0.05")},     {s("稅_d1"), d("0")},
            {s("稅_a2"), d("590001")},    {s("稅_b2"), d("1330000")},  {s("稅_c2"), d("0.12")},
            {s("稅_d2"), d("41300")},     {s("稅_a3"), d("1330001")},  {s("稅_b3"), d("2660000")},
            {s("稅_c3"), d("0.20")},      {s("稅_d3"), d("147700")},   {s("稅_a4"), d("2660001")},
            {s("稅_b4"), d("4980000")},   {s("稅_c4"), d("0.30")},     {s("稅_d4"), d("413700")},
            {s("稅_a5"), d("4980001")},   {s("稅_c5"), d("0.40")},     {s("稅_d5"), d("911700")},
            {s("稅_比"), d("0.05")},
        };
        // The two floors move as a pair: raising this one alone would leave records at 4425
        // unmatched by the previous value.
        v.withholdingFloor = d("4425");
        v.previousWithholdingFloor = d("4300");

        // The minimum wage also moves the two lowest insured amounts of the previous releases:
        // 27600 first, so that a row at 27470 ends at 27600 and one at 27600 at 28590.
        v.rates = {
            {s("保下"), d("28590"), s("114/01/01"), s("是否修改「基本工資」為 114/01/01 新頒標準28590元"), {},
             {{d("27600"), d("28590")}, {d("27470"), d("27600")}}},
            {s("撫_比"), d("0.15"), s("112/01/01"), s("是否修改「退撫基金費率」為15% (112/01/01 起實施)"), {}, {}},
            {s("勞_比"), d("0.115"), s("114/01/01"), s("是否修改「勞保普通事故費率」為11.5% (114/01/01 起實施)"), {}, {}},
            {s("公_比"), d("0.0722"), s("114年"), s("是否修改「公保費率」為114年度新標準"),
             {{s("公年_比"), d("0.0889")}}, {}}, // the same rate as the first annuity rate below
            {s("健_口"), d("0.56"), s("112/01/01"), s("是否修改「健保政府負擔眷屬人數」為 0.56 (112/01/01 起實施)"), {}, {}},
            {s("健_比"), d("0.0517"), s("110/01/01"), s("是否修改「健保費率」為 0.0517 (110/01/01 起實施)"), {}, {}},
            {s("補保_比"), d("0.0211"), s("110/01/01"), s("是否修改「補充健保費率」為 0.0211 (110/01/01 起實施)"), {},
             {}},
        };

        // Health-insurance insured amounts of the grades above 150000.
        v.bracketExtensions = {
            {d("150000"), {d("156400"), d("162800"), d("169200"), d("175600"), d("182000")}},
            {d("182000"), {d("189500"), d("197000"), d("204500"), d("212000"), d("219500")}},
        };

        v.smtpServer = s("smtp.gmail.com");
        v.smtpPort = 465;

        // 公年_比 also stands in the 公_比 offer above; changed in one place only, the offer and this
        // list would disagree.
        v.annuityRates = {{s("公年_比"), d("0.0889")},
                          {s("公年_比A"), d("0.1564")},
                          {s("公年_比F"), d("0.1633")},
                          {s("公年_比L"), d("0.1032")}};

        v.labourMaxInsured = 45800;
        v.occupationalMaxInsured = 72800;
        v.provincialUnitName = s("台灣省政府");
        v.provincialClass3PensionRate = d("0.12");
        return v;
    }();
    return values;
}

} // namespace lorq::data
