#!/usr/bin/python3
"""Writes release/root/標準/標.csv, the new pay standard that the yearly merge brings into a2.

Usage: release/tools/new_standard.py DATA_DIR

The new amounts are the 114 base pay of the civil-service pay points (civil_servant_pay_114.csv)
and of the teachers' salary points (teacher_pay_114_full.csv); the civil-service insured amount
公保 is the base pay, as in a2. The teachers' replaced base pay 原月支 is the previous standard's
(the 113 column of teacher_pay_114_full.csv). The other replaced amounts (原月支 of 公, 原專業,
原專業分, 原主管) and the columns
the standard does not change (專業, 專業分, 主管, 主管免稅, 健保, 互助) are those of the shipped
a2 (release/root/dbf/a2.csv), so that the merge moves exactly the rows still at the shipped
standard and keeps the insured-amount bracket list.
"""
import csv, os, sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "..", "root")
data = sys.argv[1]

with open(os.path.join(root, "dbf", "a2.csv"), encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
fields = list(rows[0].keys())

def shipped(category, grade):
    for r in rows:
        if r["區分"] == category and r["薪額"] == grade and not r["職務"]:
            return r
    return None

out = []
# (file, category, point column, new amount column, replaced amount column or None)
sources = (("civil_servant_pay_114.csv", "公", "pay_point", "monthly_amount", None),
           ("teacher_pay_114_full.csv", "教", "salary_point", "monthly_amount_114", "monthly_amount_113"))
for name, category, point, amount, replaced in sources:
    with open(os.path.join(data, name), encoding="utf-8") as f:
        for r in csv.DictReader(f):
            old = shipped(category, r[point])
            row = {k: "" for k in fields}
            row.update({"區分": category, "薪額": r[point], "月支": r[amount], "公保": r[amount]})
            if old:
                for k in ("專業", "專業分", "主管", "主管免稅", "健保", "互助"):
                    row[k] = old[k]
                row["原月支"] = old["月支"]
                row["原專業"] = old["專業"]
                row["原專業分"] = old["專業分"]
                row["原主管"] = old["主管"]
            if replaced:
                # The shipped a2 may already hold the new amount of a grade; the replaced
                # amount is the previous standard's, so that a grade still at it is moved.
                row["原月支"] = r[replaced]
            out.append(row)

keep = ["區分", "薪額", "職務", "月支", "專業", "專業分", "主管", "主管免稅", "公保", "健保", "互助",
        "原月支", "原專業", "原專業分", "原主管"]
with open(os.path.join(root, "標準", "標.csv"), "w", encoding="utf-8", newline="") as f:
    w = csv.writer(f, lineterminator="\n")
    w.writerow(keep)
    for r in out:
        w.writerow([r[k] for k in keep])
